// The main library must load into the 64-bit child and offer run_code by name.
#include "dependencies/main_program.h"

#include "base/failure.h"
#include "dependencies/image_file.h"

MainProgramKind check_main_program(const SourceFile& main) {
  const std::string& name = main.relative_path;
  const ImageFile file = read_image_file(main.full_path, name);
  const std::string problem = image_problem(file.identity);
  if (!problem.empty()) fail_main_library_unusable(name, problem);
  if (!file.identity.is_dll) fail_main_library_executable(name);
  const PeImage image(name, file.bytes, fail_main_library_damaged);
  if (!image.exports("run_code")) fail_main_library_no_run_code(name);
  return MainProgramKind::library;
}
