// The choice between parent mode and child mode.
#pragma once

enum class Role { parent, child };

// Child only when KORVEL_ONEFILE_PARENT names a live process started from this same
// executable file; anything else makes a parent.
Role decide_role();
