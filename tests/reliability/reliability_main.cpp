// The reliability driver: the campaign's commands, or (without one) the short seeded
// versions as GoogleTest cases.
//   damage [--first-seed N] [--cases N] [--jobs N] [--timeout-ms N] [--case-list FILE]
//   replay SEED [--keep]         one damage case, with its damage, output and leftovers
//   disk-full TEMP MARKERS       TEMP on a file system with less room than the payload
//   instances [--count N]
//   faults
//   lock [--short-ms N] [--long-ms N]
//   cache                        cache mode: first runs at once, a killed first run, damages,
//                                versions
//   hold TARGET MARKERS MS       the lock holder (started by the application)
//   unpack BLOCK TARGET          the launcher's entry loop on a block file, as a parent
// Every command but hold and unpack prints its table; the exit code is 0 when all its
// requirements held, 1 when one did not, 64 for a usage error.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cache_scenarios.h"
#include "damage_campaign.h"
#include "e2e_support.h"
#include "payload/entry_loop.h"
#include "payload_fixtures.h"
#include "probe.h"
#include "reliability_paths.h"
#include "scenarios.h"

namespace {

constexpr int kRequirementsMet = 0;
constexpr int kRequirementNotMet = 1;
constexpr int kUsage = 64;
constexpr char kUsageText[] =
    "usage: korvel_reliability damage [--first-seed N] [--cases N] [--jobs N] [--timeout-ms N] [--case-list "
    "FILE]\n"
    "       korvel_reliability replay SEED [--keep]\n"
    "       korvel_reliability disk-full TEMP MARKERS\n"
    "       korvel_reliability instances [--count N]\n"
    "       korvel_reliability faults\n"
    "       korvel_reliability lock [--short-ms N] [--long-ms N]\n"
    "       korvel_reliability cache\n"
    "       korvel_reliability unpack BLOCK TARGET\n"
    "       korvel_reliability [GoogleTest options]\n";

// "--name value" pairs after the positional arguments.
struct Arguments {
  std::vector<std::wstring> positional;
  std::map<std::wstring, std::wstring> options;
  bool flag(const wchar_t* name) const { return options.count(name) > 0; }
  // Reads digits in base 10 and stops at the first character that is not one, so "12x" gives 12
  // and text without leading digits gives 0. The fallback is used only when the option is absent.
  // A repeated option keeps its last value, since parse overwrites the map entry.
  unsigned long long number(const wchar_t* name, unsigned long long fallback) const {
    const auto found = options.find(name);
    return found == options.end() ? fallback : wcstoull(found->second.c_str(), nullptr, 10);
  }
};

// Starts at index 2 because argv[0] is the program and argv[1] the command that wmain hands to
// run_command. For "damage --cases 50 --jobs 4" the options become --cases=50 and --jobs=4, and
// positional stays empty.
Arguments parse(int argc, wchar_t** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::wstring text = argv[i];
    // Tested before the general "--" case because it takes no value. Otherwise "replay --keep 17"
    // would store 17 as the value of --keep and leave replay without its seed.
    if (text == L"--keep") {
      arguments.options[text] = L"";
    } else if (text.rfind(L"--", 0) == 0 && i + 1 < argc) {
      // The increment consumes the value, so the loop does not see it again as a positional
      // argument. An option name that ends the command line has no value to take and becomes
      // positional, which makes a command with a fixed argument count answer with the usage text.
      arguments.options[text] = argv[++i];
    } else {
      arguments.positional.push_back(text);
    }
  }
  return arguments;
}

int report(const std::vector<std::string>& failures) {
  return failures.empty() ? kRequirementsMet : kRequirementNotMet;
}

int damage_command(const Arguments& arguments) {
  CampaignSettings settings;
  settings.executable = campaign_executable();
  settings.block_file = campaign_block();
  settings.work_folder = reliability_work_folder(L"damage");
  settings.first_seed = arguments.number(L"--first-seed", 1);
  settings.cases = static_cast<size_t>(arguments.number(L"--cases", 1000));
  settings.jobs = static_cast<unsigned>(arguments.number(L"--jobs", std::thread::hardware_concurrency()));
  settings.timeout_ms = static_cast<DWORD>(arguments.number(L"--timeout-ms", 60000));
  remove_tree(settings.work_folder);
  const CampaignResult result = run_damage_campaign(settings);
  print_damage_table(result, stdout);
  if (arguments.flag(L"--case-list")) {
    const std::wstring list = windows_path_argument(arguments.options.at(L"--case-list"));
    if (!write_case_list(result, list))
      fprintf(stdout, "  cannot write the case list %s\n", narrow(list).c_str());
  }
  const std::vector<std::string> violations = damage_violations(result);
  fprintf(stdout, "  required zeros: %s\n", violations.empty() ? "all met" : "NOT MET");
  for (const std::string& line : violations) fprintf(stdout, "    %s\n", line.c_str());
  remove_tree(settings.work_folder);
  return report(violations);
}

int replay_command(const Arguments& arguments) {
  if (arguments.positional.size() != 1) return kUsage;
  CampaignSettings settings;
  settings.executable = campaign_executable();
  settings.block_file = campaign_block();
  settings.work_folder = reliability_work_folder(L"replay");
  settings.first_seed = wcstoull(arguments.positional[0].c_str(), nullptr, 10);
  settings.cases = 1;
  settings.jobs = 1;
  settings.keep_case_folders = true;
  const CampaignResult result = run_damage_campaign(settings);
  if (!result.setup_error.empty()) {
    printf("replay not run: %s\n", result.setup_error.c_str());
    return kRequirementNotMet;
  }
  const CaseResult& c = result.cases.front();
  const std::wstring folder = settings.work_folder + L"\\" + std::to_wstring(c.seed);
  printf("seed %llu: %s, %s\n", static_cast<unsigned long long>(c.seed), region_name(c.region),
         damage_kind_name(c.kind));
  printf("damage: %s (the block starts at offset %zu of the executable)\n", c.damage.c_str(),
         result.block_offset);
  printf("outcome: %s, exit code 0x%08X%s\n", outcome_name(c.outcome), c.exit_code,
         c.message.empty() ? "" : (", " + c.message).c_str());
  printf("standard output:\n%s\nstandard error:\n%s\n", c.process.out.c_str(), c.process.err.c_str());
  printf("left in its Temp: %zu entr%s\n", c.left_in_temp.size(), c.left_in_temp.size() == 1 ? "y" : "ies");
  for (const std::wstring& name : c.left_in_temp) printf("  %s\n", narrow(name).c_str());
  for (const std::wstring& name : c.outside) printf("created beside Temp: %s\n", narrow(name).c_str());
  if (arguments.flag(L"--keep")) {
    printf("case folder kept: %s\n", narrow(folder).c_str());
  } else {
    remove_tree(settings.work_folder);
  }
  return kRequirementsMet;
}

// The scenario has already finished when this is entered, since the callers run it first or while
// building the argument. Only printing and the exit code are left.
int scenario_command(const char* title, const ScenarioResult& result) {
  print_scenario(title, result, stdout);
  return report(result.failures);
}

int lock_command(const Arguments& arguments) {
  const int short_ms = static_cast<int>(arguments.number(L"--short-ms", 500));
  const int long_ms = static_cast<int>(arguments.number(L"--long-ms", 6000));
  std::vector<std::string> failures;
  for (const auto& [hold_ms, outlasts] : {std::pair<int, bool>{short_ms, false}, {long_ms, true}}) {
    const LockRun run =
        run_lock(campaign_executable(), own_executable_path(), reliability_work_folder(L"lock"), hold_ms);
    const ScenarioResult result = check_lock(run, hold_ms, outlasts);
    print_scenario(
        outlasts ? "Cleanup against a lock that outlasts the retries" : "Cleanup against a short lock",
        result, stdout);
    printf("  passes at (ms from the first):");
    for (double at : run.pass_ms) printf(" %.0f", at);
    printf("\n");
    failures.insert(failures.end(), result.failures.begin(), result.failures.end());
  }
  remove_tree(reliability_work_folder(L"lock"));
  return report(failures);
}

int cache_command() {
  const std::wstring packed = wine_path(KORVEL_RELIABILITY_PACKED_DIR) + L"\\campaign_cached_";
  const std::wstring versions[3] = {packed_fixture(L"cached_v1.exe"), packed_fixture(L"cached_v2.exe"),
                                    packed_fixture(L"cached_v3.exe")};
  const std::pair<const char*, ScenarioResult> parts[] = {
      {"Cache: twenty first runs at once",
       run_cache_first_runs(packed + L"parallel.exe", L"korvel-test-parallel", 20)},
      {"Cache: a first run killed while unpacking",
       run_cache_killed_first_run(packed_fixture(L"cached_bulky.exe"), L"korvel-test-killed")},
      {"Cache: damages, without --cache-verify",
       run_cache_damages(packed + L"damage.exe", L"korvel-test-damage", /*verifying=*/false)},
      {"Cache: damages, with --cache-verify",
       run_cache_damages(packed + L"verify.exe", L"korvel-test-verify", /*verifying=*/true)},
      {"Cache: three versions under one name",
       run_cache_versions(versions, L"korvel-test-versions", reliability_work_folder(L"cache_versions"))},
  };
  std::vector<std::string> failures;
  for (const auto& [title, result] : parts) {
    print_scenario(title, result, stdout);
    failures.insert(failures.end(), result.failures.begin(), result.failures.end());
  }
  remove_tree(reliability_work_folder(L"cache_versions"));
  return report(failures);
}

int unpack_command(const Arguments& arguments) {
  if (arguments.positional.size() != 2) return kUsage;
  const std::string file = read_file(windows_path_argument(arguments.positional[0]));
  const std::vector<unsigned char> block(file.begin(), file.end());
  start_unpacking(block, windows_path_argument(arguments.positional[1]));
  run_entry_loop(/*stop_at_main_library=*/false);
  return 0;
}

int run_command(const std::wstring& command, const Arguments& arguments) {
  if (command == L"damage") return damage_command(arguments);
  if (command == L"replay") return replay_command(arguments);
  if (command == L"disk-full") {
    if (arguments.positional.size() != 2) return kUsage;
    return scenario_command(
        "Disk full", run_disk_full(campaign_executable(), windows_path_argument(arguments.positional[0]),
                                   windows_path_argument(arguments.positional[1])));
  }
  if (command == L"instances") {
    const int count = static_cast<int>(arguments.number(L"--count", 20));
    const ScenarioResult result =
        run_instances(campaign_executable(), reliability_work_folder(L"instances"), count);
    remove_tree(reliability_work_folder(L"instances"));
    return scenario_command("Instances at once", result);
  }
  if (command == L"faults") {
    const ScenarioResult result = run_faults(campaign_executable(), reliability_work_folder(L"faults"));
    remove_tree(reliability_work_folder(L"faults"));
    return scenario_command("Faults in the main library", result);
  }
  if (command == L"lock") return lock_command(arguments);
  if (command == L"hold") {
    if (arguments.positional.size() != 3) return kUsage;
    return hold_file_in_target(arguments.positional[0], arguments.positional[1],
                               static_cast<int>(wcstol(arguments.positional[2].c_str(), nullptr, 10)));
  }
  if (command == L"unpack") return unpack_command(arguments);
  if (command == L"cache") return cache_command();
  return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2) {
    const int code = run_command(argv[1], parse(argc, argv));
    if (code == kUsage) fputs(kUsageText, stderr);
    // A first argument such as --gtest_filter=Locked* matches no command, gives -1 and falls
    // through to run_tests_or_probe with the command line untouched.
    if (code >= 0) {
      fflush(stdout);
      return code;
    }
  }
  return run_tests_or_probe(argc, argv);
}
