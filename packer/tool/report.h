// What korvel-pack writes on standard error besides the progress line: one "korvel-pack: <line>"
// line for each line of the failure that ends a run, one "korvel-pack: warning: <text>" line for
// each warning and one "korvel-pack: <text>" line for each notice about the input (a DLL added
// from a --dll-search folder too), after which the run goes on, and the summary line of a pack.
// The texts of failures, warnings and notices are the failure catalogue's. --quiet silences
// everything here but the failure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Whether warnings, notices and the summary stay unwritten; set once, before the run.
void set_reports_quiet(bool quiet);

void report_failure(const std::string& message);

void warn_directory_spec_shared(std::string_view spec);
// `text` is the catalogue's missing_dll_text.
void warn_missing_dll(const std::string& text);
void report_added_dll(std::string_view dll, std::string_view folder);
void report_empty_folder(std::string_view folder);

// What a pack wrote.
struct PackSummary {
  uint64_t files = 0;
  uint64_t input_bytes = 0;   // the files' sizes
  uint64_t output_bytes = 0;  // the executable's or the block's
};
// "wrote app.exe: 122 files, 83.2 MB → 15.9 MB (19.1 %) in 3.6 s", without the tool's name.
std::string summary_text(std::string_view output_path, const PackSummary& summary, double seconds);
void report_summary(std::string_view output_path, const PackSummary& summary, double seconds);

// A size for people: "512 bytes", "70.0 kB", "83.2 MB", "1.2 GB" (powers of 1000).
std::string size_text(uint64_t bytes);
