// Removal of the folders that earlier runs left beside ours when they were killed.
#pragma once

// Parent mode, once the child runs: removes the siblings of the target directory whose names
// start as every run's of this directory spec do (for the default spec "onefile_") and whose
// run marker can be claimed (their run has ended). A sibling without a marker, or with a
// marker held open, is never touched. At most 16 siblings and about 50 ms per run; the rest is
// left for later runs. No sweep for a spec whose last component holds no per-run key.
void sweep_ended_runs();
