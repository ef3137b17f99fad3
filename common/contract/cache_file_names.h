// The files the launcher keeps at the top of a cache directory besides the application's own.
// Header-only and free of system headers, so that the packer refuses entries of these names.
#pragma once

// Written last when a cache directory is complete: the payload id and every entry's name and
// size, in the payload stream's order. A cache directory without it is never run from.
#define KORVEL_CACHE_RECORD_NAME ".korvel-complete"
// Held open by every run that starts from the cache directory (and its child), shared with the
// others, so that no other run removes the directory while it is in use.
#define KORVEL_CACHE_LOCK_NAME ".korvel-lock"
