// korvel-pack's options, one row each: the name, a short form, what value it takes, which modes
// take it and where its value goes. The parser, the mode refusals and --help all read this table.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tool/command_line.h"

// What an option takes after its name.
enum class OptionValue {
  none,      // a flag: "--name" alone
  text,      // "--name VALUE" or "--name=VALUE", the value may be empty
  nonempty,  // likewise, and an empty value is refused (paths and names)
  number,    // a whole number from `minimum` to `maximum`
  repeated,  // a non-empty value, the option may be given more than once and keeps each value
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
