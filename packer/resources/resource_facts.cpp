// Reading the three resources --list shows from a resource directory.
#include "resources/resource_facts.h"

#include "resources/resource_section.h"

ReadResult<ResourceFacts> read_resource_facts(const std::vector<unsigned char>& directory,
                                              uint32_t directory_rva) {
  ResourceFacts facts;
  std::string problem;
  std::optional<std::vector<unsigned char>> manifest, version, group;
  if (!find_first_resource(directory, directory_rva, kRtManifest, &manifest, &problem) ||
      !find_first_resource(directory, directory_rva, kRtVersion, &version, &problem)) {
    return ReadProblem{problem};
  }
  if (manifest) facts.manifest.emplace(manifest->begin(), manifest->end());
  if (version) {
    facts.version.emplace();
    if (!read_version_resource(*version, &*facts.version, &problem)) return ReadProblem{problem};
  }
  if (!find_first_resource(directory, directory_rva, kRtGroupIcon, &group, &problem))
    return ReadProblem{problem};
  if (group && !read_group_icon(*group, &facts.icon_sizes, &problem)) return ReadProblem{problem};
  return facts;
}
