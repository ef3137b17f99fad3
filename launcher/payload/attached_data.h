// The attached data block linked into the executable (its layout: contract/block_layout.h),
// and its header check.
#pragma once
#include <cstdint>

extern "C" const unsigned char korvel_attached_data[];
extern "C" const unsigned long long korvel_attached_data_length;

// Returns only when `block` begins with "KAY"; the decoder input then starts behind it.
void check_attached_data_header(const unsigned char* block, uint64_t length);
