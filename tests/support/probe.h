// Probes: small named functions that a test runs in a fresh copy of its own executable
// (`--probe NAME ARGS...`), for code that ends the process it runs in.
#pragma once
#include <string>
#include <vector>

#include "process_runner.h"

using ProbeFunction = int (*)(const std::vector<std::wstring>& arguments);

bool register_probe(const char* name, ProbeFunction function);
ProcessResult run_probe(const std::string& name, const std::vector<std::wstring>& arguments = {},
                        const ProcessOptions& options = {});
// The test executable's main: runs a probe when asked to, else all tests.
int run_tests_or_probe(int argc, wchar_t** argv);

#define KORVEL_PROBE(name)                                                         \
  static int probe_##name(const std::vector<std::wstring>& arguments);             \
  static const bool probe_registered_##name = register_probe(#name, probe_##name); \
  static int probe_##name([[maybe_unused]] const std::vector<std::wstring>& arguments)
