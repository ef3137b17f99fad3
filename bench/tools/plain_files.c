/* The floor of the per-file work: creates the files of a payload with plain calls, writes
 * the same bytes in pieces of at most 32 KiB, closes them, and deletes them all again; the
 * payload is decoded into memory first, outside the timed part.
 *   plain_files FRAME OUTPUT ROUNDS
 * prints per round "round N write_ms=... delete_ms=..." and once "files=... directories=...
 * bytes=...". Writing covers CreateDirectoryW, CreateFileW, WriteFile and CloseHandle;
 * deleting covers DeleteFileW per file and RemoveDirectoryW per directory, deepest first. */
#include <windows.h>

#include <zstd.h>

#include "payload_walk.h"

/* `path` is a heap block of its own, while `content` points into the decoded stream, so that
   buffer must outlive the entries. */
typedef struct {
  wchar_t* path;
  const unsigned char* content;
  unsigned long long size;
} Entry;

/* Decodes into a heap buffer that doubles as needed, so the frame needs no recorded content size.
   The caller owns the result. */
static unsigned char* decode_whole_frame(const void* frame, size_t frame_size, size_t* stream_size) {
  size_t capacity = 1 << 20, size = 0;
  unsigned char* stream = malloc(capacity);
  ZSTD_DCtx* decoder = ZSTD_createDCtx();
  if (stream == NULL || decoder == NULL) walk_fail("out of memory", 0);
  ZSTD_inBuffer input = {frame, frame_size, 0};
  size_t result = 1;
  while (result != 0) {
    /* Keeps room for at least one full decoder block per call. With 1 MiB allocated and 950000
       bytes filled, 98576 remain, less than 128 KiB, so the buffer grows to 2 MiB. */
    if (capacity - size < ZSTD_DStreamOutSize()) {
      capacity *= 2;
      stream = realloc(stream, capacity);
      if (stream == NULL) walk_fail("out of memory", 0);
    }
    ZSTD_outBuffer output = {stream + size, capacity - size, 0};
    result = ZSTD_decompressStream(decoder, &output, &input);
    if (ZSTD_isError(result)) walk_fail(ZSTD_getErrorName(result), 0);
    /* With all input consumed and nothing produced, further calls could make no progress and the
       loop would spin forever. */
    if (output.pos == 0 && result != 0 && input.pos == input.size) walk_fail("the frame is cut short", 0);
    size += output.pos;
  }
  ZSTD_freeDCtx(decoder);
  *stream_size = size;
  return stream;
}

/* The entries of the stream, each with its full path below `root`. */
static Entry* list_entries(const unsigned char* stream, size_t stream_size, const wchar_t* root, int* count) {
  int capacity = 1024;
  Entry* entries = malloc(capacity * sizeof *entries);
  size_t at = 0, root_length = wcslen(root);
  *count = 0;
  for (;;) {
    const WCHAR* name = (const WCHAR*)(stream + at);
    size_t name_length = 0;
    while (at + 2 * (name_length + 1) <= stream_size && name[name_length] != 0) ++name_length;
    at += 2 * (name_length + 1);
    if (name_length == 0) break;
    if (*count == capacity) {
      capacity *= 2;
      entries = realloc(entries, capacity * sizeof *entries);
    }
    Entry* entry = &entries[(*count)++];
    /* The 2 extra units are the backslash and the terminator: root "out" and name "a.txt" need 3 +
       5 + 2 = 10. */
    entry->path = malloc((root_length + name_length + 2) * sizeof(wchar_t));
    wcscpy(entry->path, root);
    entry->path[root_length] = L'\\';
    memcpy(entry->path + root_length + 1, name, name_length * sizeof(wchar_t));
    entry->path[root_length + 1 + name_length] = L'\0';
    /* Copied bytewise because content of odd length can leave the next record's size at an
       unaligned offset. */
    memcpy(&entry->size, stream + at, sizeof entry->size);
    at += sizeof entry->size;
    entry->content = stream + at;
    at += entry->size;
    if (at > stream_size) walk_fail("the payload stream is cut short", 0);
  }
  return entries;
}

static double now_ms(void) {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1e3 * (double)counter.QuadPart / (double)frequency.QuadPart;
}

/* Filled by write_all and emptied by delete_all. A path left over from an earlier round would
   count as known, and its directory would not be created again. */
static DirectoryList g_directories;

/* Needs `root` to be absent, since an existing folder makes CreateDirectoryW fail; each round
   therefore relies on the previous delete_all. */
static void write_all(const wchar_t* root, const Entry* entries, int count) {
  if (!CreateDirectoryW(root, NULL)) walk_fail("cannot create the output folder", GetLastError());
  size_t root_length = wcslen(root);
  for (int i = 0; i < count; ++i) {
    /* Cuts the path at each backslash and restores it, so the entry's path is whole again for
       CreateFileW. */
    create_directories_for(&g_directories, entries[i].path, root_length);
    HANDLE file = CreateFileW(entries[i].path, GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) walk_fail("cannot create a file", GetLastError());
    const unsigned char* content = entries[i].content;
    /* 70000 bytes go out as 32768, 32768 and 4464; an empty entry makes no WriteFile call and
       leaves an empty file. */
    for (unsigned long long left = entries[i].size; left > 0;) {
      DWORD piece = left < kWalkPieceSize ? (DWORD)left : kWalkPieceSize;
      DWORD written = 0;
      if (!WriteFile(file, content, piece, &written, NULL) || written != piece) {
        walk_fail("cannot write a file", GetLastError());
      }
      content += piece;
      left -= piece;
    }
    CloseHandle(file);
  }
}

static void delete_all(const wchar_t* root, const Entry* entries, int count) {
  /* Files go first because RemoveDirectoryW accepts only empty directories. */
  for (int i = 0; i < count; ++i) {
    if (!DeleteFileW(entries[i].path)) walk_fail("cannot delete a file", GetLastError());
  }
  /* Directories were listed parents first, so the reverse order empties each before its parent. */
  for (int i = g_directories.count - 1; i >= 0; --i) {
    if (!RemoveDirectoryW(g_directories.paths[i])) walk_fail("cannot remove a directory", GetLastError());
    free(g_directories.paths[i]);
  }
  g_directories.count = 0;
  /* The root is never in the list, as create_directories_for starts after its separator, so it is
     removed separately and last. */
  if (!RemoveDirectoryW(root)) walk_fail("cannot remove the output folder", GetLastError());
}

int wmain(int argument_count, wchar_t** arguments) {
  if (argument_count != 4) {
    fputs("usage: plain_files FRAME OUTPUT ROUNDS\n", stderr);
    return 2;
  }
  size_t frame_size, stream_size;
  const void* frame = map_whole_file(arguments[1], &frame_size);
  const unsigned char* stream = decode_whole_frame(frame, frame_size, &stream_size);
  int count;
  Entry* entries = list_entries(stream, stream_size, arguments[2], &count);
  unsigned long long bytes = 0;
  for (int i = 0; i < count; ++i) bytes += entries[i].size;
  int directories = 0;
  for (int round = 0, rounds = _wtoi(arguments[3]); round < rounds; ++round) {
    double begin = now_ms();
    write_all(arguments[2], entries, count);
    double written = now_ms();
    /* Read between the two calls because delete_all resets the count to 0. */
    directories = g_directories.count;
    delete_all(arguments[2], entries, count);
    double deleted = now_ms();
    printf("round %d write_ms=%.3f delete_ms=%.3f\n", round, written - begin, deleted - written);
  }
  printf("files=%d directories=%d bytes=%llu\n", count, directories, bytes);
  return 0;
}
