// Cache mode: removal of what other runs of the same cache name left beside our cache directory.
#pragma once

// Parent, once the child runs: removes, below the cache's <name> folder, the other payload ids'
// cache directories that no run holds (their lock file can be claimed) and that are not among
// the two most recently used (ours and the next most recent stay), the directories renamed
// aside that no run holds, and the staging folders of ended runs (their process is gone and
// their run marker is not held). At most 16 removals and about 50 ms per run, like the sweep
// of ended runs; the rest is left for later runs.
void collect_cache_versions();
