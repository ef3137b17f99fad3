// Field-by-field codecs of the PE/COFF tables, in the order the tables hold their fields.
#include "pe/pe_format.h"

#include <cstring>

namespace {

// Reads or writes consecutive little-endian fields, advancing through the table.
class FieldReader {
 public:
  explicit FieldReader(const unsigned char* bytes) : at_(bytes) {}
  template <typename T>
  void operator()(T& field) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t{at_[i]} << (8 * i);
    field = static_cast<T>(value);
    at_ += sizeof(T);
  }
  void bytes(char* field, size_t count) {
    std::memcpy(field, at_, count);
    at_ += count;
  }

 private:
  const unsigned char* at_;
};

class FieldWriter {
 public:
  explicit FieldWriter(unsigned char* bytes) : at_(bytes) {}
  template <typename T>
  void operator()(const T& field) {
    const uint64_t value = field;
    for (size_t i = 0; i < sizeof(T); ++i) at_[i] = static_cast<unsigned char>(value >> (8 * i));
    at_ += sizeof(T);
  }
  void bytes(const char* field, size_t count) {
    std::memcpy(at_, field, count);
    at_ += count;
  }

 private:
  unsigned char* at_;
};

// One field list per table serves both directions.
template <typename Fields, typename Header>
void coff_fields(Fields& f, Header& h) {
  f(h.Machine), f(h.NumberOfSections), f(h.TimeDateStamp), f(h.PointerToSymbolTable), f(h.NumberOfSymbols);
  f(h.SizeOfOptionalHeader), f(h.Characteristics);
}

template <typename Fields, typename Header>
void optional_fields(Fields& f, Header& h) {
  f(h.Magic), f(h.MajorLinkerVersion), f(h.MinorLinkerVersion), f(h.SizeOfCode), f(h.SizeOfInitializedData);
  f(h.SizeOfUninitializedData), f(h.AddressOfEntryPoint), f(h.BaseOfCode), f(h.ImageBase);
  f(h.SectionAlignment), f(h.FileAlignment), f(h.MajorOperatingSystemVersion),
      f(h.MinorOperatingSystemVersion);
  f(h.MajorImageVersion), f(h.MinorImageVersion), f(h.MajorSubsystemVersion), f(h.MinorSubsystemVersion);
  f(h.Win32VersionValue), f(h.SizeOfImage), f(h.SizeOfHeaders), f(h.CheckSum), f(h.Subsystem);
  f(h.DllCharacteristics), f(h.SizeOfStackReserve), f(h.SizeOfStackCommit), f(h.SizeOfHeapReserve);
  f(h.SizeOfHeapCommit), f(h.LoaderFlags), f(h.NumberOfRvaAndSizes);
  for (auto& directory : h.DataDirectory) f(directory.VirtualAddress), f(directory.Size);
}

template <typename Fields, typename Header>
void section_fields(Fields& f, Header& h) {
  f.bytes(h.Name, sizeof h.Name);
  f(h.VirtualSize), f(h.VirtualAddress), f(h.SizeOfRawData), f(h.PointerToRawData), f(h.PointerToRelocations);
  f(h.PointerToLinenumbers), f(h.NumberOfRelocations), f(h.NumberOfLinenumbers), f(h.Characteristics);
}

template <typename Fields, typename Table>
void import_fields(Fields& f, Table& t) {
  f(t.OriginalFirstThunk), f(t.TimeDateStamp), f(t.ForwarderChain), f(t.Name), f(t.FirstThunk);
}

template <typename Fields, typename Table>
void delay_load_fields(Fields& f, Table& t) {
  f(t.Attributes), f(t.DllNameRVA), f(t.ModuleHandleRVA), f(t.ImportAddressTableRVA), f(t.ImportNameTableRVA);
  f(t.BoundImportAddressTableRVA), f(t.UnloadInformationTableRVA), f(t.TimeDateStamp);
}

template <typename Fields, typename Table>
void export_fields(Fields& f, Table& t) {
  f(t.Characteristics), f(t.TimeDateStamp), f(t.MajorVersion), f(t.MinorVersion), f(t.Name), f(t.Base);
  f(t.NumberOfFunctions), f(t.NumberOfNames), f(t.AddressOfFunctions), f(t.AddressOfNames);
  f(t.AddressOfNameOrdinals);
}

template <typename Table, void (*List)(FieldReader&, Table&)>
Table decoded(const unsigned char* bytes) {
  Table table{};
  FieldReader fields(bytes);
  List(fields, table);
  return table;
}

}  // namespace

std::string section_name(const SectionHeader& section) {
  return std::string(section.Name, strnlen(section.Name, sizeof section.Name));
}

uint16_t load_u16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t load_u32(const unsigned char* bytes) {
  return load_u16(bytes) | uint32_t{load_u16(bytes + 2)} << 16;
}
uint64_t load_u64(const unsigned char* bytes) {
  return load_u32(bytes) | uint64_t{load_u32(bytes + 4)} << 32;
}
void store_u16(unsigned char* bytes, uint16_t value) { FieldWriter{bytes}(value); }
void store_u32(unsigned char* bytes, uint32_t value) { FieldWriter{bytes}(value); }
void store_u64(unsigned char* bytes, uint64_t value) { FieldWriter{bytes}(value); }

CoffFileHeader decode_coff_file_header(const unsigned char* bytes) {
  CoffFileHeader header{};
  FieldReader fields(bytes);
  coff_fields(fields, header);
  return header;
}

OptionalHeader64 decode_optional_header(const unsigned char* bytes) {
  OptionalHeader64 header{};
  FieldReader fields(bytes);
  optional_fields(fields, header);
  return header;
}

SectionHeader decode_section_header(const unsigned char* bytes) {
  SectionHeader section{};
  FieldReader fields(bytes);
  section_fields(fields, section);
  return section;
}

void encode_coff_file_header(const CoffFileHeader& header, unsigned char* bytes) {
  FieldWriter fields(bytes);
  coff_fields(fields, header);
}

void encode_optional_header(const OptionalHeader64& header, unsigned char* bytes) {
  FieldWriter fields(bytes);
  optional_fields(fields, header);
}

void encode_section_header(const SectionHeader& section, unsigned char* bytes) {
  FieldWriter fields(bytes);
  section_fields(fields, section);
}

ImportDescriptor decode_import_descriptor(const unsigned char* bytes) {
  return decoded<ImportDescriptor, import_fields<FieldReader, ImportDescriptor>>(bytes);
}

DelayLoadDescriptor decode_delay_load_descriptor(const unsigned char* bytes) {
  return decoded<DelayLoadDescriptor, delay_load_fields<FieldReader, DelayLoadDescriptor>>(bytes);
}

ExportDirectory decode_export_directory(const unsigned char* bytes) {
  return decoded<ExportDirectory, export_fields<FieldReader, ExportDirectory>>(bytes);
}
