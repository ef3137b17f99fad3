// korvel-pack, the command: parses its arguments, does what they ask and reports a failure.
#pragma once

// The tool: parses argv (UTF-8), packs, lists or extracts, prints "korvel-pack: <message>" on
// failure; returns the exit code.
int run_korvel_pack(int argc, char** argv);
