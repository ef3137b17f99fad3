// A new file being written, whose every failure ends the pack with the file's name in the message.
// Writes are buffered; write_at and read_at reach back into what was written, for headers whose
// values are known only at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/host_system.h"

class OutputFile {
 public:
  // Creates `path`, which must not exist: see HostFile::create_new. Fails with EEXIST otherwise.
  explicit OutputFile(std::string path);
  // Writes to `file`, already created as `path`.
  OutputFile(std::string path, HostFile file);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const void* bytes, size_t count);
  void write_zeros(uint64_t count);
  void write_u64_le(uint64_t value);
  void write_at(uint64_t offset, const void* bytes, size_t count);
  void read_at(uint64_t offset, void* bytes, size_t count);
  void close();  // flushes; a write error that only shows now still fails
  uint64_t bytes_written() const { return bytes_written_; }
  const std::string& path() const { return path_; }

 private:
  void flush();

  std::string path_;
  HostFile file_;
  std::vector<unsigned char> buffer_;
  uint64_t bytes_written_ = 0;
};
