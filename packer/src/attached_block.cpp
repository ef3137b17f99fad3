// Writes header, frame and trailer of the attached data block.
#include "attached_block.h"

#include "payload_stream.h"

uint64_t write_attached_block(const std::vector<SourceFile>& files, const CompressionSettings& settings,
                              const std::string& path) {
  OutputFile output(path);
  const char header[3] = {'K', 'A', 'Y'};
  output.write(header, sizeof header);

  FrameCompressor compressor(output, payload_stream_size(files), settings);
  produce_payload_stream(
      files, [&](const unsigned char* bytes, size_t count) { compressor.compress(bytes, count); });
  compressor.finish();

  const unsigned char padding[6] = {};
  output.write(padding, sizeof padding);
  const uint64_t block_length = output.bytes_written() + 8;
  output.write_u64_le(block_length - 8);
  output.close();
  return block_length;
}
