// Option parsing for korvel-pack: "--name value" or "--name=value", each option at most once.
#include "command_line.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "failure.h"
#include "frame_compressor.h"

#ifndef KORVEL_DEFAULT_MINGW_CXX
#define KORVEL_DEFAULT_MINGW_CXX "x86_64-w64-mingw32-g++-posix"
#endif
#ifndef KORVEL_DEFAULT_KIT_DIR
#define KORVEL_DEFAULT_KIT_DIR ""
#endif

// clang-format off
const char kUsageText[] =
    "usage: korvel-pack --input DIR --main NAME --output FILE.exe [options]\n"
    "       korvel-pack --input DIR --main NAME --block-output FILE [options]\n"
    "\n"
    "Packs every file below DIR into a Korvel onefile executable for Windows x86-64.\n"
    "NAME is the main library, a file directly in DIR; it becomes the first entry.\n"
    "Links to regular files are packed as files; links to folders, fifos, sockets and\n"
    "devices are refused, and so are names that Windows or the launcher cannot take.\n"
    "\n"
    "  --input DIR              folder of the application (required)\n"
    "  --main NAME              main library, relative to DIR (required)\n"
    "  --output FILE            link the executable FILE\n"
    "  --block-output FILE      write only the attached data block to FILE; no linking\n"
    "  --level N                zstd level 1..22 (default 19)\n"
    "  --threads N              zstd worker threads (default: one per hardware thread);\n"
    "                           the output is the same for every N, and 1 means a single\n"
    "                           compressing thread\n"
    "  --console                console subsystem instead of GUI (linking only)\n"
    "  --directory-spec SPEC    unpack directory template (linking only; default\n"
    "                           {TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}). It is deleted\n"
    "                           after every run, so it must begin with {TEMP}, {HOME},\n"
    "                           {CACHE_DIR}, {PROGRAM_DIR} or a drive, and end in a folder\n"
    "                           of the run's own: literal text or {PID}, {TIME}, {TIME_US},\n"
    "                           {RANDOM} in its last component. Without one of those four,\n"
    "                           runs at the same time share the folder (a warning)\n"
    "  --version V              version text (linking only; default 1.0.0)\n"
    "  --file-version V         file version text (linking only; default: --version)\n"
    "  --product-version V      product version text (linking only; default: --version)\n"
    "  --kit DIR                folder with libkorvel_launcher.a, libkorvel_zstd.a and\n"
    "                           korvel_manifest.o (linking only)\n"
    "  --help                   show this text\n"
    "\n"
    "The environment variable KORVEL_MINGW_CXX names the mingw C++ compiler that links\n"
    "(default " KORVEL_DEFAULT_MINGW_CXX ").\n"
    "\n"
    "Exit codes: 0 success, 1 bad input or failed packing, 2 usage error.\n"
    "On failure no output file is left behind and an existing one is untouched.\n";
// clang-format on

namespace {

const std::vector<std::string> kValueOptions = {
    "--input", "--main",           "--output",  "--block-output", "--level",          "--threads",
    "--kit",   "--directory-spec", "--version", "--file-version", "--product-version"};
const std::vector<std::string> kFlagOptions = {"--console", "--help"};

bool is_one_of(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

// Accepts plain decimal digits within minimum..maximum, both included. Signs, spaces and an empty
// text fail, so "+5" is refused while "0019" reads as 19.
int parse_number(const std::string& option, const std::string& text, int minimum, int maximum) {
  long value = 0;
  // Four characters at most keep the value at 9999 or below, so the sum below cannot overflow
  // however long the argument is. A limit above 9999 would need this raised too.
  bool valid = !text.empty() && text.size() <= 4;
  for (char c : text) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) value = value * 10 + (c - '0');
  }
  if (!valid || value < minimum || value > maximum) fail_bad_number(option, text, minimum, maximum);
  return static_cast<int>(value);
}

// Looks up without inserting, unlike operator[], which would make a later count() see an option
// nobody gave. An option given with an empty value returns that empty text, not the fallback.
std::string value_or(const std::map<std::string, std::string>& given, const std::string& option,
                     const std::string& fallback) {
  const auto it = given.find(option);
  return it != given.end() ? it->second : fallback;
}

}  // namespace

PackOptions parse_command_line(const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = argument.substr(equals + 1);

    if (name == "-h") {
      given["--help"];
      continue;
    }
    const bool takes_value = is_one_of(name, kValueOptions);
    if (!takes_value && !(is_one_of(name, kFlagOptions) && !value)) fail_unknown_option(argument);
    if (given.count(name)) fail_repeated_option(name);
    if (takes_value && !value) {
      if (i + 1 >= arguments.size()) fail_missing_value(name);
      value = arguments[++i];
    }
    given[name] = value.value_or("");
  }

  PackOptions options;
  if (given.count("--help")) {
    options.show_help = true;
    return options;
  }
  for (const char* required : {"--input", "--main"}) {
    if (!given.count(required)) fail_missing_option(required);
    if (given[required].empty()) fail_empty_value(required);
  }
  const bool linking = given.count("--output") > 0;
  if (linking && given.count("--block-output")) fail_both_outputs();
  if (!linking && !given.count("--block-output")) fail_no_output();
  for (const char* path_option : {"--output", "--block-output", "--kit", "--directory-spec"}) {
    if (given.count(path_option) && given[path_option].empty()) fail_empty_value(path_option);
  }

  options.input_folder = given["--input"];
  options.main_library = given["--main"];
  options.output_path = value_or(given, "--output", "");
  options.block_output_path = value_or(given, "--block-output", "");
  options.level = given.count("--level")
                      ? parse_number("--level", given["--level"], kMinCompressionLevel, kMaxCompressionLevel)
                      : kDefaultCompressionLevel;
  options.threads = given.count("--threads")
                        ? static_cast<unsigned>(parse_number("--threads", given["--threads"], 1, kMaxThreads))
                        : std::min(default_thread_count(), unsigned{kMaxThreads});
  options.console = given.count("--console") > 0;
  options.directory_spec = value_or(given, "--directory-spec", kDefaultDirectorySpec);
  options.version = value_or(given, "--version", kDefaultVersion);
  options.file_version = value_or(given, "--file-version", options.version);
  options.product_version = value_or(given, "--product-version", options.version);
  options.kit_folder = value_or(given, "--kit", KORVEL_DEFAULT_KIT_DIR);
  const char* compiler = std::getenv("KORVEL_MINGW_CXX");
  options.compiler = compiler && *compiler ? compiler : KORVEL_DEFAULT_MINGW_CXX;
  return options;
}
