// Option parsing for korvel-pack: "--name value" or "--name=value", each option at most once.
#include "tool/command_line.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/failure.h"
#include "payload/exclude_pattern.h"
#include "payload/frame_compressor.h"
#include "tool/option_table.h"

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
    const bool repeatable = row->value == OptionValue::repeated;
    if (given.count(row) && !repeatable) fail_repeated_option(row->name);
    if (row->value != OptionValue::none && !value) {
      if (i + 1 >= arguments.size()) fail_missing_value(row->name);
      value = arguments[++i];
    }
    if (repeatable && value->empty()) fail_empty_value(row->name);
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
  if (!is_given("--directory-spec"))
    options.directory_spec = options.cache ? kDefaultCacheSpec : kDefaultDirectorySpec;
  if (!is_given("--file-version")) options.file_version = options.version;
  if (!is_given("--product-version")) options.product_version = options.version;
  return options;
}
