// Packed executables against independent oracles: byte for byte what the mingw linker makes of
// the same block and what windres makes of the same resources (checksum included), and what
// objdump, wrestool and osslsigncode read from them.
#include <gtest/gtest.h>

#include "image/launcher_template.h"
#include "image/packed_image.h"
#include "resources/manifest_text.h"
#include "case_name.h"
#include "test_dlls.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

#define SKIP_WITHOUT_ORACLE() \
  if (!have_link_oracle()) GTEST_SKIP() << "no templates or mingw tools passed by the main build"

// The version information block of an .rc file: the numeric versions, then the strings that
// are not empty, in the order korvel-pack writes them.
std::string version_rc(const std::string& file_version, const std::string& product_version,
                       const std::vector<std::pair<std::string, std::string>>& strings) {
  std::string rc = "1 VERSIONINFO\nFILEVERSION " + file_version + "\nPRODUCTVERSION " + product_version +
                   "\nFILEFLAGSMASK 0x3F\nFILEFLAGS 0\nFILEOS 0x40004\nFILETYPE 1\nFILESUBTYPE 0\n"
                   "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n";
  for (const auto& [key, value] : strings) rc += "      VALUE \"" + key + "\", " + rc_string(value) + "\n";
  return rc +
         "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  "
         "END\nEND\n";
}

struct OracleCase {
  const char* title;
  std::vector<std::string> options;  // given to korvel-pack besides input, main and output
  bool console;
  ManifestOptions manifest;
  std::string icon;  // .rc line for the icon, or empty
  std::string file_version, product_version;
  std::vector<std::pair<std::string, std::string>> strings;
  std::u16string directory_spec, version, file_version_text, product_version_text;
  uint32_t failure_exit_code;                                       // in the header page; 0 when not given
  uint32_t window_flags = 0, splash_timeout = 0, splash_delay = 0;  // the header page's
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.title; }

class SameAsLinker : public testing::TestWithParam<OracleCase> {};

TEST_P(SameAsLinker, ByteForByte) {
  SKIP_WITHOUT_ORACLE();
  const OracleCase& c = GetParam();
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  input.write("data/table.bin", std::string(3000, 't'));
  input.write("data/caf\xC3\xA9.txt", "accents");
  work.write("app.ico", ico_file({{16, bitmap_icon_image(16, 0xFF2060A0)},
                                  {32, bitmap_icon_image(32, 0xFF60A020)},
                                  {256, png_icon_image(256, 0x80A02060)}}));
  work.write("splash.png", png_icon_image(40, 0xC0304050));

  pack(options_for({"--input", input.path(), "--main", "main.dll", "--block-output", work.path("block.bin"),
                    "--level", "1"}));
  std::vector<std::string> arguments = {
      "--input",     input.path(),      "--main",  "main.dll", "--output", work.path("packed.exe"),
      "--templates", template_folder(), "--level", "1"};
  for (std::string option : c.options) {
    if (option == "{icon}") option = work.path("app.ico");
    if (option == "{splash}") option = work.path("splash.png");
    arguments.push_back(option);
  }
  pack(options_for(arguments));

  work.write("manifest.xml", manifest_text(c.manifest));
  OracleExecutable oracle;
  oracle.block_path = work.path("block.bin");
  oracle.console = c.console;
  oracle.directory_spec = c.directory_spec;
  oracle.version = c.version;
  oracle.file_version = c.file_version_text;
  oracle.product_version = c.product_version_text;
  oracle.failure_exit_code = c.failure_exit_code;
  oracle.window_flags = c.window_flags;
  oracle.splash_timeout = c.splash_timeout;
  oracle.splash_delay = c.splash_delay;
  oracle.rc_text = "#pragma code_page(65001)\n1 24 \"manifest.xml\"\n" + c.icon +
                   version_rc(c.file_version, c.product_version, c.strings);
  const std::string linked = link_oracle(oracle, work);
  ASSERT_FALSE(linked.empty());
  const std::string expected = read_file(linked);
  const std::string packed = read_file(work.path("packed.exe"));
  ASSERT_EQ(packed.size(), expected.size());
  size_t first_difference = 0;
  while (first_difference < packed.size() && packed[first_difference] == expected[first_difference]) {
    ++first_difference;
  }
  EXPECT_EQ(first_difference, packed.size()) << "first differing byte at offset " << first_difference;
}

const OracleCase kOracleCases[] = {
    {"defaults",
     {},
     false,
     {},
     "",
     "1,0,0,0",
     "1,0,0,0",
     {{"FileVersion", "1.0.0"},
      {"InternalName", "packed"},
      {"OriginalFilename", "packed.exe"},
      {"ProductVersion", "1.0.0"}},
     u"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}",
     u"1.0.0",
     u"1.0.0",
     u"1.0.0",
     0},
    {"console with every text",
     {"--console", "--directory-spec", "{TEMP}\\k\xC3\xB6rvel_{RANDOM}", "--version", "3.1", "--file-version",
      "3.1.4.15-rc1", "--product-version", "v2 \"Snow\"", "--company", "K\xC3\xB6rvel & Co \"Ltd\"",
      "--description", "Back\\slash \xE6\x97\xA5\xE6\x9C\xAC", "--product-name", "Korvel", "--copyright",
      "\xC2\xA9 2026", "--failure-exit-code", "77"},
     true,
     {},
     "",
     "3,1,4,15",
     "0,0,0,0",
     {{"CompanyName", "K\xC3\xB6rvel & Co \"Ltd\""},
      {"FileDescription", "Back\\slash \xE6\x97\xA5\xE6\x9C\xAC"},
      {"FileVersion", "3.1.4.15-rc1"},
      {"InternalName", "packed"},
      {"LegalCopyright", "\xC2\xA9 2026"},
      {"OriginalFilename", "packed.exe"},
      {"ProductName", "Korvel"},
      {"ProductVersion", "v2 \"Snow\""}},
     u"{TEMP}\\k\u00F6rvel_{RANDOM}",
     u"3.1",
     u"3.1.4.15-rc1",
     u"v2 \"Snow\"",
     77},
    {"icon and manifest options",
     {"--icon", "{icon}", "--utf8", "--dpi-aware", "--require-admin", "--version", "7.2"},
     false,
     {true, true, true},
     "1 ICON \"app.ico\"\n",
     "7,2,0,0",
     "7,2,0,0",
     {{"FileVersion", "7.2"},
      {"InternalName", "packed"},
      {"OriginalFilename", "packed.exe"},
      {"ProductVersion", "7.2"}},
     u"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}",
     u"7.2",
     u"7.2",
     u"7.2",
     0},
    // The image is resource data as windres stores a file's bytes.
    {"splash and failure dialog",
     {"--splash", "{splash}", "--splash-timeout", "7", "--splash-delay", "1500", "--error-dialog"},
     false,
     {},
     "1 RCDATA \"splash.png\"\n",
     "1,0,0,0",
     "1,0,0,0",
     {{"FileVersion", "1.0.0"},
      {"InternalName", "packed"},
      {"OriginalFilename", "packed.exe"},
      {"ProductVersion", "1.0.0"}},
     u"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}",
     u"1.0.0",
     u"1.0.0",
     u"1.0.0",
     0,
     KORVEL_WINDOW_SPLASH | KORVEL_WINDOW_ERROR_DIALOG,
     7,
     1500},
};

INSTANTIATE_TEST_SUITE_P(Oracle, SameAsLinker, testing::ValuesIn(kOracleCases), case_name<OracleCase>);

class PackedExecutable : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_link_oracle()) GTEST_SKIP() << "no templates passed by the main build";
    input.write("main.dll", main_library_image());
    input.write("sub/file.txt", "text");
    output.write("app.ico",
                 ico_file({{16, bitmap_icon_image(16, 0xFF000000)}, {48, png_icon_image(48, 0xFFFFFFFF)}}));
  }
  std::string pack_to(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {
        "--input",         input.path(),  "--main",          "main.dll", "--output",
        output.path(name), "--templates", template_folder(), "--level",  "1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    pack(options_for(arguments));
    return output.path(name);
  }
  TestFolder input, output;
};

TEST_F(PackedExecutable, SameInputSameBytes) {
  // The output's name is part of the version information, so both packs write the same name.
  const std::string first = read_file(pack_to("app.exe", {"--icon", output.path("app.ico")}));
  const std::string again =
      read_file(pack_to("app.exe", {"--icon", output.path("app.ico"), "--threads", "3"}));
  EXPECT_TRUE(again == first) << "two packs of the same folder differ";
}

TEST_F(PackedExecutable, ObjdumpReadsTheHeadersWithoutComplaint) {
  if (std::string(KORVEL_TEST_OBJDUMP).empty()) GTEST_SKIP() << "no objdump";
  const std::string executable = pack_to("app.exe", {"--console"});
  const ProgramRun headers = run_program(KORVEL_TEST_OBJDUMP, {"-p", "-h", executable});
  ASSERT_EQ(headers.exit_code, 0) << headers.output;
  EXPECT_EQ(headers.output.find("warning"), std::string::npos) << headers.output;
  EXPECT_NE(headers.output.find("Subsystem\t\t00000003\t(Windows CUI)"), std::string::npos) << headers.output;
  // The launcher's section is the last one, after .reloc, and the resources sit in .rsrc.
  const size_t reloc = headers.output.find(" .reloc ");
  const size_t launcher = headers.output.find(" .korvel ");
  ASSERT_NE(launcher, std::string::npos) << headers.output;
  EXPECT_LT(reloc, launcher);
  EXPECT_EQ(headers.output.find("\n  1", launcher), std::string::npos) << "a section after .korvel";
  EXPECT_NE(headers.output.find("Resource Directory [.rsrc]"), std::string::npos);
  EXPECT_NE(headers.output.find("Base Relocation Directory [.reloc]"), std::string::npos);
}

TEST_F(PackedExecutable, OsslsigncodeAgreesWithTheChecksum) {
  if (std::string(KORVEL_TEST_OSSLSIGNCODE).empty()) GTEST_SKIP() << "no osslsigncode";
  const std::string executable = pack_to("app.exe", {"--icon", output.path("app.ico")});
  const std::string image = read_file(executable);
  const size_t pe = static_cast<unsigned char>(image[0x3C]) | static_cast<unsigned char>(image[0x3D]) << 8;
  uint32_t stored = 0;
  for (int i = 3; i >= 0; --i)
    stored = stored << 8 | static_cast<unsigned char>(image[pe + 24 + 64 + static_cast<size_t>(i)]);
  // Unsigned, verify fails, but it prints the checksum it computes itself.
  const ProgramRun verify = run_program(KORVEL_TEST_OSSLSIGNCODE, {"verify", "-in", executable});
  char expected[64];
  std::snprintf(expected, sizeof expected, "PE checksum   : %08X", stored);
  EXPECT_NE(verify.output.find(expected), std::string::npos) << verify.output;
}

// wrestool's listing without the offsets and sizes, which follow from the template's layout.
std::string resource_list(const std::string& listing) {
  std::string kept;
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find('\n', at);
    std::string line = listing.substr(at, end - at);
    size_t offset = line.find("offset=");
    if (offset != std::string::npos) {
      if (line[offset - 1] == ' ') --offset;
      line.erase(offset, line.find(']') - offset);
    }
    kept += line + "\n";
    at = end == std::string::npos ? listing.size() : end + 1;
  }
  return kept;
}

TEST_F(PackedExecutable, WrestoolReadsTheResourceTree) {
  if (std::string(KORVEL_TEST_WRESTOOL).empty()) GTEST_SKIP() << "no wrestool";
  const ProgramRun plain = run_program(KORVEL_TEST_WRESTOOL, {"-l", pack_to("plain.exe")});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(resource_list(plain.output),
            "--type=16 --name=1 --language=1033 [type=version]\n"
            "--type=24 --name=1 --language=1033 []\n");

  const std::string with_icon = pack_to("icon.exe", {"--icon", output.path("app.ico")});
  const ProgramRun listed = run_program(KORVEL_TEST_WRESTOOL, {"-l", with_icon});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(resource_list(listed.output),
            "--type=3 --name=1 --language=1033 [type=icon]\n"
            "--type=3 --name=2 --language=1033 [type=icon]\n"
            "--type=14 --name=1 --language=1033 [type=group_icon]\n"
            "--type=16 --name=1 --language=1033 [type=version]\n"
            "--type=24 --name=1 --language=1033 []\n");
  // Each image comes out as it went in, and the manifest as korvel-pack wrote it.
  const ProgramRun png =
      run_program(KORVEL_TEST_WRESTOOL, {"-x", "--raw", "--type=3", "--name=2", with_icon});
  EXPECT_TRUE(png.output == png_icon_image(48, 0xFFFFFFFF)) << png.output.size() << " bytes";
  const ProgramRun manifest = run_program(KORVEL_TEST_WRESTOOL, {"-x", "--raw", "--type=24", with_icon});
  EXPECT_EQ(manifest.output, manifest_text({}));
}

}  // namespace

namespace {

TEST(PackedLayout, LargestBlockKeepsTheImageBelow2GiB) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  const LauncherTemplate image = read_launcher_template(template_folder() + "/" + kGuiTemplateName);
  for (const uint32_t resources : {0x5B8u, 0x1000u, 0x12345u}) {
    const uint64_t largest = largest_block_length(image, resources);
    EXPECT_LT(plan_packed_layout(image, resources, largest).size_of_image, kLargestImageSize);
    EXPECT_GE(plan_packed_layout(image, resources, largest + 4096).size_of_image, kLargestImageSize);
    // Nothing before the block moves with its length.
    EXPECT_EQ(plan_packed_layout(image, resources, 0).launcher.PointerToRawData,
              plan_packed_layout(image, resources, largest).launcher.PointerToRawData);
  }
}

}  // namespace
