// Spec expansion: syntax, the thirteen keys, reuse and export of per-run values, limits.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "abnormal_termination.h"
#include "base/capacities.h"
#include "base/environment.h"
#include "paths/spec_expansion.h"
#include "probe.h"
#include "scoped_state.h"

namespace {

// Checks how expand_spec replaces {KEY} placeholders while writing into a buffer of limited
// capacity. The fixture sets the per-run environment variables and argument 0 to known values, so
// most results can be compared exactly, and a test that needs fresh or other values overrides a
// variable in an inner scope. Calls go through expand, which also watches the end of the buffer.
// Cases that may end the process run in probe processes with the same fixed values in their
// environment.
constexpr wchar_t kParentValue[] = L"4242";
constexpr wchar_t kTimeMicrosecondsValue[] = L"000042";
constexpr wchar_t kStartValue[] = L"133444555666777888";
constexpr wchar_t kRandomValue[] = L"AbCdEfGh-_K";
// Twelve characters, so it needs a capacity of 13; the capacities in the PROGRAM and PROGRAM_BASE
// rows are derived from this length.
constexpr wchar_t kProgram[] = L"C:\\d\\app.exe";
constexpr wchar_t kRandomAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The output matters for a false result too: it holds what was written before the element that
// failed.
struct Expansion {
  bool result;
  std::wstring output;
};

// Expands into a buffer larger than `capacity` and checks that nothing beyond the
// capacity was written and that the output is terminated inside it.
Expansion expand(const std::wstring& spec, size_t capacity = 4096) {
  std::vector<wchar_t> buffer(capacity + 16, L'#');
  bool result = expand_spec(buffer.data(), spec.c_str(), capacity);
  size_t length = wcsnlen(buffer.data(), capacity);
  EXPECT_LT(length, capacity) << "output not terminated within its capacity";
  for (size_t i = capacity; i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], L'#') << "written past capacity at " << i;
  return {result, std::wstring(buffer.data(), length)};
}

// Removes the whole run, not just one: "C:\" becomes "C:", and text made only of backslashes
// becomes empty.
std::wstring without_trailing_backslashes(std::wstring text) {
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  return text;
}

// SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters. EXPECT is used
// because the ASSERT macros cannot stand in a function that returns a value.
std::wstring shell_folder(int folder) {
  wchar_t path[MAX_PATH + 1];
  EXPECT_EQ(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  return path;
}

// Accepts only the ASCII digits, so a sign, a blank or an empty text counts as no number.
bool all_digits(const std::wstring& text) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

int64_t file_time_now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // The result counts units of 100 nanoseconds.
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// Every test starts from fixed per-run values and a known argument 0, so that outputs are
// exact; tests that need a variable absent remove it in their own scope.
class SpecExpansion : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so these values are set again even after
  // a test in which expand_spec exported its own.
  ScopedVariable parent_{L"KORVEL_ONEFILE_PARENT", kParentValue};
  ScopedVariable time_microseconds_{L"KORVEL_ONEFILE_TIME_US", kTimeMicrosecondsValue};
  ScopedVariable start_{L"KORVEL_ONEFILE_START", kStartValue};
  ScopedVariable random_{L"KORVEL_ONEFILE_RANDOM", kRandomValue};
  ScopedArguments arguments_{{kProgram}};
};

// The capacity includes the terminator. Rows that leave out the last field run with kProgram as
// argument 0.
struct ExpansionCase {
  const wchar_t* spec;
  size_t capacity;
  bool result;
  const wchar_t* output;
  const wchar_t* argument0 = kProgram;
};

// A new '{' restarts the key name, so "{A{VERSION}" gives only the version. A key still open at
// the end is dropped and the result stays true, while an unknown key or a stray '}' stops with
// false and keeps the text before it. {PROGRAM_BASE} needs room for the uncut program: its result
// here has 8 characters, but the capacity has to be 13, for 12 characters and the terminator.
const ExpansionCase kFixedCases[] = {
    // Literal text and placeholder syntax.
    {L"", 4096, true, L""},
    {L"", 1, true, L""},
    {L"C:\\plain\\path", 4096, true, L"C:\\plain\\path"},
    {L"abc", 4, true, L"abc"},
    {L"abcd", 4, false, L"abc"},
    {L"a", 1, false, L""},
    {L"{A{VERSION}", 4096, true, L"1.5.2"},
    {L"abc{VERSION", 4096, true, L"abc"},
    {L"abc{", 4096, true, L"abc"},
    {L"x{UNKNOWN}y", 4096, false, L"x"},
    {L"x{}y", 4096, false, L"x"},
    {L"x{ VERSION}y", 4096, false, L"x"},
    {L"x{VERSIONS}y", 4096, false, L"x"},
    {L"a}b", 4096, false, L"a"},
    {L"}", 4096, false, L""},
    {L"{VERSION}}", 4096, false, L"1.5.2"},
    // Keys with fixed values, names in any ASCII case.
    {L"{VERSION}", 4096, true, L"1.5.2"},
    {L"{version}", 4096, true, L"1.5.2"},
    {L"{FILE_VERSION}", 4096, true, L"1.5.2-file"},
    {L"{File_Version}", 4096, true, L"1.5.2-file"},
    {L"{PRODUCT_VERSION}", 4096, true, L"1.5.2-product"},
    {L"{PID}", 4096, true, kParentValue},
    {L"{pid}", 4096, true, kParentValue},
    {L"{RANDOM}", 4096, true, kRandomValue},
    {L"{RANDOM}\\{random}", 4096, true, L"AbCdEfGh-_K\\AbCdEfGh-_K"},
    {L"{TIME_US}", 4096, true, kTimeMicrosecondsValue},
    {L"{TIME_US}{Time_Us}", 4096, true, L"000042000042"},
    {L"{TIME}", 4096, true, kStartValue},
    {L"{TIME}_{time}", 4096, true, L"133444555666777888_133444555666777888"},
    {L"{PROGRAM}", 4096, true, kProgram},
    {L"{program}", 4096, true, kProgram},
    // PROGRAM_BASE drops a final ".exe" in any case; PROGRAM_DIR cuts at the last backslash.
    {L"{PROGRAM_BASE}", 4096, true, L"C:\\d\\app"},
    {L"{Program_Base}", 4096, true, L"app", L"app.EXE"},
    {L"{PROGRAM_BASE}", 4096, true, L"app", L"app"},
    {L"{PROGRAM_BASE}", 4096, true, L"x.exe", L"x.exe.exe"},
    {L"{PROGRAM_BASE}", 4096, true, L"", L".exe"},
    {L"{PROGRAM_BASE}", 4096, true, L"C:\\d.exe\\app", L"C:\\d.exe\\app"},
    {L"{PROGRAM_DIR}", 4096, true, L"C:\\d"},
    {L"{program_dir}", 4096, true, L"app.exe", L"app.exe"},
    {L"{PROGRAM_DIR}", 4096, true, L"C:/d/app.exe", L"C:/d/app.exe"},
    {L"{PROGRAM_DIR}", 4096, true, L"C:", L"C:\\app.exe"},
    {L"{PROGRAM_DIR}", 4096, true, L"\\\\srv\\share", L"\\\\srv\\share\\app.exe"},
    // Both cut only what {PROGRAM} appended, never the text before it.
    {L".exe{PROGRAM_BASE}", 4096, true, L".exe", L""},
    {L"a\\b{PROGRAM_DIR}", 4096, true, L"a\\bapp.exe", L"app.exe"},
    {L"{PROGRAM_DIR}\\{PROGRAM_BASE}.log", 4096, true, L"C:\\d\\C:\\d\\app.log"},
    // Values that exactly fit, and literal text that no longer does after them.
    {L"{VERSION}", 6, true, L"1.5.2"},
    {L"ab{VERSION}", 8, true, L"ab1.5.2"},
    {L"{RANDOM}", 12, true, kRandomValue},
    {L"{PROGRAM_BASE}", 13, true, L"C:\\d\\app"},
    {L"{VERSION}x", 6, false, L"1.5.2"},
};

TEST_F(SpecExpansion, FixedValuesAndSyntax) {
  for (const ExpansionCase& row : kFixedCases) {
    SCOPED_TRACE(testing::Message() << "spec " << narrow(row.spec) << ", capacity " << row.capacity
                                    << ", argument 0 " << narrow(row.argument0));
    // Replaces the fixture's argument vector for this row only, so a row with its own argument 0
    // does not affect the next.
    ScopedArguments arguments({row.argument0});
    Expansion expansion = expand(row.spec, row.capacity);
    EXPECT_EQ(expansion.result, row.result);
    EXPECT_EQ(expansion.output, row.output);
  }
}

TEST_F(SpecExpansion, FolderKeysGiveWhatTheSystemReportsWithoutTrailingBackslashes) {
  // The raw text is kept to prove that there is a backslash to remove; without one the comparisons
  // below would pass even if nothing were trimmed.
  std::wstring raw_temp = system_temp_folder();
  ASSERT_EQ(raw_temp.back(), L'\\');  // so the removal is really exercised
  std::wstring temp = without_trailing_backslashes(raw_temp);
  // The expected folders come from the system at run time, because they differ between users and
  // machines.
  std::wstring home = without_trailing_backslashes(shell_folder(CSIDL_PROFILE));
  std::wstring cache = without_trailing_backslashes(shell_folder(CSIDL_LOCAL_APPDATA));
  ASSERT_FALSE(temp.empty());
  ASSERT_FALSE(home.empty());
  ASSERT_FALSE(cache.empty());
  const struct {
    const wchar_t* spec;
    std::wstring output;
  } rows[] = {
      {L"{TEMP}", temp},
      {L"{temp}\\x", temp + L"\\x"},
      {L"{A{TEMP}", temp},
      {L"{HOME}", home},
      {L"{Home}\\y", home + L"\\y"},
      {L"{CACHE_DIR}", cache},
      {L"{cache_dir}\\z", cache + L"\\z"},
      {L"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}", temp + L"\\onefile_4242_000042_AbCdEfGh-_K"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.spec));
    Expansion expansion = expand(row.spec);
    EXPECT_TRUE(expansion.result);
    EXPECT_EQ(expansion.output, row.output);
  }
}

// GetTempPathW reads TMP first, which lets a test choose the folder text.
TEST_F(SpecExpansion, BackslashRemovalLooksAtTheWholeOutput) {
  {
    ScopedVariable tmp(L"TMP", L"C:\\");
    ASSERT_EQ(system_temp_folder(), L"C:\\");
    EXPECT_EQ(expand(L"{TEMP}").output, L"C:");
    EXPECT_EQ(expand(L"{TEMP}\\x").output, L"C:\\x");
  }
  ScopedVariable tmp(L"TMP", L"\\\\");
  if (system_temp_folder() != L"\\\\") GTEST_SKIP() << "this system does not take \\\\ as a temporary folder";
  const struct {
    const wchar_t* spec;
    const wchar_t* output;
  } rows[] = {
      {L"{TEMP}", L""},
      {L"a\\\\{TEMP}", L"a"},                                // literal backslashes before the key go as well
      {L"\\\\{TEMP}x", L"x"},                                // never before the first character
      {L"{VERSION}\\{TEMP}\\", L"1.5.2\\"},                  // later literal text is kept
      {L"a\\{RANDOM}\\{PID}\\", L"a\\AbCdEfGh-_K\\4242\\"},  // other keys remove nothing
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.spec));
    Expansion expansion = expand(row.spec);
    EXPECT_TRUE(expansion.result);
    EXPECT_EQ(expansion.output, row.output);
  }
}

TEST_F(SpecExpansion, TempFailsWhenTheFolderIsUnavailableOrDoesNotFit) {
  std::wstring raw_temp = system_temp_folder();
  Expansion fits = expand(L"ab{TEMP}", 2 + raw_temp.size() + 1);
  EXPECT_TRUE(fits.result);
  EXPECT_EQ(fits.output, L"ab" + without_trailing_backslashes(raw_temp));

  Expansion too_small = expand(L"ab{TEMP}\\x", 2 + raw_temp.size());
  EXPECT_FALSE(too_small.result);
  EXPECT_EQ(too_small.output, L"ab");

  // Longer than the output can hold: GetTempPathW fails, and its lookup done again for long
  // folders does not fit.
  ScopedVariable tmp(L"TMP", L"C:\\" + std::wstring(5000, L'a'));
  ASSERT_EQ(GetTempPathW(0, nullptr), 0u) << "precondition: the temporary folder query fails";
  Expansion failed = expand(L"ab{TEMP}\\x");
  EXPECT_FALSE(failed.result);
  EXPECT_EQ(failed.output, L"ab");
}

// GetTempPathW gives nothing for a folder of 259 characters or more; the folder is then found
// where the system looks for it: TMP, else TEMP.
TEST_F(SpecExpansion, TempLongerThanTheSystemQueryAnswersIsFoundWhereItLooks) {
  const std::wstring long_folder = L"C:\\" + std::wstring(300, L'a');
  const struct {
    std::optional<std::wstring> tmp, temp;
  } rows[] = {{long_folder, L"C:\\short"}, {std::nullopt, long_folder}};
  for (const auto& row : rows) {
    ScopedVariable tmp(L"TMP", row.tmp);
    ScopedVariable temp(L"TEMP", row.temp);
    ASSERT_EQ(GetTempPathW(0, nullptr), 0u) << "precondition: the temporary folder query fails";
    Expansion expansion = expand(L"{TEMP}\\x");
    EXPECT_TRUE(expansion.result);
    EXPECT_EQ(expansion.output, long_folder + L"\\x");
  }
}

// The start that every run's directory name has, which the sweep of ended runs looks for.
TEST_F(SpecExpansion, RunNameStartIsTheLastComponentUpToItsFirstPerRunKey) {
  const struct {
    const wchar_t* spec;
    bool found;
    const wchar_t* start;
  } rows[] = {
      {L"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}", true, L"onefile_"},
      {L"{TEMP}\\{VERSION}-{time}", true, L"1.5.2-"},  // other keys expand, names in any case
      {L"{TEMP}\\{RANDOM}", true, L""},
      {L"{TEMP}\\fixed", false, L""},
      {L"{TEMP}\\run_{PID}\\app", false, L""},  // per run only in a folder above
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.spec));
    wchar_t start[kPathCapacity];
    EXPECT_EQ(expand_run_name_start(start, row.spec, kPathCapacity), row.found);
    if (row.found) {
      EXPECT_STREQ(start, row.start);
    }
  }
}

// The first three lengths lie on either side of 1024 and the last far above it, so that both the
// edge and a long overrun are tried. An over-long name has to end like any other unknown key, with
// the text before it kept.
TEST_F(SpecExpansion, KeyNamesTooLongForTheKeyBufferAreUnknown) {
  for (size_t length : {1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(length);
    Expansion expansion = expand(L"ab{" + std::wstring(length, L'K') + L"}cd");
    EXPECT_FALSE(expansion.result);
    EXPECT_EQ(expansion.output, L"ab");
  }
  // A new '{' forgets the over-long name entirely.
  Expansion restarted = expand(L"{" + std::wstring(5000, L'K') + L"{VERSION}");
  EXPECT_TRUE(restarted.result);
  EXPECT_EQ(restarted.output, L"1.5.2");
  // The name starts with a valid key and is then filled with blanks. It must not match by being
  // cut to its beginning or by having its blanks trimmed.
  Expansion padded = expand(L"{VERSION" + std::wstring(2000, L' ') + L"}");
  EXPECT_FALSE(padded.result);
}

bool is_random_string(const std::wstring& value, int64_t, int64_t) {
  return value.size() == 11 && value.find_first_not_of(kRandomAlphabet) == std::wstring::npos;
}

bool is_six_digits(const std::wstring& value, int64_t, int64_t) {
  return value.size() == 6 && all_digits(value);
}

// A system file time taken between `before` and `after`.
bool is_file_time_between(const std::wstring& value, int64_t before, int64_t after) {
  if (!all_digits(value)) return false;
  const int64_t time = std::stoll(value);
  return time >= before && time <= after;
}

// A key whose variable is missing (or, for {RANDOM}, empty) gets a fresh value, the same for
// every use in the spec and in later calls, exported in its variable.
TEST_F(SpecExpansion, FreshValuesAreMadeOnceAndExported) {
  struct Case {
    const wchar_t* key;
    const wchar_t* variable;
    std::vector<std::optional<std::wstring>> inherited;
    bool (*well_formed)(const std::wstring& value, int64_t before, int64_t after);
  };
  const Case cases[] = {
      {L"{RANDOM}", L"KORVEL_ONEFILE_RANDOM", {std::nullopt, std::wstring(L"")}, is_random_string},
      {L"{TIME_US}", L"KORVEL_ONEFILE_TIME_US", {std::nullopt}, is_six_digits},
      {L"{TIME}", L"KORVEL_ONEFILE_START", {std::nullopt}, is_file_time_between},
  };
  for (const Case& c : cases) {
    for (const std::optional<std::wstring>& inherited : c.inherited) {
      SCOPED_TRACE(narrow(c.key) + (inherited ? " set to the empty string" : " not set"));
      ScopedVariable variable(c.variable, inherited);
      const int64_t before = file_time_now();
      // "." is in none of the values' alphabets ("-" and "_" are in {RANDOM}'s).
      Expansion expansion = expand(std::wstring(c.key) + L"." + c.key);
      const int64_t after = file_time_now();
      ASSERT_TRUE(expansion.result);
      const std::wstring first = expansion.output.substr(0, expansion.output.find(L'.'));
      EXPECT_TRUE(c.well_formed(first, before, after)) << narrow(first);
      EXPECT_EQ(expansion.output, first + L"." + first);
      EXPECT_EQ(read_variable(c.variable), first);
      EXPECT_EQ(expand(c.key).output, first);  // a later call reuses it too
    }
  }
}

// The zero fill only shows below 100000 microseconds, a tenth of every second: sample
// the clock until such a value has come by; not seeing one in 400 samples is a failure.
TEST_F(SpecExpansion, FreshMicrosecondsAreZeroFilled) {
  bool zero_filled_seen = false;
  for (int attempt = 0; attempt < 400 && !zero_filled_seen; ++attempt) {
    ScopedVariable time_microseconds(L"KORVEL_ONEFILE_TIME_US", std::nullopt);
    std::wstring value = expand(L"{TIME_US}").output;
    ASSERT_EQ(value.size(), 6u) << narrow(value);
    ASSERT_TRUE(all_digits(value)) << narrow(value);
    zero_filled_seen = value[0] == L'0';
    if (!zero_filled_seen) Sleep(3);
  }
  EXPECT_TRUE(zero_filled_seen) << "no value below 100000 in 400 samples";
}

// These three keys copy an inherited value as it is, whatever its form or length, and leave the
// variable unchanged. {PID} is stricter: the table of limits below has inherited values with a
// letter, a blank or a sign that end the process.
TEST_F(SpecExpansion, InheritedValuesAreTakenUnchecked) {
  const struct {
    const wchar_t* variable;
    const wchar_t* value;
    const wchar_t* spec;
  } rows[] = {
      {L"KORVEL_ONEFILE_TIME_US", L"not a time", L"{TIME_US}"},
      {L"KORVEL_ONEFILE_START", L"-5", L"{TIME}"},
      {L"KORVEL_ONEFILE_RANDOM", L"x", L"{RANDOM}"},
      {L"KORVEL_ONEFILE_RANDOM", L"far longer than eleven", L"{RANDOM}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.value));
    ScopedVariable variable(row.variable, row.value);
    Expansion expansion = expand(row.spec);
    EXPECT_TRUE(expansion.result);
    EXPECT_EQ(expansion.output, row.value);
    EXPECT_EQ(read_variable(row.variable), row.value);
  }
}

TEST_F(SpecExpansion, PidWithoutParentVariableIsOwnProcessIdentifier) {
  for (const std::optional<std::wstring>& inherited :
       {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
    ScopedVariable parent(L"KORVEL_ONEFILE_PARENT", inherited);
    Expansion expansion = expand(L"{PID}");
    EXPECT_TRUE(expansion.result);
    EXPECT_EQ(expansion.output, std::to_wstring(GetCurrentProcessId()));
    EXPECT_EQ(read_variable(L"KORVEL_ONEFILE_PARENT"), inherited);  // the key exports nothing
  }
}

// Argument: the length of a key name far beyond the key buffer and the stack, so that
// writing it past the buffer could not go unnoticed.
KORVEL_PROBE(expand_spec_with_huge_key) {
  // With 8000000 characters of two bytes the name takes about 16 megabytes, far more than the
  // usual stack of one megabyte.
  std::wstring spec = L"ab{" + std::wstring(std::stoul(arguments.at(0)), L'K') + L"}";
  wchar_t output[16];
  // The condition covers both checks: 1 means that the expansion returned false and left exactly
  // "ab", 2 that either was wrong. Neither is 0, and a crash ends with a different code, so the
  // outcomes can be told apart.
  return expand_spec(output, spec.c_str(), 16) || wcscmp(output, L"ab") != 0 ? 2 : 1;
}

TEST(SpecExpansionLimits, HugeKeyNameIsOnlyUnknown) {
  ProcessResult result = run_probe("expand_spec_with_huge_key", {L"8000000"});
  // Printed in hexadecimal because the exit codes of crashes are easier to recognise that way.
  EXPECT_EQ(result.exit_code, 1u) << std::hex << result.exit_code;
  EXPECT_EQ(result.err, "");
}

// Arguments: spec, capacity, then argument 0 if there is to be an argument vector.
// Ends with 0 for true and 1 for false, unless the expansion ends the process.
KORVEL_PROBE(expand_spec) {
  // Stays empty when no third argument is passed, which is how a row asks for a run without an
  // argument vector.
  std::vector<std::wstring> program;
  if (arguments.size() > 2) program.push_back(arguments[2]);
  ScopedArguments installed(program);
  // Exactly as large as the capacity passed on, without the spare room that expand adds.
  std::vector<wchar_t> output(std::stoul(arguments.at(1)));
  return expand_spec(output.data(), arguments.at(0).c_str(), output.size()) ? 0 : 1;
}

TEST(SpecExpansionLimits, KeyValuesThatDoNotFitEndTheProcess) {
  const std::map<std::wstring, std::optional<std::wstring>> fixed = {
      {L"KORVEL_ONEFILE_PARENT", kParentValue},
      {L"KORVEL_ONEFILE_TIME_US", kTimeMicrosecondsValue},
      {L"KORVEL_ONEFILE_START", kStartValue},
      {L"KORVEL_ONEFILE_RANDOM", kRandomValue},
  };
  constexpr uint32_t kAbnormal = 0xFFFFFFFF;  // stands for abnormal_termination_status()
  const struct {
    const char* label;
    const wchar_t* spec;
    size_t capacity;
    const wchar_t* argument0;  // null: no argument vector at all
    std::map<std::wstring, std::optional<std::wstring>> changes;
    uint32_t exit_code;
  } rows[] = {
      {"version exactly at", L"{VERSION}", 6, kProgram, {}, 0},
      {"version one over", L"{VERSION}", 5, kProgram, {}, kAbnormal},
      {"inherited random one over", L"{RANDOM}", 11, kProgram, {}, kAbnormal},
      {"fresh random one over",
       L"{RANDOM}",
       11,
       kProgram,
       {{L"KORVEL_ONEFILE_RANDOM", std::nullopt}},
       kAbnormal},
      {"microseconds one over", L"{TIME_US}", 6, kProgram, {}, kAbnormal},
      {"fresh time one over", L"{TIME}", 10, kProgram, {{L"KORVEL_ONEFILE_START", std::nullopt}}, kAbnormal},
      {"pid exactly at", L"{PID}", 5, kProgram, {}, 0},
      {"pid one over", L"{PID}", 4, kProgram, {}, kAbnormal},
      {"own pid one over", L"{PID}", 1, kProgram, {{L"KORVEL_ONEFILE_PARENT", std::nullopt}}, kAbnormal},
      {"pid with a letter", L"{PID}", 4096, kProgram, {{L"KORVEL_ONEFILE_PARENT", L"12a"}}, kAbnormal},
      {"pid with a leading blank", L"{PID}", 4096, kProgram, {{L"KORVEL_ONEFILE_PARENT", L" 12"}}, kAbnormal},
      {"pid with a sign", L"{PID}", 4096, kProgram, {{L"KORVEL_ONEFILE_PARENT", L"+12"}}, kAbnormal},
      {"program without argument vector", L"{PROGRAM}", 4096, nullptr, {}, kAbnormal},
      {"program base without argument vector", L"{PROGRAM_BASE}", 4096, nullptr, {}, kAbnormal},
      {"program one over", L"{PROGRAM}", 12, kProgram, {}, kAbnormal},
      {"program base exactly at", L"x{PROGRAM_BASE}", 14, kProgram, {}, 0},
      {"program base one over", L"x{PROGRAM_BASE}", 13, kProgram, {}, kAbnormal},
      {"home one over", L"{HOME}", 3, kProgram, {}, kAbnormal},
      {"cache one over", L"{CACHE_DIR}", 3, kProgram, {}, kAbnormal},
      {"unknown key is only false", L"{NOPE}", 4096, kProgram, {}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ProcessOptions options;
    options.environment = fixed;
    for (const auto& [name, value] : row.changes) options.environment[name] = value;
    std::vector<std::wstring> arguments = {row.spec, std::to_wstring(row.capacity)};
    if (row.argument0) arguments.push_back(row.argument0);
    ProcessResult result = run_probe("expand_spec", arguments, options);
    if (row.exit_code == kAbnormal) {
      expect_silent_abnormal_termination(result);
    } else {
      EXPECT_EQ(result.exit_code, row.exit_code);
      EXPECT_EQ(result.err, "");
    }
  }
}

}  // namespace
