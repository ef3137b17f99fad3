// What korvel-pack needs from the operating system, behind one interface for Linux and Windows
// (host_system_posix.cpp, host_system_windows.cpp). Paths are UTF-8 on both; errors are errno
// values on both, Windows codes being mapped to the nearest one, so messages read the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The error of open_for_reading for something that is not a regular file (a folder, a fifo, a
// device, a socket), which could block the read or never end. Not an errno value.
inline constexpr int kErrorNotRegularFile = -1;

// What create_new makes: on Linux an executable gets the execute bits that the umask allows, as
// a linker's output does. Windows has no such bits.
enum class NewFileKind { data, executable };

// An open file, closed by the destructor. Every operation returns false (or -1) and sets *error
// on failure.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Opens a regular file, a link to one included; fails with kErrorNotRegularFile for anything
  // else, without waiting on it (a fifo without a writer).
  bool open_for_reading(const std::string& path, int* error);
  // Creates the file; fails with EEXIST if anything is there already, a link included, which is
  // never followed. On Windows the file may be deleted while open, so an interrupt can remove it.
  bool create_new(const std::string& path, int* error, NewFileKind kind = NewFileKind::data);

  bool is_open() const { return handle_ != kClosed; }
  // Bytes read into `buffer`, 0 at the end of the file, -1 on failure.
  long long read(void* buffer, size_t count, int* error);
  // Reads exactly `count` bytes at `offset`; a file that ends before counts as EIO.
  bool read_at(uint64_t offset, void* buffer, size_t count, int* error);
  bool write(const void* bytes, size_t count, int* error);
  bool write_at(uint64_t offset, const void* bytes, size_t count, int* error);
  bool size(uint64_t* size, int* error);
  bool close(int* error);

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a file descriptor, or a Windows HANDLE
};

// Renames `from` to `to`, replacing a file that `to` names.
bool rename_replacing(const std::string& from, const std::string& to, int* error);
bool remove_file(const std::string& path);
// Creates one folder; fails with EEXIST if anything is there.
bool make_directory(const std::string& path, int* error);
// Removes an empty folder.
bool remove_directory(const std::string& path, int* error);
// The names in the folder `path`, "." and ".." left out, in the order the system lists them.
bool list_folder(const std::string& path, std::vector<std::string>* names, int* error);

// Whether the name `path` itself (not a link's target) is a device. On Windows a reserved name such
// as NUL opens a device in any folder, which no file type shows.
bool names_a_device(const std::string& path);

// The path of the running korvel-pack executable.
std::string own_executable_path();
// Whether standard error is a terminal: a tty on Linux, a console on Windows.
bool standard_error_is_terminal();
// The width of the terminal that standard error is, in columns; 0 when unknown.
unsigned standard_error_columns();
// Writes UTF-8 `text` to standard error at once (unbuffered). A Windows console gets it as
// UTF-16, so that it shows the same characters whatever the console's code page; a file or a
// pipe gets the UTF-8 bytes on both hosts.
void write_standard_error(const std::string& text);
unsigned long current_process_id();

// std::filesystem paths from and to UTF-8 text. On Linux names are bytes and pass unchanged;
// on Windows they are UTF-16 and converted.
std::filesystem::path host_path(const std::string& utf8);
std::string utf8_path(const std::filesystem::path& path);
// The same with '/' between components on both hosts.
std::string utf8_generic_path(const std::filesystem::path& path);

// The upper-case form of one UTF-16 unit as the host's case-insensitive names compare it.
char16_t upper_case_unit(char16_t unit);
