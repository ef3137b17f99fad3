/* The launcher's section in a template: its build-time constants at the offsets of
   contract/section_layout.h, with a placeholder block that does not start with "KAY", so that
   a template run as it is stops at the header check. korvel-pack rewrites the whole section.
   Defined in assembly so that the compiler cannot fold any of these values into the code: the
   code reads them through pointers, which the image's base relocations list. */
#include "contract/section_layout.h"

    .section .korvel,"dr"
    .p2align KORVEL_SECTION_ALIGNMENT_LOG2
section_start:
    .ascii "KORVEL"
    .byte 0, 1

    .org section_start + KORVEL_LENGTH_OFFSET
    .globl korvel_attached_data_length
korvel_attached_data_length:
    .quad placeholder_end - korvel_attached_data

    .org section_start + KORVEL_DIRECTORY_SPEC_OFFSET
    .globl korvel_directory_spec
korvel_directory_spec:  /* {TEMP}\onefile_{PID}_{TIME_US}_{RANDOM} */
    .short 123, 84, 69, 77, 80, 125, 92, 111, 110, 101, 102, 105, 108, 101, 95, 123, 80, 73, 68, 125
    .short 95, 123, 84, 73, 77, 69, 95, 85, 83, 125, 95, 123, 82, 65, 78, 68, 79, 77, 125, 0

    .org section_start + KORVEL_VERSION_OFFSET
    .globl korvel_version
korvel_version:  /* 0.0.0 */
    .short 48, 46, 48, 46, 48, 0

    .org section_start + KORVEL_FILE_VERSION_OFFSET
    .globl korvel_file_version
korvel_file_version:  /* 0.0.0 */
    .short 48, 46, 48, 46, 48, 0

    .org section_start + KORVEL_PRODUCT_VERSION_OFFSET
    .globl korvel_product_version
korvel_product_version:  /* 0.0.0 */
    .short 48, 46, 48, 46, 48, 0

    .org section_start + KORVEL_MAIN_KIND_OFFSET
    .globl korvel_main_kind
korvel_main_kind:
    .long KORVEL_MAIN_KIND_RUN_CODE

    .org section_start + KORVEL_FAILURE_EXIT_CODE_OFFSET
    .globl korvel_failure_exit_code
korvel_failure_exit_code:  /* 2 */
    .long KORVEL_FAILURE_EXIT_CODE_UNSET
    .org section_start + KORVEL_MAIN_COMMAND_OFFSET
    .globl korvel_main_command
korvel_main_command:  /* no fixed arguments, no variables */
    .fill KORVEL_MAIN_COMMAND_SIZE, 1, 0

    .org section_start + KORVEL_WINDOW_FLAGS_OFFSET
    .globl korvel_window_flags
korvel_window_flags:  /* no splash, no dialog */
    .long 0

    .org section_start + KORVEL_SPLASH_TIMEOUT_OFFSET
    .globl korvel_splash_timeout
korvel_splash_timeout:
    .long 0

    .org section_start + KORVEL_SPLASH_DELAY_OFFSET
    .globl korvel_splash_delay
korvel_splash_delay:
    .long 0

    .org section_start + KORVEL_CACHE_FLAGS_OFFSET
    .globl korvel_cache_flags
korvel_cache_flags:  /* unpacked per run */
    .long 0

    .org section_start + KORVEL_PAYLOAD_ID_OFFSET
    .globl korvel_payload_id
korvel_payload_id:
    .fill KORVEL_PAYLOAD_ID_SIZE, 1, 0

    .org section_start + KORVEL_BLOCK_OFFSET
    .globl korvel_attached_data
korvel_attached_data:
    .ascii "TEMPLATE"
placeholder_end:
