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

// The child's failures to run the main library: exit code 2 and the message, no folder left.
// A payload without entries must not make the child fall back on acting as a parent, which
// would start children forever.
TEST(ChildFailure, MainLibraryThatCannotRunEndsTheRunWithItsMessage) {
  struct Case {
    const char* name;
    std::wstring launcher;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      // The system's text for the code names the file through an insert ("%1"), which the line
      // leaves out with the text.
      {"no library", packed_fixture(L"not_library.exe"), "", "Error, load DLL. ([Error 193])\r\n"},
      {"no run_code", packed_fixture(L"no_entry.exe"), "Error, DLL entry point not found.\r\n", ""},
      {"no entries", empty_payload_launcher(), "",
       system_error_line("Error, load DLL.", ERROR_MOD_NOT_FOUND)},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    const std::wstring temp = scratch.make(widen(c.name));
    ProcessOptions options;
    options.timeout_ms = 60000;
    ProcessResult result = run_launcher(c.launcher, {c.launcher}, temp, options);
    EXPECT_FALSE(result.timed_out) << c.name;
    EXPECT_EQ(result.exit_code, 2u) << c.name;
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_TRUE(folder_entries(temp).empty()) << c.name;
  }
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
