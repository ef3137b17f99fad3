// Looking inside a packed executable, signed or not: --list and --extract. Both find the block
// through the image's headers, as the loader would map it, and decode it as the launcher does,
// streaming; both fail with one line and no output for a file that is no packed executable or
// whose block is damaged.
#pragma once
#include <string>

#include "image/block_reader.h"

// Prints the entries (size and name), their count and total size, the frame's size, declared
// window and checksum, the directory spec, the version texts, the payload id, the cache mode,
// the subsystem, the main program, the manifest options, the version information, the icon's
// sizes and the imports of each PE file (tool/import_listing.h) on standard output, as lines or
// as one JSON object (tool/listing.h).
void list_packed_executable(const std::string& path, bool json);

// Writes every entry below `folder`, which must not exist or be empty, under the launcher's name
// rules. The entries go to a new folder beside it first, which is renamed into place when all of
// them are written and verified, and removed otherwise.
void extract_packed_executable(const std::string& path, const std::string& folder);

// An entry name of `block` as --list prints it, in UTF-8; fails for a name that the launcher would
// refuse to unpack or that is no valid UTF-16.
std::string listed_entry_name(const PackedBlock& block, const std::u16string& name);
// The same for --extract, which also refuses a name that a pack would refuse.
std::string extracted_entry_name(const PackedBlock& block, const std::u16string& name);
