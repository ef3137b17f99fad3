// The whole pack: list and check the input folder, write the block, link.
#pragma once
#include "command_line.h"

// Writes options.block_output_path, or links options.output_path; fails with PackFailure, leaving
// no output behind.
void pack(const PackOptions& options);

// The tool: parses argv, packs, prints "korvel-pack: <message>" on failure; returns the exit code.
int run_korvel_pack(int argc, char** argv);
