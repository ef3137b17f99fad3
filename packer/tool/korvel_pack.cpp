// One run of korvel-pack: --help, --version, a pack, --list or --extract, the summary line of a
// pack and the one line of a failure.
#include "tool/korvel_pack.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "base/messages.h"
#include "packer_version.h"
#include "system/host_system.h"
#include "system/interrupt_cleanup.h"
#include "tool/command_line.h"
#include "tool/inspect.h"
#include "tool/pack.h"
#include "tool/report.h"

namespace {

void run(const PackOptions& options, std::chrono::steady_clock::time_point started) {
  switch (options.mode) {
    case Mode::pack_executable:
    case Mode::pack_block: {
      const PackSummary summary = pack(options);
      const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
      return report_summary(
          options.mode == Mode::pack_executable ? options.output_path : options.block_output_path, summary,
          seconds.count());
    }
    case Mode::list:
      return list_packed_executable(options.packed_path, options.json);
    case Mode::extract:
      return extract_packed_executable(options.packed_path, options.output_path);
  }
}

}  // namespace

int run_korvel_pack(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  try {
    PackOptions options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (options.show_help) {
      std::fputs(usage_text().c_str(), stdout);
      return kExitSuccess;
    }
    if (options.show_version) {
      std::printf("korvel-pack %s\n", kPackerVersion);
      return kExitSuccess;
    }
    set_reports_quiet(options.quiet);
    options.show_progress = !options.quiet && standard_error_is_terminal();
    remove_temporaries_on_interrupt(kInterruptedLine);
    run(options, started);
    return kExitSuccess;
  } catch (const PackFailure& failure) {
    report_failure(failure.message);
    return failure.exit_code;
  } catch (const std::exception& unexpected) {
    report_failure(internal_error_message(unexpected.what()));
    return kExitBadInput;
  }
}
