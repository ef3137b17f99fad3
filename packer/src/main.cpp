// korvel-pack's entry point.
#include "pack.h"

int main(int argc, char** argv) { return run_korvel_pack(argc, argv); }
