// The refusals that keep a cache directory out of other users' hands.
#pragma once

// Every folder from the first one below the directory spec's leading {CACHE_DIR} or {HOME}
// (after the drive without such a root) down to `cache_directory` (absolute), as far as they
// exist, must be a plain folder: a junction or link there could lead the run to files another
// user controls. Does not return when one is not.
void refuse_links_below_root(const wchar_t* cache_directory);
// Does not return when the folder `long_directory` ("\\?\" form) belongs to another user.
void refuse_another_owner(const wchar_t* long_directory);
