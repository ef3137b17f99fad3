// Signal handlers that unlink korvel-pack's temporary files (SIGINT, SIGTERM, SIGHUP).
#include "system/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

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

void remove_temporaries_and_die(int signal_number) {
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

void remove_temporaries_on_interrupt() {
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
