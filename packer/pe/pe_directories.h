// What an image needs and what it offers: the DLLs and functions of its import and delay-load
// import directories and the names and forwarders of its export directory, read through a PeView,
// so that every RVA is checked against the headers and the sections' raw data before anything is
// read there.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_result.h"
#include "pe/pe_view.h"

// The first facts of a file that may be an image, read without trusting the rest of it.
struct ImageIdentity {
  bool is_image = false;   // "MZ", an e_lfanew within the file, "PE\0\0" and a whole COFF header
  uint16_t machine = 0;    // the COFF header's Machine
  bool is_dll = false;     // IMAGE_FILE_DLL in its Characteristics
  uint16_t subsystem = 0;  // the optional header's Subsystem; 0 when the bytes end before it
};

// What `bytes`, a file's first bytes or all of them, say about it.
ImageIdentity identify_image(const std::vector<unsigned char>& bytes);

// A function as an import lookup table or a forwarder names it: by name, or by ordinal.
struct ImportedFunction {
  std::string name;      // empty when imported by ordinal
  uint32_t ordinal = 0;  // only when `name` is empty
};

struct ImportedDll {
  std::string name;  // as the directory spells it
  bool delay_loaded;
  std::vector<ImportedFunction> functions;  // in table order
};

// The DLLs of the import directory, then those of the delay-load import directory, each in table
// order, as often as the tables name them, each with the functions it is asked for.
ReadResult<std::vector<ImportedDll>> read_imported_dlls(const PeView& image);

// Whether the export directory has `name` among its names, for a function that is there.
ReadResult<bool> exports_function(const PeView& image, std::string_view name);
// Whether it has a name that `matches` among them, likewise.
ReadResult<bool> exports_function_where(const PeView& image,
                                        const std::function<bool(const std::string&)>& matches);

// An export that forwards to a function of another DLL ("c.f" or "c.#3" in the export directory):
// the loader loads that DLL while it binds an import of the export.
struct ExportForwarder {
  std::string dll;  // the text before the last '.', as written
  ImportedFunction function;
};

struct ExportForwarders {
  std::map<std::string, ExportForwarder> by_name;
  std::map<uint32_t, ExportForwarder> by_ordinal;  // the export's ordinal (Base + its index)

  // The forwarder that an import of `function` binds, or null when the export is none.
  const ExportForwarder* find(const ImportedFunction& function) const;
};

ReadResult<ExportForwarders> read_export_forwarders(const PeView& image);
