// What korvel-pack writes on standard error besides the progress line: one "korvel-pack: <line>"
// line for each line of the failure that ends a run, one "korvel-pack: warning: <text>" line for
// each warning, after which the run goes on, and one "korvel-pack: <text>" line for each DLL that
// a pack adds. The texts are the failure catalogue's.
#pragma once
#include <string>
#include <string_view>

void report_failure(const std::string& message);

void warn_directory_spec_shared(std::string_view spec);
// `text` is the catalogue's missing_dll_text.
void warn_missing_dll(const std::string& text);
void report_added_dll(std::string_view dll, std::string_view folder);
