// Encodes entries into the payload stream and reads the files' content into it.
#include "payload/payload_stream.h"

#include <memory>

#include "base/messages.h"
#include "system/host_system.h"

namespace {

constexpr size_t kReadPieceSize = 1 << 20;

void append_u16_le(std::vector<unsigned char>& bytes, char16_t unit) {
  bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
  bytes.push_back(static_cast<unsigned char>(unit >> 8));
}

std::vector<unsigned char> entry_header(const SourceFile& file) {
  std::vector<unsigned char> bytes;
  for (char16_t unit : file.entry_name) append_u16_le(bytes, unit);
  append_u16_le(bytes, 0);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(file.size >> (8 * i)));
  return bytes;
}

// Reads exactly file.size bytes, and then checks that the file really ends there: the stream's
// size field was written from the listing, so the content must match it byte for byte.
void produce_content(const SourceFile& file, unsigned char* piece, const PayloadSink& sink) {
  HostFile input;
  int error = 0;
  if (!input.open_for_reading(file.full_path, &error)) fail_file_unreadable(file.relative_path, error);
  uint64_t remaining = file.size;
  while (true) {
    const size_t wanted =
        remaining > 0 && remaining < kReadPieceSize ? static_cast<size_t>(remaining) : kReadPieceSize;
    const long long got = input.read(piece, remaining > 0 ? wanted : 1, &error);
    if (got < 0) fail_file_unreadable(file.relative_path, error);
    if (remaining == 0) {
      if (got > 0) fail_file_changed(file.relative_path);
      return;
    }
    if (got == 0) fail_file_changed(file.relative_path);
    sink(piece, static_cast<size_t>(got));
    remaining -= static_cast<uint64_t>(got);
  }
}

}  // namespace

uint64_t payload_stream_size(const std::vector<SourceFile>& files) {
  uint64_t size = 2;  // end marker
  for (const SourceFile& file : files) size += 2 * (file.entry_name.size() + 1) + 8 + file.size;
  return size;
}

void produce_payload_stream(const std::vector<SourceFile>& files, const PayloadSink& sink) {
  const std::unique_ptr<unsigned char[]> piece(new unsigned char[kReadPieceSize]);
  for (const SourceFile& file : files) {
    const std::vector<unsigned char> header = entry_header(file);
    sink(header.data(), header.size());
    produce_content(file, piece.get(), sink);
  }
  const unsigned char end_marker[2] = {0, 0};
  sink(end_marker, sizeof end_marker);
}
