// What counts as a fault. korvel-pack refuses bad input by raising PackFailure with one line for
// the user, which is the outcome a target expects for most inputs. A failed check of korvel-pack's
// own work (an internal error), a promise of a reader that its result breaks, and any other
// exception are faults: they end the run as a sanitizer's report does, and the fuzzer keeps the input.
#pragma once
#include <string>

#include "base/messages.h"

// Prints "fault: <what>" on stderr and aborts.
[[noreturn]] void fault(const std::string& what);

// Whether `failure` is korvel-pack's own check failing rather than a refusal of the input.
bool is_internal_error(const PackFailure& failure);

// Runs `read`; returns false when it refused the input, and ends with a fault on an internal error.
template <typename Read>
bool read_or_refuse(Read&& read) {
  try {
    read();
    return true;
  } catch (const PackFailure& failure) {
    if (is_internal_error(failure)) fault(failure.message);
    return false;
  }
}

// Runs `step`, which must not fail for an input that the readers took: any failure is a fault.
template <typename Step>
void must_succeed(const char* what, Step&& step) {
  try {
    step();
  } catch (const PackFailure& failure) {
    fault(std::string(what) + ": " + failure.message);
  }
}
