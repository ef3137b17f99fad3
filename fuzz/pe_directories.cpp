// The import, delay-load import and export directory reader on any file, the two ways korvel-pack
// reads them: as --list reads the imports of a payload entry, and as a pack checks its main
// program (a DLL that exports run_code, or a program of the GUI or console subsystem) and
// follows the DLLs it needs.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dependencies/image_file.h"
#include "dependencies/main_program.h"
#include "support/input_file.h"
#include "support/outcome.h"
#include "tool/import_listing.h"

namespace {

void list_imports(const uint8_t* data, size_t size) {
  ImportListing listing;
  listing.begin_entry(u"app\\main.dll", "app\\main.dll");
  // In pieces, as the decoder hands over an entry's content.
  for (size_t at = 0; at < size; at += 4096)
    listing.add_content(data + at, std::min<size_t>(4096, size - at));
  listing.end_entry();
  const std::vector<ListedImage> images = listing.images();
  if (images.size() > 1) fault("one entry listed as several images");
  const bool is_image = identify_image(std::vector<unsigned char>(data, data + size)).is_image;
  if (images.size() != (is_image ? 1u : 0u))
    fault("the listing has no line for an image, or one for a file that is none");
  for (const ListedImage& image : images) {
    if (!image.note.empty() && !image.imports.empty()) fault("imports listed with a note that they are not");
  }
}

void check_as_main_program(const std::string& path) {
  const SourceFile main{"main.dll", path, u"main.dll", 0};
  MainProgramKind kind{};
  if (!read_or_refuse([&] { kind = check_main_program(main); })) return;
  // Then the pack follows the DLLs that it imports.
  read_or_refuse([&] {
    const ImageFile file = read_image_file(path, "main.dll");
    const auto damaged = [&](const std::string& detail) { fail_dll_damaged(path, detail); };
    const PeView image = PeView::read(file.bytes).or_else(damaged);
    read_imported_dlls(image).or_else(damaged);
    read_export_forwarders(image).or_else(damaged);
  });
  if (kind == MainProgramKind::executable && !is_console_executable(path) &&
      read_main_program(path).image.identity.subsystem != kImageSubsystemWindowsGui) {
    fault("a main program that is neither a console nor a GUI program");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  list_imports(data, size);
  check_as_main_program(input_file(data, size));
  return 0;
}
