// Starting a campaign run.
#include "campaign_run.h"

#include "e2e_support.h"

// Packs the time limit and the request to end the whole tree into options, then hands back
// run_launcher's result unchanged.
ProcessResult run_in_campaign(const std::wstring& executable, const std::vector<std::wstring>& command,
                              const std::wstring& temp, DWORD timeout_ms) {
  ProcessOptions options;
  options.timeout_ms = timeout_ms;
  options.end_tree_on_timeout = true;
  return run_launcher(executable, command, temp, options);
}
