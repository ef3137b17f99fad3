// The kind of main program, told from its headers: which template a pack takes for it, what
// --list shows, and the executables that are refused. The headers are made on the spot, as
// small as the classification reads them.
#include <gtest/gtest.h>

#include "pe/pe_format.h"
#include "test_images.h"

namespace {

struct Header {
  uint16_t machine = kImageFileMachineAmd64;
  uint16_t magic = kImageNtOptionalHdr64Magic;
  uint16_t characteristics = 0x0022;  // an executable image, large-address aware
  uint16_t subsystem = kImageSubsystemWindowsCui;
};

// A DOS header whose e_lfanew points right behind it, the PE signature, the file header and
// the optional header up to its Subsystem field.
std::string image_with(const Header& header) {
  std::string image(0x40 + 4 + kCoffFileHeaderSize + kOptionalHeaderSubsystemOffset + 2, '\0');
  auto put16 = [&](size_t at, uint16_t value) {
    store_u16(reinterpret_cast<unsigned char*>(&image[at]), value);
  };
  put16(0, kImageDosSignature);
  store_u32(reinterpret_cast<unsigned char*>(&image[kDosHeaderLfanewOffset]), 0x40);
  store_u32(reinterpret_cast<unsigned char*>(&image[0x40]), kImageNtSignature);
  put16(0x44, header.machine);
  put16(0x44 + 16, kOptionalHeader64Size);
  put16(0x44 + 18, header.characteristics);
  const size_t optional = 0x44 + kCoffFileHeaderSize;
  put16(optional, header.magic);
  put16(optional + kOptionalHeaderSubsystemOffset, header.subsystem);
  return image;
}

ProgramRun korvel_pack(const std::vector<std::string>& arguments) {
  return run_program(KORVEL_PACK_EXECUTABLE, arguments, ProgramLimits{120, 0});
}

uint16_t subsystem_of(const std::string& executable) {
  const std::string image = read_file(executable);
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  const uint32_t pe_offset = load_u32(bytes + kDosHeaderLfanewOffset);
  return load_u16(bytes + pe_offset + 4 + kCoffFileHeaderSize + kOptionalHeaderSubsystemOffset);
}

TEST(MainProgram, TemplateFollowsTheProgramsSubsystemUnlessAnOptionChoosesAndListShowsTheKind) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  Header gui;
  gui.subsystem = kImageSubsystemWindowsGui;
  Header dll;
  dll.characteristics |= kImageFileDll;
  const struct {
    std::string main;
    std::vector<std::string> options;
    uint16_t subsystem;
    bool executable;
  } cases[] = {
      {image_with(Header{}), {}, kImageSubsystemWindowsCui, true},
      {image_with(Header{}), {"--gui"}, kImageSubsystemWindowsGui, true},
      {image_with(gui), {}, kImageSubsystemWindowsGui, true},
      {image_with(gui), {"--console"}, kImageSubsystemWindowsCui, true},
      // Libraries as before: GUI unless --console.
      {image_with(dll), {}, kImageSubsystemWindowsGui, false},
      {"MZ main", {}, kImageSubsystemWindowsGui, false},
      {"MZ main", {"--console"}, kImageSubsystemWindowsCui, false},
  };
  for (const auto& c : cases) {
    TestFolder input, work;
    input.write("tool.exe", c.main);
    const std::string output = work.path("packed.exe");
    std::vector<std::string> arguments = {"--input",     input.path(),     "--main",  "tool.exe",
                                          "--output",    output,           "--level", "1",
                                          "--templates", template_folder()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::string label = std::to_string(c.subsystem) + (c.options.empty() ? "" : " " + c.options[0]);
    const ProgramRun packed = korvel_pack(arguments);
    ASSERT_EQ(packed.exit_code, 0) << label << packed.output;
    EXPECT_EQ(subsystem_of(output), c.subsystem) << label;
    const ProgramRun listed = korvel_pack({"--list", output});
    ASSERT_EQ(listed.exit_code, 0) << label << listed.output;
    const std::string kind = c.executable ? "an executable that the launcher starts as its child"
                                          : "a library whose run_code the launcher calls";
    EXPECT_NE(listed.output.find("\nmain program: tool.exe (" + kind + ")\n"), std::string::npos)
        << label << listed.output;
    const ProgramRun json = korvel_pack({"--list", output, "--json"});
    const std::string json_kind = c.executable ? "executable" : "library";
    EXPECT_NE(json.output.find("\"main_program\": {\"name\": \"tool.exe\", \"kind\": \"" + json_kind + "\"}"),
              std::string::npos)
        << label << json.output;
  }
}

TEST(MainProgram, ExecutablesThatAreNotX86_64GuiOrConsoleProgramsAreRefused) {
  Header i386;
  i386.machine = 0x14C;
  i386.magic = kImageNtOptionalHdr32Magic;
  Header arm64;
  arm64.machine = 0xAA64;
  Header native;
  native.subsystem = 1;
  const struct {
    Header header;
    std::string message;
  } cases[] = {
      {i386,
       "main program 'tool.exe' is a 32-bit executable: the launcher runs x86-64 (PE32+) programs only"},
      {arm64,
       "main program 'tool.exe' is an executable for Machine 0xAA64 with the optional header 0x20B: the "
       "launcher runs x86-64 (PE32+) programs only"},
      {native,
       "main program 'tool.exe' is an executable of the subsystem 1, neither a Windows GUI (2) nor a "
       "console (3) program"},
  };
  for (const auto& c : cases) {
    TestFolder input, work;
    input.write("tool.exe", image_with(c.header));
    const PackFailure failure = pack_failure(
        options_for({"--input", input.path(), "--main", "tool.exe", "--output", work.path("packed.exe")}));
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.message;
    EXPECT_EQ(failure.message, c.message);
    EXPECT_TRUE(work.list().empty()) << c.message;
  }
}

}  // namespace
