// The packed executable's layout, its writing, and the checks of what was written.
#include "image/packed_image.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "pe/pe_checksum.h"

namespace {

constexpr size_t kChecksumPiece = size_t{1} << 20;

[[noreturn]] void broken_invariant(const std::string& what) {
  fail_internal("the written executable " + what);
}

// The section that follows `previous` in memory and in the file, with `content_size` bytes.
SectionHeader placed_after(const SectionHeader& previous, SectionHeader section, uint64_t content_size,
                           const OptionalHeader64& optional) {
  section.VirtualAddress = static_cast<uint32_t>(
      align_up(uint64_t{previous.VirtualAddress} + previous.VirtualSize, optional.SectionAlignment));
  section.PointerToRawData = previous.PointerToRawData + previous.SizeOfRawData;
  section.VirtualSize = static_cast<uint32_t>(content_size);
  section.SizeOfRawData = static_cast<uint32_t>(align_up(content_size, optional.FileAlignment));
  return section;
}

uint32_t compute_checksum(OutputFile& output, uint64_t file_size, uint64_t checksum_offset) {
  PeChecksum checksum(checksum_offset);
  std::vector<unsigned char> piece(kChecksumPiece);
  for (uint64_t at = 0; at < file_size; at += piece.size()) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(piece.size(), file_size - at));
    output.read_at(at, piece.data(), count);
    checksum.add(piece.data(), count);
  }
  return checksum.finish();
}

// Reads the written file's headers back with the same reader that checks templates, and checks
// what the layout promised: the launcher's section last, page-aligned, covered by the image size,
// ending the file; the directories pointing at the rewritten sections; the block's length.
// (The checksum is left to the tests, which compare it with independent tools.)
void check_written(const LauncherTemplate& image, const PackedLayout& layout, uint64_t block_length,
                   const MainCommand& command, OutputFile& output) {
  std::vector<unsigned char> head(image.headers.optional.SizeOfHeaders);
  output.read_at(0, head.data(), head.size());
  const PeHeaders written = read_pe_headers(head, layout.file_size).or_else([](const std::string& detail) {
    broken_invariant("fails its own header check: " + detail);
  });
  const OptionalHeader64& optional = written.optional;
  const SectionHeader& last = written.sections.back();
  if (written.sections.size() != image.headers.sections.size() ||
      section_name(last) != kLauncherSectionName) {
    broken_invariant("does not end with the launcher's section");
  }
  if (last.PointerToRawData % kHeaderPageSize != 0 || layout.block_file_offset() % kHeaderPageSize != 0) {
    broken_invariant("has the launcher's section or its block off a page boundary in the file");
  }
  if (uint64_t{last.VirtualAddress} + last.VirtualSize > optional.SizeOfImage ||
      uint64_t{optional.SizeOfImage} >= kLargestImageSize) {
    broken_invariant("has an image size that does not cover the launcher's section or reaches 2 GiB");
  }
  const uint64_t record_size = encode_main_record(command).size();
  if (uint64_t{last.PointerToRawData} + last.SizeOfRawData != layout.file_size ||
      last.VirtualSize != launcher_section_size(block_length, record_size)) {
    broken_invariant(
        "has a launcher's section that does not hold exactly the block and its main command and end the "
        "file");
  }
  const ImageDataDirectory& resources = optional.DataDirectory[kImageDirectoryEntryResource];
  const ImageDataDirectory& relocations = optional.DataDirectory[kImageDirectoryEntryBaseReloc];
  if (resources.VirtualAddress != layout.resources.VirtualAddress ||
      resources.Size != layout.resources.VirtualSize ||
      relocations.VirtualAddress != layout.relocations.VirtualAddress ||
      optional.DataDirectory[kImageDirectoryEntrySecurity].Size != 0) {
    broken_invariant("has data directories that do not match its sections");
  }
  std::vector<unsigned char> page(kHeaderPageSize);
  output.read_at(last.PointerToRawData, page.data(), page.size());
  const HeaderPage written_page = decode_header_page(page.data()).or_else([](const std::string& problem) {
    broken_invariant("has a header page where " + problem);
  });
  if (written_page.block_length != block_length)
    broken_invariant("holds a block length that is not the block's");
  // The record, read back as --list reads it: right behind the block, inside the section.
  std::vector<unsigned char> record(static_cast<size_t>(written_page.record_size));
  if (written_page.record_offset + record.size() > last.VirtualSize) {
    broken_invariant("has a main command's record that runs past its section");
  }
  output.read_at(uint64_t{last.PointerToRawData} + written_page.record_offset, record.data(), record.size());
  const MainCommand written_command =
      decode_main_record(record.data(), record.size(), written_page).or_else([](const std::string& problem) {
        broken_invariant("holds a main command's record where " + problem);
      });
  if (!(written_command == command)) broken_invariant("holds a main command that is not the one asked for");
}

}  // namespace

PackedLayout plan_packed_layout(const LauncherTemplate& image, uint32_t resource_size, uint64_t block_length,
                                uint64_t record_size) {
  const OptionalHeader64& optional = image.headers.optional;
  const SectionHeader& before_resources = image.headers.sections[image.resource_index - 1];
  PackedLayout layout;
  layout.resources = placed_after(before_resources, image.resources(), resource_size, optional);
  // The relocation table moves as it is; it lists slots in the sections before the resources.
  layout.relocations =
      placed_after(layout.resources, image.relocations(), image.relocations().VirtualSize, optional);
  layout.relocations.SizeOfRawData = image.relocations().SizeOfRawData;
  layout.launcher = placed_after(layout.relocations, image.launcher(),
                                 launcher_section_size(block_length, record_size), optional);

  layout.launcher_shift = int64_t{layout.launcher.VirtualAddress} - int64_t{image.launcher().VirtualAddress};
  const uint64_t image_size = align_up(uint64_t{layout.launcher.VirtualAddress} + layout.launcher.VirtualSize,
                                       optional.SectionAlignment);
  layout.size_of_image = static_cast<uint32_t>(image_size);
  // ld counts the raw size of every initialised-data section; two of them change size here.
  layout.size_of_initialized_data = optional.SizeOfInitializedData - image.resources().SizeOfRawData -
                                    image.launcher().SizeOfRawData + layout.resources.SizeOfRawData +
                                    layout.launcher.SizeOfRawData;
  layout.file_size = uint64_t{layout.launcher.PointerToRawData} + layout.launcher.SizeOfRawData;
  return layout;
}

uint64_t largest_block_length(const LauncherTemplate& image, uint32_t resource_size, uint64_t record_size) {
  const PackedLayout empty = plan_packed_layout(image, resource_size, 0);
  return kLargestImageSize - image.headers.optional.SectionAlignment - empty.launcher.VirtualAddress -
         kHeaderPageSize - kLauncherSectionAlignment - align_up(record_size, kLauncherSectionAlignment);
}

void write_packed_executable(const LauncherTemplate& image,
                             const std::vector<unsigned char>& resource_section, const SectionTexts& texts,
                             const BlockWriter& write_block, OutputFile& output,
                             const HeaderSettings& settings) {
  const uint32_t resource_size = static_cast<uint32_t>(resource_section.size());
  const PackedLayout planned = plan_packed_layout(image, resource_size, 0);

  // Headers and the sections before the resources, the pointers into the launcher's section
  // moved with it; the headers are written again at the end.
  std::vector<unsigned char> prefix(image.bytes.begin(),
                                    image.bytes.begin() + image.resources().PointerToRawData);
  for (uint64_t slot : image.launcher_pointer_slots) {
    store_u64(prefix.data() + slot,
              load_u64(prefix.data() + slot) + static_cast<uint64_t>(planned.launcher_shift));
  }
  output.write(prefix.data(), prefix.size());
  output.write(resource_section.data(), resource_section.size());
  output.write_zeros(planned.resources.SizeOfRawData - resource_section.size());
  output.write(image.bytes.data() + image.relocations().PointerToRawData, image.relocations().SizeOfRawData);
  if (output.bytes_written() != planned.launcher.PointerToRawData) broken_invariant("lost its place");
  output.write_zeros(kHeaderPageSize);  // written once the block's length and id are known

  const std::vector<unsigned char> record = encode_main_record(settings.main_command);
  const WrittenBlock block = write_block(output, largest_block_length(image, resource_size, record.size()));
  const uint64_t block_length = block.length;
  const PackedLayout layout = plan_packed_layout(image, resource_size, block_length, record.size());
  if (layout.launcher.PointerToRawData != planned.launcher.PointerToRawData)
    broken_invariant("lost its place");
  // The main command's record behind the block, at its alignment; zeros up to the file's end.
  output.write_zeros(layout.launcher.PointerToRawData + main_record_offset(block_length) -
                     output.bytes_written());
  output.write(record.data(), record.size());
  output.write_zeros(layout.file_size - output.bytes_written());

  // The headers: the fields the layout changes, the certificate table dropped (a signature of the
  // template would not cover this file), the checksum last, over everything else.
  PeHeaders headers = image.headers;
  OptionalHeader64& optional = headers.optional;
  optional.SizeOfImage = layout.size_of_image;
  optional.SizeOfInitializedData = layout.size_of_initialized_data;
  optional.DataDirectory[kImageDirectoryEntryResource] = {layout.resources.VirtualAddress,
                                                          layout.resources.VirtualSize};
  optional.DataDirectory[kImageDirectoryEntryBaseReloc].VirtualAddress = layout.relocations.VirtualAddress;
  optional.DataDirectory[kImageDirectoryEntrySecurity] = {0, 0};
  optional.CheckSum = 0;
  headers.sections[image.resource_index] = layout.resources;
  headers.sections[image.relocation_index] = layout.relocations;
  headers.sections[image.launcher_index] = layout.launcher;

  std::vector<unsigned char> encoded(headers.optional.SizeOfHeaders);
  std::memcpy(encoded.data(), image.bytes.data(), encoded.size());
  encode_coff_file_header(headers.coff, encoded.data() + headers.coff_offset());
  encode_optional_header(optional, encoded.data() + headers.optional_offset());
  for (size_t i = 0; i < headers.sections.size(); ++i) {
    encode_section_header(headers.sections[i],
                          encoded.data() + headers.section_table_offset() + i * kSectionHeaderSize);
  }
  output.write_at(0, encoded.data(), encoded.size());
  output.write_at(layout.launcher.PointerToRawData, encode_header_page(texts, settings, block).data(),
                  kHeaderPageSize);

  unsigned char checksum[4];
  store_u32(checksum, compute_checksum(output, layout.file_size, headers.checksum_offset()));
  output.write_at(headers.checksum_offset(), checksum, sizeof checksum);
  check_written(image, layout, block_length, settings.main_command, output);
}
