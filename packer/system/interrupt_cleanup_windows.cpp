// A console control handler that deletes korvel-pack's temporary files on Ctrl+C, Ctrl+Break or
// a closing console. The handler runs on a thread of its own while the main thread may still be
// writing: the files are open with delete sharing, so each one goes when its last handle closes.
#include <windows.h>

#include <cwchar>

#include "system/interrupt_cleanup.h"

namespace {

constexpr int kSlotCount = 8;
constexpr int kPathCapacity = 32768;

// A slot is in use when `in_use` is set; the path is complete before that.
struct TemporarySlot {
  wchar_t path[kPathCapacity];
  volatile LONG in_use;
};
TemporarySlot g_temporaries[kSlotCount];
// Held by an InterruptsHeldBack, and by the handler while it removes the temporaries.
SRWLOCK g_hold = SRWLOCK_INIT;
// Written by the tool's progress line, read by the handler.
volatile LONG g_progress_line_length = 0;
const char* g_interrupted_line = "";

void write_error(const char* text, DWORD length) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, length, &written, nullptr);
}

BOOL WINAPI remove_temporaries(DWORD) {
  const LONG covered = g_progress_line_length;
  if (covered > 0) {
    char spaces[64];
    for (char& c : spaces) c = ' ';
    write_error("\r", 1);
    for (LONG left = covered; left > 0; left -= 64)
      write_error(spaces, left < 64 ? static_cast<DWORD>(left) : 64);
    write_error("\r", 1);
  }
  write_error(g_interrupted_line, static_cast<DWORD>(lstrlenA(g_interrupted_line)));
  AcquireSRWLockExclusive(&g_hold);
  for (int slot = kSlotCount - 1; slot >= 0; --slot) {
    if (!g_temporaries[slot].in_use) continue;
    if (!DeleteFileW(g_temporaries[slot].path)) RemoveDirectoryW(g_temporaries[slot].path);
  }
  ReleaseSRWLockExclusive(&g_hold);
  return FALSE;  // the default handler ends the process
}

}  // namespace

int remember_temporary(const char* path) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (g_temporaries[slot].in_use) continue;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, g_temporaries[slot].path,
                            kPathCapacity) == 0) {
      return -1;
    }
    InterlockedExchange(&g_temporaries[slot].in_use, 1);
    return slot;
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot >= 0) InterlockedExchange(&g_temporaries[slot].in_use, 0);
}

void note_progress_line_length(size_t length) {
  InterlockedExchange(&g_progress_line_length, static_cast<LONG>(length));
}

void remove_temporaries_on_interrupt(const char* line) {
  g_interrupted_line = line;
  SetConsoleCtrlHandler(remove_temporaries, TRUE);
}

InterruptsHeldBack::InterruptsHeldBack() { AcquireSRWLockExclusive(&g_hold); }
InterruptsHeldBack::~InterruptsHeldBack() { ReleaseSRWLockExclusive(&g_hold); }
