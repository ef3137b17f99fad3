// Shared by the image tests: the built templates, programs run as oracles (the mingw linker,
// windres, objdump, wrestool, osslsigncode), and .ico files made on the spot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "test_folder.h"

// The kit's template folder, or empty when the main build did not pass one.
std::string template_folder();

// True when the templates and the mingw tools that linked them are there.
bool have_link_oracle();

struct ProgramRun {
  int exit_code;       // -1 when killed by a signal or not started
  std::string output;  // standard output and standard error together
};

// What a run may take: the wall time after which SIGALRM ends it, and its address space.
struct ProgramLimits {
  unsigned seconds = 0;        // 0: no limit
  uint64_t address_space = 0;  // bytes; 0: no limit
};

// Runs `program` with `arguments` (no shell) and waits for it.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const ProgramLimits& limits = {});

// What goes into an executable that the mingw tools link as the oracle for korvel-pack's output.
struct OracleExecutable {
  std::string block_path;  // the attached data block, included as it is
  bool console = false;
  std::u16string directory_spec = u"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}";
  std::u16string version = u"1.0.0";
  std::u16string file_version = u"1.0.0";
  std::u16string product_version = u"1.0.0";
  uint32_t main_kind = 0;          // contract/section_layout.h's KORVEL_MAIN_KIND_*
  uint32_t cache_flags = 0;        // the payload id is the block's own
  uint32_t failure_exit_code = 0;  // KORVEL_FAILURE_EXIT_CODE_UNSET
  uint32_t window_flags = 0;
  uint32_t splash_timeout = 0;
  uint32_t splash_delay = 0;
  std::string rc_text;  // the resource script; its files are looked up in the work folder
};

// Assembles the launcher's section for `input`, compiles `input.rc_text` with windres and links
// both with the templates' libraries and options, as the build links the templates. Returns the
// executable's path inside `work`; fails the test and returns "" when a tool fails.
std::string link_oracle(const OracleExecutable& input, const TestFolder& work);

// An .rc string literal for UTF-8 `text` (the script declares code page 65001).
std::string rc_string(const std::string& text);

// Icon images: a 32-bit bitmap with its mask, or a PNG (RGBA, stored without compression), of
// size x size pixels filled with one colour.
std::string bitmap_icon_image(unsigned size, uint32_t argb);
std::string png_icon_image(unsigned size, uint32_t argb);
// One PNG chunk: length, type, data and CRC-32.
std::string png_chunk(const std::string& type, const std::string& data);
// A .ico file holding `images` (each a bitmap or PNG of the given size) in that order.
struct IconImageSpec {
  unsigned size;
  std::string bytes;
};
std::string ico_file(const std::vector<IconImageSpec>& images);
