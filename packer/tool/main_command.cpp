// Checking --main-argument and --environment.
#include "tool/main_command.h"

#include "base/messages.h"
#include "base/text.h"
#include "contract/argument_quoting.h"
#include "contract/section_layout.h"
#include "payload/entry_names.h"

namespace {

constexpr char16_t kAppPlaceholder[] = u"" KORVEL_APP_PLACEHOLDER;
constexpr char kReservedPrefix[] = "KORVEL_";
// The shortest folder {APP} can be, "C:\".
constexpr size_t kShortestFolderUnits = 3;

std::u16string wide_text(const std::string& option, const std::string& text) {
  if (text.find('\0') != std::string::npos) fail_main_text_nul(option);
  const std::optional<std::u16string> units = utf8_to_utf16(text);
  if (!units) fail_value_not_utf8(option);
  return *units;
}

// Checks the braces of `text` (`given` as the user wrote it) and returns its length with {APP}
// `folder_units` characters long.
size_t checked_length(const std::string& option, const std::string& given, const std::u16string& text,
                      size_t folder_units) {
  const std::u16string_view placeholder(kAppPlaceholder);
  size_t length = 0;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (text.compare(i, placeholder.size(), placeholder) == 0) {
      length += folder_units, i += placeholder.size();
    } else if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
      length += 1, i += 2;
    } else if (c == u'{') {
      const size_t close = text.find(u'}', i);
      const std::u16string key =
          close == std::u16string::npos ? std::u16string() : text.substr(i, close - i + 1);
      fail_main_text_brace(option, given, key.empty() ? "" : utf16_to_utf8(key).value_or(""));
    } else if (c == u'}') {
      fail_main_text_brace(option, given, "");
    } else {
      length += 1, i += 1;
    }
  }
  return length;
}

// `text` expanded with {APP} as the shortest folder, "C:\".
std::u16string shortest_form(const std::u16string& text) {
  std::u16string out;
  const std::u16string_view placeholder(kAppPlaceholder);
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, placeholder.size(), placeholder) == 0) {
      out += u"C:\\", i += placeholder.size();
    } else if ((text[i] == u'{' || text[i] == u'}') && i + 1 < text.size() && text[i + 1] == text[i]) {
      out += text[i], i += 2;
    } else {
      out += text[i], i += 1;
    }
  }
  return out;
}

bool valid_variable_name(const std::u16string& name) {
  if (name.empty()) return false;
  for (const char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

MainCommand main_command_of(const PackOptions& options) {
  MainCommand command;
  // Argument 0 is at least the main program's name; each argument adds a space and itself.
  size_t line_units = utf8_to_utf16(options.main_library).value_or(u"").size();
  for (const std::string& given : options.main_arguments) {
    std::u16string argument = wide_text("--main-argument", given);
    checked_length("--main-argument", given, argument, kShortestFolderUnits);
    line_units += 1 + quoted_argument(shortest_form(argument)).size();
    command.arguments.push_back(std::move(argument));
  }
  if (line_units > kMaxCommandLineUnits) fail_main_command_too_long(line_units, kMaxCommandLineUnits);

  std::vector<std::u16string> names;
  for (const std::string& given : options.environment) {
    std::u16string variable = wide_text("--environment", given);
    const size_t equals = variable.find(u'=');
    if (equals == std::u16string::npos) fail_variable_not_assignment(given);
    const std::u16string name = variable.substr(0, equals);
    const std::string name_text = utf16_to_utf8(name).value_or("");
    if (!valid_variable_name(name)) fail_variable_name(given, name_text);
    const std::u16string folded = fold_letter_case(name);
    const std::u16string reserved(kReservedPrefix, kReservedPrefix + sizeof kReservedPrefix - 1);
    if (folded.compare(0, reserved.size(), fold_letter_case(reserved)) == 0) fail_variable_reserved(given);
    for (const std::u16string& earlier : names) {
      if (earlier == folded) fail_variable_twice(name_text);
    }
    names.push_back(folded);
    const size_t value_units =
        checked_length("--environment", given, variable.substr(equals + 1), kShortestFolderUnits);
    if (equals + 1 + value_units > kMaxCommandLineUnits)
      fail_text_too_long("--environment", equals + 1 + value_units, kMaxCommandLineUnits);
    command.variables.push_back(std::move(variable));
  }
  return command;
}

std::u16string quoted_argument(const std::u16string& argument) {
  std::u16string quoted;
  quote_argument(argument.c_str(), [&](char16_t c, size_t count) { quoted.append(count, c); });
  return quoted;
}

void refuse_batch_main_program(const std::string& main_name) {
  const std::u16string name = fold_letter_case(utf8_to_utf16(main_name).value_or(u""));
  for (const std::u16string extension : {u".cmd", u".bat"}) {
    if (name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), fold_letter_case(extension)) == 0) {
      fail_main_batch_file(main_name);
    }
  }
}
