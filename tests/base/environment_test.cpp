// Environment operations: what counts as no value, and the 39-character name limit.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "abnormal_termination.h"
#include "base/environment.h"
#include "base/system_calls.h"
#include "probe.h"
#include "scoped_state.h"

namespace {

constexpr char kName[] = "KORVEL_TEST_VALUE";
constexpr char kName38[] = "KORVEL_TEST_NAME_OF_THIRTY_EIGHT_CHARS";
constexpr char kName39[] = "KORVEL_TEST_NAME_OF_THIRTY_NINE_CHARS_X";
constexpr char kName40[] = "KORVEL_TEST_NAME_OF_FORTY_CHARACTERS_XYZ";
static_assert(sizeof kName38 == 39 && sizeof kName39 == 40 && sizeof kName40 == 41);

std::wstring value_of(const char* name) {
  const wchar_t* value = get_environment_value(name);
  return value ? value : L"<none>";
}

TEST(Environment, UnsetAndEmptyGiveNone) {
  {
    ScopedVariable variable(L"KORVEL_TEST_VALUE", std::nullopt);
    EXPECT_EQ(get_environment_value(kName), nullptr);
  }
  ScopedVariable variable(L"KORVEL_TEST_VALUE", L"");
  // Proves that the variable exists with an empty value; otherwise the null below could come from
  // a variable that was never set.
  ASSERT_EQ(read_variable(L"KORVEL_TEST_VALUE"), L"");
  EXPECT_EQ(get_environment_value(kName), nullptr);
}

TEST(Environment, ValuesComeBackWholeAsFreshCopies) {
  for (size_t length : {1u, 32000u}) {
    std::wstring value(length, L'v');
    // A character outside ASCII shows up any loss from a narrow conversion on the way.
    value[0] = L'\u00e9';
    ScopedVariable variable(L"KORVEL_TEST_VALUE", value);
    wchar_t* first = get_environment_value(kName);
    wchar_t* second = get_environment_value(kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first), value);
    EXPECT_NE(first, second);  // the caller owns each copy
  }
}

// What Windows answers for a value of 40000 characters and a smaller buffer: the size it
// needs, its NUL included, with nothing copied.
DWORD WINAPI answer_size_of_long_value(LPCWSTR, LPWSTR, DWORD) { return 40001; }

TEST(Environment, ValueTooLongForItsBufferGivesNone) {
  ScopedVariable variable(L"KORVEL_TEST_VALUE", std::wstring(40000, L'v'));
  static wchar_t buffer[32768];
  // Wine keeps at most 32766 characters of a value: there the call answers as Windows does.
  const auto bound = g_system_calls.GetEnvironmentVariableW;
  if (GetEnvironmentVariableW(L"KORVEL_TEST_VALUE", buffer, 32768) < 32768) {
    g_system_calls.GetEnvironmentVariableW = answer_size_of_long_value;
  }
  EXPECT_EQ(get_environment_value(kName), nullptr);
  g_system_calls.GetEnvironmentVariableW = bound;
}

TEST(Environment, SetAndUnsetChangeTheProcessEnvironment) {
  ScopedVariable variable(L"KORVEL_TEST_VALUE", std::nullopt);
  EXPECT_TRUE(set_environment_value(kName, L"one two"));
  EXPECT_EQ(read_variable(L"KORVEL_TEST_VALUE"), L"one two");
  unset_environment_value(kName);
  EXPECT_EQ(read_variable(L"KORVEL_TEST_VALUE"), std::nullopt);
}

// Arguments: "get", "set" or "unset", and the name to use it with.
KORVEL_PROBE(environment_name) {
  const std::string name = narrow(arguments.at(1));
  if (arguments.at(0) == L"get") get_environment_value(name.c_str());
  if (arguments.at(0) == L"set") set_environment_value(name.c_str(), L"x");
  if (arguments.at(0) == L"unset") unset_environment_value(name.c_str());
  return 0;
}

// Names up to 39 characters work; one of 40 ends the process silently, whatever the operation.
TEST(Environment, NameLengthBoundIsThirtyNineCharacters) {
  struct Case {
    const char* name;
    bool fits;
  };
  for (const Case& c : {Case{kName38, true}, Case{kName39, true}, Case{kName40, false}}) {
    SCOPED_TRACE(c.name);
    if (c.fits) {
      ScopedVariable variable(widen(c.name), std::nullopt);
      EXPECT_TRUE(set_environment_value(c.name, L"fits"));
      EXPECT_EQ(value_of(c.name), L"fits");
      unset_environment_value(c.name);
      EXPECT_EQ(value_of(c.name), L"<none>");
      continue;
    }
    for (const wchar_t* operation : {L"get", L"set", L"unset"}) {
      SCOPED_TRACE(narrow(operation));
      expect_silent_abnormal_termination(run_probe("environment_name", {operation, widen(c.name)}));
    }
  }
}

}  // namespace
