// The main program must load into the 64-bit child: a DLL that offers run_code by name, or a
// program that Windows starts as a GUI or a console process.
#include "dependencies/main_program.h"

#include "base/failure.h"
#include "contract/run_code_export.h"
#include "dependencies/image_file.h"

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
  if (!image.exports(kRunCodeExportName)) fail_main_library_no_run_code(name);
  return MainProgramKind::library;
}

bool is_console_executable(const std::string& path) {
  const ImageIdentity identity = identify_image_file(path);
  return identity.is_image && !identity.is_dll && identity.subsystem == kImageSubsystemWindowsCui;
}
