// The entry loop: name, path, size, directories, file, content in 32 KiB pieces.
#include "payload/entry_loop.h"

#include <windows.h>

#include <cstdint>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "base/interruption.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "contract/entry_name_rules.h"
#include "payload/directories.h"
#include "payload/stream_reader.h"
#include "window/splash_window.h"

wchar_t g_main_library_path[kPathCapacity] = {};

namespace {

wchar_t g_entry_name[kEntryNameCapacity];
wchar_t g_entry_path[kPathCapacity];
// The entry path in its "\\?\" form, through which the file is created: plain paths stop
// at 260 units where long paths are not enabled.
wchar_t g_entry_long_path[kPathCapacity + kLongPathPrefixRoom];
unsigned char g_copy_buffer[kEntryPieceSize];

// False at the end marker. A name longer than the buffer ends the process.
bool read_entry_name() {
  size_t length = 0;
  for (;;) {
    uint16_t unit;
    read_exactly(&unit, sizeof unit);
    if (length == kEntryNameCapacity) terminate_abnormally();
    g_entry_name[length] = static_cast<wchar_t>(unit);
    if (unit == 0) return length > 0;
    ++length;
  }
}

void build_entry_path() {
  copy_bounded(g_entry_path, g_target_directory, kPathCapacity);
  append_bounded(g_entry_path, L"\\", kPathCapacity);
  append_bounded(g_entry_path, g_entry_name, kPathCapacity);
}

// Writes the piece whole. A write that succeeds with fewer bytes (as a nearly full disk can
// answer) is followed by one for the rest, so that the system's own reason for stopping is
// what the failure reports; a write that makes no progress at all counts as a write fault.
void write_piece(HANDLE file, const unsigned char* bytes, DWORD count) {
  while (count > 0) {
    DWORD written = 0;
    if (!g_system_calls.WriteFile(file, bytes, count, &written, /*lpOverlapped=*/nullptr)) fail_unpack_file();
    if (written == 0 || written > count) {
      SetLastError(ERROR_WRITE_FAULT);
      fail_unpack_file();
    }
    bytes += written;
    count -= written;
  }
}

void write_entry_content(HANDLE file, uint64_t size) {
  while (size > 0) {
    stop_if_interrupted();
    pump_splash();
    DWORD piece = size < kEntryPieceSize ? static_cast<DWORD>(size) : static_cast<DWORD>(kEntryPieceSize);
    read_exactly(g_copy_buffer, piece);
    write_piece(file, g_copy_buffer, piece);
    size -= piece;
  }
}

// A new file in the fresh target directory is created as new: replacing (truncating) a
// file makes some file systems write its content out when it is closed (ext4 does so under
// wine, where closing 122 files then cost 12 ms more and deleting them 14 ms more). Only an
// entry path that is already taken is opened for replacement.
HANDLE create_entry_file(const wchar_t* entry_path) {
  make_long_path(g_entry_long_path, entry_path, kPathCapacity + kLongPathPrefixRoom);
  HANDLE file = g_system_calls.CreateFileW(g_entry_long_path, GENERIC_WRITE, FILE_SHARE_WRITE,
                                           /*lpSecurityAttributes=*/nullptr, CREATE_NEW,
                                           /*dwFlagsAndAttributes=*/0, /*hTemplateFile=*/nullptr);
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  return g_system_calls.CreateFileW(g_entry_long_path, GENERIC_WRITE, FILE_SHARE_WRITE,
                                    /*lpSecurityAttributes=*/nullptr, CREATE_ALWAYS,
                                    /*dwFlagsAndAttributes=*/0, /*hTemplateFile=*/nullptr);
}

}  // namespace

bool run_entry_loop(bool stop_at_main_library, EntryObserver observe_entry) {
  if (!stop_at_main_library) begin_splash();  // only a parent unpacks
  while (read_entry_name()) {
    stop_if_interrupted();
    pump_splash();
    // A damaged or crafted block must not reach outside the target directory, in either
    // role: the child loads its first entry as a library.
    if (!is_safe_entry_name(g_entry_name)) fail_unsafe_entry_name();
    build_entry_path();
    if (g_main_library_path[0] == L'\0') {
      copy_bounded(g_main_library_path, g_entry_path, kPathCapacity);
      if (stop_at_main_library) return true;
    }
    uint64_t size;
    read_exactly(&size, sizeof size);
    if (observe_entry != nullptr) observe_entry(g_entry_name, size);
    create_parent_directories(g_entry_path);
    HANDLE file = create_entry_file(g_entry_path);
    if (file == INVALID_HANDLE_VALUE) fail_open_for_writing(g_entry_path);
    g_open_entry_file = file;
    write_entry_content(file, size);
    g_open_entry_file = INVALID_HANDLE_VALUE;
    CloseHandle(file);
  }
  if (!stop_at_main_library) {
    // Nothing unpacked is run before the whole frame, checksum included, has been checked.
    read_to_frame_end();
    close_stream_reader();
  }
  return false;
}
