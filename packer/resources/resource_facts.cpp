// Reading the four resources --list shows from a resource directory.
#include "resources/resource_facts.h"

#include "resources/resource_section.h"

ReadResult<ResourceFacts> read_resource_facts(const std::vector<unsigned char>& directory,
                                              uint32_t directory_rva) {
  ResourceFacts facts;
  const auto manifest = find_first_resource(directory, directory_rva, kRtManifest);
  if (!manifest.ok()) return manifest.as_problem();
  if (manifest.value()) facts.manifest.emplace(manifest.value()->begin(), manifest.value()->end());
  const auto version = find_first_resource(directory, directory_rva, kRtVersion);
  if (!version.ok()) return version.as_problem();
  if (version.value()) {
    ReadResult<ReadVersionInfo> read = read_version_resource(*version.value());
    if (!read.ok()) return read.as_problem();
    facts.version = std::move(read).value();
  }
  const auto group = find_first_resource(directory, directory_rva, kRtGroupIcon);
  if (!group.ok()) return group.as_problem();
  if (group.value()) {
    ReadResult<std::vector<IconSize>> sizes = read_group_icon(*group.value());
    if (!sizes.ok()) return sizes.as_problem();
    facts.icon_sizes = std::move(sizes).value();
  }
  const auto splash = find_first_resource(directory, directory_rva, kRtRcdata);
  if (!splash.ok()) return splash.as_problem();
  if (splash.value()) {
    ReadResult<SplashFacts> read = read_splash_facts(*splash.value());
    if (!read.ok()) return ReadProblem{"its splash image is refused: " + read.problem()};
    facts.splash = std::move(read).value();
    facts.splash_bytes = splash.value()->size();
  }
  return facts;
}
