// Every fixed buffer's capacity and every size limit of the launcher, in one place. A
// capacity counts wide characters (or entries) and includes the terminating NUL; text that
// does not fit ends the process (bounded copy and append).
#pragma once
#include <cstddef>

// The target directory, entry paths and names, and the main library path (kPathCapacity,
// kEntryNameCapacity): the packer checks names against them.
#include "contract/name_capacities.h"

// The two cached forms of the executable path and the own directory.
inline constexpr size_t kExecutablePathCapacity = 4097;
// Another process's image path in the role decision: the same as our own path's, so any path
// we can run from can also be recognised as our parent's; a child must never turn parent
// because of a long path.
inline constexpr size_t kImagePathCapacity = kExecutablePathCapacity;
// The child's command line: the system's limit for CreateProcessW.
inline constexpr size_t kCommandLineCapacity = 32768;
// An environment variable's name (narrow, widened) and value.
inline constexpr size_t kEnvironmentNameCapacity = 40;
inline constexpr size_t kEnvironmentValueCapacity = 32768;
// The text between '{' and '}' of a directory spec key.
inline constexpr size_t kSpecKeyCapacity = 1024;
// Folders already created during one unpacking, remembered so each is created once.
inline constexpr size_t kDirectoryMemoCapacity = 1024;
// The largest piece of an entry's content written at once.
inline constexpr size_t kEntryPieceSize = 32768;
// The stream reader's output buffer: ZSTD_DStreamOutSize().
inline constexpr size_t kStreamOutputCapacity = 131072;
// The SDDL text of the private folder's security: its fixed parts and a SID's text, whose
// 15 sub-authorities of 10 digits at most need under 200 characters.
inline constexpr size_t kSecurityTextCapacity = 512;
// Paths below the target directory during its removal: room for the deepest paths an
// application may have made there.
inline constexpr size_t kLongPathCapacity = 32768;
// A failure's line (narrow, then widened for the failure dialog): a message and at most one
// path of kPathCapacity or the system's text for an error code.
inline constexpr size_t kFailureLineCapacity = 16384;
