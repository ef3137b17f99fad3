// Executable path resolution: prefix rules, final paths, short directory parts, the cache.
#include <windows.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "abnormal_termination.h"
#include "file_tree.h"
#include "paths/executable_path.h"
#include "probe.h"
#include "scoped_state.h"

namespace {

// Covers the steps from a raw executable path to the one the launcher reports: stripping the final
// path prefix, resolving a path through an open file, shortening the directory part, and the
// cached result that combines them. The helpers copy a path into a zero-filled buffer, let the
// function edit it in place and return the text up to the terminator. Tests that need real long
// names use a fixture directory on disk. A call that is expected to end its process runs in a
// probe process instead of the test runner.
constexpr size_t kCapacity = 4097;

// The first call asks for the size including the terminator, the second returns the length without
// it, and the final resize drops the extra character. A path that Windows cannot shorten, such as
// a missing one, gives an empty string.
std::wstring short_form(const std::wstring& path) {
  DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring result(needed, L'\0');
  result.resize(GetShortPathNameW(path.c_str(), result.data(), needed));
  return result;
}

// The vector starts as zeros, so the copied path is terminated without writing a terminator. The
// path must be shorter than kCapacity, because copy does not check the size of the buffer.
std::wstring shortened(const std::wstring& path) {
  std::vector<wchar_t> buffer(kCapacity);
  path.copy(buffer.data(), path.size());
  shorten_directory_part(buffer.data(), kCapacity);
  return buffer.data();
}

// Source and destination are the same buffer, so the function must read the path before it
// overwrites it. The path must leave room for its terminator: 23 characters need a capacity of at
// least 24.
std::wstring resolved_in_place(const std::wstring& path, size_t capacity = kCapacity) {
  std::vector<wchar_t> buffer(capacity);
  path.copy(buffer.data(), path.size());
  resolve_final_path(buffer.data(), buffer.data(), capacity, true);
  return buffer.data();
}

// A directory with long names under the temporary folder, one per test process, with a
// file in it; removed again at the end.
class LongNamedDirectory : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = system_temp_folder() + L"Long Directory Name " + std::to_wstring(GetCurrentProcessId());
    file_ = directory_ + L"\\Some Long File Name.txt";
    ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(write_file(file_, ""));
  }
  void TearDown() override {
    DeleteFileW(file_.c_str());
    RemoveDirectoryW(directory_.c_str());
  }
  std::wstring directory_;
  std::wstring file_;
};

TEST(FinalPathPrefix, DrivePathsLoseItUncBecomesTwoBackslashesOthersKeepIt) {
  const struct {
    const wchar_t* final_path;
    const wchar_t* source;
    const wchar_t* expected;
  } rows[] = {
      {L"\\\\?\\C:\\dir\\app.exe", L"C:\\link\\app.exe", L"C:\\dir\\app.exe"},
      {L"\\\\?\\UNC\\srv\\share\\app.exe", L"\\\\srv\\share\\link.exe", L"\\\\srv\\share\\app.exe"},
      {L"\\\\?\\UNC\\", L"x", L"\\\\"},
      {L"\\\\?\\Volume{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}\\x", L"C:\\x",
       L"\\\\?\\Volume{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}\\x"},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x", L"C:\\x",
       L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x"},
      {L"\\\\?\\unc\\srv\\share\\x", L"C:\\x",
       L"\\\\?\\unc\\srv\\share\\x"},  // prefixes match case-sensitively
      {L"\\\\?\\", L"C:\\x", L"\\\\?\\"},
      {L"\\\\?\\C", L"C:\\x", L"\\\\?\\C"},
      {L"\\\\.\\C:\\x", L"C:\\x", L"\\\\.\\C:\\x"},
      {L"C:\\dir\\app.exe", L"C:\\x", L"C:\\dir\\app.exe"},
      // The text behind the prefix is the source itself: the source comes back.
      {L"\\\\?\\Volume{abc}\\x", L"Volume{abc}\\x", L"Volume{abc}\\x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.final_path));
    wchar_t destination[64];
    wcscpy(destination, row.final_path);
    remove_final_path_prefix(destination, row.source, 64);
    EXPECT_STREQ(destination, row.expected);
  }
}

// With one buffer for both arguments the source still carries the prefix, so it never equals the
// text behind the prefix, and the volume path stays as it is.
TEST(FinalPathPrefix, InPlaceAsTheLauncherCallsIt) {
  const struct {
    const wchar_t* final_path;
    const wchar_t* expected;
  } rows[] = {
      {L"\\\\?\\C:\\dir\\app.exe", L"C:\\dir\\app.exe"},
      {L"\\\\?\\UNC\\srv\\share\\app.exe", L"\\\\srv\\share\\app.exe"},
      {L"\\\\?\\Volume{abc}\\x", L"\\\\?\\Volume{abc}\\x"},
  };
  for (const auto& row : rows) {
    wchar_t buffer[64];
    wcscpy(buffer, row.final_path);
    remove_final_path_prefix(buffer, buffer, 64);
    EXPECT_STREQ(buffer, row.expected);
  }
}

TEST_F(LongNamedDirectory, ShortensTheDirectoryPartAndKeepsTheLastComponent) {
  std::wstring short_directory = short_form(directory_);
  if (short_directory == directory_) GTEST_SKIP() << "this volume has no short names";
  std::wstring temp = short_form(system_temp_folder());
  temp.pop_back();  // GetTempPathW ends with a backslash
  const std::wstring leaf = L"Some Long File Name.txt";
  EXPECT_EQ(shortened(file_), short_directory + L"\\" + leaf);
  EXPECT_EQ(shortened(directory_ + L"\\Not There Long Name.exe"),
            short_directory + L"\\Not There Long Name.exe");
  // The long directory is itself the last component here, so it stays long.
  EXPECT_EQ(shortened(directory_), temp + directory_.substr(directory_.rfind(L'\\')));
}

TEST_F(LongNamedDirectory, PathWithoutBackslashIsShortenedAsAWhole) {
  std::wstring name = directory_.substr(directory_.rfind(L'\\') + 1);
  // A bare name is looked up in the current directory, so this must be the parent of the long
  // directory before either side is computed.
  ScopedCurrentDirectory current(system_temp_folder());
  std::wstring expected = short_form(name);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(shortened(name), expected);
  EXPECT_EQ(expected.find(L'\\'), std::wstring::npos);
}

TEST(ShortenDirectoryPart, MissingDirectoriesStayUnchanged) {
  for (const wchar_t* path :
       {L"C:\\No Such Directory Anywhere\\app.exe", L"No Such Name At All", L"C:\\app.exe", L""}) {
    EXPECT_EQ(shortened(path), path);
  }
}

TEST_F(LongNamedDirectory, ResolvedFinalPathIsTheDosPathWithoutPrefix) {
  EXPECT_EQ(resolved_in_place(file_), file_);
  // Must go out of scope before TearDown runs, since Windows does not remove a directory that is a
  // process's current one.
  ScopedCurrentDirectory current(directory_);
  EXPECT_EQ(resolved_in_place(L"Some Long File Name.txt"), file_);
}

TEST(ResolveFinalPath, UnresolvedOrUnopenablePathsAreCopiedAsTheyAre) {
  wchar_t buffer[64];
  resolve_final_path(buffer, L"\\\\?\\C:\\x.exe", 64, false);
  EXPECT_STREQ(buffer, L"\\\\?\\C:\\x.exe");
  EXPECT_EQ(resolved_in_place(L"\\\\?\\C:\\No Such Directory Anywhere\\x.exe"),
            L"\\\\?\\C:\\No Such Directory Anywhere\\x.exe");
  EXPECT_EQ(resolved_in_place(L"C:\\No Such Directory Anywhere\\x.exe"),
            L"C:\\No Such Directory Anywhere\\x.exe");
}

// Arguments: a path that fits the capacity, the capacity; the final path is longer.
KORVEL_PROBE(resolve_final_path) {
  resolved_in_place(arguments.at(0), std::stoul(arguments.at(1)));
  return 0;
}

TEST_F(LongNamedDirectory, FinalPathLongerThanTheCapacityEndsTheProcess) {
  ProcessOptions options;
  options.current_directory = directory_;
  expect_silent_abnormal_termination(
      run_probe("resolve_final_path", {L"Some Long File Name.txt", L"24"}, options));
}

TEST(ExecutablePath, BothVariantsAreComputedOnceFromTheModuleFileName) {
  wchar_t module[kCapacity];
  DWORD length = GetModuleFileNameW(nullptr, module, kCapacity);
  ASSERT_GT(length, 0u);
  std::wstring module_path(module, length);

  // The resolved variant is requested first, so that a cache shared by both variants would show up
  // in the unresolved one below.
  const wchar_t* resolved = get_executable_path(true);
  // A copy of the text, compared at the end to show that later calls leave the cached buffer
  // alone.
  std::wstring resolved_path = resolved;
  EXPECT_NE(resolved_path.rfind(L"\\\\?\\", 0), 0u) << narrow(resolved_path);
  size_t cut = module_path.rfind(L'\\');
  // The cut is at the last backslash, which stays with the file name: for C:\b\t.exe the expected
  // text is the short form of C:\b followed by \t.exe.
  EXPECT_EQ(resolved_path, short_form(module_path.substr(0, cut)) + module_path.substr(cut));

  const wchar_t* reported = get_executable_path(false);
  EXPECT_EQ(std::wstring(reported), module_path);  // never resolved, whatever came before
  // Different pointers show that each variant has its own buffer; the equal pointers below show
  // that repeated calls return the cached one.
  EXPECT_NE(reported, resolved);
  EXPECT_EQ(get_executable_path(true), resolved);
  EXPECT_EQ(get_executable_path(false), reported);
  EXPECT_EQ(std::wstring(resolved), resolved_path);
}

}  // namespace
