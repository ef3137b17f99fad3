// The input as a memory file, reached through /proc/self/fd, and the scratch folder.
#include "support/input_file.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>

#include "support/outcome.h"

namespace {

// The file is emptied first, or a shorter input would keep the tail of the one before. Writing at
// explicit offsets leaves the descriptor's position alone, and the loop carries on after a partial
// write.
void write_all(int fd, const uint8_t* bytes, size_t size) {
  if (ftruncate(fd, 0) != 0) fault("cannot empty the input file");
  for (size_t at = 0; at < size;) {
    const ssize_t written = pwrite(fd, bytes + at, size - at, static_cast<off_t>(at));
    if (written <= 0) fault("cannot write the input file");
    at += static_cast<size_t>(written);
  }
}

void remove_scratch_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder(), ignored);
}

}  // namespace

// Descriptor and path are made once, so each call replaces the content behind the same path:
// finish with one input before asking for the next.
const std::string& input_file(const uint8_t* bytes, size_t size) {
  static const int fd = memfd_create("korvel-fuzz-input", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0) fault("memfd_create failed");
  write_all(fd, bytes, size);
  return path;
}

const std::string& scratch_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fault("cannot make a scratch folder");
    return pattern;
  }();
  // Registered after the folder string is complete, so at exit the handler runs before that string
  // is destroyed.
  static const bool removed_at_exit = std::atexit(remove_scratch_folder) == 0;
  (void)removed_at_exit;
  return folder;
}
