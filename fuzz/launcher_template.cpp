// The launcher template reader on any file, and for each template it takes a whole pack onto it:
// the packed image's layout, its writing and the check of what was written, then --list of the
// result, none of which may fail.
#include <cstddef>
#include <cstdint>

#include "base/pending_output.h"
#include "image/launcher_template.h"
#include "image/packed_image.h"
#include "resources/manifest_text.h"
#include "resources/resource_section.h"
#include "resources/version_resource.h"
#include "support/input_file.h"
#include "support/outcome.h"
#include "support/packed_files.h"

namespace {

// Both resources come from fixed values, so from one run to the next only the template under test
// varies. The version is given twice because the resource holds it as four numbers and as text.
std::vector<Resource> default_resources() {
  const std::string manifest = manifest_text(ManifestOptions{});
  VersionInfo version;
  version.file_version = version.product_version = {1, 0, 0, 0};
  version.strings.file_version = version.strings.product_version = u"1.0.0";
  version.strings.original_filename = u"app.exe";
  version.strings.internal_name = u"app";
  return {Resource{kRtManifest, 1, kLanguageEnglishUnitedStates, {manifest.begin(), manifest.end()}},
          Resource{kRtVersion, 1, kLanguageEnglishUnitedStates, version_resource_data(version)}};
}

// Packs a stream that is nothing but its end marker. The block is the same for every template, so
// it is static and built once.
void pack_onto(const LauncherTemplate& image) {
  static const unsigned char end_marker[2] = {0, 0};
  static const std::vector<unsigned char> block = block_of_stream(end_marker, sizeof end_marker);
  // Built for the address of the template's own resource section, because the data entries inside
  // hold RVAs; with another base they would point elsewhere.
  const std::vector<unsigned char> resources =
      build_resource_section(default_resources(), image.resources().VirtualAddress);
  PendingOutput executable(scratch_folder() + "/packed.exe", NewFileKind::data);
  must_succeed("packing onto a template that the reader took", [&] {
    write_packed_executable(
        image, resources, default_section_texts(),
        [&](OutputFile& output, uint64_t) {
          output.write(block.data(), block.size());
          return uint64_t{block.size()};
        },
        executable.file());
    // Closed before the listing below opens the same file by its path.
    executable.file().close();
  });
  must_succeed("listing what was packed onto a template",
               [&] { inspect_packed_executable(executable.temporary_path()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LauncherTemplate image;
  if (!read_or_refuse([&] { image = read_launcher_template(input_file(data, size)); })) return 0;
  // A slot holds an 8-byte pointer and must end where the resource section's raw data starts, or
  // before. With that data at 0x5000, a slot at 0x4FF8 passes and one at 0x4FF9 is a fault.
  for (uint64_t slot : image.launcher_pointer_slots) {
    if (slot + 8 > image.resources().PointerToRawData) fault("a pointer slot outside the copied sections");
  }
  pack_onto(image);
  return 0;
}
