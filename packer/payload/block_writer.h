// The attached data block as the launcher finds it in its section.
//
//   offset  length  content
//   0       3       "KAY"
//   3       F       one zstd frame whose content is the payload stream
//   3 + F   6       zero bytes, so a decoder asked to go on past the frame finds no frame magic
//   9 + F   8       u64 LE: block length L - 8, the offset of this field
// L = F + 17.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "payload/frame_compressor.h"
#include "payload/source_tree.h"

inline constexpr size_t kBlockHeaderSize = 3;
inline constexpr size_t kBlockTrailerSize = 14;

// Writes the block for `files` at the end of `output` and returns its length L. Fails as soon
// as the block grows beyond `largest_length` bytes, without compressing the rest.
uint64_t write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                              OutputFile& output, uint64_t largest_length);
