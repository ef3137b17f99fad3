// --main-argument and --environment: what is stored, and each refusal with its one line.
#include <gtest/gtest.h>

#include "test_folder.h"
#include "tool/main_command.h"

namespace {

const std::vector<std::string> kPack = {"--input", "app", "--main", "node.exe", "--output", "tool.exe"};

MainCommand command_for(const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = kPack;
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return main_command_of(parse_command_line(arguments));
}

std::string refusal_for(const std::vector<std::string>& extra) {
  try {
    command_for(extra);
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.exit_code, kExitUsage);
    return failure.message;
  }
  return "(accepted)";
}

TEST(MainCommand, TextsAreStoredAsGivenInOrder) {
  const MainCommand command =
      command_for({"--main-argument", "{APP}\\app\\main.js", "--environment", "NODE_PATH={APP}\\node_modules",
                   "--main-argument", "", "--main-argument=--version", "--main-argument", "{{x}} \xC3\xA9",
                   "--environment", "EMPTY=", "--environment", "Path=a=b"});
  EXPECT_EQ(command.arguments,
            (std::vector<std::u16string>{u"{APP}\\app\\main.js", u"", u"--version", u"{{x}} \u00e9"}));
  EXPECT_EQ(command.variables,
            (std::vector<std::u16string>{u"NODE_PATH={APP}\\node_modules", u"EMPTY=", u"Path=a=b"}));
  EXPECT_TRUE(command_for({}).empty());
}

TEST(MainCommand, EachRefusalHasItsLine) {
  const std::string help = " (see --help)";
  const struct {
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {{"--main-argument", "{TEMP}\\x"},
       "--main-argument '{TEMP}\\x' holds '{TEMP}', which is no placeholder: {APP} is the only one, and {{ "
       "and }} write one brace" +
           help},
      {{"--main-argument", "{app}"},
       "--main-argument '{app}' holds '{app}', which is no placeholder: {APP} is the only one, and {{ and }} "
       "write one brace" +
           help},
      {{"--main-argument", "a{b"},
       "--main-argument 'a{b' holds a brace that is not doubled: {APP} is the only one, and {{ and }} write "
       "one brace" +
           help},
      {{"--environment", "X=}"},
       "--environment 'X=}' holds a brace that is not doubled: {APP} is the only one, and {{ and }} write "
       "one brace" +
           help},
      {{"--main-argument", std::string("a\0b", 3)},
       "the value of --main-argument holds a NUL character, which Windows cannot pass on" + help},
      {{"--main-argument", "\xFF"}, "the value of --main-argument is not valid UTF-8" + help},
      {{"--environment", "NAME"}, "--environment 'NAME' is not NAME=VALUE" + help},
      {{"--environment", "=C:=C:\\"}, "--environment '=C:=C:\\': '' is not a Windows variable name" + help},
      {{"--environment", "A\tB=1"},
       "--environment 'A\\x09B=1': 'A\\x09B' is not a Windows variable name" + help},
      {{"--environment", "korvel_onefile_parent=1"},
       "--environment 'korvel_onefile_parent=1': names that begin with KORVEL_ belong to the launcher" +
           help},
      {{"--environment", "Path=a", "--environment", "PATH=b"},
       "--environment sets 'PATH' more than once" + help},
      {{"--main-argument", std::string(32767, 'x')},
       "the main program's command line is at least 32776 characters long before the caller's arguments; "
       "Windows takes at most 32767" +
           help},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_for(c.extra), c.message);
}

// argument 0 is at least the main program's name; {APP} is at least "C:\"; quoting counts.
TEST(MainCommand, TheLineMustFitBeforeTheCallersArguments) {
  const size_t room = 32767 - std::string("node.exe ").size();
  const struct {
    std::string argument;
    bool fits;
  } cases[] = {
      {std::string(room, 'x'), true},
      {std::string(room + 1, 'x'), false},
      {std::string(room - 2, 'x') + "{APP}", false},  // "C:\" is three characters
      {std::string(room - 3, 'x') + "{APP}", true},
      {std::string(room - 2, ' '), true},  // quoted: two more
      {std::string(room - 1, ' '), false},
      {std::string(room - 1, 'x') + "{{", true},  // one brace
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal_for({"--main-argument", c.argument}) == "(accepted)", c.fits) << c.argument.size();
  }
}

TEST(MainCommand, ABatchFileAsTheMainProgramIsRefusedWithTheHint) {
  for (const char* name : {"run.cmd", "RUN.BAT", "tools\\start.Cmd"}) {
    const PackFailure failure =
        pack_failure(options_for({"--input", "missing", "--main", name, "--output", "tool.exe"}));
    EXPECT_EQ(failure.exit_code, kExitBadInput);
    EXPECT_EQ(failure.message, "main program '" + std::string(name) +
                                   "': a batch file cannot be started as the main program: name its "
                                   "interpreter with --main and the script with --main-argument");
  }
}

TEST(MainCommand, QuotedAsTheLauncherQuotes) {
  const struct {
    std::u16string argument;
    std::u16string quoted;
  } cases[] = {
      {u"plain", u"plain"},
      {u"", u"\"\""},
      {u"a b", u"\"a b\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},
      {u"C:\\my dir\\", u"\"C:\\my dir\\\\\""},
      {u"C:\\dir\\", u"C:\\dir\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_argument(c.argument), c.quoted);
}

}  // namespace
