/* The serial floor of unpacking: one thread that decodes a payload frame with the
 * launcher's own decoder build and writes its entries as files with plain CreateFileW,
 * WriteFile and CloseHandle calls, and does nothing else (no checks of names, no long-path
 * forms, no memo seeded from the profile folder, no shell library, no child).
 *   serial_floor FRAME OUTPUT     (FRAME: a file holding only the frame; OUTPUT: a new folder)
 * Like the launcher it decodes into one output buffer of the decoder's recommended size and
 * writes pieces of 32 KiB, gathered in a buffer of their own: under wine writing straight
 * from the decoder's buffer, in pieces cut at its end, took more write calls and was slower
 * (about 4 % for the reference application) than the copy. */
#include <windows.h>

#include <zstd.h>

#include "payload_walk.h"

static ZSTD_DCtx* g_decoder;
static ZSTD_inBuffer g_input;
static unsigned char* g_buffer;
static size_t g_buffer_capacity;
static size_t g_waiting_from, g_waiting_to; /* undelivered bytes: g_buffer[from, to) */
static size_t g_last_result = 1;            /* 0 once the frame, checksum included, is done */

static void refill(void) {
  if (g_last_result == 0) walk_fail("the payload stream ends early", 0);
  ZSTD_outBuffer output = {g_buffer, g_buffer_capacity, 0};
  size_t result = ZSTD_decompressStream(g_decoder, &output, &g_input);
  if (ZSTD_isError(result)) walk_fail(ZSTD_getErrorName(result), 0);
  if (output.pos == 0 && result != 0 && g_input.pos == g_input.size) walk_fail("the frame is cut short", 0);
  g_last_result = result;
  g_waiting_from = 0;
  g_waiting_to = output.pos;
}

static void take(void* destination, size_t count) {
  unsigned char* out = destination;
  while (count > 0) {
    if (g_waiting_from == g_waiting_to) refill();
    size_t piece = g_waiting_to - g_waiting_from;
    if (piece > count) piece = count;
    memcpy(out, g_buffer + g_waiting_from, piece);
    g_waiting_from += piece;
    out += piece;
    count -= piece;
  }
}

static unsigned char g_piece[kWalkPieceSize];

static void write_content(HANDLE file, unsigned long long size) {
  while (size > 0) {
    size_t piece = size < kWalkPieceSize ? (size_t)size : kWalkPieceSize;
    take(g_piece, piece);
    DWORD written = 0;
    if (!WriteFile(file, g_piece, (DWORD)piece, &written, NULL) || written != piece) {
      walk_fail("cannot write a file", GetLastError());
    }
    size -= piece;
  }
}

static DirectoryList g_directories;
static wchar_t g_path[kWalkPathCapacity];

int wmain(int argument_count, wchar_t** arguments) {
  if (argument_count != 3) {
    fputs("usage: serial_floor FRAME OUTPUT\n", stderr);
    return 2;
  }
  size_t frame_size;
  const void* frame = map_whole_file(arguments[1], &frame_size);
  g_buffer_capacity = ZSTD_DStreamOutSize();
  g_buffer = malloc(g_buffer_capacity);
  g_decoder = ZSTD_createDCtx();
  if (g_buffer == NULL || g_decoder == NULL) walk_fail("out of memory", 0);
  g_input = (ZSTD_inBuffer){frame, frame_size, 0};

  size_t root_length = wcslen(arguments[2]);
  if (root_length + 2 >= kWalkPathCapacity) walk_fail("output path too long", 0);
  if (!CreateDirectoryW(arguments[2], NULL)) walk_fail("cannot create the output folder", GetLastError());
  wcscpy(g_path, arguments[2]);
  g_path[root_length] = L'\\';
  for (;;) {
    size_t length = root_length + 1;
    for (;;) {
      WCHAR unit;
      take(&unit, sizeof unit);
      if (length + 1 >= kWalkPathCapacity) walk_fail("entry path too long", 0);
      g_path[length] = unit;
      if (unit == 0) break;
      ++length;
    }
    if (length == root_length + 1) break; /* the end marker */
    unsigned long long size;
    take(&size, sizeof size);
    create_directories_for(&g_directories, g_path, root_length);
    HANDLE file = CreateFileW(g_path, GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) walk_fail("cannot create a file", GetLastError());
    write_content(file, size);
    CloseHandle(file);
  }
  /* As the launcher does: nothing counts as unpacked before the frame's end (and its
   * content checksum) has been decoded. */
  while (g_last_result != 0) {
    g_waiting_from = g_waiting_to;
    refill();
  }
  ZSTD_freeDCtx(g_decoder);
  return 0;
}
