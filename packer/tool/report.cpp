// The lines korvel-pack writes on standard error, each with the tool's name in front.
#include "tool/report.h"

#include <cstdio>

#include "base/failure.h"

namespace {

void report_warning(const std::string& text) {
  std::fprintf(stderr, "korvel-pack: warning: %s\n", text.c_str());
}

}  // namespace

void report_failure(const std::string& message) {
  std::fprintf(stderr, "korvel-pack: %s\n", message.c_str());
}

void warn_directory_spec_shared(std::string_view spec) {
  report_warning(directory_spec_shared_warning(spec));
}
