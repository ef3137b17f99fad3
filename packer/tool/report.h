// What korvel-pack writes on standard error besides the progress line: one "korvel-pack: <message>"
// line for the failure that ends a run, and one "korvel-pack: warning: <text>" line for each
// warning, after which the run goes on. The texts are the failure catalogue's.
#pragma once
#include <string>
#include <string_view>

void report_failure(const std::string& message);

void warn_directory_spec_shared(std::string_view spec);
