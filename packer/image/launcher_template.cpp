// Reading a launcher template: the generic header checks, then what patching relies on.
#include "image/launcher_template.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/messages.h"
#include "base/text.h"
#include "image/launcher_section.h"
#include "pe/pe_view.h"
#include "system/host_system.h"

namespace {

// Walks the base relocation blocks and keeps the DIR64 slots whose address lies in the
// launcher's section.
std::optional<ReadProblem> find_launcher_pointers(LauncherTemplate& image) {
  const PeHeaders& headers = image.headers;
  const SectionHeader& relocations = image.relocations();
  const SectionHeader& launcher = image.launcher();
  const uint64_t launcher_start = headers.optional.ImageBase + launcher.VirtualAddress;
  const uint64_t launcher_end = launcher_start + launcher.VirtualSize;
  const ImageDataDirectory& directory = headers.optional.DataDirectory[kImageDirectoryEntryBaseReloc];
  const unsigned char* table = image.bytes.data() + relocations.PointerToRawData;

  std::vector<uint32_t> fields_seen;
  for (uint32_t at = 0; at < directory.Size;) {
    if (at + 8 > directory.Size)
      return ReadProblem{"a base relocation block header at " + hex(at) + " is cut off"};
    const uint32_t page = load_u32(table + at);
    const uint32_t block_size = load_u32(table + at + 4);
    if (!(block_size >= 8 && block_size % 2 == 0 && uint64_t{at} + block_size <= directory.Size))
      return ReadProblem{"the base relocation block at " + hex(at) + " has SizeOfBlock " + hex(block_size)};
    for (uint32_t entry = at + 8; entry < at + block_size; entry += 2) {
      const uint16_t value = load_u16(table + entry);
      const uint16_t type = value >> 12;
      if (type == kImageRelBasedAbsolute) continue;
      if (type != kImageRelBasedDir64)
        return ReadProblem{"base relocation type " + std::to_string(type) + " at " + hex(entry) +
                           "; only DIR64 is expected"};
      const uint64_t slot_rva = uint64_t{page} + (value & 0xFFF);
      // The slot must lie in a section that is copied unchanged: one before .rsrc.
      const std::optional<FileStretch> slot = stretch_at(headers, slot_rva);
      if (!slot || slot->section < 0 || static_cast<size_t>(slot->section) >= image.resource_index ||
          slot->available < 8) {
        return ReadProblem{"a base relocation at RVA " + hex(slot_rva) +
                           " lies outside the sections before .rsrc"};
      }
      const uint64_t address = load_u64(image.bytes.data() + slot->offset);
      if (address < launcher_start || address >= launcher_end) continue;
      const uint64_t offset = address - launcher_start;
      const auto field = std::find_if(std::begin(kSectionFields), std::end(kSectionFields),
                                      [&](const SectionField& f) { return f.offset == offset; });
      if (field == std::end(kSectionFields))
        return ReadProblem{"a pointer at RVA " + hex(slot_rva) + " points to offset " + hex(offset) +
                           " of the " + kLauncherSectionName + " section, which holds no field there"};
      image.launcher_pointer_slots.push_back(slot->offset);
      fields_seen.push_back(field->offset);
    }
    at += block_size;
  }
  for (const SectionField& field : kSectionFields) {
    if (std::find(fields_seen.begin(), fields_seen.end(), field.offset) == fields_seen.end())
      return ReadProblem{std::string("the code does not reach ") + field.symbol +
                         " through a relocated pointer, so it could not follow the section when it moves"};
  }
  return std::nullopt;
}

}  // namespace

ReadResult<LauncherTemplate> check_launcher_template(std::string path, std::vector<unsigned char> bytes) {
  LauncherTemplate image;
  image.path = std::move(path);
  image.bytes = std::move(bytes);
  {
    ReadResult<PeView> view = PeView::read(image.bytes);
    if (!view.ok()) return view.as_problem();
    image.headers = view.value().headers();
  }
  const PeHeaders& headers = image.headers;
  const OptionalHeader64& optional = headers.optional;

  if (!(headers.coff.PointerToSymbolTable == 0 && headers.coff.NumberOfSymbols == 0))
    return ReadProblem{"it has a COFF symbol table; templates are stripped"};
  if (!(optional.FileAlignment == kHeaderPageSize && optional.SectionAlignment == kHeaderPageSize))
    return ReadProblem{"FileAlignment and SectionAlignment are " + hex(optional.FileAlignment) + " and " +
                       hex(optional.SectionAlignment) + ", expected 0x1000 for both"};
  const size_t count = headers.sections.size();
  if (count < 4) return ReadProblem{"it has " + std::to_string(count) + " sections, too few for a template"};
  image.launcher_index = count - 1;
  image.relocation_index = count - 2;
  image.resource_index = count - 3;
  const std::pair<size_t, std::string> expected_names[] = {{image.resource_index, ".rsrc"},
                                                           {image.relocation_index, ".reloc"},
                                                           {image.launcher_index, kLauncherSectionName}};
  for (const auto& [index, name] : expected_names) {
    if (section_name(headers.sections[index]) != name) {
      return ReadProblem{"section " + std::to_string(index + 1) + " is " +
                         printable(section_name(headers.sections[index])) + ", expected " + name};
    }
  }

  const SectionHeader& launcher = image.launcher();
  if (!(launcher.VirtualSize > kHeaderPageSize && launcher.SizeOfRawData >= launcher.VirtualSize))
    return ReadProblem{std::string("the ") + kLauncherSectionName + " section has VirtualSize " +
                       hex(launcher.VirtualSize) + " and SizeOfRawData " + hex(launcher.SizeOfRawData) +
                       ", expected a header page and a block"};
  const ReadResult<HeaderPage> page = decode_header_page(image.bytes.data() + launcher.PointerToRawData);
  if (!page.ok()) return page.as_problem();

  const ImageDataDirectory* directories = optional.DataDirectory;
  const SectionHeader& resources = image.resources();
  const SectionHeader& relocations = image.relocations();
  if (!(directories[kImageDirectoryEntryResource].VirtualAddress == resources.VirtualAddress &&
        directories[kImageDirectoryEntryResource].Size <= resources.VirtualSize))
    return ReadProblem{"the resource directory is not the .rsrc section"};
  if (!(directories[kImageDirectoryEntryBaseReloc].VirtualAddress == relocations.VirtualAddress &&
        directories[kImageDirectoryEntryBaseReloc].Size <= relocations.VirtualSize &&
        directories[kImageDirectoryEntryBaseReloc].Size <= relocations.SizeOfRawData))
    return ReadProblem{"the base relocation directory is not the .reloc section"};
  for (size_t i = 0; i < kImageNumberOfDirectoryEntries; ++i) {
    const ImageDataDirectory& directory = directories[i];
    if (i == kImageDirectoryEntryResource || i == kImageDirectoryEntryBaseReloc ||
        i == kImageDirectoryEntrySecurity || directory.Size == 0) {
      continue;
    }
    if (uint64_t{directory.VirtualAddress} + directory.Size > resources.VirtualAddress)
      return ReadProblem{"data directory " + std::to_string(i) +
                         " lies at or after .rsrc, which is rewritten"};
  }
  if (std::optional<ReadProblem> pointers = find_launcher_pointers(image)) return *pointers;
  return image;
}

LauncherTemplate read_launcher_template(const std::string& path) {
  std::vector<unsigned char> bytes;
  {
    HostFile file;
    int error = 0;
    if (!file.open_for_reading(path, &error)) fail_template_unreadable(path, error);
    uint64_t size = 0;
    if (!file.size(&size, &error)) fail_template_unreadable(path, error);
    bytes.resize(static_cast<size_t>(size));
    if (!file.read_at(0, bytes.data(), bytes.size(), &error)) fail_template_unreadable(path, error);
  }
  return check_launcher_template(path, std::move(bytes)).or_else([&](const std::string& problem) {
    fail_bad_template(path, problem);
  });
}
