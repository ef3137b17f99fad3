// The files of the input folder that become payload entries, and their order in the payload stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourceFile {
  std::string relative_path;  // host form: UTF-8, '/' between components, relative to the input folder
  std::string full_path;      // where to read the content
  std::u16string entry_name;  // the name written into the payload stream
  uint64_t size;              // content size when the folder was listed
};

// Every regular file below `input_folder` (links to regular files count as such, folders are
// walked), with the main library first and the rest sorted by entry name, so that the same folder
// always gives the same payload stream. Fails on anything the launcher could not unpack.
std::vector<SourceFile> collect_source_files(const std::string& input_folder,
                                             const std::string& main_library);

// `files`, main library first, with `added` (files from outside the input folder, each to lie
// directly in the application folder) put in their places; fails as collect_source_files does on
// names that would be one file on Windows.
std::vector<SourceFile> add_source_files(std::vector<SourceFile> files, std::vector<SourceFile> added);
