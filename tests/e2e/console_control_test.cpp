// Console control events during the child's run: a child that finishes by itself is left
// alone, one that ignores the event is ended; the target directory goes either way.
// Runs only attached to a console, which needs a console build of the launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "e2e_support.h"

namespace {

// What the event's default handling ends a process with: STATUS_CONTROL_C_EXIT on
// Windows, 0 under wine.
bool is_default_handling_exit(uint32_t code) { return code == 0xC000013A || code == 0; }

// The event goes to every process on the console, this one included.
BOOL WINAPI keep_test_running(DWORD) { return TRUE; }

struct ControlEventRun {
  ProcessResult result;
  std::wstring target;
  bool finished_marker;
  std::string finished_text;
  std::vector<std::wstring> temp_entries;
};

// Starts the console fixture in `mode`, sends CTRL_C_EVENT to the whole console once the
// application's handler is in place, and collects what happened. (Wine 8 refuses
// CTRL_BREAK_EVENT for the whole console.)
ControlEventRun run_with_control_event(const wchar_t* mode) {
  ControlEventRun run{};
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring markers = scratch.make(L"markers");
  const std::wstring app = packed_fixture(L"app_console.exe");
  ProcessOptions options;
  options.timeout_ms = 45000;  // well short of the minute the ignoring child sleeps
  std::thread launcher([&] { run.result = run_launcher(app, {app, mode, markers}, temp, options); });

  const std::wstring ready = markers + L"\\ready";
  for (int waited = 0; !file_exists(ready) && waited < 60000; waited += 50) Sleep(50);
  EXPECT_TRUE(file_exists(ready)) << "the application never got ready";
  if (file_exists(ready)) {
    run.target = widen(read_file(ready));
    EXPECT_TRUE(is_directory(run.target));
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  }
  launcher.join();
  run.finished_marker = file_exists(markers + L"\\finished");
  run.finished_text = read_file(markers + L"\\finished");
  run.temp_entries = folder_entries(temp);
  return run;
}

class ConsoleControl : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(GetConsoleWindow(), nullptr) << "no console: run under a terminal";
    SetConsoleCtrlHandler(nullptr, FALSE);  // CTRL_C_EVENT handling on, for the children as well
    SetConsoleCtrlHandler(keep_test_running, TRUE);
  }
};

TEST_F(ConsoleControl, ChildThatFinishesByItselfIsNotTerminated) {
  ControlEventRun run = run_with_control_event(L"ctrl-finish");
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.finished_text, "by itself");
  // The parent ends with the child's own code, or through the event's default handling.
  EXPECT_TRUE(run.result.exit_code == 7 || is_default_handling_exit(run.result.exit_code)) << run.result.exit_code;
  EXPECT_FALSE(run.target.empty() || file_exists(run.target));
  EXPECT_TRUE(run.temp_entries.empty());
}

TEST_F(ConsoleControl, ChildThatIgnoresTheEventIsEndedAfterItsGraceTime) {
  ControlEventRun run = run_with_control_event(L"ctrl-ignore");
  ASSERT_FALSE(run.result.timed_out) << "the ignoring child was never ended";
  EXPECT_FALSE(run.finished_marker);
  // The terminated child's 0, reported by the main thread, or the event's default handling.
  EXPECT_TRUE(is_default_handling_exit(run.result.exit_code)) << run.result.exit_code;
  EXPECT_FALSE(run.target.empty() || file_exists(run.target));
  EXPECT_TRUE(run.temp_entries.empty());
}

}  // namespace
