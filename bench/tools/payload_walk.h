/* Walking a payload stream for the bench's floor programs: the entry records (UTF-16 name
 * and its zero terminator, 64-bit little-endian size, content; an empty name ends the
 * stream), the directories an entry's name passes through, and mapping a frame file. */
#pragma once
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { kWalkPathCapacity = 4096, kWalkPieceSize = 32768, kWalkMaxDirectories = 65536 };

static void walk_fail(const char* what, DWORD code) {
  fprintf(stderr, "%s (error %lu)\n", what, code);
  exit(1);
}

/* The whole file, mapped read-only, as the launcher sees its attached data: the system's
 * page cache behind a mapping, no copy. */
static const void* map_whole_file(const wchar_t* path, size_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) walk_fail("cannot open the frame", GetLastError());
  LARGE_INTEGER length;
  if (!GetFileSizeEx(file, &length)) walk_fail("cannot size the frame", GetLastError());
  HANDLE mapping = CreateFileMappingW(file, NULL, PAGE_READONLY, 0, 0, NULL);
  if (mapping == NULL) walk_fail("cannot map the frame", GetLastError());
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == NULL) walk_fail("cannot map the frame", GetLastError());
  *size = (size_t)length.QuadPart;
  return view;
}

/* Directories made so far, so each is created once: the plain calls' own memo. */
typedef struct {
  wchar_t* paths[kWalkMaxDirectories];
  int count;
} DirectoryList;

static int directory_known(const DirectoryList* list, const wchar_t* path) {
  for (int i = list->count - 1; i >= 0; --i) { /* newest first: names arrive sorted */
    if (wcscmp(list->paths[i], path) == 0) return 1;
  }
  return 0;
}

/* Creates the directories below `root` that `path` (root + '\' + name) passes through. */
static void create_directories_for(DirectoryList* list, wchar_t* path, size_t root_length) {
  for (wchar_t* c = path + root_length + 1; *c; ++c) {
    if (*c != L'\\') continue;
    *c = L'\0';
    if (!directory_known(list, path)) {
      if (!CreateDirectoryW(path, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        walk_fail("cannot create a directory", GetLastError());
      }
      if (list->count == kWalkMaxDirectories) walk_fail("too many directories", 0);
      list->paths[list->count++] = _wcsdup(path);
    }
    *c = L'\\';
  }
}
