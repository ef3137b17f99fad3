// An executable as the main program: the template a pack takes for it, what --list shows of its
// kind, and the executables that are refused, with small images made on the spot.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pe/pe_format.h"
#include "replaced_calls.h"
#include "test_dlls.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

int g_main_program_opens = 0;
int open_counting_main(const char* path, int flags, mode_t mode) {
  const size_t length = std::strlen(path);
  if (length >= 9 && std::strcmp(path + length - 9, "/prog.exe") == 0) ++g_main_program_opens;
  return ::open(path, flags, mode);
}

// The pack reads the main program's headers once (its subsystem chooses the template, and the
// same bytes are checked and followed to its DLLs) and its content once, when it is compressed.
TEST(ExecutableMainProgram, IsOpenedOnceForItsHeadersAndOnceForItsContent) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  TestImage image;
  image.dll = false;
  image.subsystem = kImageSubsystemWindowsCui;
  image.imports = {"KERNEL32.dll"};
  input.write("prog.exe", windows_image(image));
  const PackOptions options =
      options_for({"--input", input.path(), "--main", "prog.exe", "--output", work.path("app.exe"),
                   "--templates", template_folder(), "--level", "1"});
  g_main_program_opens = 0;
  {
    const ReplacedHostCalls counted([](HostCalls& calls) { calls.open = open_counting_main; });
    pack(options);
  }
  EXPECT_EQ(g_main_program_opens, 2);
}

ProgramRun korvel_pack(const std::vector<std::string>& arguments) {
  return run_program(KORVEL_PACK_EXECUTABLE, arguments, ProgramLimits{120, 0});
}

std::string program_image(uint16_t subsystem, uint16_t machine = kImageFileMachineAmd64) {
  TestImage image;
  image.dll = false;
  image.subsystem = subsystem;
  image.machine = machine;
  return windows_image(image);
}

uint16_t subsystem_of(const std::string& executable) {
  const std::string image = read_file(executable);
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  const uint32_t pe_offset = load_u32(bytes + kDosHeaderLfanewOffset);
  return load_u16(bytes + pe_offset + 4 + kCoffFileHeaderSize + kOptionalHeaderSubsystemOffset);
}

TEST(ExecutableMainProgram, TemplateFollowsItsSubsystemUnlessAnOptionChoosesAndListShowsTheKind) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  const struct {
    std::string main;
    std::vector<std::string> options;
    uint16_t subsystem;
    bool executable;
  } cases[] = {
      {program_image(kImageSubsystemWindowsCui), {}, kImageSubsystemWindowsCui, true},
      {program_image(kImageSubsystemWindowsCui), {"--gui"}, kImageSubsystemWindowsGui, true},
      {program_image(kImageSubsystemWindowsGui), {}, kImageSubsystemWindowsGui, true},
      {program_image(kImageSubsystemWindowsGui), {"--console"}, kImageSubsystemWindowsCui, true},
      // Libraries as before: GUI unless --console.
      {main_library_image(), {}, kImageSubsystemWindowsGui, false},
      {main_library_image(), {"--console"}, kImageSubsystemWindowsCui, false},
  };
  for (const auto& c : cases) {
    TestFolder input, work;
    input.write("tool.exe", c.main);
    const std::string output = work.path("packed.exe");
    std::vector<std::string> arguments = {"--input",  input.path(), "--main",      "tool.exe",
                                          "--output", output,       "--templates", template_folder()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::string label = std::string(c.executable ? "executable " : "library ") +
                              std::to_string(c.subsystem) + (c.options.empty() ? "" : " " + c.options[0]);
    const ProgramRun packed = korvel_pack(arguments);
    ASSERT_EQ(packed.exit_code, 0) << label << packed.output;
    EXPECT_EQ(subsystem_of(output), c.subsystem) << label;

    const ProgramRun listed = korvel_pack({"--list", output});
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

TEST(ExecutableMainProgram, OneForAnotherProcessorIsRefusedAsAProgram) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  const struct {
    uint16_t machine;
    std::string message;
  } cases[] = {
      {kImageFileMachineI386, "main program 'tool.exe' is a 32-bit executable"},
      {0xAA64, "main program 'tool.exe' is an executable for another processor than x86-64 (Machine 0xAA64)"},
  };
  for (const auto& c : cases) {
    TestFolder input, work;
    input.write("tool.exe", program_image(kImageSubsystemWindowsCui, c.machine));
    const PackFailure failure =
        pack_failure(options_for({"--input", input.path(), "--main", "tool.exe", "--output",
                                  work.path("packed.exe"), "--templates", template_folder()}));
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.message;
    EXPECT_EQ(failure.message, c.message);
    EXPECT_TRUE(work.list().empty()) << c.message;
  }
}

}  // namespace
