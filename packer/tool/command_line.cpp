// The table of korvel-pack's options, the --help text made from it, and the parsing: "--name
// value" or "--name=value", each option at most once.
#include "tool/command_line.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "base/messages.h"
#include "payload/exclude_pattern.h"
#include "payload/frame_compressor.h"
#include "resources/splash_image.h"

namespace {

// Values of number options are checked against the row's range before they are stored.
int number(const std::string& value) { return std::stoi(value); }

// clang-format off
const char kUsageHead[] =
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
    "\n";
const char kUsageTail[] =
    "  -V, --version            as the only option: show korvel-pack's version\n"
    "\n"
    "A pack ends with one line on stderr that says what it wrote; while it\n"
    "compresses, a terminal shows its progress.\n"
    "Exit codes: 0 success, 1 bad input or failed packing, 2 usage error.\n"
    "On failure no output is left behind and an existing one is untouched; an\n"
    "existing output must be a regular file, which a successful pack replaces\n"
    "(an --output only when it is a packed executable or empty, unless --force).\n";
// clang-format on

// The column where the help texts begin.
constexpr size_t kHelpColumn = 27;

}  // namespace

// clang-format off
const std::vector<OptionRow> kOptionRows = {
    {"--input", "", OptionValue::nonempty, kForPack,
     [](PackOptions& o, const std::string& v) { o.input_folder = v; }, "DIR",
     "folder of the application (required)"},
    {"--main", "", OptionValue::nonempty, kForPack,
     [](PackOptions& o, const std::string& v) { o.main_library = v; }, "NAME",
     "main program, relative to DIR (required)"},
    {"--output", "-o", OptionValue::nonempty, kForExecutable | kForExtract,
     [](PackOptions& o, const std::string& v) { o.output_path = v; }, "FILE",
     "write the executable FILE, outside DIR"},
    {"--block-output", "", OptionValue::nonempty, kForBlock,
     [](PackOptions& o, const std::string& v) { o.block_output_path = v; }, "FILE",
     "write only the attached data block to FILE, outside DIR"},
    {"--level", "", OptionValue::number, kForPack,
     [](PackOptions& o, const std::string& v) { o.level = number(v); }, "N",
     "zstd level 1..22 (default 19)", {}, kMinCompressionLevel, kMaxCompressionLevel},
    {"--window-log", "", OptionValue::number, kForPack,
     [](PackOptions& o, const std::string& v) { o.window_log_cap = static_cast<unsigned>(number(v)); }, "N",
     "largest window the frame may declare: 2^N bytes, N from\n"
     "10 to 27 (default 25). The window is the smallest power\n"
     "of two that covers the payload, up to that. 27 gives the\n"
     "smallest executables; a smaller window unpacks faster\n"
     "and with less memory",
     {}, static_cast<int>(kMinWindowLog), static_cast<int>(kMaxWindowLog)},
    {"--threads", "", OptionValue::number, kForPack,
     [](PackOptions& o, const std::string& v) { o.threads = static_cast<unsigned>(number(v)); }, "N",
     "zstd worker threads (default: one per hardware thread,\n"
     "at most 16); the output is the same for every N, and 1\n"
     "means a single compressing thread. Each thread holds\n"
     "about 95 MB at the default level and window (1.6 GB\n"
     "at 16): fewer threads take less memory and more time",
     {}, 1, kMaxThreads},
    {"--exclude", "", OptionValue::repeated, kForPack,
     [](PackOptions& o, const std::string& v) { o.excludes.push_back(v); }, "PATTERN",
     "leave out what PATTERN matches (repeatable): a glob over\n"
     "the path below DIR with '/' or '\\' between folders, '*'\n"
     "and '?' within a name, '**' across folders. Without a\n"
     "separator it matches a name at any depth (--exclude .git\n"
     "leaves out every .git folder); with a trailing one,\n"
     "folders only. Letter case counts"},
    {"--quiet", "-q", OptionValue::none, kForAnyMode,
     [](PackOptions& o, const std::string&) { o.quiet = true; }, "",
     "no progress line, summary or warnings; errors still print"},

    {"--console", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.console = true; }, "",
     "console subsystem", "Executables only:"},
    {"--gui", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.gui = true; }, "",
     "GUI subsystem. Without either, the subsystem of an\n"
     "executable main program, and GUI for a DLL"},
    {"--directory-spec", "", OptionValue::nonempty, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.directory_spec = v; }, "SPEC",
     "unpack directory template (default\n"
     "{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}). Each run\n"
     "creates the folder and deletes it afterwards; the\n"
     "launcher refuses one that exists already unless a run\n"
     "left it behind. SPEC must begin with {TEMP}, {HOME},\n"
     "{CACHE_DIR}, {PROGRAM_DIR} or a drive and end in\n"
     "literal text or {PID}, {TIME}, {TIME_US}, {RANDOM} in\n"
     "its last component. Without one of those four, only\n"
     "one run at a time can go on (a warning)"},
    {"--main-argument", "", OptionValue::repeated_text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.main_arguments.push_back(v); }, "TEXT",
     "an argument that the main program gets before the\n"
     "caller's (repeatable, in order); {APP} stands for the\n"
     "folder the application is unpacked into, {{ and }}\n"
     "for one brace"},
    {"--environment", "", OptionValue::repeated, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.environment.push_back(v); }, "NAME=VALUE",
     "a variable set for the main program only (repeatable),\n"
     "replacing the caller's; {APP} in VALUE as above"},
    {"--cache", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.cache = true; }, "",
     "unpack once into {CACHE_DIR}\\Korvel\\NAME\\ID (ID: the\n"
     "payload's hash) and start from there again while it\n"
     "holds exactly the packed files; the two most recently\n"
     "used versions are kept. --directory-spec then names\n"
     "the folder instead of {CACHE_DIR}\\Korvel: below\n"
     "{CACHE_DIR} or {HOME}, without per-run keys"},
    {"--cache-name", "", OptionValue::nonempty, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.cache_name = v; }, "NAME",
     "NAME of the cache (default: the output's file name\n"
     "without extension)"},
    {"--cache-verify", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.cache_verify = true; }, "",
     "every start from the cache also hashes every file"},
    {"--version", "-V", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.version = v; }, "V",
     "version text for {VERSION} (default 1.0.0)"},
    {"--file-version", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.file_version = v; }, "V",
     "file version (default: --version); its leading\n"
     "a.b.c.d numbers also become the numeric file version"},
    {"--product-version", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.product_version = v; }, "V",
     "product version (default: --version), likewise"},
    {"--company", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.company = v; }, "TEXT",
     "CompanyName of the version information"},
    {"--description", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.description = v; }, "TEXT",
     "FileDescription"},
    {"--product-name", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.product_name = v; }, "TEXT",
     "ProductName"},
    {"--copyright", "", OptionValue::text, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.copyright = v; }, "TEXT",
     "LegalCopyright"},
    {"--icon", "", OptionValue::nonempty, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.icon_path = v; }, "FILE.ico",
     "the executable's icon"},
    {"--splash", "", OptionValue::nonempty, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.splash_path = v; }, "IMAGE",
     "a PNG or BMP of at most 2048x2048 pixels, shown\n"
     "while a slow start unpacks (--splash-delay) until the\n"
     "application shows a window, calls\n"
     "korvel_close_splash() or ends"},
    {"--splash-timeout", "", OptionValue::number, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.splash_timeout = number(v); }, "SECONDS",
     "with --splash: close it this long after the\n"
     "application started at the latest (default 10; 0: no\n"
     "limit)",
     {}, 0, kMaxSplashTimeout},
    {"--splash-delay", "", OptionValue::number, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.splash_delay = number(v); }, "MS",
     "with --splash: show it only once the start has\n"
     "unpacked this long without a window of the\n"
     "application (default 500; 0: at once)",
     {}, 0, kMaxSplashDelay},
    {"--error-dialog", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.error_dialog = true; }, "",
     "a GUI executable also shows the launcher's failure\n"
     "messages in a message box"},
    {"--utf8", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.manifest.utf8 = true; }, "",
     "UTF-8 as the process code page (activeCodePage)"},
    {"--dpi-aware", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.manifest.dpi_aware = true; }, "",
     "per-monitor DPI awareness (PerMonitorV2)"},
    {"--require-admin", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.manifest.require_admin = true; }, "",
     "ask for elevation (requireAdministrator)"},
    {"--templates", "", OptionValue::nonempty, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.templates_folder = v; }, "DIR",
     "folder with launcher-gui.exe and launcher-console.exe\n"
     "(default: the kit's share/korvel-onefile/templates)"},
    {"--dll-search", "", OptionValue::repeated, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.dlls.search_folders.push_back(v); }, "DIR",
     "a folder to take the DLLs from that the main library\n"
     "needs and DIR lacks; each one taken is packed beside\n"
     "it (repeatable, searched in the order given)"},
    {"--assume-system", "", OptionValue::repeated, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.dlls.assumed_system.push_back(v); }, "NAME",
     "take the DLL NAME as one of Windows' own (repeatable)"},
    {"--allow-missing-dlls", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.dlls.allow_missing = true; }, "",
     "warn about DLLs that nothing provides instead of\n"
     "refusing the pack"},
    {"--failure-exit-code", "", OptionValue::number, kForExecutable,
     [](PackOptions& o, const std::string& v) { o.failure_exit_code = static_cast<unsigned>(number(v)); }, "N",
     "exit code of the launcher's own failures, 1..255\n"
     "(default 2), to tell them from the program's codes",
     {}, 1, 255},
    {"--force", "", OptionValue::none, kForExecutable,
     [](PackOptions& o, const std::string&) { o.force = true; }, "",
     "replace --output even when it is neither a packed\n"
     "executable nor empty"},

    {"--list", "", OptionValue::nonempty, kForList,
     [](PackOptions& o, const std::string& v) { o.packed_path = v; }, "APP.exe",
     "show the entries, the frame, the build texts, the\n"
     "subsystem, the manifest options, the version\n"
     "information, the icon's sizes and the main program",
     "Looking inside:"},
    {"--json", "", OptionValue::none, kForList,
     [](PackOptions& o, const std::string&) { o.json = true; }, "",
     "with --list: the same as one JSON object"},
    {"--extract", "", OptionValue::nonempty, kForExtract,
     [](PackOptions& o, const std::string& v) { o.packed_path = v; }, "APP.exe",
     "write the entries below --output DIR, which must be\n"
     "missing or empty"},
    {"--help", "-h", OptionValue::none, kForAnyMode,
     [](PackOptions& o, const std::string&) { o.show_help = true; }, "",
     "show this text"},
};
// clang-format on

bool takes_mode(unsigned modes, Mode mode) {
  switch (mode) {
    case Mode::pack_executable:
      return (modes & kForExecutable) != 0;
    case Mode::pack_block:
      return (modes & kForBlock) != 0;
    case Mode::list:
      return (modes & kForList) != 0;
    case Mode::extract:
      return (modes & kForExtract) != 0;
  }
  return false;
}

const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (name == row.name || (!row.short_form.empty() && name == row.short_form)) return &row;
  }
  return nullptr;
}

namespace {

// Edits between two texts: insertions, deletions, substitutions and swaps of two neighbours.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string_view nearest_option(std::string_view argument) {
  if (argument.empty() || argument[0] != '-') return {};
  const std::string_view name = argument.substr(0, argument.find('='));
  std::string_view nearest;
  size_t nearest_distance = SIZE_MAX;
  for (const OptionRow& row : kOptionRows) {
    const size_t distance = edit_distance(name, row.name);
    if (distance < nearest_distance) nearest = row.name, nearest_distance = distance;
  }
  // One slip in every three letters of the name at most, and two in all.
  const size_t letters = nearest.size() - 2;
  if (nearest_distance == 0 || nearest_distance > 2 || nearest_distance * 3 > letters) return {};
  return nearest;
}

std::string usage_text() {
  std::string text = kUsageHead;
  for (const OptionRow& row : kOptionRows) {
    if (!row.heading.empty()) text += std::string(row.heading) + "\n";
    std::string names = "  ";
    if (!row.short_form.empty()) names += std::string(row.short_form) + ", ";
    names += row.name;
    if (!row.value_name.empty()) names += " " + std::string(row.value_name);
    names.resize(std::max(names.size() + 1, kHelpColumn), ' ');
    text += names;
    for (size_t start = 0; start <= row.help.size();) {
      const size_t end = std::min(row.help.find('\n', start), row.help.size());
      if (start > 0) text += std::string(kHelpColumn, ' ');
      text += std::string(row.help.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  return text + kUsageTail;
}

namespace {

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

// The name a mode is refused under: the option that chose it.
const char* mode_option(Mode mode) {
  switch (mode) {
    case Mode::pack_executable:
      return "--output";
    case Mode::pack_block:
      return "--block-output";
    case Mode::list:
      return "--list";
    case Mode::extract:
      return "--extract";
  }
  return "";
}

}  // namespace

PackOptions parse_command_line(const std::vector<std::string>& arguments) {
  PackOptions options;
  // Alone, --version asks for korvel-pack's own; with a pack it is the version text.
  if (arguments.size() == 1 && find_option(arguments[0]) == find_option("--version")) {
    options.show_version = true;
    return options;
  }
  // The value of each option given, by its row; a flag's is empty.
  std::map<const OptionRow*, std::vector<std::string>> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const size_t equals = argument.find('=');
    const OptionRow* row = find_option(std::string_view(argument).substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string::npos) value = argument.substr(equals + 1);

    if (row == nullptr || (row->value == OptionValue::none && value))
      fail_unknown_option(argument, nearest_option(argument));
    const bool repeatable = row->value == OptionValue::repeated || row->value == OptionValue::repeated_text;
    if (given.count(row) && !repeatable) fail_repeated_option(row->name);
    if (row->value != OptionValue::none && !value) {
      if (i + 1 >= arguments.size()) fail_missing_value(row->name);
      value = arguments[++i];
    }
    if (row->value == OptionValue::repeated && value->empty()) fail_empty_value(row->name);
    given[row].push_back(value.value_or(""));
  }
  const auto is_given = [&](std::string_view name) { return given.count(find_option(name)) > 0; };

  if (is_given("--help")) {
    options.show_help = true;
    return options;
  }
  for (const OptionRow& row : kOptionRows) {
    if (row.value == OptionValue::nonempty && given.count(&row) && given[&row].front().empty())
      fail_empty_value(row.name);
  }

  if (is_given("--list") && is_given("--extract")) fail_both_modes();
  const bool inspecting = is_given("--list") || is_given("--extract");
  if (inspecting) {
    options.mode = is_given("--list") ? Mode::list : Mode::extract;
  } else {
    for (const char* required : {"--input", "--main"}) {
      if (!is_given(required)) fail_missing_option(required);
    }
    const bool executable = is_given("--output");
    if (executable && is_given("--block-output")) fail_both_outputs();
    if (!executable && !is_given("--block-output")) fail_no_output();
    options.mode = executable ? Mode::pack_executable : Mode::pack_block;
  }
  for (const auto& [row, values] : given) {
    if (!takes_mode(row->modes, options.mode)) fail_option_not_for_mode(row->name, mode_option(options.mode));
  }
  if (options.mode == Mode::extract && !is_given("--output")) fail_missing_option("--output");

  options.level = kDefaultCompressionLevel;
  options.threads = std::min(default_thread_count(), kMaxDefaultThreads);
  options.window_log_cap = kDefaultWindowLogCap;
  options.version = kDefaultVersion;
  options.splash_timeout = kDefaultSplashTimeout;
  options.splash_delay = kDefaultSplashDelay;
  for (const OptionRow& row : kOptionRows) {
    if (!given.count(&row)) continue;
    for (const std::string& value : given[&row]) {
      if (row.value == OptionValue::number)
        parse_number(std::string(row.name), value, row.minimum, row.maximum);
      row.store(options, value);
    }
  }
  if (inspecting) return options;

  for (const std::string& pattern : options.excludes) {
    if (exclude_pattern_matches(pattern, options.main_library, false))
      fail_main_library_excluded(pattern, options.main_library);
  }
  if (options.console && options.gui) fail_both_subsystems();
  for (const char* cache_option : {"--cache-name", "--cache-verify"}) {
    if (is_given(cache_option) && !options.cache) fail_option_needs_cache(cache_option);
  }
  for (const char* splash_option : {"--splash-timeout", "--splash-delay"}) {
    if (is_given(splash_option) && !is_given("--splash")) fail_option_needs_splash(splash_option);
  }
  if (!is_given("--directory-spec"))
    options.directory_spec = options.cache ? kDefaultCacheSpec : kDefaultDirectorySpec;
  if (!is_given("--file-version")) options.file_version = options.version;
  if (!is_given("--product-version")) options.product_version = options.version;
  return options;
}
