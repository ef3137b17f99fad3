// The payload stream, what the launcher's single zstd frame decompresses to: its entries and
// end marker as contract/block_layout.h lays them out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "payload/source_tree.h"

// Exact length of the stream for `files`, from their listed sizes.
uint64_t payload_stream_size(const std::vector<SourceFile>& files);

// Hands the stream to `sink` piece by piece, reading each file as it goes, so that no file is held
// whole. Fails if a file cannot be read or no longer has its listed size.
using PayloadSink = std::function<void(const unsigned char* bytes, size_t count)>;
void produce_payload_stream(const std::vector<SourceFile>& files, const PayloadSink& sink);
