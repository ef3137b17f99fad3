// Starting a campaign run, again if wine refused the start.
#include "campaign_run.h"

#include "e2e_support.h"

namespace {

constexpr int kStartAttempts = 5;
constexpr DWORD kPauseBeforeAnotherStart = 200;
constexpr char kRefusedStart[] = "test runner: CreateProcessW failed";

}  // namespace

CampaignRun run_in_campaign(const std::wstring& executable, const std::vector<std::wstring>& command,
                            const std::wstring& temp, DWORD timeout_ms) {
  ProcessOptions options;
  options.timeout_ms = timeout_ms;
  options.end_tree_on_timeout = true;
  CampaignRun run;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    run.process = run_launcher(executable, command, temp, options);
    if (run.process.err.rfind(kRefusedStart, 0) != 0) break;
    run.refused_starts.push_back(run.process.err);
    Sleep(kPauseBeforeAnotherStart);
  }
  return run;
}
