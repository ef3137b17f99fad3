// The attached data block as the launcher finds it in its read-only data.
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

#include "frame_compressor.h"
#include "source_tree.h"

// Writes the block for `files` to `path` and returns its length L.
uint64_t write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                              const std::string& path);
