// The PE checksum, fed in pieces of any length.
#include "pe/pe_checksum.h"

void PeChecksum::add(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i, ++position_) {
    const bool in_field = position_ >= checksum_offset_ && position_ < checksum_offset_ + 4;
    const uint32_t byte = in_field ? 0 : bytes[i];
    // Even offsets hold a word's low byte, odd ones its high byte; a last odd byte is a word
    // of its own with a zero high byte.
    sum_ += position_ % 2 == 0 ? byte : byte << 8;
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
  }
}

uint32_t PeChecksum::finish() const {
  const uint32_t folded = (sum_ & 0xFFFF) + (sum_ >> 16);
  return static_cast<uint32_t>((folded & 0xFFFF) + position_);
}
