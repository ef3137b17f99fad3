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
  for (size_t start = 0;;) {
    const size_t end = message.find('\n', start);
    const std::string line = message.substr(start, end - start);
    std::fprintf(stderr, "korvel-pack: %s\n", line.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void warn_directory_spec_shared(std::string_view spec) {
  report_warning(directory_spec_shared_warning(spec));
}

void warn_missing_dll(const std::string& text) { report_warning(text); }

void report_added_dll(std::string_view dll, std::string_view folder) {
  std::fprintf(stderr, "korvel-pack: %s\n", added_dll_text(dll, folder).c_str());
}
