// Option parsing for korvel-pack: "--name value" or "--name=value", each option at most once.
#include "tool/command_line.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/failure.h"
#include "payload/exclude_pattern.h"
#include "payload/frame_compressor.h"
#include "resources/splash_image.h"

// clang-format off
const char kUsageText[] =
    "usage: korvel-pack --input DIR --main NAME --output FILE.exe [options]\n"
    "       korvel-pack --input DIR --main NAME --block-output FILE [--level N] [--threads N]\n"
    "       korvel-pack --list APP.exe [--json]\n"
    "       korvel-pack --extract APP.exe --output DIR\n"
    "       korvel-pack --version\n"
    "\n"
    "Packs every file below DIR into a Korvel onefile executable for Windows x86-64.\n"
    "NAME is the main program, a file directly in DIR; it becomes the first entry:\n"
    "a DLL for x86-64 that exports run_code, or an executable for x86-64, which runs\n"
    "unchanged. Each DLL it needs, and each that those need, must lie directly in\n"
    "DIR, be one of Windows' own DLLs or be found in a --dll-search folder.\n"
    "Links to regular files are packed as files; links to folders, fifos, sockets and\n"
    "devices are refused, and so are names that Windows or the launcher cannot take.\n"
    "\n"
    "  --input DIR              folder of the application (required)\n"
    "  --main NAME              main program, relative to DIR (required)\n"
    "  --output FILE            write the executable FILE, outside DIR\n"
    "  --block-output FILE      write only the attached data block to FILE, outside DIR\n"
    "  --level N                zstd level 1..22 (default 19)\n"
    "  --window-log N           largest window the frame may declare: 2^N bytes, N from\n"
    "                           10 to 27 (default 25). The window is the smallest power\n"
    "                           of two that covers the payload, up to that. 27 gives the\n"
    "                           smallest executables; a smaller window unpacks faster\n"
    "                           and with less memory\n"
    "  --threads N              zstd worker threads (default: one per hardware thread,\n"
    "                           at most 16); the output is the same for every N, and 1\n"
    "                           means a single compressing thread\n"
    "  --exclude PATTERN        leave out what PATTERN matches (repeatable): a glob over\n"
    "                           the path below DIR with '/' or '\\' between folders, '*'\n"
    "                           and '?' within a name, '**' across folders. Without a\n"
    "                           separator it matches a name at any depth (--exclude .git\n"
    "                           leaves out every .git folder); with a trailing one,\n"
    "                           folders only. Letter case counts\n"
    "  --quiet                  no progress line, summary or warnings; errors still print\n"
    "Executables only:\n"
    "  --console                console subsystem\n"
    "  --gui                    GUI subsystem. Without either, the subsystem of an\n"
    "                           executable main program, and GUI for a DLL\n"
    "  --directory-spec SPEC    unpack directory template (default\n"
    "                           {TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}). Each run\n"
    "                           creates the folder and deletes it afterwards; the\n"
    "                           launcher refuses one that exists already unless a run\n"
    "                           left it behind. SPEC must begin with {TEMP}, {HOME},\n"
    "                           {CACHE_DIR}, {PROGRAM_DIR} or a drive and end in\n"
    "                           literal text or {PID}, {TIME}, {TIME_US}, {RANDOM} in\n"
    "                           its last component. Without one of those four, only\n"
    "                           one run at a time can go on (a warning)\n"
    "  --cache                  unpack once into {CACHE_DIR}\\Korvel\\NAME\\ID (ID: the\n"
    "                           payload's hash) and start from there again while it\n"
    "                           holds exactly the packed files; the two most recently\n"
    "                           used versions are kept. --directory-spec then names\n"
    "                           the folder instead of {CACHE_DIR}\\Korvel: below\n"
    "                           {CACHE_DIR} or {HOME}, without per-run keys\n"
    "  --cache-name NAME        NAME of the cache (default: the output's file name\n"
    "                           without extension)\n"
    "  --cache-verify           every start from the cache also hashes every file\n"
    "  --version V              version text for {VERSION} (default 1.0.0)\n"
    "  --file-version V         file version (default: --version); its leading\n"
    "                           a.b.c.d numbers also become the numeric file version\n"
    "  --product-version V      product version (default: --version), likewise\n"
    "  --company TEXT           CompanyName of the version information\n"
    "  --description TEXT       FileDescription\n"
    "  --product-name TEXT      ProductName\n"
    "  --copyright TEXT         LegalCopyright\n"
    "  --icon FILE.ico          the executable's icon\n"
    "  --splash IMAGE           a PNG or BMP of at most 2048x2048 pixels, shown from\n"
    "                           when a start unpacks until the application shows a\n"
    "                           window, calls korvel_close_splash() or ends\n"
    "  --splash-timeout SECONDS with --splash: close it this long after the\n"
    "                           application started at the latest (default 10; 0: no\n"
    "                           limit)\n"
    "  --error-dialog           a GUI executable also shows the launcher's failure\n"
    "                           messages in a message box\n"
    "  --utf8                   UTF-8 as the process code page (activeCodePage)\n"
    "  --dpi-aware              per-monitor DPI awareness (PerMonitorV2)\n"
    "  --require-admin          ask for elevation (requireAdministrator)\n"
    "  --templates DIR          folder with launcher-gui.exe and launcher-console.exe\n"
    "                           (default: the kit's share/korvel-onefile/templates)\n"
    "  --dll-search DIR         a folder to take the DLLs from that the main library\n"
    "                           needs and DIR lacks; each one taken is packed beside\n"
    "                           it (repeatable, searched in the order given)\n"
    "  --assume-system NAME     take the DLL NAME as one of Windows' own (repeatable)\n"
    "  --allow-missing-dlls     warn about DLLs that nothing provides instead of\n"
    "                           refusing the pack\n"
    "Looking inside:\n"
    "  --list APP.exe           show the entries, the frame, the build texts, the\n"
    "                           subsystem, the manifest options, the version\n"
    "                           information, the icon's sizes and the main program\n"
    "  --json                   with --list: the same as one JSON object\n"
    "  --extract APP.exe        write the entries below --output DIR, which must be\n"
    "                           missing or empty\n"
    "  -h, --help               show this text\n"
    "  --version                as the only option: show korvel-pack's version\n"
    "\n"
    "A pack ends with one line on stderr that says what it wrote; while it\n"
    "compresses, a terminal shows its progress.\n"
    "Exit codes: 0 success, 1 bad input or failed packing, 2 usage error.\n"
    "On failure no output is left behind and an existing one is untouched; an\n"
    "existing output must be a regular file, which a successful pack replaces.\n";
// clang-format on

namespace {

const std::vector<std::string> kValueOptions = {
    "--input",          "--main",          "--output",       "--block-output",
    "--level",          "--threads",       "--window-log",   "--templates",
    "--directory-spec", "--version",       "--file-version", "--product-version",
    "--icon",           "--company",       "--description",  "--product-name",
    "--copyright",      "--list",          "--extract",      "--cache-name",
    "--splash",         "--splash-timeout"};
const std::vector<std::string> kFlagOptions = {"--console",
                                               "--gui",
                                               "--utf8",
                                               "--dpi-aware",
                                               "--quiet",
                                               "--require-admin",
                                               "--help",
                                               "--json",
                                               "--cache",
                                               "--cache-verify",
                                               "--allow-missing-dlls",
                                               "--error-dialog"};
// Options that may be given more than once, each value kept.
const std::vector<std::string> kRepeatableOptions = {"--exclude", "--dll-search", "--assume-system"};
// Options that shape an executable, refused where no executable is written.
const std::vector<std::string> kExecutableOptions = {"--console",
                                                     "--gui",
                                                     "--directory-spec",
                                                     "--version",
                                                     "--file-version",
                                                     "--product-version",
                                                     "--templates",
                                                     "--icon",
                                                     "--company",
                                                     "--description",
                                                     "--product-name",
                                                     "--copyright",
                                                     "--utf8",
                                                     "--dpi-aware",
                                                     "--require-admin",
                                                     "--cache",
                                                     "--cache-name",
                                                     "--cache-verify",
                                                     "--dll-search",
                                                     "--assume-system",
                                                     "--allow-missing-dlls",
                                                     "--splash",
                                                     "--splash-timeout",
                                                     "--error-dialog"};
// Options of a pack, refused by --list and --extract.
const std::vector<std::string> kPackOptions = {"--input",   "--main",       "--level",
                                               "--threads", "--window-log", "--exclude"};

bool is_one_of(const std::string& name, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

int parse_number(const std::string& option, const std::string& text, int minimum, int maximum) {
  long value = 0;
  bool valid = !text.empty() && text.size() <= 4;
  for (char c : text) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) value = value * 10 + (c - '0');
  }
  if (!valid || value < minimum || value > maximum) fail_bad_number(option, text, minimum, maximum);
  return static_cast<int>(value);
}

std::string value_or(const std::map<std::string, std::string>& given, const std::string& option,
                     const std::string& fallback) {
  const auto it = given.find(option);
  return it != given.end() ? it->second : fallback;
}

void refuse_options(const std::map<std::string, std::string>& given, const std::vector<std::string>& names,
                    const char* mode) {
  for (const std::string& name : names) {
    if (given.count(name)) fail_option_not_for_mode(name, mode);
  }
}

}  // namespace

PackOptions parse_command_line(const std::vector<std::string>& arguments) {
  PackOptions options;
  // Alone, --version asks for korvel-pack's own; with a pack it is the version text.
  if (arguments == std::vector<std::string>{"--version"}) {
    options.show_version = true;
    return options;
  }
  std::map<std::string, std::string> given;
  std::map<std::string, std::vector<std::string>> repeated;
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
    const bool repeatable = is_one_of(name, kRepeatableOptions);
    const bool takes_value = repeatable || is_one_of(name, kValueOptions);
    if (!takes_value && !(is_one_of(name, kFlagOptions) && !value)) fail_unknown_option(argument);
    if (given.count(name) && !repeatable) fail_repeated_option(name);
    if (takes_value && !value) {
      if (i + 1 >= arguments.size()) fail_missing_value(name);
      value = arguments[++i];
    }
    if (repeatable && value->empty()) fail_empty_value(name);
    given[name] = value.value_or("");
    if (repeatable) repeated[name].push_back(*value);
  }
  options.excludes = repeated["--exclude"];

  if (given.count("--help")) {
    options.show_help = true;
    return options;
  }
  for (const char* path_option : {"--output", "--block-output", "--templates", "--directory-spec", "--icon",
                                  "--list", "--extract", "--input", "--main", "--cache-name", "--splash"}) {
    if (given.count(path_option) && given[path_option].empty()) fail_empty_value(path_option);
  }

  options.quiet = given.count("--quiet") > 0;
  if (given.count("--list") && given.count("--extract")) fail_both_modes();
  if (given.count("--list") || given.count("--extract")) {
    const bool listing = given.count("--list") > 0;
    options.mode = listing ? Mode::list : Mode::extract;
    options.packed_path = listing ? given["--list"] : given["--extract"];
    const char* mode = listing ? "--list" : "--extract";
    refuse_options(given, kExecutableOptions, mode);
    refuse_options(given, kPackOptions, mode);
    refuse_options(given, {"--block-output"}, mode);
    if (listing) refuse_options(given, {"--output"}, mode);
    if (!listing) refuse_options(given, {"--json"}, mode);
    if (!listing && !given.count("--output")) fail_missing_option("--output");
    options.output_path = value_or(given, "--output", "");
    options.json = given.count("--json") > 0;
    return options;
  }

  for (const char* required : {"--input", "--main"}) {
    if (!given.count(required)) fail_missing_option(required);
  }
  const bool executable = given.count("--output") > 0;
  if (executable && given.count("--block-output")) fail_both_outputs();
  if (!executable && !given.count("--block-output")) fail_no_output();
  if (!executable) refuse_options(given, kExecutableOptions, "--block-output");
  refuse_options(given, {"--json"}, executable ? "--output" : "--block-output");

  options.mode = executable ? Mode::pack_executable : Mode::pack_block;
  options.input_folder = given["--input"];
  options.main_library = given["--main"];
  for (const std::string& pattern : options.excludes) {
    if (exclude_pattern_matches(pattern, options.main_library, false))
      fail_main_library_excluded(pattern, options.main_library);
  }
  options.output_path = value_or(given, "--output", "");
  options.block_output_path = value_or(given, "--block-output", "");
  options.level = given.count("--level")
                      ? parse_number("--level", given["--level"], kMinCompressionLevel, kMaxCompressionLevel)
                      : kDefaultCompressionLevel;
  options.threads = given.count("--threads")
                        ? static_cast<unsigned>(parse_number("--threads", given["--threads"], 1, kMaxThreads))
                        : std::min(default_thread_count(), kMaxDefaultThreads);
  options.window_log_cap = given.count("--window-log")
                               ? static_cast<unsigned>(parse_number("--window-log", given["--window-log"],
                                                                    static_cast<int>(kMinWindowLog),
                                                                    static_cast<int>(kMaxWindowLog)))
                               : kDefaultWindowLogCap;
  if (given.count("--console") && given.count("--gui")) fail_both_subsystems();
  options.console = given.count("--console") > 0;
  options.gui = given.count("--gui") > 0;
  options.cache = given.count("--cache") > 0;
  for (const char* cache_option : {"--cache-name", "--cache-verify"}) {
    if (given.count(cache_option) && !options.cache) fail_option_needs_cache(cache_option);
  }
  options.cache_verify = given.count("--cache-verify") > 0;
  options.cache_name = value_or(given, "--cache-name", "");
  options.directory_spec =
      value_or(given, "--directory-spec", options.cache ? kDefaultCacheSpec : kDefaultDirectorySpec);
  options.version = value_or(given, "--version", kDefaultVersion);
  options.file_version = value_or(given, "--file-version", options.version);
  options.product_version = value_or(given, "--product-version", options.version);
  options.templates_folder = value_or(given, "--templates", "");
  options.icon_path = value_or(given, "--icon", "");
  options.splash_path = value_or(given, "--splash", "");
  if (given.count("--splash-timeout") && options.splash_path.empty())
    fail_option_needs_splash("--splash-timeout");
  options.splash_timeout =
      given.count("--splash-timeout")
          ? parse_number("--splash-timeout", given["--splash-timeout"], 0, kMaxSplashTimeout)
          : kDefaultSplashTimeout;
  options.error_dialog = given.count("--error-dialog") > 0;
  options.company = value_or(given, "--company", "");
  options.description = value_or(given, "--description", "");
  options.product_name = value_or(given, "--product-name", "");
  options.copyright = value_or(given, "--copyright", "");
  options.manifest.utf8 = given.count("--utf8") > 0;
  options.manifest.dpi_aware = given.count("--dpi-aware") > 0;
  options.manifest.require_admin = given.count("--require-admin") > 0;
  options.dlls.search_folders = repeated["--dll-search"];
  options.dlls.assumed_system = repeated["--assume-system"];
  options.dlls.allow_missing = given.count("--allow-missing-dlls") > 0;
  return options;
}
