// Buffered writing of a new file through the host interface.
#include "base/output_file.h"

#include <cstring>

#include "base/messages.h"

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  int error = 0;
  if (!file_.create_new(path_, &error)) fail_write(path_, error);
  buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(std::string path, HostFile file) : path_(std::move(path)), file_(std::move(file)) {
  buffer_.reserve(kBufferSize);
}

void OutputFile::flush() {
  int error = 0;
  if (!buffer_.empty() && !file_.write(buffer_.data(), buffer_.size(), &error)) fail_write(path_, error);
  buffer_.clear();
}

void OutputFile::write(const void* bytes, size_t count) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  bytes_written_ += count;
  if (count >= kBufferSize) {
    flush();
    int error = 0;
    if (!file_.write(at, count, &error)) fail_write(path_, error);
    return;
  }
  if (buffer_.size() + count > kBufferSize) flush();
  buffer_.insert(buffer_.end(), at, at + count);
}

void OutputFile::write_zeros(uint64_t count) {
  static const unsigned char kZeros[4096] = {};
  while (count > 0) {
    const size_t piece = count < sizeof kZeros ? static_cast<size_t>(count) : sizeof kZeros;
    write(kZeros, piece);
    count -= piece;
  }
}

void OutputFile::write_u64_le(uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  write(bytes, sizeof bytes);
}

void OutputFile::write_at(uint64_t offset, const void* bytes, size_t count) {
  flush();
  int error = 0;
  if (!file_.write_at(offset, bytes, count, &error)) fail_write(path_, error);
}

void OutputFile::read_at(uint64_t offset, void* bytes, size_t count) {
  flush();
  int error = 0;
  if (!file_.read_at(offset, bytes, count, &error)) fail_write(path_, error);
}

void OutputFile::close() {
  flush();
  int error = 0;
  if (!file_.close(&error)) fail_write(path_, error);
}
