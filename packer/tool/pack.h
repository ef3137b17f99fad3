// The whole run of korvel-pack: pack an executable or a block, or look inside an executable.
#pragma once
#include "tool/command_line.h"

// Does what `options` ask; fails with PackFailure, leaving no output behind.
void pack(const PackOptions& options);

// The tool: parses argv (UTF-8), runs, prints "korvel-pack: <message>" on failure; returns the
// exit code.
int run_korvel_pack(int argc, char** argv);
