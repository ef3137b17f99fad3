// Cache mode under load and damage, on packed fixtures whose cache names are their own: many
// first runs at once, a first run killed while it unpacks, damage to a published cache, and
// new versions of an application beside the old ones. Each returns what it saw and the list of
// its requirements that failed (empty: all held), as the other scenarios do.
#pragma once
#include <string>

#include "scenarios.h"

// `count` first runs at once of the campaign application cached as `cache_name`: every exit
// code right, exactly one published cache directory, no staging folder left.
ScenarioResult run_cache_first_runs(const std::wstring& executable, const std::wstring& cache_name,
                                    int count);

// A first run of `executable` (the bulky application, cached as `cache_name`) killed while it
// unpacks: the next run publishes a complete cache (a third run reuses it untouched) and
// removes the killed run's staging folder.
ScenarioResult run_cache_killed_first_run(const std::wstring& executable, const std::wstring& cache_name);

// Damages to a published cache of the campaign application, each repaired by the next run,
// which then runs on the right files (the application checks every byte of its folder): a file
// deleted, a file truncated, a DLL added, the completion record removed, and a byte changed
// with the same size, which only `verifying` (packed with --cache-verify) detects; without it
// the run reuses the cache and the application finds the changed byte itself.
ScenarioResult run_cache_damages(const std::wstring& executable, const std::wstring& cache_name,
                                 bool verifying);

// Three versions of one application under one cache name: each gets its own folder, the two
// most recently used stay, and an older one is collected once no instance runs it.
ScenarioResult run_cache_versions(const std::wstring versions[3], const std::wstring& cache_name,
                                  const std::wstring& work);
