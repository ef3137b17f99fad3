// The attached data block, the last part of the launcher's section: the packer writes it and
// reads it back, the launcher checks its header and decodes its frame.
//
//   offset  length  content
//   0       3       "KAY"
//   3       F       one zstd frame whose content is the payload stream, declaring a window of
//                   at most 2^kMaxWindowLog bytes
//   3 + F   6       zero bytes, so a decoder asked to go on past the frame finds no frame magic
//   9 + F   8       u64 LE: block length L - 8, the offset of this field (the launcher takes L
//                   from its section's header page and never reads this)
// L = F + 17.
//
// The payload stream, for each entry in order (the main library first):
//   name     2 x (n + 1) bytes  n UTF-16LE units, none zero, then one zero unit
//   size     8 bytes            u64 LE count s of content bytes
//   content  s bytes            the file's bytes
// then the end marker: one zero unit where the next name would begin.
#pragma once
#include <cstddef>

inline constexpr size_t kBlockHeaderSize = 3;
inline constexpr unsigned char kBlockMagic[kBlockHeaderSize] = {'K', 'A', 'Y'};
inline constexpr size_t kBlockPaddingSize = 6;
inline constexpr size_t kBlockLengthFieldSize = 8;
inline constexpr size_t kBlockTrailerSize = kBlockPaddingSize + kBlockLengthFieldSize;

// The largest window the launcher's decoder accepts: zstd's default limit for decoding, which
// the launcher keeps. The decoder reserves the whole declared window.
inline constexpr unsigned kMaxWindowLog = 27;
