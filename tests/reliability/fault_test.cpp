// The real executable with one system call made to fail (the launcher's test build,
// tests/faults): writes that come back short or stall, a disk that fills up, a cache
// directory that cannot be published. Each run's whole output and exit code are compared.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "reliability_paths.h"
#include "scenarios.h"
#include "scoped_state.h"

namespace {

constexpr char kUnpackFile[] = "Error, couldn't unpack file to target path.";
constexpr char kPublishCache[] = "Error, couldn't publish cache directory.";
// Less room than the campaign application's 2.6 MB, more than its first files take.
constexpr wchar_t kDiskFull[] = L"disk-full:1000000";

ProcessResult run_with_fault(const std::wstring& executable, const std::wstring& fault,
                             const std::wstring& temp) {
  ProcessOptions options;
  options.environment[L"KORVEL_TEST_FAULT"] = fault;
  return run_launcher(executable, {executable}, temp, options);
}

// A short write is followed by one for the rest, so the application finds every file whole;
// a write that makes no progress ends the run as a write fault, and the run removes its folder.
TEST(InjectedFaults, ShortWritesAreCompletedAndAStalledWriteEndsTheRun) {
  const struct {
    const wchar_t* fault;
    uint32_t exit_code;
    std::string err;
  } rows[] = {
      {L"short-writes", 0, ""},
      {L"stalled-write", 2, system_error_line(kUnpackFile, ERROR_WRITE_FAULT)},
      {kDiskFull, 2, system_error_line(kUnpackFile, ERROR_DISK_FULL)},
  };
  const std::wstring executable = fault_campaign(L"run");
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.fault));
    ScratchFolder temp;
    const ProcessResult run = run_with_fault(executable, row.fault, temp.path());
    EXPECT_EQ(run.exit_code, row.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(folder_entries(temp.path()), std::vector<std::wstring>{});
  }
}

// The disk-full scenario of the campaign, without a small file system: the child never starts.
TEST(InjectedFaults, DiskFullWithoutRoot) {
  ScopedVariable fault(L"KORVEL_TEST_FAULT", kDiskFull);
  ScratchFolder scratch;
  const ScenarioResult result =
      run_disk_full(fault_campaign(L"run"), scratch.make(L"temp"), scratch.path() + L"\\markers");
  for (const std::string& failure : result.failures) ADD_FAILURE() << failure;
}

// A failed publication or unpacking in cache mode leaves no cache directory and no staging
// folder behind, and the next run publishes as a first run does.
TEST(InjectedFaults, CacheThatCannotBePublishedOrFilledLeavesNothing) {
  const struct {
    const wchar_t* variant;
    const wchar_t* fault;
    std::string err;
  } rows[] = {
      {L"publish", L"refused-publish", system_error_line(kPublishCache, ERROR_ACCESS_DENIED)},
      {L"full", kDiskFull, system_error_line(kUnpackFile, ERROR_DISK_FULL)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.fault));
    const std::wstring executable = fault_campaign(row.variant);
    const std::wstring folder = cache_name_folder(std::wstring(L"korvel-test-") + row.variant);
    remove_tree(folder);
    ScratchFolder temp;
    const ProcessResult run = run_with_fault(executable, row.fault, temp.path());
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(published_caches(folder), std::vector<std::wstring>{});
    EXPECT_EQ(other_cache_folders(folder), std::vector<std::wstring>{});
    EXPECT_EQ(run_launcher(executable, {executable}, temp.path()).exit_code, 0u);
    EXPECT_EQ(published_caches(folder).size(), 1u);
    remove_tree(folder);
  }
}

// A fault the test build does not know ends it before it does anything.
TEST(InjectedFaults, UnknownFaultIsRefused) {
  ScratchFolder temp;
  const ProcessResult run = run_with_fault(fault_campaign(L"run"), L"no-such-fault", temp.path());
  EXPECT_EQ(run.exit_code, 3u);
  EXPECT_EQ(folder_entries(temp.path()), std::vector<std::wstring>{});
}

}  // namespace
