// The test images, laid out as a linker would: headers in the first 0x200 bytes, then one section
// at RVA 0x1000 with the directories and the names they point to.
#include "test_dlls.h"

#include <algorithm>

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kSectionRva = 0x1000;

// The section's content, addressed by RVA.
class SectionData {
 public:
  uint32_t rva() const { return kSectionRva + static_cast<uint32_t>(bytes_.size()); }
  uint32_t reserve(size_t count) {
    const uint32_t at = rva();
    bytes_.resize(bytes_.size() + count);
    return at;
  }
  uint32_t text(const std::string& name) {
    const uint32_t at = reserve(name.size() + 1);
    std::copy(name.begin(), name.end(), bytes_.begin() + (at - kSectionRva));
    return at;
  }
  void u16(uint32_t at, uint16_t value) { store_u16(place(at), value); }
  void u32(uint32_t at, uint32_t value) { store_u32(place(at), value); }
  void u64(uint32_t at, uint64_t value) { store_u64(place(at), value); }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  unsigned char* place(uint32_t at) { return bytes_.data() + (at - kSectionRva); }
  std::vector<unsigned char> bytes_;
};

// A thunk table of `functions` by name (hint 0), or of one import by ordinal when there are none,
// then the terminator.
uint32_t thunks(SectionData& data, const std::vector<std::string>& functions) {
  const size_t count = functions.empty() ? 1 : functions.size();
  const uint32_t at = data.reserve(8 * (count + 1));
  if (functions.empty()) data.u64(at, 0x8000000000000001ull);
  for (size_t i = 0; i < functions.size(); ++i) {
    const uint32_t hint = data.reserve(2);
    data.text(functions[i]);
    data.u64(at + 8 * static_cast<uint32_t>(i), hint);
  }
  return at;
}

}  // namespace

std::string windows_image(const TestImage& image) {
  SectionData data;
  const auto thunks_of = [&](const std::string& dll) {
    const auto named = image.imported_functions.find(dll);
    return thunks(data, named == image.imported_functions.end() ? std::vector<std::string>{} : named->second);
  };
  data.reserve(16);  // the code that the exports point to: their RVAs are not 0

  ImageDataDirectory imports{}, delay_imports{}, exports{};
  if (!image.imports.empty()) {
    imports = {data.reserve(20 * (image.imports.size() + 1)),
               static_cast<uint32_t>(20 * (image.imports.size() + 1))};
    for (size_t i = 0; i < image.imports.size(); ++i) {
      const uint32_t entry = imports.VirtualAddress + static_cast<uint32_t>(20 * i);
      data.u32(entry, thunks_of(image.imports[i]));       // OriginalFirstThunk
      data.u32(entry + 12, data.text(image.imports[i]));  // Name
      data.u32(entry + 16, thunks_of(image.imports[i]));  // FirstThunk
    }
  }
  if (!image.delay_imports.empty()) {
    const uint32_t size = static_cast<uint32_t>(32 * (image.delay_imports.size() + 1));
    delay_imports = {data.reserve(size), size};
    for (size_t i = 0; i < image.delay_imports.size(); ++i) {
      const uint32_t entry = delay_imports.VirtualAddress + static_cast<uint32_t>(32 * i);
      data.u32(entry, 1);  // Attributes: RVAs
      data.u32(entry + 4, data.text(image.delay_imports[i]));
      data.u32(entry + 8, data.reserve(8));                     // the module handle
      data.u32(entry + 12, thunks_of(image.delay_imports[i]));  // import address table
      data.u32(entry + 16, thunks_of(image.delay_imports[i]));  // import name table
    }
  }
  if (!image.exports.empty() || !image.forwarders.empty()) {
    std::vector<std::string> names = image.exports;
    std::map<std::string, std::string> forwarded(image.forwarders.begin(), image.forwarders.end());
    for (const auto& [name, target] : forwarded) names.push_back(name);
    std::sort(names.begin(), names.end());
    const uint32_t count = static_cast<uint32_t>(names.size());
    exports = {data.reserve(40), 40};
    const uint32_t functions = data.reserve(4 * count);
    const uint32_t name_table = data.reserve(4 * count);
    const uint32_t ordinals = data.reserve(2 * count);
    for (uint32_t i = 0; i < count; ++i) {
      const auto forwarder = forwarded.find(names[i]);
      // A forwarder's text lies within the export directory, which grows to cover it below.
      data.u32(functions + 4 * i, forwarder == forwarded.end() ? kSectionRva : data.text(forwarder->second));
      data.u32(name_table + 4 * i, data.text(names[i]));
      data.u16(ordinals + 2 * i, static_cast<uint16_t>(i));
    }
    data.u32(exports.VirtualAddress + 12, data.text("test.dll"));  // Name
    data.u32(exports.VirtualAddress + 16, 1);                      // Base
    data.u32(exports.VirtualAddress + 20, count);                  // NumberOfFunctions
    data.u32(exports.VirtualAddress + 24, count);                  // NumberOfNames
    data.u32(exports.VirtualAddress + 28, functions);
    data.u32(exports.VirtualAddress + 32, name_table);
    data.u32(exports.VirtualAddress + 36, ordinals);
    exports.Size = data.rva() - exports.VirtualAddress;
  }

  const uint32_t data_size = static_cast<uint32_t>(data.bytes().size());
  const uint32_t raw_size = static_cast<uint32_t>(align_up(data_size, kFileAlignment));
  std::vector<unsigned char> file(kFileAlignment + raw_size);
  store_u16(file.data(), kImageDosSignature);
  store_u32(file.data() + kDosHeaderLfanewOffset, 0x40);
  store_u32(file.data() + 0x40, kImageNtSignature);

  CoffFileHeader coff{};
  coff.Machine = image.machine;
  coff.NumberOfSections = 1;
  coff.SizeOfOptionalHeader = kOptionalHeader64Size;
  coff.Characteristics = 0x0022 | (image.dll ? kImageFileDll : 0);  // executable, large addresses
  encode_coff_file_header(coff, file.data() + 0x44);

  OptionalHeader64 optional{};
  optional.Magic = kImageNtOptionalHdr64Magic;
  optional.ImageBase = 0x180000000ull;
  optional.SectionAlignment = kSectionAlignment;
  optional.FileAlignment = kFileAlignment;
  optional.MajorOperatingSystemVersion = optional.MajorSubsystemVersion = 6;
  optional.SizeOfImage = static_cast<uint32_t>(align_up(kSectionRva + data_size, kSectionAlignment));
  optional.SizeOfHeaders = kFileAlignment;
  optional.Subsystem = image.subsystem;
  optional.NumberOfRvaAndSizes = kImageNumberOfDirectoryEntries;
  optional.DataDirectory[kImageDirectoryEntryExport] = exports;
  optional.DataDirectory[kImageDirectoryEntryImport] = imports;
  optional.DataDirectory[kImageDirectoryEntryDelayImport] = delay_imports;
  encode_optional_header(optional, file.data() + 0x44 + kCoffFileHeaderSize);

  SectionHeader section{};
  std::copy_n(".rdata", 6, section.Name);
  section.VirtualSize = data_size;
  section.VirtualAddress = kSectionRva;
  section.SizeOfRawData = raw_size;
  section.PointerToRawData = kFileAlignment;
  section.Characteristics = kImageScnCntInitializedData | 0x40000000;  // readable
  encode_section_header(section, file.data() + 0x44 + kCoffFileHeaderSize + kOptionalHeader64Size);

  std::copy(data.bytes().begin(), data.bytes().end(), file.begin() + kFileAlignment);
  return std::string(file.begin(), file.end());
}

std::string main_library_image(std::vector<std::string> imports) {
  imports.insert(imports.begin(), "KERNEL32.dll");
  TestImage image;
  image.imports = std::move(imports);
  return windows_image(image);
}

TestImage main_library_image_parts() {
  TestImage image;
  image.imports = {"KERNEL32.dll", "helper.dll"};
  return image;
}
