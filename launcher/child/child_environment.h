// The environment of the main program's child: ours, with the main command's variables set in
// it and in no other process.
#pragma once
#include "payload/main_command.h"

// A new environment block (never released): our environment with each of the command's
// variables, {APP} expanded to `app_folder`, replacing one of the same name in any letter case,
// sorted by name as Windows keeps a block. Null when the command has no variables, so that the
// child gets our environment as it is. A variable too long for Windows fails as a launch does.
wchar_t* child_environment_block(const MainCommand& command, const wchar_t* app_folder);
