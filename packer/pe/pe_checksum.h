// The PE image checksum as the Windows loader checks it for drivers and signing tools report it:
// the file's 16-bit little-endian words summed with the carry folded back in, the CheckSum
// field itself counted as zero, and the file's length added at the end.
#pragma once
#include <cstddef>
#include <cstdint>

class PeChecksum {
 public:
  // `checksum_offset`: file offset of the 4-byte CheckSum field.
  explicit PeChecksum(uint64_t checksum_offset) : checksum_offset_(checksum_offset) {}
  // Adds the next `count` bytes of the file, which is fed from offset 0 on without gaps.
  void add(const unsigned char* bytes, size_t count);
  uint32_t finish() const;

 private:
  uint64_t checksum_offset_;
  uint64_t position_ = 0;
  uint32_t sum_ = 0;
};
