/* Layout of the launcher's own section, the last one of the image: a header page with the
   build-time constants at fixed offsets, then the attached data block (block_layout.h). Plain
   macros, so that the placeholder's assembly and korvel-pack, which rewrites the section, share
   them.

     offset  size    field
     0x0000  8       "KORVEL\0\1": the layout marker; korvel-pack refuses a section without it
     0x0008  8       korvel_attached_data_length: u64 LE block length L
     0x0010  2048    korvel_directory_spec: UTF-16LE, NUL-terminated, zero-filled
     0x0810  512     korvel_version: likewise
     0x0A10  512     korvel_file_version: likewise
     0x0C10  512     korvel_product_version: likewise
     0x0E10  4       korvel_main_kind: u32 LE, how the main program (the first entry) runs:
                     0 a library that exports run_code, hosted by the launcher's own child;
                     1 an executable, started itself as the child. Zero in a section
                     written before the field existed, so such a section reads as 0.
     0x0E14  4       korvel_failure_exit_code: u32 LE, the exit code of the launcher's own
                     failures, 1 to 255; 0 (a section written before the field existed)
                     stands for 2.
     0x0E18  24      korvel_main_command: where the main program's fixed arguments and variables
                     lie: u32 LE argument count, u32 LE variable count, u64 LE offset of their
                     record from the section's start, u64 LE size of the record in bytes. All
                     zero (as in a section written before the field existed): none of either
     0x0E30  16      zero
     0x0E40  4       korvel_window_flags: u32 LE, KORVEL_WINDOW_* bits; 0 shows no window
     0x0E44  4       korvel_splash_timeout: u32 LE, seconds the splash stays after the child
                     started; 0: until the application's window shows or the child ends
     0x0E48  4       korvel_splash_delay: u32 LE, milliseconds from the start of the unpacking
                     until the splash shows, if the start still shows nothing by then; 0: at once
     0x0E4C  52      zero (window settings to come)
     0x0E80  352     zero
     0x0FE0  4       korvel_cache_flags: u32 LE, KORVEL_CACHE_* bits; 0 unpacks per run
     0x0FE4  12      zero
     0x0FF0  16      korvel_payload_id: the payload stream's id (payload_digest.h)
     0x1000  L       korvel_attached_data: the block
   The main command's record, when there is one, follows the block at 0x1000 + L rounded up to 8:
   the arguments, then the variables as NAME=VALUE, each UTF-16LE and NUL-terminated, one after
   the other and nothing else. In each text {APP} stands for the folder the application was
   unpacked into, {{ and }} for one brace; no other brace occurs.
   The section's virtual size is the end of the block, or of the record, rounded up to the
   section's alignment, 8, as the assembler pads a section. The image places sections on 4 KiB
   boundaries in the file too, so the block starts page-aligned in the file and wine maps it
   from there. */
#ifndef KORVEL_SECTION_LAYOUT_H
#define KORVEL_SECTION_LAYOUT_H

#define KORVEL_SECTION_NAME ".korvel"
#define KORVEL_SECTION_MARKER_OFFSET 0x0000
#define KORVEL_SECTION_MARKER_SIZE 8
#define KORVEL_LENGTH_OFFSET 0x0008
#define KORVEL_DIRECTORY_SPEC_OFFSET 0x0010
#define KORVEL_DIRECTORY_SPEC_CAPACITY 1024 /* UTF-16 units, terminator included */
#define KORVEL_VERSION_OFFSET 0x0810
#define KORVEL_FILE_VERSION_OFFSET 0x0A10
#define KORVEL_PRODUCT_VERSION_OFFSET 0x0C10
#define KORVEL_VERSION_CAPACITY 256 /* UTF-16 units, terminator included, for each version text */
#define KORVEL_MAIN_KIND_OFFSET 0x0E10
#define KORVEL_MAIN_KIND_RUN_CODE 0
#define KORVEL_MAIN_KIND_EXECUTABLE 1
#define KORVEL_FAILURE_EXIT_CODE_OFFSET 0x0E14
#define KORVEL_FAILURE_EXIT_CODE_UNSET 0
#define KORVEL_FAILURE_EXIT_CODE_DEFAULT 2
#define KORVEL_MAIN_COMMAND_OFFSET 0x0E18
#define KORVEL_MAIN_COMMAND_SIZE 24
#define KORVEL_MAIN_ARGUMENT_COUNT_AT 0 /* within the main command's fields */
#define KORVEL_MAIN_VARIABLE_COUNT_AT 4
#define KORVEL_MAIN_RECORD_OFFSET_AT 8
#define KORVEL_MAIN_RECORD_SIZE_AT 16
#define KORVEL_APP_PLACEHOLDER "{APP}" /* in a main argument or variable: the unpacked folder */
#define KORVEL_WINDOW_FLAGS_OFFSET 0x0E40
#define KORVEL_WINDOW_SPLASH 0x1       /* a splash image while the parent unpacks */
#define KORVEL_WINDOW_ERROR_DIALOG 0x2 /* a failure's message in a message box too */
#define KORVEL_SPLASH_TIMEOUT_OFFSET 0x0E44
#define KORVEL_SPLASH_DELAY_OFFSET 0x0E48
/* The splash image, a PNG or BMP file as it was given, is the executable's resource of type
   RT_RCDATA with this id (language 0x0409). */
#define KORVEL_SPLASH_RESOURCE_TYPE 10
#define KORVEL_SPLASH_RESOURCE_ID 1
#define KORVEL_CACHE_FLAGS_OFFSET 0x0FE0
#define KORVEL_CACHE_ENABLED 0x1 /* unpack once into the cache directory and reuse it */
#define KORVEL_CACHE_VERIFY 0x2  /* every reuse hashes every file against the payload id */
#define KORVEL_PAYLOAD_ID_OFFSET 0x0FF0
#define KORVEL_PAYLOAD_ID_SIZE 16
#define KORVEL_BLOCK_OFFSET 0x1000
#define KORVEL_SECTION_ALIGNMENT_LOG2 3

#endif
