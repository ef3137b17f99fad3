// What an image needs and what it offers: the DLL names of its import and delay-load import
// directories and the names of its export directory, read from the whole file in memory. Every
// RVA is checked against the headers and the sections' raw data before anything is read there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_headers.h"

// The first facts of a file that may be an image, read without trusting the rest of it.
struct ImageIdentity {
  bool is_image = false;   // "MZ", an e_lfanew within the file, "PE\0\0" and a whole COFF header
  uint16_t machine = 0;    // the COFF header's Machine
  bool is_dll = false;     // IMAGE_FILE_DLL in its Characteristics
  uint16_t subsystem = 0;  // the optional header's Subsystem; 0 when the bytes end before it
};

// What `bytes`, a file's first bytes or all of them, say about it.
ImageIdentity identify_image(const std::vector<unsigned char>& bytes);

struct ImportedDll {
  std::string name;  // as the directory spells it
  bool delay_loaded;
};

// A PE32+ image for x86-64 whose headers read_pe_headers accepted.
class PeImage {
 public:
  // `bytes` is the whole file `path` and must outlive the image; `fail` does not return.
  PeImage(std::string path, const std::vector<unsigned char>& bytes, ImageFailure fail);

  const PeHeaders& headers() const { return headers_; }
  // The DLLs of the import directory, then those of the delay-load import directory, each in
  // table order, as often as the tables name them.
  std::vector<ImportedDll> imported_dlls() const;
  // Whether the export directory has `name` among its names, for a function that is there.
  bool exports(std::string_view name) const;
  // Whether it has a name that `matches` among them, likewise.
  bool exports_where(const std::function<bool(const std::string&)>& matches) const;

 private:
  // Says what is wrong with the image through `fail`; does not return.
  [[noreturn]] void refuse(const std::string& detail) const;
  // The file offset of `count` bytes at `rva`, which lie in the headers or in one section's raw
  // data; fails naming `what` otherwise.
  size_t offset_of(uint64_t rva, uint64_t count, const std::string& what) const;
  uint32_t u32_at(uint64_t rva, const std::string& what) const;
  // The NUL-terminated name at `rva`, which must end within the same stretch of the file.
  std::string name_at(uint64_t rva, const std::string& what) const;

  std::string path_;
  const std::vector<unsigned char>& bytes_;
  ImageFailure fail_;
  PeHeaders headers_;
};
