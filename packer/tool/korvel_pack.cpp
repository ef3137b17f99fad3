// One run of korvel-pack: --help, a pack, --list or --extract, and the one line of a failure.
#include "tool/korvel_pack.h"

#include <cstdio>
#include <exception>

#include "base/failure.h"
#include "system/host_system.h"
#include "system/interrupt_cleanup.h"
#include "tool/command_line.h"
#include "tool/inspect.h"
#include "tool/pack.h"
#include "tool/report.h"

namespace {

void run(const PackOptions& options) {
  switch (options.mode) {
    case Mode::pack_executable:
    case Mode::pack_block:
      return pack(options);
    case Mode::list:
      return list_packed_executable(options.packed_path);
    case Mode::extract:
      return extract_packed_executable(options.packed_path, options.output_path);
  }
}

}  // namespace

int run_korvel_pack(int argc, char** argv) {
  try {
    PackOptions options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (options.show_help) {
      std::fputs(kUsageText, stdout);
      return kExitSuccess;
    }
    options.show_progress = standard_error_is_terminal();
    remove_temporaries_on_interrupt();
    run(options);
    return kExitSuccess;
  } catch (const PackFailure& failure) {
    report_failure(failure.message);
    return failure.exit_code;
  } catch (const std::exception& unexpected) {
    report_failure(internal_error_message(unexpected.what()));
    return kExitBadInput;
  }
}
