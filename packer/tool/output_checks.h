// What an output path must be before anything is read or compressed: outside what the pack
// reads, in a folder that exists, and new or a regular file that the finished output replaces.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A file that the pack reads besides the input folder, by its role in messages ("icon").
struct ReadFile {
  std::string_view role;
  std::string path;
};

// Fails with a usage error when `output` lies inside `input_folder` or is one of `read_files`
// (compared as the system resolves them: through links, in any letter case where the file system
// ignores it), then fails unless the folder that is to hold `output` exists and anything already
// at `output` is a regular file or a link, which the finished output replaces. `option` names the
// output in messages.
void check_output_path(std::string_view option, const std::string& output, const std::string& input_folder,
                       const std::vector<ReadFile>& read_files = {});

// Fails unless what is at `output` (through a link) is nothing, an empty file or a packed
// executable, so that a slip in --output cannot replace a file of another kind; --force skips it.
void check_output_replaceable(const std::string& output);
