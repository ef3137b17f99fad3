// The security of the folder a run makes for itself: only its user, SYSTEM and the
// Administrators may use it, whatever the folder above it allows (a TEMP of
// C:\Windows\Temp lets every local user create files, and a folder made there would
// inherit that: another user could plant a DLL that the main library then loads).
#pragma once
#include <windows.h>

// A protected DACL (nothing inherited from above) granting full access, inherited by
// everything below, to the process token's user, SYSTEM and the Administrators group, and
// nothing else; no owner, group or SACL, so the system's defaults apply to those. Built on
// first use and kept; null when the token or advapi32 cannot be had.
PSECURITY_DESCRIPTOR private_folder_security();

enum class FolderOwner {
  user,     // the process token's user, or its default owner (the Administrators of an elevated run)
  other,    // anyone else: the folder may have been made for us to run from by another user
  unknown,  // the owner cannot be read (no advapi32, a file system without owners)
};
// Who owns the folder `path` ("\\?\" form or plain).
FolderOwner folder_owner(const wchar_t* path);
