// Cache mode's reliability cases in their short form; the campaign prints the same tables.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "cache_scenarios.h"
#include "e2e_support.h"
#include "reliability_paths.h"

namespace {

void expect_met(const ScenarioResult& result) {
  std::string lines;
  for (const std::string& line : result.lines) lines += line + "\n";
  for (const std::string& failure : result.failures) ADD_FAILURE() << failure << "\n" << lines;
}

std::wstring cached_campaign(const wchar_t* variant) {
  return wine_path(KORVEL_RELIABILITY_PACKED_DIR) + L"\\campaign_cached_" + variant + L".exe";
}

TEST(CacheMode, TwentyFirstRunsAtOncePublishOneDirectory) {
  expect_met(run_cache_first_runs(cached_campaign(L"parallel"), L"korvel-test-parallel", 20));
}

TEST(CacheMode, FirstRunKilledWhileUnpackingIsFinishedByTheNext) {
  expect_met(run_cache_killed_first_run(packed_fixture(L"cached_bulky.exe"), L"korvel-test-killed"));
}

TEST(CacheMode, DamagedCacheIsRepairedByTheNextRun) {
  expect_met(run_cache_damages(cached_campaign(L"damage"), L"korvel-test-damage", /*verifying=*/false));
}

TEST(CacheMode, ChangedByteIsRepairedWithVerification) {
  expect_met(run_cache_damages(cached_campaign(L"verify"), L"korvel-test-verify", /*verifying=*/true));
}

TEST(CacheMode, NewVersionsGetTheirOwnFolderAndUnusedOldOnesAreCollected) {
  ScratchFolder scratch;
  const std::wstring versions[3] = {packed_fixture(L"cached_v1.exe"), packed_fixture(L"cached_v2.exe"),
                                    packed_fixture(L"cached_v3.exe")};
  expect_met(run_cache_versions(versions, L"korvel-test-versions", scratch.path()));
}

// The cache directory that a first run of `executable` publishes below `folder`, which is
// emptied first; empty (with a failure) when there is not exactly one.
std::wstring first_published(const std::wstring& executable, const std::wstring& folder,
                             const std::wstring& temp) {
  remove_tree(folder);
  EXPECT_EQ(run_launcher(executable, {executable}, temp).exit_code, 0u);
  const std::vector<std::wstring> published = published_caches(folder);
  EXPECT_EQ(published.size(), 1u);
  return published.size() == 1 ? folder + L"\\" + published[0] : L"";
}

// A cache directory that another user made (here: owned by SYSTEM) is never run from.
TEST(CacheMode, CacheDirectoryOfAnotherOwnerIsRefused) {
  const std::wstring executable = cached_campaign(L"owner");
  const std::wstring folder = cache_name_folder(L"korvel-test-owner");
  ScratchFolder scratch;
  const std::wstring cache = first_published(executable, folder, scratch.path());
  ASSERT_FALSE(cache.empty());
  const std::vector<std::wstring> published = published_caches(folder);
  PSID system = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-18", &system));
  const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(cache.c_str()), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION, system, nullptr, nullptr, nullptr);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool read = GetNamedSecurityInfoW(cache.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                          nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
  const bool changed = set == ERROR_SUCCESS && read && owner != nullptr && EqualSid(owner, system);
  LocalFree(descriptor);
  LocalFree(system);
  // Where the system keeps no other owner (wine), the test build's GetFileSecurityW reports
  // SYSTEM as the owner of the published directory instead.
  std::wstring runner = executable;
  ProcessOptions options;
  if (!changed) {
    runner = fault_campaign(L"owner");
    options.environment[L"KORVEL_TEST_FAULT"] = L"other-owner:" + published[0];
  }
  const ProcessResult run = run_launcher(runner, {runner}, scratch.path(), options);
  EXPECT_EQ(run.exit_code, 2u);
  EXPECT_EQ(run.out, "Error, cache directory is not owned by the user.\r\n");
  EXPECT_EQ(published_caches(folder), published) << "the refused directory is left as it is";
  remove_tree(folder);
}

// A junction or link at the cache path is refused, and nothing is written through it. Wine
// shows no reparse points (the link it says it made is not there): a plain folder stands at the
// cache path instead, which the test build's GetFileAttributesW shows as a link.
TEST(CacheMode, LinkPlantedAtTheCachePathIsRefused) {
  const std::wstring executable = cached_campaign(L"link");
  const std::wstring folder = cache_name_folder(L"korvel-test-link");
  ScratchFolder scratch;
  const std::wstring cache = first_published(executable, folder, scratch.path());
  ASSERT_FALSE(cache.empty());
  const std::wstring cache_name = published_caches(folder)[0];
  std::wstring elsewhere = scratch.make(L"elsewhere");
  remove_tree(cache);
  const bool made = CreateSymbolicLinkW(cache.c_str(), elsewhere.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
  const DWORD attributes = GetFileAttributesW(cache.c_str());
  std::wstring runner = executable;
  ProcessOptions options;
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveDirectoryW(cache.c_str());
    ASSERT_TRUE(create_folders(cache));
    elsewhere = cache;
    runner = fault_campaign(L"link");
    options.environment[L"KORVEL_TEST_FAULT"] = L"link-at:" + cache_name;
  }
  const ProcessResult run = run_launcher(runner, {runner}, scratch.path(), options);
  EXPECT_EQ(run.exit_code, 2u);
  EXPECT_EQ(run.out, "Error, cache directory path runs through a junction or symbolic link.\r\n");
  EXPECT_TRUE(folder_entries(elsewhere).empty()) << "nothing is written through the link";
  RemoveDirectoryW(cache.c_str());
  remove_tree(folder);
}

}  // namespace
