// Faults of the fuzz targets.
#include "support/outcome.h"

#include <cstdio>
#include <cstdlib>

void fault(const std::string& what) {
  std::fprintf(stderr, "fault: %s\n", what.c_str());
  std::abort();
}

// The message built with no detail serves as the prefix to look for; a shorter message simply
// compares unequal.
bool is_internal_error(const PackFailure& failure) {
  const std::string prefix = internal_error_message("");
  return failure.message.compare(0, prefix.size(), prefix) == 0;
}
