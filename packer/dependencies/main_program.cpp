// The main program must load into the 64-bit child: a DLL that offers run_code by name, or a
// program that Windows starts as a GUI or a console process.
#include "dependencies/main_program.h"

#include <cerrno>

#include "base/messages.h"
#include "contract/run_code_export.h"

namespace {

// A run_code defined without <korvel/run_code.h>'s extern "C" is exported under its C++ name:
// g++'s "_Z8run_code..." ("_ZN...8run_code..." in a namespace) or MSVC's "?run_code@...".
bool is_cpp_name_of_run_code(const std::string& name) {
  return (name.rfind("_Z", 0) == 0 && name.find("8run_code") != std::string::npos) ||
         name.rfind("?run_code@", 0) == 0;
}

}  // namespace

MainProgramFile read_main_program(const std::string& path) {
  MainProgramFile main;
  if (!try_read_image_file(path, &main.image, &main.read_error) && main.read_error == 0)
    main.read_error = EIO;
  return main;
}

bool is_console_executable(const MainProgramFile& main) {
  const ImageIdentity& identity = main.image.identity;
  return main.read_error == 0 && identity.is_image && !identity.is_dll &&
         identity.subsystem == kImageSubsystemWindowsCui;
}

bool is_console_executable(const std::string& path) { return is_console_executable(read_main_program(path)); }

MainProgramKind check_main_program(const SourceFile& main, const MainProgramFile& read) {
  const std::string& name = main.relative_path;
  if (read.read_error != 0) fail_file_unreadable(name, read.read_error);
  const ImageFile& file = read.image;
  const std::string problem = image_problem(file.identity);
  const bool executable = file.identity.is_image && !file.identity.is_dll;
  if (!problem.empty()) {
    if (executable) fail_main_program_unusable(name, problem);
    fail_main_library_unusable(name, problem);
  }
  if (executable) {
    const PeView image = PeView::read(file.bytes).or_else([&](const std::string& detail) {
      fail_main_program_damaged(name, detail);
    });
    const uint16_t subsystem = image.headers().optional.Subsystem;
    if (subsystem != kImageSubsystemWindowsGui && subsystem != kImageSubsystemWindowsCui)
      fail_main_program_subsystem(name, subsystem);
    return MainProgramKind::executable;
  }
  const auto damaged = [&](const std::string& detail) { fail_main_library_damaged(name, detail); };
  const PeView image = PeView::read(file.bytes).or_else(damaged);
  if (!exports_function(image, kRunCodeExportName).or_else(damaged))
    fail_main_library_no_run_code(name,
                                  exports_function_where(image, is_cpp_name_of_run_code).or_else(damaged));
  return MainProgramKind::library;
}

MainProgramKind check_main_program(const SourceFile& main) {
  return check_main_program(main, read_main_program(main.full_path));
}
