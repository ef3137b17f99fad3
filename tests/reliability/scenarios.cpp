// Full disk, twenty instances, faults in the main library, and the cleanup against a lock.
#include "scenarios.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <thread>

#include "campaign_run.h"
#include "e2e_support.h"

namespace {

constexpr DWORD kRunTimeoutMs = 120000;
constexpr uint32_t kLockExitCode = 5;  // what the application's lock mode returns
// The first pass plus 20 retries. At about 100 ms between passes that is some 2000 ms of trying.
constexpr size_t kPassesWhenRetriesRunOut = 21;
// The holder puts its canary back this long after a pass removed it: after the pass has
// listed the directory (so one pass never counts twice), long before the next pass 100 ms
// later (so none is missed).
constexpr double kCanaryPauseMs = 5;
// Ends the hold even when no deletion pass ever comes. run_lock waits 10 seconds longer than this
// plus the hold time, so the holder gives up first.
constexpr DWORD kHolderGiveUpMs = 60000;

std::string hex(uint32_t code) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

// Milliseconds on the performance counter. Its zero point has no meaning here, so only differences
// between two calls are of use. The frequency does not change while the system runs and is asked
// for once.
double now_ms() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The "target=" line of the application's report; empty when there is none.
std::wstring reported_target(const std::string& out) {
  const size_t start = out.find("target=");
  if (start == std::string::npos) return {};
  const size_t end = out.find('\n', start);
  return Report(out.substr(start, end == std::string::npos ? std::string::npos : end - start))
      .value("target");
}

void require(ScenarioResult& result, bool holds, const std::string& requirement) {
  if (!holds) result.failures.push_back(requirement);
}

}  // namespace

ScenarioResult run_disk_full(const std::wstring& executable, const std::wstring& temp,
                             const std::wstring& markers) {
  ScenarioResult result;
  create_folders(markers);
  DeleteFileW((markers + L"\\ran").c_str());
  const ProcessResult run = run_in_campaign(executable, {executable, L"mark", markers}, temp, kRunTimeoutMs);
  const std::string expected =
      system_error_line("Error, couldn't unpack file to target path.", ERROR_DISK_FULL);
  const bool child_ran = path_exists(markers + L"\\ran");
  const std::vector<std::wstring> left = folder_entries(temp);
  result.lines.push_back("exit code " + hex(run.exit_code) + (run.timed_out ? " (timed out)" : ""));
  result.lines.push_back("standard output: \"" + run.out + "\"");
  result.lines.push_back("standard error: \"" + run.err + "\"");
  result.lines.push_back(std::string("child started: ") + (child_ran ? "yes" : "no"));
  result.lines.push_back("left in Temp: " + std::to_string(left.size()) + " entr" +
                         (left.size() == 1 ? "y" : "ies"));
  require(result, !run.timed_out && run.exit_code == 2, "exit code 2");
  require(result, run.out.empty() && run.err == expected,
          "the one line \"" + expected.substr(0, expected.size() - 2) + "\"");
  require(result, !child_ran, "no child started");
  require(result, left.empty(), "nothing left in Temp");
  remove_entries(temp);  // a later run on the same file system starts with room again
  return result;
}

ScenarioResult run_instances(const std::wstring& executable, const std::wstring& work, int count) {
  ScenarioResult result;
  const std::wstring temp = fresh_folder(work + L"\\temp");
  std::vector<std::vector<std::wstring>> commands(count);
  std::vector<ProcessResult> runs(count);
  for (int i = 0; i < count; ++i) {
    commands[i] = {executable, L"instance", std::to_wstring(10 + i),
                   L"argument " + std::to_wstring(i) + L" with spaces", L"quote\"d \\" + std::to_wstring(i)};
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] { runs[i] = run_in_campaign(executable, commands[i], temp, kRunTimeoutMs); });
  }
  for (std::thread& thread : threads) thread.join();

  int codes_right = 0, arguments_right = 0, removed = 0;
  std::set<std::wstring> targets;
  for (int i = 0; i < count; ++i) {
    if (!runs[i].timed_out && runs[i].exit_code == static_cast<uint32_t>(10 + i)) ++codes_right;
    const std::wstring target = reported_target(runs[i].out);
    const std::vector<std::wstring> seen = Report(runs[i].out).values("argv");
    // The child's argv[0] is its module path; the rest is what the instance was given.
    if (seen.size() == commands[i].size() &&
        std::equal(seen.begin() + 1, seen.end(), commands[i].begin() + 1)) {
      ++arguments_right;
    }
    if (!target.empty()) {
      targets.insert(target);
      if (!path_exists(target) && directory_part(target) == temp) ++removed;
    }
  }
  const std::vector<std::wstring> left = folder_entries(temp);
  const std::string of = " of " + std::to_string(count);
  result.lines.push_back(std::to_string(count) + " instances at once in one Temp folder");
  result.lines.push_back("exit codes right: " + std::to_string(codes_right) + of);
  result.lines.push_back("arguments right: " + std::to_string(arguments_right) + of);
  result.lines.push_back("distinct target directories: " + std::to_string(targets.size()) + of);
  result.lines.push_back("target directories removed: " + std::to_string(removed) + of);
  result.lines.push_back("left in Temp: " + std::to_string(left.size()));
  require(result, codes_right == count, "every exit code right");
  require(result, arguments_right == count, "every argument right");
  require(result, static_cast<int>(targets.size()) == count, "distinct target directories");
  require(result, removed == count, "every target directory removed");
  require(result, left.empty(), "nothing left in Temp");
  remove_tree(temp);
  return result;
}

ScenarioResult run_faults(const std::wstring& executable, const std::wstring& work) {
  struct Fault {
    const char* name;
    std::vector<std::wstring> arguments;
    uint32_t expected;
  };
  const Fault faults[] = {
      {"access violation in run_code", {L"crash"}, 0xC0000005u},
      {"ExitProcess(7) from a second thread", {L"exit-from-thread", L"7"}, 7},
  };
  ScenarioResult result;
  for (const Fault& fault : faults) {
    const std::wstring temp = fresh_folder(work + L"\\" + widen(fault.name).substr(0, 6) + L"_temp");
    std::vector<std::wstring> command = {executable};
    command.insert(command.end(), fault.arguments.begin(), fault.arguments.end());
    const ProcessResult run = run_in_campaign(executable, command, temp, kRunTimeoutMs);
    const std::wstring target = reported_target(run.out);
    const bool removed = !target.empty() && !path_exists(target);
    const std::vector<std::wstring> left = folder_entries(temp);
    result.lines.push_back(std::string(fault.name) + ": exit code " + hex(run.exit_code) +
                           (run.timed_out ? " (timed out)" : "") + ", target directory " +
                           (target.empty() ? "not reported"
                            : removed      ? "removed"
                                           : "left") +
                           ", left in Temp " + std::to_string(left.size()) +
                           (run.err.empty() ? "" : ", standard error \"" + run.err + "\""));
    require(result, !run.timed_out && run.exit_code == fault.expected,
            std::string(fault.name) + ": exit code " + hex(fault.expected));
    require(result, removed && left.empty(), std::string(fault.name) + ": target directory removed");
    remove_tree(temp);
  }
  return result;
}

LockRun run_lock(const std::wstring& executable, const std::wstring& holder, const std::wstring& work,
                 int hold_ms) {
  LockRun lock;
  const std::wstring folder = fresh_folder(work + L"\\lock_" + std::to_wstring(hold_ms));
  const std::wstring temp = folder + L"\\temp";
  const std::wstring markers = folder + L"\\markers";
  create_folders(temp);
  create_folders(markers);
  const ProcessResult run = run_in_campaign(
      executable, {executable, L"lock", holder, markers, std::to_wstring(hold_ms)}, temp, kRunTimeoutMs);
  lock.exit_code = run.exit_code;
  lock.out = run.out;
  lock.err = run.err;
  lock.timed_out = run.timed_out;
  const std::wstring target = reported_target(run.out);
  lock.directory_left = !target.empty() && is_directory(target);

  const std::wstring passes = markers + L"\\passes";
  for (DWORD waited = 0; !path_exists(passes) && waited < kHolderGiveUpMs + 10000u + hold_ms; waited += 50)
    Sleep(50);
  const std::string text = read_file(passes);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lock.pass_ms.push_back(strtod(text.substr(start, end - start).c_str(), nullptr));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  for (int attempt = 0; attempt < 100 && path_exists(folder); ++attempt) {
    remove_tree(folder);
    if (path_exists(folder)) Sleep(100);
  }
  return lock;
}

ScenarioResult check_lock(const LockRun& run, int hold_ms, bool outlasts_retries) {
  ScenarioResult result;
  std::string gaps;
  double smallest = 0, largest = 0;
  for (size_t i = 1; i < run.pass_ms.size(); ++i) {
    const double gap = run.pass_ms[i] - run.pass_ms[i - 1];
    smallest = i == 1 ? gap : std::min(smallest, gap);
    largest = std::max(largest, gap);
  }
  char line[256];
  snprintf(
      line, sizeof line,
      "lock held %d ms: exit code %s, %zu deletion pass(es) over %.0f ms, %.0f-%.0f ms apart, directory %s",
      hold_ms, hex(run.exit_code).c_str(), run.pass_ms.size(), run.pass_ms.empty() ? 0.0 : run.pass_ms.back(),
      smallest, largest, run.directory_left ? "left in place" : "gone");
  result.lines.push_back(line);
  const std::string name = "lock held " + std::to_string(hold_ms) + " ms: ";
  require(result, !run.timed_out && run.exit_code == kLockExitCode, name + "run_code's exit code kept");
  require(result,
          run.err.empty() && run.out.rfind("target=", 0) == 0 && run.out.find('\n') == run.out.size() - 1,
          name + "no message");
  if (outlasts_retries) {
    require(result, run.directory_left, name + "directory left in place");
    require(result, run.pass_ms.size() == kPassesWhenRetriesRunOut,
            name + "exactly " + std::to_string(kPassesWhenRetriesRunOut) + " deletion passes");
  } else {
    require(result, !run.directory_left, name + "directory gone");
    require(result, !run.pass_ms.empty() && run.pass_ms.size() < kPassesWhenRetriesRunOut,
            name + "fewer passes than the retries allow");
  }
  return result;
}

int hold_file_in_target(const std::wstring& target, const std::wstring& markers, int hold_ms) {
  const std::wstring held_path = target + L"\\held.bin";
  const std::wstring canary = target + L"\\canary";
  auto make_canary = [&] {
    CloseHandle(CreateFileW(canary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  };
  HANDLE held =
      CreateFileW(held_path.c_str(), GENERIC_WRITE, /*dwShareMode=*/0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 40;
  make_canary();
  publish(markers + L"\\holding", narrow(target));

  // Each disappearance of the canary is one deletion pass.
  std::string passes;
  const double started = now_ms();
  double first = -1, gone_since = -1;
  while (held != INVALID_HANDLE_VALUE) {
    const double now = now_ms();
    if (gone_since < 0 && GetFileAttributesW(canary.c_str()) == INVALID_FILE_ATTRIBUTES) {
      gone_since = now;
      if (first < 0) first = now;
      char line[32];
      snprintf(line, sizeof line, "%.1f\n", now - first);
      passes += line;
    }
    if (gone_since >= 0 && now - gone_since >= kCanaryPauseMs) {
      make_canary();
      gone_since = -1;
    }
    if ((first >= 0 && now - first >= hold_ms) || now - started >= kHolderGiveUpMs) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
    Sleep(1);
  }
  publish(markers + L"\\passes", passes);
  return 0;
}

void print_scenario(const char* title, const ScenarioResult& result, FILE* out) {
  fprintf(out, "%s: %s\n", title, result.failures.empty() ? "PASS" : "FAIL");
  for (const std::string& line : result.lines) fprintf(out, "  %s\n", line.c_str());
  for (const std::string& failure : result.failures)
    fprintf(out, "  required, not met: %s\n", failure.c_str());
}
