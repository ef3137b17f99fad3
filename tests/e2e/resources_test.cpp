// What Windows reads from a packed executable's resources: the version information through
// GetFileVersionInfoW and VerQueryValueW, the icon through ExtractIconExW and LoadImageW, and
// the manifest's effect on the running application.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// The executable's version information block, or empty.
std::vector<unsigned char> version_info(const std::wstring& executable) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(executable.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// A string of the English (United States), Unicode table, or nullopt when it is not there.
std::optional<std::wstring> version_string(std::vector<unsigned char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return std::nullopt;
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(VersionInformation, StringsAndNumbersOfTheOptions) {
  const std::wstring executable = packed_fixture(L"app_branded.exe");
  std::vector<unsigned char> block = version_info(executable);
  ASSERT_FALSE(block.empty()) << GetLastError();
  const struct {
    const wchar_t* name;
    std::optional<std::wstring> value;
  } cases[] = {
      {L"CompanyName", L"K\u00f6rvel Test & Co"},
      {L"FileDescription", L"Fixture \"branded\""},
      {L"ProductName", L"Korvel Fixture"},
      {L"LegalCopyright", L"\u00a9 2026 Korvel"},
      {L"FileVersion", L"1.2.3.4"},
      {L"ProductVersion", L"2.0-beta"},
      {L"OriginalFilename", L"app_branded.exe"},
      {L"InternalName", L"app_branded"},
  };
  for (const auto& c : cases) EXPECT_EQ(version_string(block, c.name), c.value) << narrow(c.name);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);  // "2.0-beta": 2.0.0.0
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // Without the options: the defaults, and no empty strings.
  std::vector<unsigned char> plain = version_info(packed_fixture(L"app.exe"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(version_string(plain, L"FileVersion"), L"1.0.0");
  EXPECT_EQ(version_string(plain, L"OriginalFilename"), L"app.exe");
  EXPECT_EQ(version_string(plain, L"CompanyName"), std::nullopt);
}

// The width of an icon's colour bitmap.
LONG icon_width(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST(Icon, ShellAndLoaderFindTheImagesOfEachSize) {
  const std::wstring executable = packed_fixture(L"app_branded.exe");
  EXPECT_EQ(ExtractIconExW(executable.c_str(), -1, nullptr, nullptr, 0), 1u) << "icon groups";
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(ExtractIconExW(executable.c_str(), 0, &large, &small, 1), 2u);
  EXPECT_EQ(icon_width(large), GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon_width(small), GetSystemMetrics(SM_CXSMICON));
  DestroyIcon(large);
  DestroyIcon(small);

  HMODULE module =
      LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  for (const int size : {16, 32, 256}) {  // 16 and 32 are bitmaps, 256 is the PNG
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    EXPECT_EQ(icon_width(icon), size);
    DestroyIcon(icon);
  }
  FreeLibrary(module);
  EXPECT_EQ(ExtractIconExW(packed_fixture(L"app.exe").c_str(), -1, nullptr, nullptr, 0), 0u);
}

// --utf8 makes UTF-8 the process code page, which the child runs under too: a name outside the
// usual ANSI code page then reaches the narrow C functions intact.
TEST(Manifest, Utf8CodePageOpensNonAsciiNamesWithTheNarrowFunctions) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring name = scratch.path() + L"\\\u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c.txt";
  ASSERT_TRUE(write_file(name, "found\n"));

  const struct {
    const wchar_t* fixture;
    bool utf8;
  } cases[] = {{L"app_utf8.exe", true}, {L"app.exe", false}};
  for (const auto& c : cases) {
    const std::wstring launcher = packed_fixture(c.fixture);
    const ProcessResult result = run_launcher(launcher, {launcher, L"narrow-open", name}, temp);
    ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
    Report report(result.out);
    if (c.utf8) {
      EXPECT_EQ(report.value("code_page"), L"65001");
      EXPECT_EQ(report.value("opened"), L"1");
      EXPECT_EQ(report.value("content"), L"found\n");
    } else {
      EXPECT_NE(report.value("code_page"), L"65001");
      EXPECT_EQ(report.value("converted"), L"0") << "the name fits the ANSI code page; pick another";
      EXPECT_EQ(report.value("opened"), L"0");
    }
  }
}

}  // namespace
