// The PE header reader: every field that korvel-pack relies on is checked here, in file order.
#include "pe/pe_headers.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "system/host_system.h"

namespace {

bool is_power_of_two(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string section_label(size_t index, const SectionHeader& section) {
  return "section " + std::to_string(index + 1) + " (" + printable(section_name(section)) + ")";
}

// Where a section's memory ends before rounding: sections without a virtual size (none that
// ld writes) take their raw size.
uint64_t memory_end(const SectionHeader& section) {
  return uint64_t{section.VirtualAddress} +
         (section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData);
}

}  // namespace

uint64_t PeHeaders::image_file_end() const {
  uint64_t end = optional.SizeOfHeaders;
  for (const SectionHeader& section : sections) {
    if (section.SizeOfRawData > 0) end = uint64_t{section.PointerToRawData} + section.SizeOfRawData;
  }
  return end;
}

ReadResult<PeHeaders> read_pe_headers(const std::vector<unsigned char>& head, uint64_t file_size) {
  const auto wrong = [](const std::string& field, uint64_t value, const std::string& expected) {
    return ReadProblem{field + " is " + hex(value) + ", expected " + expected};
  };

  if (head.size() < 0x40)
    return ReadProblem{"the file is " + std::to_string(file_size) + " bytes long, too short for an image"};
  const uint16_t e_magic = load_u16(head.data());
  if (e_magic != kImageDosSignature) return wrong("the DOS header's e_magic", e_magic, "0x5A4D (\"MZ\")");

  PeHeaders headers;
  headers.pe_offset = load_u32(head.data() + kDosHeaderLfanewOffset);
  if (uint64_t{headers.pe_offset} + 4 + kCoffFileHeaderSize + kOptionalHeader64Size > head.size())
    return wrong(
        "the DOS header's e_lfanew", headers.pe_offset,
        "an offset whose PE headers lie within the file's first " + std::to_string(head.size()) + " bytes");
  const uint32_t signature = load_u32(head.data() + headers.pe_offset);
  if (signature != kImageNtSignature) return wrong("the PE signature", signature, "0x4550 (\"PE\\0\\0\")");

  headers.coff = decode_coff_file_header(head.data() + headers.coff_offset());
  const CoffFileHeader& coff = headers.coff;
  if (coff.Machine != kImageFileMachineAmd64) return wrong("Machine", coff.Machine, "0x8664 (x86-64)");
  if (coff.SizeOfOptionalHeader != kOptionalHeader64Size)
    return wrong("SizeOfOptionalHeader", coff.SizeOfOptionalHeader, "0xF0 (PE32+ with 16 data directories)");
  if (coff.NumberOfSections < 1) return wrong("NumberOfSections", coff.NumberOfSections, "at least 1");

  headers.optional = decode_optional_header(head.data() + headers.optional_offset());
  const OptionalHeader64& optional = headers.optional;
  if (optional.Magic != kImageNtOptionalHdr64Magic)
    return wrong("the optional header's Magic", optional.Magic, "0x20B (PE32+)");
  if (optional.NumberOfRvaAndSizes != kImageNumberOfDirectoryEntries)
    return wrong("NumberOfRvaAndSizes", optional.NumberOfRvaAndSizes, "0x10");
  if (!(is_power_of_two(optional.FileAlignment) && optional.FileAlignment >= 512 &&
        optional.FileAlignment <= 65536))
    return wrong("FileAlignment", optional.FileAlignment, "a power of two from 0x200 to 0x10000");
  if (!(is_power_of_two(optional.SectionAlignment) && optional.SectionAlignment >= optional.FileAlignment))
    return wrong("SectionAlignment", optional.SectionAlignment,
                 "a power of two no smaller than FileAlignment");

  const uint64_t table_end =
      headers.section_table_offset() + uint64_t{coff.NumberOfSections} * kSectionHeaderSize;
  if (!(optional.SizeOfHeaders >= table_end && optional.SizeOfHeaders % optional.FileAlignment == 0))
    return wrong("SizeOfHeaders", optional.SizeOfHeaders,
                 "a multiple of FileAlignment that covers the section table (" + hex(table_end) + " bytes)");
  if (optional.SizeOfHeaders > file_size)
    return wrong("SizeOfHeaders", optional.SizeOfHeaders, "at most the file's size " + hex(file_size));
  if (table_end > head.size())
    return wrong("NumberOfSections", coff.NumberOfSections,
                 "a section table within the file's first " + std::to_string(head.size()) + " bytes");

  uint64_t expected_address = align_up(optional.SizeOfHeaders, optional.SectionAlignment);
  uint64_t raw_end = optional.SizeOfHeaders;
  for (size_t i = 0; i < coff.NumberOfSections; ++i) {
    const SectionHeader section =
        decode_section_header(head.data() + headers.section_table_offset() + i * kSectionHeaderSize);
    const std::string label = section_label(i, section);
    if (section.VirtualAddress != expected_address)
      return wrong(label + " VirtualAddress", section.VirtualAddress,
                   hex(expected_address) + ", right after the previous section");
    if (section.SizeOfRawData % optional.FileAlignment != 0)
      return wrong(label + " SizeOfRawData", section.SizeOfRawData, "a multiple of FileAlignment");
    if (section.SizeOfRawData > 0) {
      if (!(section.PointerToRawData % optional.FileAlignment == 0 && section.PointerToRawData >= raw_end))
        return wrong(label + " PointerToRawData", section.PointerToRawData,
                     "a multiple of FileAlignment at or after " + hex(raw_end));
      raw_end = uint64_t{section.PointerToRawData} + section.SizeOfRawData;
      if (raw_end > file_size)
        return wrong(label + " SizeOfRawData", section.SizeOfRawData,
                     "raw data that ends within the file's " + hex(file_size) + " bytes");
    }
    expected_address = align_up(memory_end(section), optional.SectionAlignment);
    headers.sections.push_back(section);
  }
  if (optional.SizeOfImage != expected_address)
    return wrong("SizeOfImage", optional.SizeOfImage,
                 hex(expected_address) + ", the end of the last section");
  return headers;
}

ReadResult<PeHeaders> read_pe_headers_from(HostFile& file) {
  uint64_t file_size = 0;
  int error = 0;
  if (!file.size(&file_size, &error)) return ReadProblem{"couldn't read it: " + error_text(error)};
  std::vector<unsigned char> head(static_cast<size_t>(std::min<uint64_t>(file_size, kPeHeadersReadSize)));
  if (!file.read_at(0, head.data(), head.size(), &error))
    return ReadProblem{"couldn't read it: " + error_text(error)};
  return read_pe_headers(head, file_size);
}

int find_section(const PeHeaders& headers, std::string_view name) {
  for (size_t i = 0; i < headers.sections.size(); ++i) {
    if (section_name(headers.sections[i]) == name) return static_cast<int>(i);
  }
  return -1;
}
