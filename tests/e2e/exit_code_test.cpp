// What the parent ends with: the application's exit code bit for bit, or 2 (or the code packed
// with --failure-exit-code) when the launcher could not run it; the target directory is gone
// either way.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

TEST(ExitCode, ReturnOfRunCodePassesThroughBothProcessesUnchanged) {
  struct Case {
    const wchar_t* text;
    uint32_t expected;
  };
  const Case cases[] = {{L"0", 0}, {L"3", 3}, {L"-5", 0xFFFFFFFBu}, {L"0x80000001", 0x80000001u}};
  ScratchFolder scratch;
  const std::wstring app = packed_fixture(L"app.exe");
  for (const Case& c : cases) {
    const std::wstring temp = scratch.make(std::wstring(L"temp ") + c.text);
    ProcessResult result = run_launcher(app, {app, L"exit", c.text}, temp);
    EXPECT_EQ(result.exit_code, c.expected) << narrow(c.text);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_TRUE(folder_entries(temp).empty()) << narrow(c.text);
  }
}

TEST(ChildFailure, MainLibraryThatIsNoLibraryFailsToLoadWithTheSystemsReason) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring launcher = packed_fixture(L"not_library.exe");
  ProcessResult result = run_launcher(launcher, {launcher}, temp);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, system_error_line("Error, load DLL.", ERROR_BAD_EXE_FORMAT));
  EXPECT_TRUE(folder_entries(temp).empty());
}

TEST(ChildFailure, MainLibraryWithoutRunCodeReportsTheMissingEntryPoint) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring launcher = packed_fixture(L"no_entry.exe");
  ProcessResult result = run_launcher(launcher, {launcher}, temp);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "Error, DLL entry point not found.\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(folder_entries(temp).empty());
}

// A child must not fall back on acting as a parent, which would start children forever.
TEST(ChildFailure, PayloadWithoutEntriesEndsTheChildAsAMissingModule) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring launcher = empty_payload_launcher();
  ProcessOptions options;
  options.timeout_ms = 60000;
  ProcessResult result = run_launcher(launcher, {launcher}, temp, options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, system_error_line("Error, load DLL.", ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(folder_entries(temp).empty());
}

// The packed failure exit code ends every failure of the launcher's own, the parent's and the
// child's (which the parent passes on) alike.
TEST(FailureExitCode, EveryLauncherFailureEndsWithThePackedCode) {
  const struct {
    const char* name;
    const wchar_t* fixture;
    bool target_exists;  // the fixed spec's target directory is there before the run
    std::string out, err;
  } cases[] = {
      {"the parent: a target directory that exists", L"app_fixed_code.exe", true,
       "Error, target directory already exists.\r\n", ""},
      {"the parent: a program whose DLL is missing", L"missing_dll_code.exe", false, "",
       system_error_line("Error, couldn't launch child", ERROR_MOD_NOT_FOUND)},
      {"the child: a library without run_code", L"no_entry_code.exe", false,
       "Error, DLL entry point not found.\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::wstring temp = scratch.make(L"temp");
    if (c.target_exists) create_folders(temp + L"\\korvel_fixed");
    const std::wstring app = packed_fixture(c.fixture);
    // In a current directory without the program's DLL, which the loader would look in too.
    ProcessOptions options;
    options.current_directory = scratch.make(L"current dir");
    ProcessResult result = run_launcher(app, {app, L"exit", L"0"}, temp, options);
    EXPECT_EQ(result.exit_code, 71u);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(folder_entries(temp).size(), c.target_exists ? 1u : 0u);
  }
}

}  // namespace
