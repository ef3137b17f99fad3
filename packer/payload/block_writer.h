// Writes the attached data block (contract/block_layout.h) for the files of a pack.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "contract/block_layout.h"
#include "contract/payload_digest.h"
#include "payload/frame_compressor.h"
#include "payload/source_tree.h"

using PayloadId = std::array<unsigned char, kPayloadIdSize>;

// A block as written: its length L and the id of its payload stream.
struct WrittenBlock {
  WrittenBlock(uint64_t block_length, const PayloadId& id = {}) : length(block_length), payload_id(id) {}
  uint64_t length;
  PayloadId payload_id;  // all zero for a block whose stream was not hashed
};

// Writes the block for `files` at the end of `output`, hashing the payload stream as it goes.
// Fails as soon as the block grows beyond `largest_length` bytes, without compressing the rest.
WrittenBlock write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                                  OutputFile& output, uint64_t largest_length);
