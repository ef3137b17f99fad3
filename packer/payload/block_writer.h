// Writes the attached data block (contract/block_layout.h) for the files of a pack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "contract/block_layout.h"
#include "payload/frame_compressor.h"
#include "payload/source_tree.h"

// Writes the block for `files` at the end of `output` and returns its length L. Fails as soon
// as the block grows beyond `largest_length` bytes, without compressing the rest.
uint64_t write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                              OutputFile& output, uint64_t largest_length);
