// The PE header reader on any file, as --list and --extract read an executable first and the
// template check reads a template.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/messages.h"
#include "pe/pe_view.h"
#include "support/input_file.h"
#include "support/outcome.h"
#include "system/host_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = input_file(data, size);
  HostFile file;
  int error = 0;
  if (!file.open_for_reading(path, &error)) fault("cannot open the input file");
  PeHeaders headers;
  ReadResult<PeHeaders> read = read_pe_headers_from(file);
  if (!read.ok()) return 0;
  headers = std::move(read).value();

  // What the code that uses the headers relies on without checking again.
  if (headers.sections.empty()) fault("headers without a section");
  if (headers.section_table_offset() + headers.sections.size() * kSectionHeaderSize >
      headers.optional.SizeOfHeaders) {
    fault("a section table beyond SizeOfHeaders");
  }
  for (const SectionHeader& section : headers.sections) {
    if (uint64_t{section.PointerToRawData} + section.SizeOfRawData > size && section.SizeOfRawData > 0) {
      fault("a section's raw data beyond the end of the file");
    }
  }
  if (headers.image_file_end() > size) fault("an image that ends beyond the file");
  // The one rule from an RVA to a file offset stays within the file for every section's start.
  for (const SectionHeader& section : headers.sections) {
    const std::optional<FileStretch> stretch = stretch_at(headers, section.VirtualAddress);
    if (stretch && stretch->offset + stretch->available > size)
      fault("an RVA mapped beyond the end of the file");
  }
  if (find_section(headers, section_name(headers.sections.back())) < 0)
    fault("the last section cannot be found");
  return 0;
}
