// The campaign's fault and load scenarios in their short form: twenty instances, the two
// faults in the main library and the two locks are the campaign's own cases (they are
// short already); the disk-full case needs a mounted file system and runs from
// disk_full.sh.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "reliability_paths.h"
#include "scenarios.h"

namespace {

std::string lines_of(const ScenarioResult& result) {
  std::string text;
  for (const std::string& line : result.lines) text += line + "\n";
  return text;
}

void expect_met(const ScenarioResult& result) {
  for (const std::string& failure : result.failures) ADD_FAILURE() << failure << "\n" << lines_of(result);
}

TEST(ParallelInstances, TwentyAtOnceEachEndWithTheirOwnCodeAndDirectory) {
  ScratchFolder scratch;
  expect_met(run_instances(campaign_executable(), scratch.path(), 20));
}

TEST(MainLibraryFaults, CrashAndExitFromASecondThreadPassTheirCodeAndTheDirectoryGoes) {
  ScratchFolder scratch;
  expect_met(run_faults(campaign_executable(), scratch.path()));
}

TEST(LockedTargetDirectory, ShortLockEndsWithTheDirectoryGone) {
  ScratchFolder scratch;
  const LockRun run = run_lock(campaign_executable(), own_executable_path(), scratch.path(), 500);
  expect_met(check_lock(run, 500, /*outlasts_retries=*/false));
}

TEST(LockedTargetDirectory, LockOutlastingTheRetriesKeepsTheExitCodeAfterTwentyOnePasses) {
  ScratchFolder scratch;
  const LockRun run = run_lock(campaign_executable(), own_executable_path(), scratch.path(), 6000);
  expect_met(check_lock(run, 6000, /*outlasts_retries=*/true));
}

}  // namespace
