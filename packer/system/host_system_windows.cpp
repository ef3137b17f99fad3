// The host interface on Windows: wide-character file API, with UTF-8 paths converted at the edge
// and system error codes mapped to errno values.
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "system/host_calls.h"
#include "system/host_system.h"

HostCalls g_host_calls = {
    CreateFileW,      GetFileAttributesW, GetFileType,      ReadFile,      WriteFile,
    SetFilePointerEx, GetFileSizeEx,      CloseHandle,      MoveFileExW,   DeleteFileW,
    CreateDirectoryW, RemoveDirectoryW,   FindFirstFileExW, FindNextFileW, FindClose,
};

namespace {

const HostCalls& calls() { return g_host_calls; }

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

bool failed(int* error) {
  *error = errno_of(GetLastError());
  return false;
}

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// ReadFile and WriteFile take at most a DWORD per call.
constexpr size_t kLargestTransfer = size_t{1} << 30;

}  // namespace

HostFile::~HostFile() {
  if (is_open()) calls().close_handle(as_handle(handle_));
}

HostFile::HostFile(HostFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) calls().close_handle(as_handle(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

bool HostFile::open_for_reading(const std::string& path, int* error) {
  // A folder cannot be opened this way at all, so it is named before the open; a device or a
  // pipe opens, and shows itself by its type.
  const std::wstring name = wide(path);
  const DWORD attributes = calls().get_file_attributes(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = kErrorNotRegularFile;
    return false;
  }
  const HANDLE file = calls().create_file(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(error);
  if (calls().get_file_type(file) != FILE_TYPE_DISK) {
    calls().close_handle(file);
    *error = kErrorNotRegularFile;
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

bool HostFile::create_new(const std::string& path, int* error, NewFileKind) {
  // CREATE_NEW fails on anything that is there, a link included. FILE_SHARE_DELETE lets the
  // interrupt handler delete the file while this handle still writes to it.
  const HANDLE file = calls().create_file(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(error);
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

long long HostFile::read(void* buffer, size_t count, int* error) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
  if (!calls().read_file(as_handle(handle_), buffer, wanted, &got, nullptr)) {
    failed(error);
    return -1;
  }
  return got;
}

bool HostFile::read_at(uint64_t offset, void* buffer, size_t count, int* error) {
  unsigned char* at = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    OVERLAPPED overlapped = at_offset(offset);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
    if (!calls().read_file(as_handle(handle_), at, wanted, &got, &overlapped)) {
      if (GetLastError() != ERROR_HANDLE_EOF) return failed(error);
      got = 0;
    }
    if (got == 0) {
      *error = EIO;
      return false;
    }
    at += got, count -= got, offset += got;
  }
  return true;
}

bool HostFile::write(const void* bytes, size_t count, int* error) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
    if (!calls().write_file(as_handle(handle_), at, wanted, &done, nullptr)) return failed(error);
    at += done, count -= done;
  }
  return true;
}

bool HostFile::write_at(uint64_t offset, const void* bytes, size_t count, int* error) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    OVERLAPPED overlapped = at_offset(offset);
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
    if (!calls().write_file(as_handle(handle_), at, wanted, &done, &overlapped)) return failed(error);
    at += done, count -= done, offset += done;
  }
  // Writing at an offset moves the file pointer; sequential writes continue at the end.
  LARGE_INTEGER nowhere{};
  return calls().set_file_pointer(as_handle(handle_), nowhere, nullptr, FILE_END) || failed(error);
}

bool HostFile::size(uint64_t* size, int* error) {
  LARGE_INTEGER value{};
  if (!calls().get_file_size(as_handle(handle_), &value)) return failed(error);
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool HostFile::close(int* error) {
  const HANDLE file = as_handle(handle_);
  handle_ = kClosed;
  return calls().close_handle(file) || failed(error);
}

bool rename_replacing(const std::string& from, const std::string& to, int* error) {
  return calls().move_file(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) || failed(error);
}

bool remove_file(const std::string& path) { return calls().delete_file(wide(path).c_str()); }

bool make_directory(const std::string& path, int* error) {
  return calls().create_directory(wide(path).c_str(), nullptr) || failed(error);
}

bool remove_directory(const std::string& path, int* error) {
  return calls().remove_directory(wide(path).c_str()) || failed(error);
}

bool list_folder(const std::string& path, std::vector<std::string>* names, int* error) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = calls().find_first_file(wide(path + "\\*").c_str(), FindExInfoBasic, &found,
                                                FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return failed(error);
  names->clear();
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names->push_back(narrow(name));
  } while (calls().find_next_file(search, &found));
  const DWORD ended = GetLastError();
  calls().find_close(search);
  if (ended != ERROR_NO_MORE_FILES) {
    *error = errno_of(ended);
    return false;
  }
  return true;
}

bool names_a_device(const std::string& path) {
  // No access asked: opening a device this way neither reads nor writes it.
  const HANDLE file = calls().create_file(
      wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool device = calls().get_file_type(file) != FILE_TYPE_DISK;
  calls().close_handle(file);
  return device;
}

std::string own_executable_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return narrow(path);
}

// A console handle, not just a character device (NUL is one as well).
bool standard_error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned standard_error_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

void write_standard_error(const std::string& text) {
  if (standard_error_is_terminal()) {
    const std::wstring units = wide(text);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), units.data(), static_cast<DWORD>(units.size()), &written,
                  nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

unsigned long current_process_id() { return GetCurrentProcessId(); }

std::filesystem::path host_path(const std::string& utf8) { return std::filesystem::path(wide(utf8)); }

std::string utf8_path(const std::filesystem::path& path) { return narrow(path.native()); }

std::string utf8_generic_path(const std::filesystem::path& path) { return narrow(path.generic_wstring()); }

char16_t upper_case_unit(char16_t unit) {
  // Surrogate halves are not characters; the invariant locale's mapping is what Windows' own
  // case-insensitive comparison uses for a single unit.
  wchar_t source = static_cast<wchar_t>(unit), upper = source;
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &source, 1, &upper, 1, nullptr, nullptr, 0) !=
      1) {
    return unit;
  }
  return static_cast<char16_t>(upper);
}
