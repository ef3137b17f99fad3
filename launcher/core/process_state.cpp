// Definitions of the process-wide run state.
#include "core/process_state.h"

int g_argument_count = 0;
wchar_t** g_argument_vector = nullptr;
wchar_t g_target_directory[kPathCapacity] = {};
std::atomic<bool> g_unpacking_started{false};
