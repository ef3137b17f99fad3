// A pack: an executable from a template and the input folder, or the attached data block alone.
#pragma once
#include "tool/command_line.h"
#include "tool/report.h"

// Packs what `options` ask for (Mode::pack_executable or Mode::pack_block), with the progress
// line when options.show_progress; fails with PackFailure, leaving no output behind.
PackSummary pack(const PackOptions& options);
