// Console control events during the child's run: a child that finishes by itself is left
// alone, one that ignores the event is ended; the target directory goes either way.
// Runs only attached to a console, which needs a console build of the launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "e2e_support.h"

namespace {

constexpr uint32_t kStatusControlCExit = 0xC000013A;

// What the event's default handling ends a process with: STATUS_CONTROL_C_EXIT on
// Windows, 0 under wine.
uint32_t default_handling_exit_code() {
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine ? 0 : kStatusControlCExit;
}

// The event goes to every process on the console, this one included.
BOOL WINAPI keep_test_running(DWORD) { return TRUE; }

struct ControlEventRun {
  ProcessResult result;
  std::wstring target;
  bool application_ran;
  bool finished_marker;
  std::string finished_text;
  std::vector<std::wstring> temp_entries;
};

enum class EventMoment { application_ready, unpacking };

// Starts a console fixture in `mode`, sends CTRL_C_EVENT to the whole console once the
// application's handler is in place (or as soon as the target directory appears), and
// collects what happened. (Wine 8 refuses CTRL_BREAK_EVENT for the whole console.)
ControlEventRun run_with_control_event(const wchar_t* fixture, const wchar_t* mode, EventMoment moment) {
  ControlEventRun run{};
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring markers = scratch.make(L"markers");
  const std::wstring app = packed_fixture(fixture);
  ProcessOptions options;
  options.timeout_ms = 45000;  // well short of the minute the ignoring child sleeps
  std::thread launcher([&] { run.result = run_launcher(app, {app, mode, markers}, temp, options); });

  const std::wstring ready = markers + L"\\ready";
  if (moment == EventMoment::unpacking) {
    for (int waited = 0; folder_entries(temp).empty() && waited < 60000; ++waited) Sleep(1);
    EXPECT_FALSE(folder_entries(temp).empty()) << "no target directory appeared";
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  } else {
    for (int waited = 0; !path_exists(ready) && waited < 60000; waited += 50) Sleep(50);
    EXPECT_TRUE(path_exists(ready)) << "the application never got ready";
    if (path_exists(ready)) {
      run.target = widen(read_file(ready));
      EXPECT_TRUE(is_directory(run.target));
      EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    }
  }
  launcher.join();
  run.application_ran = path_exists(ready);
  run.finished_marker = path_exists(markers + L"\\finished");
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

// The child is our own executable hosting the main library, or an executable main program,
// which is the child itself: the handler treats both alike.
constexpr const wchar_t* kConsoleFixtures[] = {L"app_console.exe", L"program.exe"};

TEST_F(ConsoleControl, ChildThatFinishesByItselfIsNotTerminated) {
  for (const wchar_t* fixture : kConsoleFixtures) {
    SCOPED_TRACE(narrow(fixture));
    ControlEventRun run = run_with_control_event(fixture, L"ctrl-finish", EventMoment::application_ready);
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.finished_text, "by itself");
    // The parent ends with the child's own code, or through the event's default handling.
    EXPECT_TRUE(run.result.exit_code == 7 || run.result.exit_code == default_handling_exit_code())
        << std::hex << run.result.exit_code;
    EXPECT_FALSE(run.target.empty() || path_exists(run.target));
    EXPECT_TRUE(run.temp_entries.empty());
  }
}

TEST_F(ConsoleControl, ChildThatIgnoresTheEventIsEndedAfterItsGraceTime) {
  for (const wchar_t* fixture : kConsoleFixtures) {
    SCOPED_TRACE(narrow(fixture));
    ControlEventRun run = run_with_control_event(fixture, L"ctrl-ignore", EventMoment::application_ready);
    ASSERT_FALSE(run.result.timed_out) << "the ignoring child was never ended";
    EXPECT_FALSE(run.finished_marker);
    // The code the terminated child gets, reported by the main thread, or the event's
    // default handling.
    EXPECT_TRUE(run.result.exit_code == kStatusControlCExit ||
                run.result.exit_code == default_handling_exit_code())
        << std::hex << run.result.exit_code;
    EXPECT_FALSE(run.target.empty() || path_exists(run.target));
    EXPECT_TRUE(run.temp_entries.empty());
  }
}

// The main thread stops unpacking at its next piece, removes what it wrote and ends the run
// as interrupted; no child is started.
TEST_F(ConsoleControl, EventWhileUnpackingRemovesTheDirectoryAndEndsTheRunAsInterrupted) {
  ControlEventRun run = run_with_control_event(L"bulky_console.exe", L"ctrl-finish", EventMoment::unpacking);
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.exit_code, kStatusControlCExit) << std::hex << run.result.exit_code;
  EXPECT_EQ(run.result.out + run.result.err, "");
  EXPECT_FALSE(run.application_ran);
  EXPECT_TRUE(run.temp_entries.empty());
}

// Cache mode: an event during the first unpacking removes the staging folder, and nothing is
// published.
TEST_F(ConsoleControl, EventWhileUnpackingTheCacheRemovesTheStagingFolder) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring folder = cache_name_folder(L"korvel-test-console");
  remove_tree(folder);
  const std::wstring app = packed_fixture(L"cached_bulky_console.exe");
  ProcessResult result;
  std::thread launcher([&] { result = run_launcher(app, {app, L"exit", L"5"}, temp); });
  for (int waited = 0; other_cache_folders(folder).empty() && waited < 60000; ++waited) Sleep(1);
  EXPECT_FALSE(other_cache_folders(folder).empty()) << "no staging folder appeared";
  EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  launcher.join();
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, kStatusControlCExit) << std::hex << result.exit_code;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(published_caches(folder), std::vector<std::wstring>{});
  EXPECT_EQ(other_cache_folders(folder), std::vector<std::wstring>{});
  remove_tree(folder);
}

}  // namespace
