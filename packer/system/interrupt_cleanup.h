// Removal of temporary files when korvel-pack is interrupted, where no destructor runs: signal
// handlers on Linux (SIGINT, SIGTERM, SIGHUP), a console control handler on Windows. What the
// handlers do is safe to run at any moment.
#pragma once
#include <cstddef>

// Remembers a temporary file or (empty) folder; returns its slot for forget_temporary.
int remember_temporary(const char* path);
void forget_temporary(int slot);

// Installs the handlers: they clear the progress line, print `line` (a whole line, its newline
// included, which must outlive the process) on stderr, remove the remembered paths, newest
// first, then let the process die.
void remove_temporaries_on_interrupt(const char* line);

// How many columns of the terminal the progress line covers now (0: none), for the handler to
// clear before its line.
void note_progress_line_length(size_t length);

// Holds interrupts back while it lives, so that a temporary is remembered before an interrupt can
// find it made and not yet remembered. On Linux the three signals are blocked and arrive when it
// ends; on Windows the handler, on a thread of its own, waits for it.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack();
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;
};
