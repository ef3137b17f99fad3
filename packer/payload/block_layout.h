// The attached data block as the launcher finds it in its section, which block_writer writes and
// block_reader reads back.
//
//   offset  length  content
//   0       3       "KAY"
//   3       F       one zstd frame whose content is the payload stream
//   3 + F   6       zero bytes, so a decoder asked to go on past the frame finds no frame magic
//   9 + F   8       u64 LE: block length L - 8, the offset of this field
// L = F + 17.
#pragma once
#include <cstddef>

inline constexpr size_t kBlockHeaderSize = 3;
inline constexpr unsigned char kBlockMagic[kBlockHeaderSize] = {'K', 'A', 'Y'};
inline constexpr size_t kBlockPaddingSize = 6;
inline constexpr size_t kBlockTrailerSize = kBlockPaddingSize + 8;
