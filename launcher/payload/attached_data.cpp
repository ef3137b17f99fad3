// Header check of the attached data block.
#include "payload/attached_data.h"

#include "base/failure.h"

// Tests the length before each byte, so a block shorter than the header fails without being read
// past its end.
void check_attached_data_header(const unsigned char* block, uint64_t length) {
  static constexpr unsigned char kHeader[kAttachedDataHeaderLength] = {'K', 'A', 'Y'};
  for (size_t i = 0; i < kAttachedDataHeaderLength; ++i) {
    if (i >= length || block[i] != kHeader[i]) fail_find_attached_data_header();
  }
}
