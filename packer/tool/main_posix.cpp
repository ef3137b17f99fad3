// korvel-pack's entry point on Linux, where arguments arrive as UTF-8 bytes.
#include "tool/korvel_pack.h"

int main(int argc, char** argv) { return run_korvel_pack(argc, argv); }
