// What the parent ends with: the application's exit code bit for bit, or 2 when the child
// could not run the main library; the target directory is gone either way.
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
  // The system's text for the code names the file through an insert ("%1"), which the line
  // leaves out with the text.
  EXPECT_EQ(result.err, "Error, load DLL. ([Error 193])\r\n");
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

}  // namespace
