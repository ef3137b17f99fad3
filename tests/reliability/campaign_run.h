// Launcher runs for the campaign: each with its own Temp folder (run_launcher), its whole
// process tree ended on a timeout, and started again when wine refuses to start it.
#pragma once
#include <string>
#include <vector>

#include "process_runner.h"

struct CampaignRun {
  ProcessResult process;
  // The driver's error text for each start that wine refused (CreateProcessW fails now and
  // then under load) before the run that counts.
  std::vector<std::string> refused_starts;
};

CampaignRun run_in_campaign(const std::wstring& executable, const std::vector<std::wstring>& command,
                            const std::wstring& temp, DWORD timeout_ms);
