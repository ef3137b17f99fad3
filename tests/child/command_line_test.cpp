// Quoting of the child's arguments, checked against the rules and against the system's
// own splitter, CommandLineToArgvW, which the child's runtime follows.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "abnormal_termination.h"
#include "child/command_line.h"
#include "probe.h"

namespace {

// Quotes one argument into an empty, zeroed buffer. Each use also checks that the length reported
// back matches the terminated text, which later appends rely on to find their place.
std::wstring quoted(const std::wstring& argument, size_t capacity = 1024) {
  std::vector<wchar_t> line(capacity, L'\0');
  size_t length = 0;
  append_quoted_argument(line.data(), capacity, &length, argument.c_str());
  EXPECT_EQ(length, wcslen(line.data()));
  return line.data();
}

// The system returns the pointer array and its strings as one block, so the strings are copied out
// before a single LocalFree releases it all.
std::vector<std::wstring> split(const std::wstring& command_line) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> result(arguments, arguments + count);
  LocalFree(arguments);
  return result;
}

TEST(ArgumentQuoting, WrapsOnlyWhatTheSplitterWouldChangeAndEscapesBackslashesBeforeQuotes) {
  struct Case {
    std::wstring argument;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"abc", L"abc"},
      {L"C:\\dir\\", L"C:\\dir\\"},
      {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {L"a\\b c", L"\"a\\b c\""},
      {L"\"", L"\"\\\"\""},
      {L"a b\\\\", L"\"a b\\\\\\\\\""},
      {L"", L"\"\""},  // written out so it still counts as an argument
      {L"tab\there", L"\"tab\there\""},
      {L"line\nfeed", L"\"line\nfeed\""},
      {L"vertical\vtab", L"\"vertical\vtab\""},
      {L"\\\\server\\share", L"\\\\server\\share"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.argument), c.expected) << narrow(c.argument);
}

TEST(ArgumentQuoting, SplitterGivesEveryArgumentBackUnchanged) {
  const std::vector<std::wstring> arguments = {
      L"plain",
      L"two words",
      L"",
      L"\t",
      L"say \"hi\"",
      L"\\\"",
      L"a\\\\\"b",
      L"trailing\\\\",
      L"C:\\my dir\\",
      L"\"\"",
      L"\\",
      L"\\\\\\",
      L"a\\\\b\\\\ c",
      L"",
      L"\u00e4\u00f6\u00fc \u65e5\u672c",
      L"end\"",
  };
  std::wstring line = L"program.exe";
  for (const std::wstring& argument : arguments) line += L" " + quoted(argument);
  std::vector<std::wstring> expected = {L"program.exe"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(split(line), expected);
}

TEST(ArgumentQuoting, AppendsBehindExistingTextUpToTheLastCharacterThatFits) {
  // The capacity counts the terminating zero: seven characters and the zero fill all eight places.
  wchar_t line[8] = L"ab";
  size_t length = 2;
  append_quoted_argument(line, 8, &length, L"c d");  // "c d" quoted: 5 characters, 7 in all
  EXPECT_EQ(std::wstring(line), L"ab\"c d\"");
  EXPECT_EQ(length, 7u);
}

KORVEL_PROBE(append_one_past_capacity) {
  wchar_t line[8] = L"ab";
  size_t length = 2;
  // Quoted, this takes 6 characters; with the 2 already there and the terminating zero that makes
  // 9 for 8 places.
  append_quoted_argument(line, 8, &length, L"c de");
  return 0;
}

TEST(ArgumentQuoting, TextOneCharacterOverTheCapacityEndsTheProcessWithoutOutput) {
  expect_silent_abnormal_termination(run_probe("append_one_past_capacity"));
}

KORVEL_PROBE(print_child_command_line) {
  build_child_command_line(get_module_path());
  fputs(narrow(g_child_command_line).c_str(), stdout);
  return 0;
}

TEST(ChildCommandLine, ModulePathReplacesArgumentZeroAndArgumentsFollowOneSpaceApart) {
  // One plain argument, one that needs quotes and one that is empty; the last must appear as a
  // pair of quotes, or the child would receive one argument fewer.
  ProcessResult result = run_probe("print_child_command_line", {L"x", L"y z", L""});
  ASSERT_EQ(result.exit_code, 0u) << result.err;
  // The probe's own arguments come first: "--probe" and the probe's name.
  EXPECT_EQ(result.out, narrow(quote_argument(own_executable_path())) +
                            " --probe print_child_command_line x \"y z\" \"\"");
}

}  // namespace
