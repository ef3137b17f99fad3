// Header check of the attached data block.
#include "payload/attached_data.h"

#include <cstddef>

#include "base/failure_catalogue.h"
#include "contract/block_layout.h"

void check_attached_data_header(const unsigned char* block, uint64_t length) {
  for (size_t i = 0; i < kBlockHeaderSize; ++i) {
    if (i >= length || block[i] != kBlockMagic[i]) fail_find_attached_data_header();
  }
}
