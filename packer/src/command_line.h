// korvel-pack's options and their parsing.
#pragma once
#include <string>
#include <vector>

inline constexpr const char* kDefaultDirectorySpec = "{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}";
inline constexpr const char* kDefaultVersion = "1.0.0";
// zstd runs at most this many workers on 64-bit hosts.
inline constexpr int kMaxThreads = 256;

struct PackOptions {
  bool show_help = false;
  std::string input_folder;
  std::string main_library;
  std::string output_path;        // link an executable here, or
  std::string block_output_path;  // write only the attached data block here
  int level;
  unsigned threads;
  unsigned window_log_cap;
  bool show_progress = false;
  // Linking only:
  bool console = false;
  std::string directory_spec;
  std::string version;
  std::string file_version;
  std::string product_version;
  std::string kit_folder;  // --kit, else the built-in default; may be empty
  std::string compiler;    // $KORVEL_MINGW_CXX, else the built-in default
};

extern const char kUsageText[];

// Parses the arguments after argv[0] and fills in every default. Fails with a usage error.
PackOptions parse_command_line(const std::vector<std::string>& arguments);
