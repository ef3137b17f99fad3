// The wide names of the files the launcher keeps in the folders it makes: the run marker, and in
// a cache directory the lock file and the completion record (the narrow names, shared with the
// packer, which refuses entries of these names, are in common/contract/).
#pragma once

#include "contract/cache_file_names.h"
#include "contract/run_marker_name.h"

inline constexpr wchar_t kRunMarkerName[] = L"" KORVEL_RUN_MARKER_NAME;
inline constexpr wchar_t kCacheLockName[] = L"" KORVEL_CACHE_LOCK_NAME;
inline constexpr wchar_t kCacheRecordName[] = L"" KORVEL_CACHE_RECORD_NAME;
