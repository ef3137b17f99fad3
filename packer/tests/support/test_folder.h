// Scratch folders and small file helpers shared by the korvel-pack tests.
#pragma once
#include <string>
#include <vector>

#include "base/messages.h"
#include "tool/command_line.h"

// A fresh folder under the test temporary directory, removed with its content at the end.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string path(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes `content` to `relative`, creating the folders above it.
  std::string write(const std::string& relative, const std::string& content) const;
  // Names of the entries directly in the folder, sorted.
  std::vector<std::string> list() const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
// Deterministic bytes that do not compress, so that compressing them takes real work.
std::string incompressible_bytes(size_t size);
bool file_exists(const std::string& path);

// Parses `arguments` like the tool does; tests pack through the same option defaults.
PackOptions options_for(const std::vector<std::string>& arguments);

// Runs pack() and returns the failure it raised; fails the test if it did not fail.
PackFailure pack_failure(const PackOptions& options);
