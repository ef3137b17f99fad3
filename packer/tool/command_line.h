// korvel-pack's options: what a run is asked to do, the table of the options (one row each: the
// name, a short form, what value it takes, which modes take it and where its value goes), which
// the parser, the mode refusals and --help all read, and the parsing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "dependencies/dll_closure.h"
#include "resources/manifest_text.h"

inline constexpr const char* kDefaultDirectorySpec = "{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}";
// With --cache: the folder that holds each application's cache, below it <name>\<payload id>.
inline constexpr const char* kDefaultCacheSpec = "{CACHE_DIR}\\Korvel";
inline constexpr const char* kDefaultVersion = "1.0.0";
// zstd runs at most this many workers on 64-bit hosts.
inline constexpr int kMaxThreads = 256;
// Without --threads, one worker per hardware thread up to this many: each worker holds its own
// window and buffers (tens of MiB at the default level), and more than this gains little.
inline constexpr unsigned kMaxDefaultThreads = 16;

enum class Mode {
  pack_executable,  // --output FILE.exe
  pack_block,       // --block-output FILE
  list,             // --list APP.exe
  extract,          // --extract APP.exe --output DIR
};

struct PackOptions {
  bool show_help = false;
  bool show_version = false;  // --version as the only argument
  Mode mode = Mode::pack_executable;
  std::string input_folder;
  std::string main_library;
  std::string output_path;        // the executable, or the folder that --extract fills
  bool force = false;             // --force: replace an --output that is not a packed executable
  std::string block_output_path;  // --block-output
  std::string packed_path;        // --list, --extract
  int level = 0;
  unsigned threads = 1;
  unsigned window_log_cap = 0;
  std::vector<std::string> excludes;  // --exclude, in the order given
  // --main-argument and --environment, in the order given: the main program's fixed arguments
  // and its variables (NAME=VALUE), checked by tool/main_command.h.
  std::vector<std::string> main_arguments;
  std::vector<std::string> environment;
  bool quiet = false;          // --quiet: errors only
  bool show_progress = false;  // the progress line (a terminal, not --quiet)
  bool json = false;           // --list --json
  // Executables only. Neither console nor gui: the subsystem of an executable main program,
  // GUI for a main library.
  bool console = false;
  bool gui = false;
  std::string directory_spec;  // with `cache`, the folder that holds the cache's <name> folder
  bool cache = false;          // --cache: unpack once, reuse on every later start
  bool cache_verify = false;   // --cache-verify: every reuse hashes every file
  std::string cache_name;      // --cache-name; default: the output's name without extension
  std::string version;
  std::string file_version;
  std::string product_version;
  std::string templates_folder;  // --templates; empty: the kit's, see tool/template_location.h
  std::string icon_path;
  std::string splash_path;  // --splash: empty for none
  int splash_timeout = 0;   // --splash-timeout, seconds
  int splash_delay = 0;     // --splash-delay, milliseconds
  bool error_dialog = false;
  std::string company;
  std::string description;
  std::string product_name;
  std::string copyright;
  // --failure-exit-code: what the launcher's own failures exit with; 0 when not given, which the
  // launcher takes as 2, so that a default pack writes what packs before the option wrote.
  unsigned failure_exit_code = 0;
  ManifestOptions manifest;
  DllOptions dlls;
};

// Parses the arguments after argv[0] and fills in every default. Fails with a usage error.
PackOptions parse_command_line(const std::vector<std::string>& arguments);

// What an option takes after its name.
enum class OptionValue {
  none,           // a flag: "--name" alone
  text,           // "--name VALUE" or "--name=VALUE", the value may be empty
  nonempty,       // likewise, and an empty value is refused (paths and names)
  number,         // a whole number from `minimum` to `maximum`
  repeated,       // a non-empty value, the option may be given more than once and keeps each value
  repeated_text,  // likewise, and a value may be empty (an argument for the main program)
};

// The modes an option goes with, or'ed together.
enum ModeSet : unsigned {
  kForExecutable = 1u << 0,  // --output FILE.exe
  kForBlock = 1u << 1,       // --block-output FILE
  kForList = 1u << 2,        // --list APP.exe
  kForExtract = 1u << 3,     // --extract APP.exe --output DIR
  kForPack = kForExecutable | kForBlock,
  kForAnyMode = kForPack | kForList | kForExtract,
};

bool takes_mode(unsigned modes, Mode mode);

struct OptionRow {
  std::string_view name;        // "--output"
  std::string_view short_form;  // "-o", or empty
  OptionValue value;
  unsigned modes;  // ModeSet bits
  // Stores a given value (empty for a flag); the defaults of options not given are set by
  // parse_command_line.
  void (*store)(PackOptions& options, const std::string& value);
  std::string_view value_name;  // "FILE" in --help; empty for a flag
  // The text of --help, its lines separated by '\n'; `heading`, when not empty, is printed on a
  // line of its own before the row.
  std::string_view help;
  std::string_view heading = {};
  int minimum = 0;  // for OptionValue::number
  int maximum = 0;
};

// Every option, in the order --help shows them.
extern const std::vector<OptionRow> kOptionRows;

// The row for `name` (a long or a short form), or nullptr.
const OptionRow* find_option(std::string_view name);
// The known long name nearest to `argument` when it is near enough to be a typing slip, else
// empty. An argument that is a known option given a value it does not take is not a slip.
std::string_view nearest_option(std::string_view argument);

// The whole text of --help.
std::string usage_text();
