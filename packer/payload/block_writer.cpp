// Writes header, frame and trailer of the attached data block.
#include "payload/block_writer.h"

#include <algorithm>

#include "base/messages.h"
#include "payload/payload_stream.h"

WrittenBlock write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                                  OutputFile& output, uint64_t largest_length) {
  const uint64_t start = output.bytes_written();
  const auto check_length = [&](uint64_t trailing) {
    if (output.bytes_written() - start + trailing > largest_length) fail_block_too_large(largest_length);
  };
  output.write(kBlockMagic, sizeof kBlockMagic);

  FrameCompressor compressor(output, payload_stream_size(files), settings);
  Sha256 digest;
  produce_payload_stream(files, [&](const unsigned char* bytes, size_t count) {
    digest.update(bytes, count);
    compressor.compress(bytes, count);
    check_length(kBlockTrailerSize);
  });
  compressor.finish();
  check_length(kBlockTrailerSize);

  const unsigned char padding[kBlockPaddingSize] = {};
  output.write(padding, sizeof padding);
  const uint64_t block_length = output.bytes_written() - start + kBlockLengthFieldSize;
  output.write_u64_le(block_length - kBlockLengthFieldSize);
  unsigned char full[kSha256Size];
  digest.finish(full);
  PayloadId id;
  std::copy(full, full + kPayloadIdSize, id.begin());
  return WrittenBlock(block_length, id);
}
