// Signal handlers that unlink korvel-pack's temporary files (SIGINT, SIGTERM, SIGHUP).
#include "system/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSlotCount = 8;
constexpr size_t kPathCapacity = 4096;

// A slot is in use when its path is non-empty. Paths are copied in full before `in_use` is set,
// so a handler never sees half a path.
struct TemporarySlot {
  char path[kPathCapacity];
  volatile sig_atomic_t in_use;
};
TemporarySlot g_temporaries[kSlotCount];
// The signal mask that an InterruptsHeldBack restores; one is alive at a time.
sigset_t g_mask_before_hold;
// Written by the tool's progress line, read by the handler.
volatile sig_atomic_t g_progress_line_length = 0;
const char* g_interrupted_line = "";
char g_spaces[64];

void write_all(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written, length -= static_cast<size_t>(written);
  }
}

// A carriage return, spaces over what the progress line covers, a carriage return.
void clear_progress_line() {
  size_t left = static_cast<size_t>(g_progress_line_length);
  if (left == 0) return;
  write_all("\r", 1);
  for (; left > 0; left -= std::min(left, sizeof g_spaces))
    write_all(g_spaces, std::min(left, sizeof g_spaces));
  write_all("\r", 1);
}

void remove_temporaries_and_die(int signal_number) {
  clear_progress_line();
  write_all(g_interrupted_line, std::strlen(g_interrupted_line));
  for (int slot = kSlotCount - 1; slot >= 0; --slot) {
    if (!g_temporaries[slot].in_use) continue;
    if (unlink(g_temporaries[slot].path) != 0) rmdir(g_temporaries[slot].path);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kInterruptSignals) sigaddset(&signals, signal_number);
  return signals;
}

}  // namespace

int remember_temporary(const char* path) {
  if (std::strlen(path) >= kPathCapacity) return -1;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (g_temporaries[slot].in_use) continue;
    std::strcpy(g_temporaries[slot].path, path);
    g_temporaries[slot].in_use = 1;
    return slot;
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot >= 0) g_temporaries[slot].in_use = 0;
}

void note_progress_line_length(size_t length) { g_progress_line_length = static_cast<sig_atomic_t>(length); }

void remove_temporaries_on_interrupt(const char* line) {
  g_interrupted_line = line;
  std::memset(g_spaces, ' ', sizeof g_spaces);
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_die;
  action.sa_mask = interrupt_signals();
  for (int signal_number : kInterruptSignals) sigaction(signal_number, &action, nullptr);
}

InterruptsHeldBack::InterruptsHeldBack() {
  const sigset_t blocked = interrupt_signals();
  pthread_sigmask(SIG_BLOCK, &blocked, &g_mask_before_hold);
}

InterruptsHeldBack::~InterruptsHeldBack() { pthread_sigmask(SIG_SETMASK, &g_mask_before_hold, nullptr); }
