# The warnings of the two programs that read untrusted input, the launcher (a packed
# executable's attached data, its command line and environment) and the packer (folders,
# icons, executables to list or extract), every one an error.
include_guard(GLOBAL)
set(KORVEL_STRICT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
