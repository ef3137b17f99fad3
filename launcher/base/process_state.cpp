// Definitions of the process-wide run state.
#include "base/process_state.h"

int g_argument_count = 0;
wchar_t** g_argument_vector = nullptr;
wchar_t g_target_directory[kPathCapacity] = {};
std::atomic<bool> g_unpacking_started{false};
std::atomic<bool> g_target_created{false};
std::atomic<int> g_created_ancestor_count{0};
const wchar_t* g_run_marker_name = L"";
std::atomic<HANDLE> g_run_marker{INVALID_HANDLE_VALUE};
HANDLE g_open_entry_file = INVALID_HANDLE_VALUE;
std::atomic<HANDLE> g_child_handle{nullptr};
std::atomic<bool> g_interrupted{false};
