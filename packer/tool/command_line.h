// korvel-pack's options and their parsing.
#pragma once
#include <string>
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
  std::string block_output_path;  // --block-output
  std::string packed_path;        // --list, --extract
  int level = 0;
  unsigned threads = 1;
  unsigned window_log_cap = 0;
  std::vector<std::string> excludes;  // --exclude, in the order given
  bool quiet = false;                 // --quiet: errors only
  bool show_progress = false;         // the progress line (a terminal, not --quiet)
  bool json = false;                  // --list --json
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
  bool error_dialog = false;
  std::string company;
  std::string description;
  std::string product_name;
  std::string copyright;
  ManifestOptions manifest;
  DllOptions dlls;
};

extern const char kUsageText[];

// Parses the arguments after argv[0] and fills in every default. Fails with a usage error.
PackOptions parse_command_line(const std::vector<std::string>& arguments);
