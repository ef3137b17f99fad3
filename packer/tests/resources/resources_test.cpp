// Resource inputs: numeric versions from version texts, which .ico files are refused, and the
// manifest text for each option. The bytes of the resources are compared with windres's in
// packed_image_test.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "resources/icon_file.h"
#include "resources/manifest_text.h"
#include "resources/version_resource.h"
#include "test_images.h"

namespace {

TEST(NumericVersion, LeadingNumbersMissingPartsZero) {
  const struct {
    std::string text;
    NumericVersion version;
  } cases[] = {
      {"1.0.0", {1, 0, 0, 0}},    {"1.2.3.4", {1, 2, 3, 4}},       {"7", {7, 0, 0, 0}},
      {"2.5-beta", {2, 5, 0, 0}}, {"1.2.3.4-rc.5", {1, 2, 3, 4}},  {"10.20.", {10, 20, 0, 0}},
      {"1.2.3.4.", {1, 2, 3, 4}}, {"3..4", {3, 0, 0, 0}},          {"v1.2", {0, 0, 0, 0}},
      {"", {0, 0, 0, 0}},         {"65535.0.1", {65535, 0, 1, 0}}, {"1.2 (build 9)", {1, 2, 0, 0}},
      {"007.08", {7, 8, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(numeric_version("--file-version", c.text), c.version) << c.text;
}

TEST(NumericVersion, PartAbove65535OrAFifthNumberIsAUsageError) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"1.65536",
       "the value of --product-version, '1.65536', has the part 65536, above 65535, the largest a Windows "
       "version number holds (see --help)"},
      {"1.2.3.4.5",
       "the value of --product-version, '1.2.3.4.5', has more than four numbers, the most a Windows version "
       "number holds (see --help)"},
      {"1.2.3.4.5.6-beta",
       "the value of --product-version, '1.2.3.4.5.6-beta', has more than four numbers, the most a Windows "
       "version number holds (see --help)"},
  };
  for (const auto& c : cases) {
    try {
      numeric_version("--product-version", c.text);
      ADD_FAILURE() << c.text << " accepted";
    } catch (const PackFailure& failure) {
      EXPECT_EQ(failure.exit_code, kExitUsage);
      EXPECT_EQ(failure.message, c.message);
    }
  }
}

std::string icon_refusal(const std::string& file) {
  try {
    icon_resources("x.ico", std::vector<unsigned char>(file.begin(), file.end()));
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.exit_code, kExitBadInput);
    return failure.message;
  }
  return "";
}

TEST(IconFile, RefusesWhatIsNoIcon) {
  const std::string good = ico_file({{16, bitmap_icon_image(16, 0xFF0000FF)}});
  std::string cursor = good;
  cursor[2] = 2;
  std::string beyond = good;
  beyond[6 + 8] = static_cast<char>(0xFF);  // BytesInRes far beyond the file
  std::string not_an_image = good;
  not_an_image[22] = 12;  // biSize of a BITMAPCOREHEADER, which icons do not use
  const struct {
    std::string file;
    std::string detail;
  } cases[] = {
      {"", "it is 0 bytes long"},
      {"\x89PNG\r\n\x1a\n", "it does not start with an icon header"},
      {cursor, "it is a cursor (.cur), not an icon"},
      {std::string("\0\0\1\0\0\0", 6), "it holds no image"},
      {good.substr(0, 20), "its directory of 1 images is cut off"},
      {beyond, "image 1 lies outside the file (offset 22, 1279 bytes)"},
      {not_an_image, "image 1 is neither a PNG image nor a bitmap with a BITMAPINFOHEADER"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(icon_refusal(c.file), "icon 'x.ico' is not a valid .ico file: " + c.detail) << c.detail;
  }
}

TEST(IconFile, ImagesInFileOrderAndTheGroupPointingAtThem) {
  const std::string png = png_icon_image(256, 0x80FF0000);
  const std::string bitmap = bitmap_icon_image(32, 0xFF00FF00);
  const std::string file = ico_file({{256, png}, {32, bitmap}});
  const IconResources icon = icon_resources("x.ico", std::vector<unsigned char>(file.begin(), file.end()));
  ASSERT_EQ(icon.resources.size(), 3u);
  EXPECT_EQ(icon.resources[0].type, kRtIcon);
  EXPECT_EQ(icon.resources[0].id, 1);
  EXPECT_EQ(std::string(icon.resources[0].data.begin(), icon.resources[0].data.end()), png);
  EXPECT_EQ(icon.resources[1].id, 2);
  EXPECT_EQ(std::string(icon.resources[1].data.begin(), icon.resources[1].data.end()), bitmap);
  EXPECT_EQ(icon.resources[2].type, kRtGroupIcon);
  // GRPICONDIR, then per image: width, height, colours, reserved, planes, bits, size, id.
  const std::string group(icon.resources[2].data.begin(), icon.resources[2].data.end());
  const auto u32 = [](size_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  };
  EXPECT_EQ(group, std::string("\0\0\1\0\2\0", 6) + std::string("\0\0\0\0\1\0\x20\0", 8) + u32(png.size()) +
                       std::string("\1\0", 2) + std::string("\x20\x20\0\0\1\0\x20\0", 8) +
                       u32(bitmap.size()) + std::string("\2\0", 2));
}

TEST(ManifestText, DefaultIsTheTemplatesManifestAndOptionsAddTheirElements) {
  const std::string base = read_file(std::string(KORVEL_TEST_LAUNCHER_DIR) + "/manifest/korvel.manifest");
  ASSERT_NE(base.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_EQ(manifest_text({}), base);

  const std::string settings_end = "    </windowsSettings>\n";
  const std::string utf8 =
      "      <activeCodePage "
      "xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n";
  const std::string dpi =
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness "
      "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n";
  const auto with = [&](std::string text, const std::string& settings, bool admin) {
    text.replace(text.find(settings_end), settings_end.size(), settings + settings_end);
    if (admin) text.replace(text.find("asInvoker"), 9, "requireAdministrator");
    return text;
  };
  const struct {
    ManifestOptions options;
    std::string expected;
  } cases[] = {
      {{true, false, false}, with(base, utf8, false)},
      {{false, true, false}, with(base, dpi, false)},
      {{false, false, true}, with(base, "", true)},
      {{true, true, true}, with(base, utf8 + dpi, true)},
  };
  for (const auto& c : cases) EXPECT_EQ(manifest_text(c.options), c.expected);
}

}  // namespace
