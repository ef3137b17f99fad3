// The campaign's fault and load scenarios on the packed campaign application: a full disk,
// twenty instances at once, a crashing main library and one that ends from a second thread,
// and the cleanup against a file that another process holds open.
// Each returns what it saw and the list of its requirements that failed (empty: all held).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ScenarioResult {
  std::vector<std::string> lines;     // what was seen, for the table
  std::vector<std::string> failures;  // requirements that did not hold
};

// The run's TEMP is `temp`, on a file system with less room than the payload: the parent
// must end with the disk-full line, exit 2, never start the child (its marker stays
// absent) and leave nothing in `temp`.
ScenarioResult run_disk_full(const std::wstring& executable, const std::wstring& temp,
                             const std::wstring& markers);

// `count` instances at once in one Temp folder, each with arguments of its own and its own
// exit code: every code and argument right, distinct target directories, all removed.
ScenarioResult run_instances(const std::wstring& executable, const std::wstring& work, int count);

// A main library that crashes (0xC0000005) and one whose second thread calls ExitProcess(7):
// the parent ends with that code and removes the target directory.
ScenarioResult run_faults(const std::wstring& executable, const std::wstring& work);

// A holder process keeps a file in the target directory open without delete sharing for
// `hold_ms` from the cleanup's first deletion pass on, and notes the time of every pass.
struct LockRun {
  uint32_t exit_code = 0;
  std::string out, err;
  bool timed_out = false;
  bool directory_left = false;  // the target directory was still there when the parent ended
  std::vector<double> pass_ms;  // each deletion pass, in ms from the first
};
LockRun run_lock(const std::wstring& executable, const std::wstring& holder, const std::wstring& work,
                 int hold_ms);
// Requirements: exit code 5 of run_code, no output; a short lock ends with the directory
// gone, one longer than the retries with the directory left after exactly 21 passes.
ScenarioResult check_lock(const LockRun& run, int hold_ms, bool outlasts_retries);

// The holder's own side ("hold TARGET MARKERS MS", started by the application).
int hold_file_in_target(const std::wstring& target, const std::wstring& markers, int hold_ms);

void print_scenario(const char* title, const ScenarioResult& result, FILE* out);
