// The import, delay-load import and export directories, as the PE/COFF documentation lays them out.
#include "pe/pe_directories.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"

namespace {

// IMAGE_IMPORT_DESCRIPTOR: OriginalFirstThunk, TimeDateStamp, ForwarderChain, Name, FirstThunk.
constexpr uint64_t kImportDescriptorSize = 20;
constexpr uint64_t kImportDescriptorNameOffset = 12;
// IMAGE_DELAYLOAD_DESCRIPTOR: Attributes, DllNameRVA, ModuleHandleRVA, ImportAddressTableRVA,
// ImportNameTableRVA, BoundImportAddressTableRVA, UnloadInformationTableRVA, TimeDateStamp.
// Linkers write RVAs (Attributes 1); the documentation's "must be zero" form holds RVAs as well.
constexpr uint64_t kDelayDescriptorSize = 32;
constexpr uint64_t kDelayDescriptorNameOffset = 4;
// IMAGE_EXPORT_DIRECTORY: Characteristics, TimeDateStamp, MajorVersion, MinorVersion, Name, Base,
// NumberOfFunctions, NumberOfNames, AddressOfFunctions, AddressOfNames, AddressOfNameOrdinals.
constexpr uint64_t kExportDirectorySize = 40;
constexpr size_t kExportNumberOfFunctionsOffset = 20;
constexpr size_t kExportNumberOfNamesOffset = 24;
constexpr size_t kExportAddressOfFunctionsOffset = 28;
constexpr size_t kExportAddressOfNamesOffset = 32;
constexpr size_t kExportAddressOfNameOrdinalsOffset = 36;
// Longer names than this are no DLL or function names the loader would look up.
constexpr uint64_t kMaxNameLength = 4096;

// Where `rva` lies in the file, and how many bytes of the same stretch follow it there: the headers,
// or one section's raw data as far as the section reaches in memory. Nothing when it lies in neither.
struct Stretch {
  uint64_t offset = 0;
  uint64_t available = 0;
};

Stretch stretch_at(const PeHeaders& headers, uint64_t rva) {
  if (rva < headers.optional.SizeOfHeaders) return {rva, headers.optional.SizeOfHeaders - rva};
  for (const SectionHeader& section : headers.sections) {
    uint64_t mapped = section.SizeOfRawData;
    if (section.VirtualSize != 0) mapped = std::min<uint64_t>(mapped, section.VirtualSize);
    if (rva >= section.VirtualAddress && rva < section.VirtualAddress + mapped) {
      const uint64_t into = rva - section.VirtualAddress;
      return {section.PointerToRawData + into, mapped - into};
    }
  }
  return {};
}

}  // namespace

ImageIdentity identify_image(const std::vector<unsigned char>& bytes) {
  ImageIdentity identity;
  if (bytes.size() < kDosHeaderLfanewOffset + 4 || load_u16(bytes.data()) != kImageDosSignature)
    return identity;
  const uint64_t pe_offset = load_u32(bytes.data() + kDosHeaderLfanewOffset);
  if (pe_offset + 4 + kCoffFileHeaderSize > bytes.size() ||
      load_u32(bytes.data() + pe_offset) != kImageNtSignature)
    return identity;
  const CoffFileHeader coff = decode_coff_file_header(bytes.data() + pe_offset + 4);
  identity.is_image = true;
  identity.machine = coff.Machine;
  identity.is_dll = (coff.Characteristics & kImageFileDll) != 0;
  const uint64_t subsystem_offset = pe_offset + 4 + kCoffFileHeaderSize + kOptionalHeaderSubsystemOffset;
  if (subsystem_offset + 2 <= bytes.size()) identity.subsystem = load_u16(bytes.data() + subsystem_offset);
  return identity;
}

PeImage::PeImage(std::string path, const std::vector<unsigned char>& bytes, ImageFailure fail)
    : path_(std::move(path)),
      bytes_(bytes),
      fail_(fail),
      headers_(read_pe_headers(path_, bytes, bytes.size(), fail)) {}

void PeImage::refuse(const std::string& detail) const {
  fail_(path_, detail);
  fail_internal(detail);  // not reached: `fail` does not return
}

size_t PeImage::offset_of(uint64_t rva, uint64_t count, const std::string& what) const {
  const Stretch stretch = stretch_at(headers_, rva);
  if (stretch.available < count) {
    refuse(what + " at RVA " + hex(rva) + " (" + std::to_string(count) +
           " bytes) lies outside the headers and the sections' data");
  }
  return static_cast<size_t>(stretch.offset);
}

uint32_t PeImage::u32_at(uint64_t rva, const std::string& what) const {
  return load_u32(bytes_.data() + offset_of(rva, 4, what));
}

std::string PeImage::name_at(uint64_t rva, const std::string& what) const {
  const size_t start = offset_of(rva, 1, what);
  const size_t limit = static_cast<size_t>(std::min(stretch_at(headers_, rva).available, kMaxNameLength));
  const void* end = std::memchr(bytes_.data() + start, 0, limit);
  if (end == nullptr) {
    refuse(what + " at RVA " + hex(rva) + " does not end within " + std::to_string(limit) +
           " bytes of its section");
  }
  const auto* first = reinterpret_cast<const char*>(bytes_.data() + start);
  return std::string(first, static_cast<const char*>(end));
}

std::vector<ImportedDll> PeImage::imported_dlls() const {
  std::vector<ImportedDll> dlls;
  // Each entry names its DLL by RVA, and many entries may point at one long name: without a bound
  // the names read could take hundreds of times the file's size. A linker writes every name once.
  uint64_t name_bytes = 0;
  // Both tables end with an entry whose name is 0, as the loader reads them; their sizes are not used.
  const auto read_table = [&](size_t directory, uint64_t entry_size, uint64_t name_offset, bool delay_loaded,
                              const char* table) {
    const uint64_t table_rva = headers_.optional.DataDirectory[directory].VirtualAddress;
    if (table_rva == 0) return;
    for (uint64_t index = 0;; ++index) {
      const std::string what = std::string(table) + " entry " + std::to_string(index + 1);
      const uint64_t entry = table_rva + index * entry_size;
      offset_of(entry, entry_size, what);
      const uint32_t name = u32_at(entry + name_offset, what);
      if (name == 0) return;
      dlls.push_back(ImportedDll{name_at(name, "the DLL name of the " + what), delay_loaded});
      name_bytes += dlls.back().name.size() + 1;
      if (name_bytes > bytes_.size()) {
        refuse("the DLL names of its import directories come to more than the file's " +
               std::to_string(bytes_.size()) + " bytes");
      }
    }
  };
  read_table(kImageDirectoryEntryImport, kImportDescriptorSize, kImportDescriptorNameOffset, false,
             "import directory");
  read_table(kImageDirectoryEntryDelayImport, kDelayDescriptorSize, kDelayDescriptorNameOffset, true,
             "delay-load import directory");
  return dlls;
}

bool PeImage::exports(std::string_view name) const {
  return exports_where([name](const std::string& exported) { return exported == name; });
}

bool PeImage::exports_where(const std::function<bool(const std::string&)>& matches) const {
  const uint64_t directory = headers_.optional.DataDirectory[kImageDirectoryEntryExport].VirtualAddress;
  if (directory == 0) return false;
  const unsigned char* table =
      bytes_.data() + offset_of(directory, kExportDirectorySize, "the export directory");
  const uint32_t function_count = load_u32(table + kExportNumberOfFunctionsOffset);
  const uint32_t name_count = load_u32(table + kExportNumberOfNamesOffset);
  const uint32_t functions = load_u32(table + kExportAddressOfFunctionsOffset);
  const unsigned char* names =
      bytes_.data() + offset_of(load_u32(table + kExportAddressOfNamesOffset), uint64_t{name_count} * 4,
                                "the export directory's name table");
  const unsigned char* ordinals =
      bytes_.data() + offset_of(load_u32(table + kExportAddressOfNameOrdinalsOffset),
                                uint64_t{name_count} * 2, "the export directory's ordinal table");
  for (uint32_t i = 0; i < name_count; ++i) {
    if (!matches(name_at(load_u32(names + 4 * uint64_t{i}), "export name " + std::to_string(i + 1))))
      continue;
    const uint16_t ordinal = load_u16(ordinals + 2 * uint64_t{i});
    return ordinal < function_count &&
           u32_at(functions + 4 * uint64_t{ordinal}, "the export directory's function table") != 0;
  }
  return false;
}
