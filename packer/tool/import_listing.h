// The imports part of --list: for each PE file of a payload, the DLLs it imports and where the
// loader finds each one for that file: beside it in the payload (for the main library, that is
// the unpacked folder), among Windows' own DLLs, or nowhere. Fed entry by entry while the block
// is decoded; holds the content of one PE file at a time. tool/listing.h prints it.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "pe/pe_directories.h"

// One DLL that a PE file imports, and where the loader finds it: "payload", "system" or "missing".
struct ListedImport {
  std::string dll;  // in printable form
  bool delay_loaded;
  std::string found;
};

struct ListedImage {
  std::string file;  // the entry's name as --list prints it
  std::vector<ListedImport> imports;
  std::string note;  // why the imports are not shown; empty when they are
};

class ImportListing {
 public:
  // Each entry in payload order: its name (`shown`, as --list prints it), its content in pieces,
  // its end.
  void begin_entry(const std::u16string& name, const std::string& shown);
  void add_content(const unsigned char* bytes, size_t count);
  void end_entry();

  // Each PE file of the payload, in payload order, once every entry has been fed.
  std::vector<ListedImage> images() const;

 private:
  struct Image {
    std::u16string folder_key;  // the folded folder part of the entry name, with its '\'
    std::string shown;
    std::vector<ImportedDll> imports;
    std::string note;  // why the imports are not shown
  };

  std::set<std::u16string> entry_keys_;  // every entry name, folded
  std::vector<Image> images_;
  Image current_;
  std::vector<unsigned char> content_;
  bool collecting_ = false;
};
