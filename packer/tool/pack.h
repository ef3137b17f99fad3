// A pack: an executable from a template and the input folder, or the attached data block alone.
#pragma once
#include "tool/command_line.h"

// Packs what `options` ask for (Mode::pack_executable or Mode::pack_block); fails with
// PackFailure, leaving no output behind.
void pack(const PackOptions& options);
