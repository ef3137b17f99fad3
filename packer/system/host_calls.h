// The system functions that the host interface calls, in one table bound at start (one set for
// Linux, one for Windows). A test replaces one entry to make that call fail as a full disk or a
// lost rename would, and puts it back; nothing else writes the table.
#pragma once
#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

struct HostCalls {
#ifdef _WIN32
  decltype(&CreateFileW) create_file;
  decltype(&GetFileAttributesW) get_file_attributes;
  decltype(&GetFileType) get_file_type;
  decltype(&ReadFile) read_file;
  decltype(&WriteFile) write_file;
  decltype(&SetFilePointerEx) set_file_pointer;
  decltype(&GetFileSizeEx) get_file_size;
  decltype(&CloseHandle) close_handle;
  decltype(&MoveFileExW) move_file;
  decltype(&DeleteFileW) delete_file;
  decltype(&CreateDirectoryW) create_directory;
  decltype(&RemoveDirectoryW) remove_directory;
  decltype(&FindFirstFileExW) find_first_file;
  decltype(&FindNextFileW) find_next_file;
  decltype(&FindClose) find_close;
#else
  int (*open)(const char* path, int flags, mode_t mode);
  int (*stat)(const char* path, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);
  int (*fstat)(int fd, struct stat* info);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  ssize_t (*pwrite)(int fd, const void* bytes, size_t count, off_t offset);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* folder);
  int (*closedir)(DIR* folder);
#endif
};

// The real functions, bound at start (host_system_posix.cpp, host_system_windows.cpp).
extern HostCalls g_host_calls;
