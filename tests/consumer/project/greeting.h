// The second DLL: the main library imports it, so the launcher must find it beside the main
// library in the unpacked folder.
#pragma once
#ifdef GREETING_EXPORTS
#define GREETING_API __declspec(dllexport)
#else
#define GREETING_API __declspec(dllimport)
#endif

extern "C" GREETING_API const char* greeting_text();
