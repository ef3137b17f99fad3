// The second DLL's one function.
#include "greeting.h"

extern "C" GREETING_API const char* greeting_text() { return "hello from greeting.dll"; }
