// One bounds-checked view of an image in memory for every reader of its tables, with the one rule
// that turns an RVA into a file offset, so that no two readers disagree on where a table lies.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/read_result.h"
#include "pe/pe_headers.h"

// Where an RVA lies in the file, and how many bytes of the same stretch follow it there.
struct FileStretch {
  uint64_t offset = 0;
  uint64_t available = 0;
  int section = -1;  // the index of the section that holds it; -1 for the headers
};

// The loader's rule: the headers map to themselves up to SizeOfHeaders; a section maps its first
// bytes from PointerToRawData, as many as both its memory size (VirtualSize, or SizeOfRawData when
// VirtualSize is 0, as pe_headers.cpp lays sections out) and SizeOfRawData allow. What a section
// holds in memory beyond its raw data is zeros that the file does not have. Nothing when `rva`
// lies in neither.
std::optional<FileStretch> stretch_at(const PeHeaders& headers, uint64_t rva);

class PeView {
 public:
  // `bytes` is the whole file and must outlive the view.
  static ReadResult<PeView> read(const std::vector<unsigned char>& bytes);

  const PeHeaders& headers() const { return headers_; }
  const std::vector<unsigned char>& bytes() const { return *bytes_; }

  // The `count` bytes at `rva`, which lie within one stretch; the problem names them `what`. No
  // bytes lie anywhere (an empty table's RVA is not looked at).
  ReadResult<const unsigned char*> at(uint64_t rva, uint64_t count, const std::string& what) const;
  ReadResult<uint32_t> u32_at(uint64_t rva, const std::string& what) const;
  ReadResult<uint64_t> u64_at(uint64_t rva, const std::string& what) const;
  // The NUL-terminated text at `rva`, which must end within its stretch and kMaxNameLength bytes.
  ReadResult<std::string> name_at(uint64_t rva, const std::string& what) const;

  // Longer names than this are no DLL or function names the loader would look up.
  static constexpr uint64_t kMaxNameLength = 4096;

 private:
  PeView(const std::vector<unsigned char>& bytes, PeHeaders headers)
      : bytes_(&bytes), headers_(std::move(headers)) {}

  const std::vector<unsigned char>* bytes_;
  PeHeaders headers_;
};
