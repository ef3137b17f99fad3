// The import, delay-load import and export directories, as the PE/COFF documentation lays them out.
#include "pe/pe_directories.h"

#include "base/text.h"

namespace {

// One table of descriptors, ending with an entry whose DLL name is 0, as the loader reads it; its
// size in the data directory is not used.
struct DescriptorTable {
  size_t directory;
  uint64_t entry_size;
  bool delay_loaded;
  const char* label;
};

constexpr DescriptorTable kImportTables[] = {
    {kImageDirectoryEntryImport, kImportDescriptorSize, false, "import directory"},
    {kImageDirectoryEntryDelayImport, kDelayLoadDescriptorSize, true, "delay-load import directory"},
};

// The DLL name's RVA and the lookup table's RVA of the descriptor at `bytes`.
struct DescriptorFields {
  uint32_t name;
  uint32_t lookup_table;
};

DescriptorFields descriptor_fields(const DescriptorTable& table, const unsigned char* bytes) {
  if (table.delay_loaded) {
    const DelayLoadDescriptor entry = decode_delay_load_descriptor(bytes);
    return {entry.DllNameRVA, entry.ImportNameTableRVA};
  }
  const ImportDescriptor entry = decode_import_descriptor(bytes);
  return {entry.Name, entry.OriginalFirstThunk != 0 ? entry.OriginalFirstThunk : entry.FirstThunk};
}

// Each entry names its DLL or function by RVA, and many entries may point at one long name: without
// a bound the names read could take hundreds of times the file's size. A linker writes every name
// once, so the names of one kind come to less than the file.
class NameBudget {
 public:
  NameBudget(const PeView& image, const char* kind) : image_(image), kind_(kind) {}
  bool spend(const std::string& name) {
    used_ += name.size() + 1;
    return used_ <= image_.bytes().size();
  }
  ReadProblem exceeded() const {
    return ReadProblem{std::string("the ") + kind_ +
                       " names of its import directories come to more than the file's " +
                       std::to_string(image_.bytes().size()) + " bytes"};
  }

 private:
  const PeView& image_;
  const char* kind_;
  uint64_t used_ = 0;
};

ReadResult<std::vector<ImportedFunction>> read_lookup_table(const PeView& image, uint64_t table,
                                                            const std::string& what, NameBudget& budget) {
  std::vector<ImportedFunction> functions;
  if (table == 0) return functions;
  for (uint64_t index = 0;; ++index) {
    const std::string entry_label = "the lookup table entry " + std::to_string(index + 1) + " of the " + what;
    const ReadResult<uint64_t> entry = image.u64_at(table + index * 8, entry_label);
    if (!entry.ok()) return entry.as_problem();
    if (entry.value() == 0) return functions;
    if (entry.value() & kImageOrdinalFlag64) {
      functions.push_back(ImportedFunction{"", static_cast<uint32_t>(entry.value() & 0xFFFF)});
      continue;
    }
    const uint64_t hint = entry.value() & kImportNameRvaMask;
    ReadResult<std::string> name =
        image.name_at(hint + kImportHintSize, "the function name of " + entry_label);
    if (!name.ok()) return name.as_problem();
    if (!budget.spend(name.value())) return budget.exceeded();
    functions.push_back(ImportedFunction{std::move(name).value(), 0});
  }
}

// What forwarder text "c.f" or "c.#3" names; a problem when it names no DLL.
ReadResult<ExportForwarder> forwarder_of(const std::string& text, const std::string& what) {
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    return ReadProblem{what + " forwards to " + printable(text) + ", which names no DLL and function"};
  ExportForwarder forwarder{text.substr(0, dot), {text.substr(dot + 1), 0}};
  const std::string& function = forwarder.function.name;
  if (function[0] == '#') {
    uint64_t ordinal = 0;
    for (size_t i = 1; i < function.size() && ordinal <= 0xFFFF; ++i) {
      if (function[i] < '0' || function[i] > '9')
        return ReadProblem{what + " forwards to a bad ordinal " + printable(text)};
      ordinal = ordinal * 10 + static_cast<uint64_t>(function[i] - '0');
    }
    if (function.size() == 1 || ordinal > 0xFFFF)
      return ReadProblem{what + " forwards to a bad ordinal " + printable(text)};
    forwarder.function = ImportedFunction{"", static_cast<uint32_t>(ordinal)};
  }
  return forwarder;
}

// The export directory's fixed part and its three tables, each checked to lie within one stretch.
struct ExportTables {
  ExportDirectory directory{};
  const unsigned char* functions = nullptr;
  const unsigned char* names = nullptr;
  const unsigned char* ordinals = nullptr;
};

ReadResult<ExportTables> read_export_tables(const PeView& image, uint64_t rva) {
  ExportTables tables;
  const ReadResult<const unsigned char*> fixed = image.at(rva, kExportDirectorySize, "the export directory");
  if (!fixed.ok()) return fixed.as_problem();
  tables.directory = decode_export_directory(fixed.value());
  const ExportDirectory& directory = tables.directory;
  const ReadResult<const unsigned char*> names = image.at(
      directory.AddressOfNames, uint64_t{directory.NumberOfNames} * 4, "the export directory's name table");
  if (!names.ok()) return names.as_problem();
  const ReadResult<const unsigned char*> ordinals =
      image.at(directory.AddressOfNameOrdinals, uint64_t{directory.NumberOfNames} * 2,
               "the export directory's ordinal table");
  if (!ordinals.ok()) return ordinals.as_problem();
  tables.names = names.value();
  tables.ordinals = ordinals.value();
  return tables;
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

ReadResult<std::vector<ImportedDll>> read_imported_dlls(const PeView& image) {
  std::vector<ImportedDll> dlls;
  NameBudget dll_names(image, "DLL");
  NameBudget function_names(image, "function");
  for (const DescriptorTable& table : kImportTables) {
    const uint64_t table_rva = image.headers().optional.DataDirectory[table.directory].VirtualAddress;
    if (table_rva == 0) continue;
    for (uint64_t index = 0;; ++index) {
      const std::string what = std::string(table.label) + " entry " + std::to_string(index + 1);
      const ReadResult<const unsigned char*> entry =
          image.at(table_rva + index * table.entry_size, table.entry_size, what);
      if (!entry.ok()) return entry.as_problem();
      const DescriptorFields fields = descriptor_fields(table, entry.value());
      if (fields.name == 0) break;
      ReadResult<std::string> name = image.name_at(fields.name, "the DLL name of the " + what);
      if (!name.ok()) return name.as_problem();
      if (!dll_names.spend(name.value())) return dll_names.exceeded();
      ReadResult<std::vector<ImportedFunction>> functions =
          read_lookup_table(image, fields.lookup_table, what, function_names);
      if (!functions.ok()) return functions.as_problem();
      dlls.push_back(ImportedDll{std::move(name).value(), table.delay_loaded, std::move(functions).value()});
    }
  }
  return dlls;
}

ReadResult<bool> exports_function(const PeView& image, std::string_view name) {
  return exports_function_where(image, [name](const std::string& exported) { return exported == name; });
}

ReadResult<bool> exports_function_where(const PeView& image,
                                        const std::function<bool(const std::string&)>& matches) {
  const uint64_t directory =
      image.headers().optional.DataDirectory[kImageDirectoryEntryExport].VirtualAddress;
  if (directory == 0) return false;
  const ReadResult<ExportTables> read = read_export_tables(image, directory);
  if (!read.ok()) return read.as_problem();
  const ExportTables& tables = read.value();
  for (uint32_t i = 0; i < tables.directory.NumberOfNames; ++i) {
    const ReadResult<std::string> found =
        image.name_at(load_u32(tables.names + 4 * uint64_t{i}), "export name " + std::to_string(i + 1));
    if (!found.ok()) return found.as_problem();
    if (!matches(found.value())) continue;
    const uint16_t ordinal = load_u16(tables.ordinals + 2 * uint64_t{i});
    if (ordinal >= tables.directory.NumberOfFunctions) return false;
    const ReadResult<uint32_t> function = image.u32_at(
        tables.directory.AddressOfFunctions + 4 * uint64_t{ordinal}, "the export directory's function table");
    if (!function.ok()) return function.as_problem();
    return function.value() != 0;
  }
  return false;
}

const ExportForwarder* ExportForwarders::find(const ImportedFunction& function) const {
  if (function.name.empty()) {
    const auto found = by_ordinal.find(function.ordinal);
    return found == by_ordinal.end() ? nullptr : &found->second;
  }
  const auto found = by_name.find(function.name);
  return found == by_name.end() ? nullptr : &found->second;
}

ReadResult<ExportForwarders> read_export_forwarders(const PeView& image) {
  ExportForwarders forwarders;
  const ImageDataDirectory& entry = image.headers().optional.DataDirectory[kImageDirectoryEntryExport];
  if (entry.VirtualAddress == 0) return forwarders;
  const ReadResult<ExportTables> read = read_export_tables(image, entry.VirtualAddress);
  if (!read.ok()) return read.as_problem();
  const ExportTables& tables = read.value();
  const ExportDirectory& directory = tables.directory;
  const ReadResult<const unsigned char*> functions =
      image.at(directory.AddressOfFunctions, uint64_t{directory.NumberOfFunctions} * 4,
               "the export directory's function table");
  if (!functions.ok()) return functions.as_problem();
  // A function's RVA within the export directory's own range is the RVA of its forwarder text.
  std::map<uint32_t, ExportForwarder> by_index;
  for (uint32_t i = 0; i < directory.NumberOfFunctions; ++i) {
    const uint32_t rva = load_u32(functions.value() + 4 * uint64_t{i});
    if (rva < entry.VirtualAddress || rva - entry.VirtualAddress >= entry.Size) continue;
    const std::string what = "export " + std::to_string(uint64_t{directory.Base} + i);
    const ReadResult<std::string> text = image.name_at(rva, "the forwarder of " + what);
    if (!text.ok()) return text.as_problem();
    ReadResult<ExportForwarder> forwarder = forwarder_of(text.value(), what);
    if (!forwarder.ok()) return forwarder.as_problem();
    by_index.emplace(i, forwarder.value());
    forwarders.by_ordinal.emplace(directory.Base + i, std::move(forwarder).value());
  }
  if (by_index.empty()) return forwarders;
  for (uint32_t i = 0; i < directory.NumberOfNames; ++i) {
    const auto forwarder = by_index.find(load_u16(tables.ordinals + 2 * uint64_t{i}));
    if (forwarder == by_index.end()) continue;
    ReadResult<std::string> name =
        image.name_at(load_u32(tables.names + 4 * uint64_t{i}), "export name " + std::to_string(i + 1));
    if (!name.ok()) return name.as_problem();
    forwarders.by_name.emplace(std::move(name).value(), forwarder->second);
  }
  return forwarders;
}
