// Starting our own executable as the child, waiting for it and passing its exit code on.
#pragma once
#include <cstdint>

uint32_t launch_child();
