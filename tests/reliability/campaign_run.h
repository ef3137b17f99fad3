// Launcher runs for the campaign: each with its own Temp folder (run_launcher) and its whole
// process tree ended on a timeout.
#pragma once
#include <string>
#include <vector>

#include "process_runner.h"

ProcessResult run_in_campaign(const std::wstring& executable, const std::vector<std::wstring>& command,
                              const std::wstring& temp, DWORD timeout_ms);
