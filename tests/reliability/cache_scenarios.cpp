// Cache mode: first runs at once, a killed first run, damages repaired, versions collected.
#include "cache_scenarios.h"

#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "campaign_run.h"
#include "e2e_support.h"
#include "reliability_paths.h"

namespace {

constexpr DWORD kRunTimeoutMs = 120000;
constexpr int kAllFilesRight = 0;         // the campaign application's check
constexpr int kFilesDiffer = 3;           // likewise, when a file differs, is missing or extra
constexpr uint32_t kExitCode = 5;         // what the fixture application's "exit 5" returns
constexpr int kFilesBeforeTheKill = 200;  // of the bulky application's 3,001

void require(ScenarioResult& result, bool holds, const std::string& requirement) {
  if (!holds) result.failures.push_back(requirement);
}

std::string count_line(const char* what, size_t count) {
  return std::string(what) + ": " + std::to_string(count);
}

// A scenario's folders: the cache's name folder, emptied, and a Temp folder of its own.
struct CacheFolders {
  explicit CacheFolders(const std::wstring& cache_name)
      : name(cache_name_folder(cache_name)),
        temp(fresh_folder(reliability_work_folder(L"cache_" + cache_name) + L"\\temp")) {
    remove_tree(name);
  }
  ~CacheFolders() { remove_tree(name); }
  std::wstring name;
  std::wstring temp;
};

ProcessResult run_cached(const std::wstring& executable, std::vector<std::wstring> arguments,
                         const std::wstring& temp) {
  arguments.insert(arguments.begin(), executable);
  return run_in_campaign(executable, arguments, temp, kRunTimeoutMs);
}

// The one published cache directory's path; empty unless there is exactly one.
std::wstring only_cache(const std::wstring& name_folder) {
  const std::vector<std::wstring> published = published_caches(name_folder);
  return published.size() == 1 ? name_folder + L"\\" + published[0] : L"";
}

FILETIME last_write(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(long_form(path).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Whether a folder below `name_folder` is a staging folder holding at least `files` files.
bool staging_has(const std::wstring& name_folder, size_t files) {
  for (const std::wstring& other : other_cache_folders(name_folder)) {
    if (other.find(L".tmp-") != std::wstring::npos && list_files(name_folder + L"\\" + other).size() >= files)
      return true;
  }
  return false;
}

}  // namespace

ScenarioResult run_cache_first_runs(const std::wstring& executable, const std::wstring& cache_name,
                                    int count) {
  ScenarioResult result;
  const CacheFolders folders(cache_name);
  const std::wstring& folder = folders.name;
  const std::wstring& temp = folders.temp;
  std::vector<ProcessResult> runs(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      runs[i] = run_cached(executable, {L"instance", std::to_wstring(10 + i)}, temp);
    });
  }
  for (std::thread& thread : threads) thread.join();
  int codes_right = 0;
  for (int i = 0; i < count; ++i) {
    if (!runs[i].timed_out && runs[i].exit_code == static_cast<uint32_t>(10 + i)) ++codes_right;
  }
  const size_t published = published_caches(folder).size();
  const size_t others = other_cache_folders(folder).size();
  // The published directory holds exactly the application's files.
  const ProcessResult check = run_cached(executable, {}, temp);
  result.lines.push_back(std::to_string(count) + " first runs at once in cache mode");
  result.lines.push_back("exit codes right: " + std::to_string(codes_right) + " of " + std::to_string(count));
  result.lines.push_back(count_line("published cache directories", published));
  result.lines.push_back(count_line("staging or other folders left", others));
  result.lines.push_back("a later run's check of every file: exit code " + std::to_string(check.exit_code));
  require(result, codes_right == count, "every exit code right");
  require(result, published == 1, "exactly one published cache directory");
  require(result, others == 0, "no staging folder left");
  require(result, check.exit_code == kAllFilesRight, "the published files are the application's");
  return result;
}

ScenarioResult run_cache_killed_first_run(const std::wstring& executable, const std::wstring& cache_name) {
  ScenarioResult result;
  const CacheFolders folders(cache_name);
  const std::wstring& folder = folders.name;
  const std::wstring& temp = folders.temp;
  bool killed_while_unpacking = false;
  for (int attempt = 0; attempt < 5 && !killed_while_unpacking; ++attempt) {
    remove_tree(folder);
    std::wstring command_line = quote_argument(executable) + L" exit 5";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      result.failures.push_back("the first run could not be started");
      return result;
    }
    for (int waited = 0; waited < 60000 && !staging_has(folder, kFilesBeforeTheKill) &&
                         WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
         ++waited) {
      Sleep(1);
    }
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    killed_while_unpacking = published_caches(folder).empty() && !other_cache_folders(folder).empty();
  }
  result.lines.push_back(std::string("first run killed while unpacking: ") +
                         (killed_while_unpacking ? "yes" : "no"));
  require(result, killed_while_unpacking, "a first run killed while it unpacks");

  const ProcessResult next = run_cached(executable, {L"exit", L"5"}, temp);
  const std::wstring cache = only_cache(folder);
  const FILETIME published_at = last_write(cache + L"\\.korvel-complete");
  result.lines.push_back("next run: exit code " + std::to_string(next.exit_code) + ", " +
                         (cache.empty() ? "no complete cache" : "one published cache"));
  require(result, next.exit_code == kExitCode, "the next run ends with its code");
  require(result, !cache.empty(), "the next run publishes a cache directory");
  // Each run gives the removal of ended runs' folders about 50 ms, so a large staging folder
  // takes a few runs; every one of them reuses the cache as it is.
  constexpr int kMostLaterRuns = 8;
  int later_runs = 0;
  bool reused = true;
  for (; later_runs < kMostLaterRuns && !other_cache_folders(folder).empty(); ++later_runs) {
    const size_t left = list_files(folder).size();
    const ProcessResult later = run_cached(executable, {L"exit", L"5"}, temp);
    const FILETIME at = last_write(cache + L"\\.korvel-complete");
    reused = reused && later.exit_code == kExitCode && only_cache(folder) == cache &&
             CompareFileTime(&published_at, &at) == 0;
    result.lines.push_back("later run " + std::to_string(later_runs + 1) + ": " + std::to_string(left) +
                           " files below the cache's folder before it");
  }
  const size_t others = other_cache_folders(folder).size();
  result.lines.push_back("later runs until the staging folder was gone: " + std::to_string(later_runs) +
                         (others == 0 ? "" : " (still there)"));
  require(result, others == 0, "the killed run's staging folder is removed by the later runs");
  require(result, reused, "the later runs reuse the published cache as it is");
  return result;
}

ScenarioResult run_cache_damages(const std::wstring& executable, const std::wstring& cache_name,
                                 bool verifying) {
  ScenarioResult result;
  const CacheFolders folders(cache_name);
  const std::wstring& folder = folders.name;
  const std::wstring& temp = folders.temp;
  const ProcessResult first = run_cached(executable, {}, temp);
  require(result, first.exit_code == kAllFilesRight, "the first run publishes the application's files");
  const std::wstring cache = only_cache(folder);
  if (cache.empty()) {
    result.failures.push_back("no cache directory published");
    return result;
  }
  // A data file of the application's (not the main library, which the application reads too).
  std::wstring data;
  for (const std::wstring& name : list_files(cache)) {
    if (name.find(L'\\') != std::wstring::npos && name.find(L".dll") == std::wstring::npos) data = name;
  }
  const std::wstring data_path = cache + L"\\" + data;
  const std::string content = read_file(data_path);
  const struct {
    const char* name;
    std::wstring changed;  // the path the damage touches
    std::string bytes;     // its content after the damage; empty with `remove`
    bool remove;
    bool seen_by_listing;  // the launcher's listing finds it without --cache-verify
  } damages[] = {
      {"a file deleted", data_path, "", true, true},
      {"a file truncated", data_path, content.substr(0, content.size() / 2), false, true},
      {"a DLL added", cache + L"\\version.dll", "MZ planted", false, true},
      {"the completion record removed", cache + L"\\.korvel-complete", "", true, true},
      // Last: without --cache-verify it stays.
      {"a byte changed, same size", data_path,
       std::string(1, static_cast<char>(content[0] ^ 0x20)) + content.substr(1), false, false},
  };
  for (const auto& damage : damages) {
    if (damage.remove) {
      DeleteFileW(long_form(damage.changed).c_str());
    } else {
      write_file(damage.changed, damage.bytes);
    }
    const ProcessResult run = run_cached(executable, {}, temp);
    const bool repaired = damage.seen_by_listing || verifying;
    const size_t published = published_caches(folder).size();
    const size_t others = other_cache_folders(folder).size();
    result.lines.push_back(std::string(damage.name) + ": exit code " + std::to_string(run.exit_code) + ", " +
                           std::to_string(published) + " published, " + std::to_string(others) +
                           " other folders");
    if (repaired) {
      require(result, run.exit_code == kAllFilesRight,
              std::string(damage.name) + ": the next run repairs it and runs on the right files");
      require(result, published == 1 && others == 0 && !path_exists(cache + L"\\version.dll"),
              std::string(damage.name) + ": one cache directory, the damaged one removed");
    } else {
      require(result, run.exit_code == static_cast<uint32_t>(kFilesDiffer),
              std::string(damage.name) + ": reused without --cache-verify, the application sees the change");
    }
  }
  return result;
}

ScenarioResult run_cache_versions(const std::wstring versions[3], const std::wstring& cache_name,
                                  const std::wstring& work) {
  ScenarioResult result;
  const CacheFolders folders(cache_name);
  const std::wstring& folder = folders.name;
  const std::wstring& temp = folders.temp;
  const std::wstring markers = fresh_folder(work + L"\\markers");
  const auto exit_run = [&](int version) {
    return run_cached(versions[version], {L"exit", L"5"}, temp).exit_code;
  };

  require(result, exit_run(0) == kExitCode, "version 1 runs");
  const std::vector<std::wstring> first = published_caches(folder);
  // Version 1 goes on running while the later versions start.
  ProcessResult held_run;
  std::thread held([&] { held_run = run_cached(versions[0], {L"wait", markers}, temp); });
  for (int waited = 0; !path_exists(markers + L"\\ready") && waited < 60000; waited += 20) Sleep(20);
  require(result, exit_run(1) == kExitCode, "version 2 runs");
  const size_t after_second = published_caches(folder).size();
  require(result, exit_run(2) == kExitCode, "version 3 runs");
  const std::vector<std::wstring> while_held = published_caches(folder);
  write_file(markers + L"\\release", "");
  held.join();
  require(result, exit_run(2) == kExitCode, "version 3 runs again");
  const std::vector<std::wstring> after = published_caches(folder);
  const bool first_kept_while_held =
      first.size() == 1 && std::find(while_held.begin(), while_held.end(), first[0]) != while_held.end();
  const bool first_collected =
      first.size() == 1 && std::find(after.begin(), after.end(), first[0]) == after.end();
  result.lines.push_back(count_line("cache directories after versions 1 and 2", after_second));
  result.lines.push_back(count_line("after version 3, version 1 still running", while_held.size()));
  result.lines.push_back(count_line("after version 3 again, version 1 ended", after.size()));
  require(result, first.size() == 1 && after_second == 2, "version 2 gets a folder of its own");
  require(result, while_held.size() == 3 && first_kept_while_held, "a version that runs is not collected");
  require(result, held_run.exit_code == 0 && !held_run.timed_out, "the running version 1 ends normally");
  require(result, after.size() == 2 && first_collected,
          "version 1 is collected once it no longer runs; the two most recent stay");
  return result;
}
