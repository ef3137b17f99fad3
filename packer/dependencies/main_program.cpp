// The main program must load into the 64-bit child: a DLL that offers run_code by name, or a
// program that Windows starts as a GUI or a console process.
#include "dependencies/main_program.h"

#include "base/failure.h"
#include "contract/run_code_export.h"
#include "dependencies/image_file.h"

namespace {

// A run_code defined without <korvel/run_code.h>'s extern "C" is exported under its C++ name:
// g++'s "_Z8run_code..." ("_ZN...8run_code..." in a namespace) or MSVC's "?run_code@...".
bool is_cpp_name_of_run_code(const std::string& name) {
  return (name.rfind("_Z", 0) == 0 && name.find("8run_code") != std::string::npos) ||
         name.rfind("?run_code@", 0) == 0;
}

}  // namespace

MainProgramKind check_main_program(const SourceFile& main) {
  const std::string& name = main.relative_path;
  const ImageFile file = read_image_file(main.full_path, name);
  const std::string problem = image_problem(file.identity);
  const bool executable = file.identity.is_image && !file.identity.is_dll;
  if (!problem.empty()) {
    if (executable) fail_main_program_unusable(name, problem);
    fail_main_library_unusable(name, problem);
  }
  if (executable) {
    const PeImage image(name, file.bytes, fail_main_program_damaged);
    const uint16_t subsystem = image.headers().optional.Subsystem;
    if (subsystem != kImageSubsystemWindowsGui && subsystem != kImageSubsystemWindowsCui)
      fail_main_program_subsystem(name, subsystem);
    return MainProgramKind::executable;
  }
  const PeImage image(name, file.bytes, fail_main_library_damaged);
  if (!image.exports(kRunCodeExportName))
    fail_main_library_no_run_code(name, image.exports_where(is_cpp_name_of_run_code));
  return MainProgramKind::library;
}

bool is_console_executable(const std::string& path) {
  const ImageIdentity identity = identify_image_file(path);
  return identity.is_image && !identity.is_dll && identity.subsystem == kImageSubsystemWindowsCui;
}
