// The parts of the PE/COFF image format that korvel-pack reads and writes, one plain struct per
// table, fields named as the PE/COFF documentation names them, with their little-endian codecs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kImageDosSignature = 0x5A4D;     // "MZ"
inline constexpr uint32_t kImageNtSignature = 0x00004550;  // "PE\0\0"
inline constexpr size_t kDosHeaderLfanewOffset = 0x3C;     // e_lfanew: file offset of the signature
inline constexpr uint16_t kImageFileMachineAmd64 = 0x8664;
inline constexpr uint16_t kImageFileMachineI386 = 0x14C;
inline constexpr uint16_t kImageFileDll = 0x2000;  // a Characteristics bit of the COFF header
inline constexpr uint16_t kImageNtOptionalHdr64Magic = 0x20B;
inline constexpr uint16_t kImageSubsystemWindowsGui = 2;
inline constexpr uint16_t kImageSubsystemWindowsCui = 3;
// Where Subsystem lies in an optional header, PE32 and PE32+ alike.
inline constexpr size_t kOptionalHeaderSubsystemOffset = 68;
inline constexpr uint32_t kImageNumberOfDirectoryEntries = 16;

inline constexpr size_t kImageDirectoryEntryExport = 0;
inline constexpr size_t kImageDirectoryEntryImport = 1;
inline constexpr size_t kImageDirectoryEntryResource = 2;
inline constexpr size_t kImageDirectoryEntrySecurity = 4;  // a file offset, not an RVA
inline constexpr size_t kImageDirectoryEntryBaseReloc = 5;
inline constexpr size_t kImageDirectoryEntryDelayImport = 13;

inline constexpr uint16_t kImageRelBasedAbsolute = 0;  // padding entry of a relocation block
inline constexpr uint16_t kImageRelBasedDir64 = 10;

inline constexpr uint32_t kImageScnCntInitializedData = 0x00000040;

// IMAGE_FILE_HEADER, 20 bytes after the signature.
struct CoffFileHeader {
  uint16_t Machine;
  uint16_t NumberOfSections;
  uint32_t TimeDateStamp;
  uint32_t PointerToSymbolTable;
  uint32_t NumberOfSymbols;
  uint16_t SizeOfOptionalHeader;
  uint16_t Characteristics;
};
inline constexpr size_t kCoffFileHeaderSize = 20;

struct ImageDataDirectory {
  uint32_t VirtualAddress;
  uint32_t Size;
};

// IMAGE_OPTIONAL_HEADER64 with its 16 data directories, 240 bytes.
struct OptionalHeader64 {
  uint16_t Magic;
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint64_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint64_t SizeOfStackReserve;
  uint64_t SizeOfStackCommit;
  uint64_t SizeOfHeapReserve;
  uint64_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  uint32_t NumberOfRvaAndSizes;
  ImageDataDirectory DataDirectory[kImageNumberOfDirectoryEntries];
};
inline constexpr size_t kOptionalHeader64Size = 240;
inline constexpr size_t kOptionalHeaderCheckSumOffset = 64;  // within the optional header

// IMAGE_SECTION_HEADER, 40 bytes each.
struct SectionHeader {
  char Name[8];  // NUL-padded, not NUL-terminated when 8 characters long
  uint32_t VirtualSize;
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  uint32_t PointerToRelocations;
  uint32_t PointerToLinenumbers;
  uint16_t NumberOfRelocations;
  uint16_t NumberOfLinenumbers;
  uint32_t Characteristics;
};
inline constexpr size_t kSectionHeaderSize = 40;

std::string section_name(const SectionHeader& section);

// IMAGE_IMPORT_DESCRIPTOR, 20 bytes each; the table ends with an entry whose Name is 0.
struct ImportDescriptor {
  uint32_t OriginalFirstThunk;  // RVA of the import lookup table
  uint32_t TimeDateStamp;
  uint32_t ForwarderChain;
  uint32_t Name;        // RVA of the DLL's name
  uint32_t FirstThunk;  // RVA of the import address table
};
inline constexpr size_t kImportDescriptorSize = 20;

// IMAGE_DELAYLOAD_DESCRIPTOR, 32 bytes each; the table ends with an entry whose DllNameRVA is 0.
// Linkers write RVAs (Attributes 1); the documentation's "must be zero" form holds RVAs as well.
struct DelayLoadDescriptor {
  uint32_t Attributes;
  uint32_t DllNameRVA;
  uint32_t ModuleHandleRVA;
  uint32_t ImportAddressTableRVA;
  uint32_t ImportNameTableRVA;
  uint32_t BoundImportAddressTableRVA;
  uint32_t UnloadInformationTableRVA;
  uint32_t TimeDateStamp;
};
inline constexpr size_t kDelayLoadDescriptorSize = 32;

// An entry of a 64-bit import lookup table: an ordinal in the low 16 bits when the top bit is set,
// else the RVA (31 bits) of a hint (u16) followed by the function's NUL-terminated name.
inline constexpr uint64_t kImageOrdinalFlag64 = uint64_t{1} << 63;
inline constexpr uint32_t kImportNameRvaMask = 0x7FFFFFFF;
inline constexpr size_t kImportHintSize = 2;

// IMAGE_EXPORT_DIRECTORY, 40 bytes. An exported function whose RVA lies within the export
// directory (DataDirectory[0]'s range) is a forwarder: the RVA of a text "dll.function" or
// "dll.#ordinal" that the loader binds instead.
struct ExportDirectory {
  uint32_t Characteristics;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t Name;
  uint32_t Base;  // the ordinal of AddressOfFunctions' first entry
  uint32_t NumberOfFunctions;
  uint32_t NumberOfNames;
  uint32_t AddressOfFunctions;     // RVA of NumberOfFunctions u32 RVAs
  uint32_t AddressOfNames;         // RVA of NumberOfNames u32 RVAs of names, in sorted order
  uint32_t AddressOfNameOrdinals;  // RVA of NumberOfNames u16 indexes into AddressOfFunctions
};
inline constexpr size_t kExportDirectorySize = 40;

// Little-endian field access on a byte buffer; the caller has checked the bounds.
uint16_t load_u16(const unsigned char* bytes);
uint32_t load_u32(const unsigned char* bytes);
uint64_t load_u64(const unsigned char* bytes);
void store_u16(unsigned char* bytes, uint16_t value);
void store_u32(unsigned char* bytes, uint32_t value);
void store_u64(unsigned char* bytes, uint64_t value);

// Each table in file order, from or to exactly its size in bytes at `bytes`.
CoffFileHeader decode_coff_file_header(const unsigned char* bytes);
OptionalHeader64 decode_optional_header(const unsigned char* bytes);
SectionHeader decode_section_header(const unsigned char* bytes);
ImportDescriptor decode_import_descriptor(const unsigned char* bytes);
DelayLoadDescriptor decode_delay_load_descriptor(const unsigned char* bytes);
ExportDirectory decode_export_directory(const unsigned char* bytes);
void encode_coff_file_header(const CoffFileHeader& header, unsigned char* bytes);
void encode_optional_header(const OptionalHeader64& header, unsigned char* bytes);
void encode_section_header(const SectionHeader& section, unsigned char* bytes);

// `value` rounded up to a multiple of `alignment`, a power of two.
inline uint64_t align_up(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
