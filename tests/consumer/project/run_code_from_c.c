/* The same declaration seen from C: this takes the address of the C++ definition, so the library
 * links only if both languages agree on run_code's name and type. */
#include <korvel/run_code.h>

typedef int (*run_code_type)(int, wchar_t**, const wchar_t*);
run_code_type consumer_run_code_from_c = run_code;
