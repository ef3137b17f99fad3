// The launcher's run: the role, and in the parent the mode, choose one of three paths, each read
// top to bottom in its own file (run/parent.cpp, run/parent_cached.cpp, run/child.cpp).
#include "run/main_sequence.h"

#include <windows.h>

#include "base/build_settings.h"
#include "base/process_state.h"
#include "run/child.h"
#include "run/parent.h"
#include "run/parent_cached.h"
#include "run/role.h"

int run_launcher(int argument_count, wchar_t** argument_vector) {
  g_argument_count = argument_count;
  g_argument_vector = argument_vector;
  SetDllDirectoryW(L"");  // the current directory takes no part in library searches

  switch (decide_role()) {
    case Role::child:
      return run_child();
    case Role::parent:
      return cache_mode() ? run_parent_cached() : run_parent();
  }
  return run_parent();  // not reached: the switch covers every role
}
