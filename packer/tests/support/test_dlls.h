// Small Windows images made on the spot for the checks of what will run: a PE32+ image with one
// section that holds its export, import and delay-load import directories.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pe/pe_format.h"

struct TestImage {
  // Another Machine changes that field only: the checks stop at it.
  uint16_t machine = kImageFileMachineAmd64;
  bool dll = true;
  uint16_t subsystem = kImageSubsystemWindowsGui;
  std::vector<std::string> exports = {"run_code"};
  std::vector<std::string> imports;        // DLL names of the import directory
  std::vector<std::string> delay_imports;  // DLL names of the delay-load import directory
  // The functions imported by name from a DLL of either directory; the others import ordinal 1.
  std::map<std::string, std::vector<std::string>> imported_functions;
  // Exports besides `exports` that forward: name, forwarder text ("c.f", "c.#2").
  std::vector<std::pair<std::string, std::string>> forwarders;
};

// The file's bytes.
std::string windows_image(const TestImage& image);

// A main library at its smallest: a DLL that exports run_code and imports KERNEL32.dll and `imports`.
std::string main_library_image(std::vector<std::string> imports = {});
// The same as a TestImage, that a test adds to; imports helper.dll by ordinal.
TestImage main_library_image_parts();
