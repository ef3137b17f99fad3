// The lines korvel-pack writes on standard error, each with the tool's name in front.
#include "tool/report.h"

#include <cstdio>

#include "base/messages.h"
#include "base/text.h"
#include "system/host_system.h"

namespace {

bool g_quiet = false;

void report_line(const std::string& text) { write_standard_error("korvel-pack: " + text + "\n"); }

void report_warning(const std::string& text) {
  if (!g_quiet) report_line("warning: " + text);
}

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

void set_reports_quiet(bool quiet) { g_quiet = quiet; }

// A message of several lines (one for each DLL that is missing, say) gives one line each.
void report_failure(const std::string& message) {
  for (size_t start = 0;;) {
    const size_t end = message.find('\n', start);
    report_line(message.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void warn_directory_spec_shared(std::string_view spec) {
  report_warning(directory_spec_shared_warning(spec));
}

void warn_missing_dll(const std::string& text) { report_warning(text); }

void report_added_dll(std::string_view dll, std::string_view folder) {
  if (!g_quiet) report_line(added_dll_text(dll, folder));
}

void report_empty_folder(std::string_view folder) {
  if (!g_quiet) report_line(empty_folder_notice(folder));
}

std::string size_text(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  for (const char* unit : units) {
    value /= 1000;
    // 999.96 kB is shown as 1.0 MB, not as 1000.0 kB.
    if (value < 999.95 || unit == units[3]) return one_decimal(value) + " " + unit;
  }
  return "";
}

std::string summary_text(std::string_view output_path, const PackSummary& summary, double seconds) {
  std::string text = "wrote " + printable(output_path) + ": " + std::to_string(summary.files) +
                     (summary.files == 1 ? " file, " : " files, ") + size_text(summary.input_bytes) +
                     " \xE2\x86\x92 " /* → */ + size_text(summary.output_bytes);
  if (summary.input_bytes > 0) {
    text += " (" +
            one_decimal(100.0 * static_cast<double>(summary.output_bytes) /
                        static_cast<double>(summary.input_bytes)) +
            " %)";
  }
  return text + " in " + one_decimal(seconds) + " s";
}

void report_summary(std::string_view output_path, const PackSummary& summary, double seconds) {
  if (!g_quiet) report_line(summary_text(output_path, summary, seconds));
}
