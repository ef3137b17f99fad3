// Where the reliability suite finds its packed application and keeps its work folders.
#pragma once
#include <string>

// The packed campaign application, and the block that korvel-pack --block-output wrote for
// the same folder and options (the same bytes as the block inside the executable).
std::wstring campaign_executable();
std::wstring campaign_block();
// The campaign application packed from the launcher's test build (tests/faults), whose system
// calls KORVEL_TEST_FAULT makes fail: L"run" per run, the others cached.
std::wstring fault_campaign(const wchar_t* variant);
// Below the build tree; each command and test makes its own folder below it.
std::wstring reliability_work_folder(const std::wstring& name);
// A path from the command line: Unix paths (from the campaign script) as wine's Z: drive
// sees them, Windows paths as they are.
std::wstring windows_path_argument(const std::wstring& path);
