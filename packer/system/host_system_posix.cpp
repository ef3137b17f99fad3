// The host interface on Linux: file descriptors, errno, /proc/self/exe.
#include "system/host_system.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwctype>

#include "system/host_calls.h"

HostCalls g_host_calls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::stat,
    ::lstat,
    ::fstat,
    ::read,
    ::pread,
    ::write,
    ::pwrite,
    ::close,
    std::rename,
    ::unlink,
    ::mkdir,
    ::rmdir,
    ::opendir,
    ::readdir,
    ::closedir,
};

namespace {

const HostCalls& calls() { return g_host_calls; }

bool failed(int* error) {
  *error = errno;
  return false;
}

}  // namespace

HostFile::~HostFile() {
  if (is_open()) calls().close(static_cast<int>(handle_));
}

HostFile::HostFile(HostFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) calls().close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

bool HostFile::open_for_reading(const std::string& path, int* error) {
  // A device is not even opened; O_NONBLOCK keeps the open of a fifo from waiting for a writer,
  // and fstat refuses whatever took the name's place between the two looks. O_NONBLOCK changes
  // nothing for a regular file.
  struct stat info;
  if (calls().stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *error = kErrorNotRegularFile;
    return false;
  }
  const int fd = calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return failed(error);
  const bool examined = calls().fstat(fd, &info) == 0;
  const int fstat_error = errno;
  if (!examined || !S_ISREG(info.st_mode)) {
    calls().close(fd);
    *error = examined ? kErrorNotRegularFile : fstat_error;
    return false;
  }
  handle_ = fd;
  return true;
}

bool HostFile::create_new(const std::string& path, int* error, NewFileKind kind) {
  // O_EXCL with O_CREAT fails on anything that is there, a dangling link included.
  const mode_t mode = kind == NewFileKind::executable ? 0777 : 0666;
  const int fd = calls().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return failed(error);
  handle_ = fd;
  return true;
}

long long HostFile::read(void* buffer, size_t count, int* error) {
  while (true) {
    const ssize_t got = calls().read(static_cast<int>(handle_), buffer, count);
    if (got >= 0) return got;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

bool HostFile::read_at(uint64_t offset, void* buffer, size_t count, int* error) {
  unsigned char* at = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t got = calls().pread(static_cast<int>(handle_), at, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(error);
    if (got == 0) {
      *error = EIO;
      return false;
    }
    at += got, count -= static_cast<size_t>(got), offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool HostFile::write(const void* bytes, size_t count, int* error) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t done = calls().write(static_cast<int>(handle_), at, count);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return failed(error);
    at += done, count -= static_cast<size_t>(done);
  }
  return true;
}

bool HostFile::write_at(uint64_t offset, const void* bytes, size_t count, int* error) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t done = calls().pwrite(static_cast<int>(handle_), at, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return failed(error);
    at += done, count -= static_cast<size_t>(done), offset += static_cast<uint64_t>(done);
  }
  return true;
}

bool HostFile::size(uint64_t* size, int* error) {
  struct stat info;
  if (calls().fstat(static_cast<int>(handle_), &info) != 0) return failed(error);
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool HostFile::close(int* error) {
  const int fd = static_cast<int>(handle_);
  handle_ = kClosed;
  return calls().close(fd) == 0 || failed(error);
}

bool rename_replacing(const std::string& from, const std::string& to, int* error) {
  return calls().rename(from.c_str(), to.c_str()) == 0 || failed(error);
}

bool remove_file(const std::string& path) { return calls().unlink(path.c_str()) == 0; }

bool make_directory(const std::string& path, int* error) {
  return calls().mkdir(path.c_str(), 0777) == 0 || failed(error);
}

bool remove_directory(const std::string& path, int* error) {
  return calls().rmdir(path.c_str()) == 0 || failed(error);
}

bool list_folder(const std::string& path, std::vector<std::string>* names, int* error) {
  DIR* folder = calls().opendir(path.c_str());
  if (folder == nullptr) return failed(error);
  names->clear();
  while (true) {
    errno = 0;  // readdir says "no more" and "failed" both with null; only a failure sets errno
    const dirent* entry = calls().readdir(folder);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const int read_error = errno;
  calls().closedir(folder);
  if (read_error != 0) {
    *error = read_error;
    return false;
  }
  return true;
}

bool names_a_device(const std::string& path) {
  struct stat info;
  return calls().lstat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

std::string own_executable_path() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

unsigned standard_error_columns() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void write_standard_error(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

unsigned long current_process_id() { return static_cast<unsigned long>(getpid()); }

std::filesystem::path host_path(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8_path(const std::filesystem::path& path) { return path.native(); }

std::string utf8_generic_path(const std::filesystem::path& path) { return path.native(); }

char16_t upper_case_unit(char16_t unit) {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit;
  const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}
