// Output paths checked against the inputs and against what is already there.
#include "tool/output_checks.h"

#include <filesystem>
#include <system_error>

#include "base/messages.h"
#include "image/block_reader.h"
#include "system/host_system.h"

namespace fs = std::filesystem;

namespace {

// The output as the final rename places it: its folder resolved through links and "..", its own
// name as given, since the rename replaces a link of that name instead of following it.
fs::path resolved_output(const fs::path& output) {
  std::error_code error;
  const fs::path name = output.filename();
  const bool names_a_folder = name.empty() || name == "." || name == "..";
  fs::path folder = names_a_folder ? output : output.parent_path();
  if (folder.empty()) folder = ".";
  fs::path resolved = fs::weakly_canonical(folder, error);
  if (error) resolved = fs::absolute(folder, error).lexically_normal();
  return names_a_folder ? resolved : resolved / name;
}

// Whether `path` (unless it is a link) or a folder above it is the folder or file `input`. The
// comparison is by identity, so another path to the same folder, a bind mount or a name in other
// letter case on a case-insensitive file system is the same.
bool is_or_lies_inside(const fs::path& path, const fs::path& input) {
  std::error_code error;
  fs::path at = path;
  if (fs::is_symlink(fs::symlink_status(at, error))) at = at.parent_path();
  while (true) {
    if (fs::equivalent(at, input, error)) return true;
    const fs::path parent = at.parent_path();
    if (parent.empty() || parent == at) return false;
    at = parent;
  }
}

bool is_same_file(const fs::path& path, const fs::path& file) {
  std::error_code error;
  return !fs::is_symlink(fs::symlink_status(path, error)) && fs::equivalent(path, file, error);
}

std::string_view kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::fifo:
      return "a fifo";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something other than a regular file";
  }
}

}  // namespace

void check_output_path(std::string_view option, const std::string& output, const std::string& input_folder,
                       const std::vector<ReadFile>& read_files) {
  const fs::path path = host_path(output);
  const fs::path resolved = resolved_output(path);
  if (is_or_lies_inside(resolved, host_path(input_folder)))
    fail_output_inside_input(option, output, input_folder);
  for (const ReadFile& file : read_files) {
    if (is_same_file(resolved, host_path(file.path)))
      fail_output_is_read_file(option, output, file.role, file.path);
  }

  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (!fs::is_directory(folder, error)) fail_output_folder_missing(utf8_path(folder));
  // What cannot even be looked at (file_type::none) is left to the write, which says why.
  const fs::file_type type = fs::symlink_status(path, error).type();
  if (type != fs::file_type::not_found && type != fs::file_type::none && type != fs::file_type::regular &&
      type != fs::file_type::symlink) {
    fail_output_not_regular(output, kind_of(type));
  }
  if (names_a_device(output)) fail_output_not_regular(output, "a device");
}

void check_output_replaceable(const std::string& output) {
  const fs::path path = host_path(output);
  std::error_code error;
  // Through a link: what the user sees at `output` is what it points to. A dangling link holds
  // nothing to lose.
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status) || (fs::is_regular_file(status) && fs::file_size(path, error) == 0 && !error))
    return;
  try {
    open_packed_block(output);
  } catch (const PackFailure&) {
    fail_output_not_packed(output);
  }
}
