// Build-tree locations of the reliability fixtures.
#include "reliability_paths.h"

#include "process_runner.h"

std::wstring campaign_executable() {
  return wine_path(KORVEL_RELIABILITY_PACKED_DIR) + L"\\campaign_app.exe";
}

std::wstring campaign_block() { return wine_path(KORVEL_RELIABILITY_PACKED_DIR) + L"\\campaign_app.block"; }

std::wstring fault_campaign(const wchar_t* variant) {
  return wine_path(KORVEL_RELIABILITY_PACKED_DIR) + L"\\campaign_faults_" + variant + L".exe";
}

std::wstring reliability_work_folder(const std::wstring& name) {
  return wine_path(KORVEL_RELIABILITY_WORK_DIR) + L"\\" + name;
}

// "/tmp/x" goes through wine_path, while "C:\x" and an empty string come back unchanged. The test
// for empty comes first because path[0] is looked at next.
std::wstring windows_path_argument(const std::wstring& path) {
  return !path.empty() && path[0] == L'/' ? wine_path(narrow(path)) : path;
}
