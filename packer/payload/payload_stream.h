// The payload stream: what the launcher's single zstd frame decompresses to.
//
// For each entry, in order (the main library first):
//   name     2 x (n + 1) bytes  n UTF-16LE units, none zero, then one zero unit
//   size     8 bytes            u64 LE count s of content bytes
//   content  s bytes            the file's bytes
// then the end marker: one zero unit where the next name would begin.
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
