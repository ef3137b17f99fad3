// Probe registry and the test executables' shared main.
#include "probe.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// Probes register while static objects are being initialised, in no fixed order across source
// files; a local static exists from its first use on.
std::map<std::string, ProbeFunction>& probes() {
  static std::map<std::string, ProbeFunction> registry;
  return registry;
}
}  // namespace

bool register_probe(const char* name, ProbeFunction function) {
  probes()[name] = function;
  // The result only gives KORVEL_PROBE a value to initialise a static with, which makes the call
  // run before main.
  return true;
}

ProcessResult run_probe(const std::string& name, const std::vector<std::wstring>& arguments,
                        const ProcessOptions& options) {
  std::vector<std::wstring> command = {own_executable_path(), L"--probe", widen(name)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_process(own_executable_path(), command, options);
}

int run_tests_or_probe(int argc, wchar_t** argv) {
  // This comes before GoogleTest starts, so a probe's streams carry no test output. The probe's
  // return value becomes the exit code.
  if (argc >= 3 && std::wstring(argv[1]) == L"--probe") {
    auto found = probes().find(narrow(argv[2]));
    if (found == probes().end()) return 250;
    return found->second(std::vector<std::wstring>(argv + 3, argv + argc));
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
