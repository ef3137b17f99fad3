// Reading a launcher template: the generic header checks, then what patching relies on.
#include "image/launcher_template.h"

#include <algorithm>

#include "base/failure.h"
#include "base/text.h"
#include "image/launcher_section.h"
#include "system/host_system.h"

namespace {

struct TemplateChecks {
  const std::string& path;
  [[noreturn]] void wrong(const std::string& detail) const { fail_bad_template(path, detail); }
  void expect(bool holds, const std::string& detail) const {
    if (!holds) wrong(detail);
  }
};

// The file offset of `size` bytes at `rva`, which must lie in the raw data of one section
// that comes before `limit_index`.
bool file_offset_of(const PeHeaders& headers, size_t limit_index, uint64_t rva, uint64_t size,
                    uint64_t* offset) {
  for (size_t i = 0; i < limit_index; ++i) {
    const SectionHeader& section = headers.sections[i];
    if (rva >= section.VirtualAddress &&
        rva + size <= uint64_t{section.VirtualAddress} + section.SizeOfRawData &&
        rva + size <= uint64_t{section.VirtualAddress} + section.VirtualSize) {
      *offset = section.PointerToRawData + (rva - section.VirtualAddress);
      return true;
    }
  }
  return false;
}

// Walks the base relocation blocks and keeps the DIR64 slots whose address lies in the
// launcher's section.
void find_launcher_pointers(LauncherTemplate& image, const TemplateChecks& check) {
  const PeHeaders& headers = image.headers;
  const SectionHeader& relocations = image.relocations();
  const SectionHeader& launcher = image.launcher();
  const uint64_t launcher_start = headers.optional.ImageBase + launcher.VirtualAddress;
  const uint64_t launcher_end = launcher_start + launcher.VirtualSize;
  const ImageDataDirectory& directory = headers.optional.DataDirectory[kImageDirectoryEntryBaseReloc];
  const unsigned char* table = image.bytes.data() + relocations.PointerToRawData;

  std::vector<uint32_t> fields_seen;
  for (uint32_t at = 0; at < directory.Size;) {
    check.expect(at + 8 <= directory.Size, "a base relocation block header at " + hex(at) + " is cut off");
    const uint32_t page = load_u32(table + at);
    const uint32_t block_size = load_u32(table + at + 4);
    check.expect(block_size >= 8 && block_size % 2 == 0 && uint64_t{at} + block_size <= directory.Size,
                 "the base relocation block at " + hex(at) + " has SizeOfBlock " + hex(block_size));
    for (uint32_t entry = at + 8; entry < at + block_size; entry += 2) {
      const uint16_t value = load_u16(table + entry);
      const uint16_t type = value >> 12;
      if (type == kImageRelBasedAbsolute) continue;
      check.expect(type == kImageRelBasedDir64, "base relocation type " + std::to_string(type) + " at " +
                                                    hex(entry) + "; only DIR64 is expected");
      const uint64_t slot_rva = uint64_t{page} + (value & 0xFFF);
      uint64_t slot = 0;
      check.expect(file_offset_of(headers, image.resource_index, slot_rva, 8, &slot),
                   "a base relocation at RVA " + hex(slot_rva) + " lies outside the sections before .rsrc");
      const uint64_t address = load_u64(image.bytes.data() + slot);
      if (address < launcher_start || address >= launcher_end) continue;
      const uint64_t offset = address - launcher_start;
      const auto field = std::find_if(std::begin(kSectionFields), std::end(kSectionFields),
                                      [&](const SectionField& f) { return f.offset == offset; });
      check.expect(field != std::end(kSectionFields),
                   "a pointer at RVA " + hex(slot_rva) + " points to offset " + hex(offset) + " of the " +
                       kLauncherSectionName + " section, which holds no field there");
      image.launcher_pointer_slots.push_back(slot);
      fields_seen.push_back(field->offset);
    }
    at += block_size;
  }
  for (const SectionField& field : kSectionFields) {
    check.expect(std::find(fields_seen.begin(), fields_seen.end(), field.offset) != fields_seen.end(),
                 std::string("the code does not reach ") + field.symbol +
                     " through a relocated pointer, so it could not follow the section when it moves");
  }
}

}  // namespace

LauncherTemplate read_launcher_template(const std::string& path) {
  LauncherTemplate image;
  image.path = path;
  {
    HostFile file;
    int error = 0;
    if (!file.open_for_reading(path, &error)) fail_template_unreadable(path, error);
    uint64_t size = 0;
    if (!file.size(&size, &error)) fail_template_unreadable(path, error);
    image.bytes.resize(static_cast<size_t>(size));
    if (!file.read_at(0, image.bytes.data(), image.bytes.size(), &error))
      fail_template_unreadable(path, error);
  }
  std::vector<unsigned char> head(image.bytes.begin(),
                                  image.bytes.begin() + std::min(image.bytes.size(), kPeHeadersReadSize));
  image.headers = read_pe_headers(path, head, image.bytes.size(), fail_bad_template);
  const PeHeaders& headers = image.headers;
  const OptionalHeader64& optional = headers.optional;
  const TemplateChecks check{path};

  check.expect(headers.coff.PointerToSymbolTable == 0 && headers.coff.NumberOfSymbols == 0,
               "it has a COFF symbol table; templates are stripped");
  check.expect(optional.FileAlignment == kHeaderPageSize && optional.SectionAlignment == kHeaderPageSize,
               "FileAlignment and SectionAlignment are " + hex(optional.FileAlignment) + " and " +
                   hex(optional.SectionAlignment) + ", expected 0x1000 for both");
  const size_t count = headers.sections.size();
  check.expect(count >= 4, "it has " + std::to_string(count) + " sections, too few for a template");
  image.launcher_index = count - 1;
  image.relocation_index = count - 2;
  image.resource_index = count - 3;
  const auto expect_name = [&](size_t index, const std::string& name) {
    check.expect(section_name(headers.sections[index]) == name,
                 "section " + std::to_string(index + 1) + " is " +
                     printable(section_name(headers.sections[index])) + ", expected " + name);
  };
  expect_name(image.resource_index, ".rsrc");
  expect_name(image.relocation_index, ".reloc");
  expect_name(image.launcher_index, kLauncherSectionName);

  const SectionHeader& launcher = image.launcher();
  check.expect(launcher.VirtualSize > kHeaderPageSize && launcher.SizeOfRawData >= launcher.VirtualSize,
               std::string("the ") + kLauncherSectionName + " section has VirtualSize " +
                   hex(launcher.VirtualSize) + " and SizeOfRawData " + hex(launcher.SizeOfRawData) +
                   ", expected a header page and a block");
  HeaderPage page;
  std::string problem;
  if (!decode_header_page(image.bytes.data() + launcher.PointerToRawData, &page, &problem))
    check.wrong(problem);

  const ImageDataDirectory* directories = optional.DataDirectory;
  const SectionHeader& resources = image.resources();
  const SectionHeader& relocations = image.relocations();
  check.expect(directories[kImageDirectoryEntryResource].VirtualAddress == resources.VirtualAddress &&
                   directories[kImageDirectoryEntryResource].Size <= resources.VirtualSize,
               "the resource directory is not the .rsrc section");
  check.expect(directories[kImageDirectoryEntryBaseReloc].VirtualAddress == relocations.VirtualAddress &&
                   directories[kImageDirectoryEntryBaseReloc].Size <= relocations.VirtualSize &&
                   directories[kImageDirectoryEntryBaseReloc].Size <= relocations.SizeOfRawData,
               "the base relocation directory is not the .reloc section");
  for (size_t i = 0; i < kImageNumberOfDirectoryEntries; ++i) {
    const ImageDataDirectory& directory = directories[i];
    if (i == kImageDirectoryEntryResource || i == kImageDirectoryEntryBaseReloc ||
        i == kImageDirectoryEntrySecurity || directory.Size == 0) {
      continue;
    }
    check.expect(uint64_t{directory.VirtualAddress} + directory.Size <= resources.VirtualAddress,
                 "data directory " + std::to_string(i) + " lies at or after .rsrc, which is rewritten");
  }
  find_launcher_pointers(image, check);
  return image;
}
