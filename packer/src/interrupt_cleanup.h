// Removal of temporary files when korvel-pack is interrupted (SIGINT, SIGTERM, SIGHUP), where no
// destructor runs. Everything here is async-signal-safe on the handler's side.
#pragma once

// Remembers a temporary file or (empty) folder; returns its slot for forget_temporary.
int remember_temporary(const char* path);
void forget_temporary(int slot);

// Installs the handlers: they remove the remembered paths, newest first, then die of the signal.
void remove_temporaries_on_interrupt();
