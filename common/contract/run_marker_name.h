// The name of the run marker, the file that a launcher run holds open in each directory it made.
// Header-only and free of system headers, so that the packer refuses an entry of this name.
#pragma once

#define KORVEL_RUN_MARKER_NAME ".korvel-run"
