// A file being written, whose every failure ends the pack with the file's name in the message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class OutputFile {
 public:
  explicit OutputFile(std::string path);  // creates or truncates
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const void* bytes, size_t count);
  void write_u64_le(uint64_t value);
  void close();  // flushes; a write error that only shows now still fails
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  std::string path_;
  std::FILE* file_;
  uint64_t bytes_written_ = 0;
};
