// The end of a process that met what must not happen (text too long for its buffer, a path cut
// short, a command line that cannot be split): no message, no flushing, no cleanup, an exit
// status that says a fault ended it. It depends on nothing else of the launcher, so every
// primitive below the failures can end the process through it.
#pragma once

[[noreturn]] void terminate_abnormally();
