// The imports part of --list: for each PE file of a payload, the DLLs it imports and where the
// loader finds each one for that file: beside it in the payload (for the main library, that is
// the unpacked folder), among Windows' own DLLs, or nowhere. Fed entry by entry while the block
// is decoded; holds the content of one PE file at a time.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "pe/pe_directories.h"

class ImportListing {
 public:
  // Each entry in payload order: its name (`shown`, as --list prints it), its content in pieces,
  // its end.
  void begin_entry(const std::u16string& name, const std::string& shown);
  void add_content(const unsigned char* bytes, size_t count);
  void end_entry();

  // The lines to print after the entries; empty when the payload holds no PE file.
  std::string text() const;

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
