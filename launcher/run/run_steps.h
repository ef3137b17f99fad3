// The steps that the three paths of a run share: the target directory from the directory spec,
// the attached frame, the main entry's name, and the parent's environment and console handler.
#pragma once
#include <cstddef>

// The payload frame behind the attached data's header, and whatever follows it in the block.
struct AttachedFrame {
  const unsigned char* bytes;
  size_t size;
};

// Both roles: expands the directory spec into the target directory and makes it absolute; in
// cache mode the spec names the cache's <name> folder, and the payload id's folder below it is
// appended. A failed expansion ends the run with its message.
void target_directory_from_spec();
// Checks the attached data's header (does not return when it is not ours) and gives the frame.
AttachedFrame attached_frame();

// Reads, through the open stream reader, the first entry's name and nothing more into the main
// library path, then closes the reader. A stream without entries ends the run as a main
// library that cannot be loaded.
void read_main_entry_only();
// The first entry's name: the main library path without `target_directory` and its backslash.
const wchar_t* main_entry_name(const wchar_t* target_directory);

// Parent: removes what a parent's variables would tell the child and names this process as
// its parent (KORVEL_ONEFILE_PARENT).
void prepare_parent_environment();
// Parent: installs the console control handler, or ends the run.
void register_control_handler();
// Parent, once the target directory is complete: the executable's folder and the program as
// invoked, for the application (KORVEL_ONEFILE_DIRECTORY, KORVEL_ORIGINAL_ARGV0).
void export_child_environment();
