// The argument vector that run_code receives: the parent's arguments, each one unchanged
// however it had to be quoted, behind the module path as element 0.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// Sends lists of awkward arguments through a packed launcher and compares what the application
// reports with what was sent. Each ArgumentCase is one run in its own scratch folder; its
// arguments follow two fixed elements, and the report's argv lines must match the whole vector in
// order. The cases cover white space, quotes, backslashes before quotes or at the end, empty
// strings and non-ASCII text.
struct ArgumentCase {
  const char* name;
  std::vector<std::wstring> arguments;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, ReachRunCodeExactly) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");
  std::vector<std::wstring> command = {L"invoked as", L"report"};
  command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());

  ProcessResult result = run_launcher(app, command, temp);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  Report report(result.out);
  std::vector<std::wstring> expected = command;
  // Only element 0 may differ: the launcher is started as "invoked as", but run_code must see the
  // module path.
  expected[0] = app;
  EXPECT_EQ(report.values("argv"), expected);
  // For "only_empty" this is 3, so a dropped empty argument shows up here as well.
  EXPECT_EQ(report.value("argc"), std::to_wstring(expected.size()));
  EXPECT_TRUE(folder_entries(temp).empty());
}

INSTANTIATE_TEST_SUITE_P(
    HardCases, Arguments,
    testing::Values(
        ArgumentCase{"none", {}},
        ArgumentCase{"white_space",
                     {L"two words", L"tab\there", L"  ", L"new\nline", L"vertical\vtab", L" lead"}},
        ArgumentCase{"quotes", {L"say \"hi\"", L"\"", L"\"\"", L"\"leading", L"trailing\"", L"mid\"dle"}},
        ArgumentCase{"backslashes",
                     {L"a\\\\\"b", L"C:\\my dir\\", L"C:\\dir\\", L"a b\\\\", L"\\\\server\\share\\",
                      L"a\\b c", L"\\\"", L"\\", L"x\\\\\\"}},
        ArgumentCase{"empty", {L"", L"between", L"", L""}}, ArgumentCase{"only_empty", {L""}},
        ArgumentCase{"non_ascii",
                     {L"gr\u00fc\u00dfe", L"\u65e5\u672c\u8a9e \u6587\u5b57", L"\U0001F600", L"\u00e9\\"}}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

}  // namespace
