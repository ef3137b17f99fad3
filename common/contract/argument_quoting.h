// How one argument is written on a command line so that CommandLineToArgvW, and the C runtime,
// give it back unchanged. The launcher writes its child's command line by this rule; korvel-pack
// counts and shows the fixed arguments of the main program by it, so that a bound checked at pack
// time is the bound the run meets. Header-only and free of system headers.
#pragma once
#include <cstddef>

// Whether the NUL-terminated `argument` must be quoted: it is empty (written as nothing it would
// vanish) or holds a character that splits it or ends a quote.
template <typename Char>
bool argument_needs_quotes(const Char* argument) {
  if (argument[0] == Char(0)) return true;
  for (const Char* c = argument; *c != Char(0); ++c) {
    if (*c == Char(' ') || *c == Char('\t') || *c == Char('\n') || *c == Char('\v') || *c == Char('"'))
      return true;
  }
  return false;
}

// Gives the quoted form of the NUL-terminated `argument` to `put`, as runs: put(c, n) stands for
// n copies of the character c (n may be 0).
template <typename Char, typename Put>
void quote_argument(const Char* argument, Put put) {
  if (!argument_needs_quotes(argument)) {
    for (const Char* c = argument; *c != Char(0); ++c) put(*c, 1);
    return;
  }
  put(Char('"'), 1);
  for (const Char* c = argument;; ++c) {
    size_t backslashes = 0;
    for (; *c == Char('\\'); ++c) ++backslashes;
    if (*c == Char(0)) {
      // Double the run so it does not escape the closing quote.
      put(Char('\\'), 2 * backslashes);
      put(Char('"'), 1);
      return;
    }
    // Add n+1 backslashes to total 2n+1 before an inner '"'; other runs stay as they are.
    put(Char('\\'), *c == Char('"') ? 2 * backslashes + 1 : backslashes);
    put(*c, 1);
  }
}
