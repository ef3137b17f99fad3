// What the application finds around it: the protocol variables, a fresh target directory
// per run, the parent's current directory and the parent's standard streams.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>

#include "e2e_support.h"

namespace {

// Runs the packed application in report mode under controlled surroundings and checks what it saw
// against what the test set up. The process identifiers in the report show the chain: this test
// starts the launcher as parent, and the launcher starts the child that runs the application. Each
// test uses a private temporary folder, so an empty folder after the run shows that the target
// directory was removed.
constexpr wchar_t kMainLibrary[] = L"korvel_fixture_app.dll";

// Empty text counts as a failure, so a variable without a value does not pass as a number.
bool all_digits(const std::wstring& text) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    if (!iswdigit(c)) return false;
  }
  return true;
}

TEST(ChildEnvironment, ProtocolVariablesNameTheParentItsFolderItsArgumentZeroAndThisRun) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");
  const std::wstring argv0 = L"some folder\\the app.exe";
  ProcessOptions options;
  // Values inherited from an earlier run: the parent must replace or drop every one.
  options.environment[L"KORVEL_ONEFILE_START"] = L"1700000000";
  options.environment[L"KORVEL_ONEFILE_TIME_US"] = L"123456";
  options.environment[L"KORVEL_ONEFILE_RANDOM"] = L"AAAAAAAAAAA";
  options.environment[L"KORVEL_ONEFILE_DIRECTORY"] = L"C:\\stale";
  options.environment[L"KORVEL_ORIGINAL_ARGV0"] = L"stale.exe";

  ProcessResult result = run_launcher(app, {argv0, L"report"}, temp, options);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  Report report(result.out);
  const std::wstring parent = report.value("KORVEL_ONEFILE_PARENT");
  EXPECT_EQ(parent, report.value("parent_pid"));
  EXPECT_EQ(report.value("grandparent_pid"), std::to_wstring(GetCurrentProcessId()));
  EXPECT_EQ(report.value("KORVEL_ONEFILE_DIRECTORY"), directory_part(app));
  EXPECT_EQ(report.value("KORVEL_ORIGINAL_ARGV0"), argv0);
  EXPECT_FALSE(report.has("KORVEL_ONEFILE_START"));
  const std::wstring time_us = report.value("KORVEL_ONEFILE_TIME_US");
  const std::wstring random = report.value("KORVEL_ONEFILE_RANDOM");
  EXPECT_TRUE(all_digits(time_us)) << narrow(time_us);
  EXPECT_NE(time_us, L"123456");
  EXPECT_EQ(random.size(), 11u) << narrow(random);
  EXPECT_NE(random, L"AAAAAAAAAAA");

  const std::wstring target = temp + L"\\onefile_" + parent + L"_" + time_us + L"_" + random;
  EXPECT_EQ(report.value("library"), target + L"\\" + kMainLibrary);
  EXPECT_EQ(report.value("target_exists"), L"1");
  EXPECT_EQ(report.value("data"), L"unpacked value\n");
  EXPECT_FALSE(path_exists(target));
  EXPECT_TRUE(folder_entries(temp).empty());
}

// Both runs share one temporary folder and the same executable, so only the generated name can
// keep their directories apart.
TEST(ChildEnvironment, EachLaunchGetsADirectoryOfItsOwn) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessResult first = run_launcher(app, {app, L"report"}, temp);
  ProcessResult second = run_launcher(app, {app, L"report"}, temp);
  ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  ASSERT_EQ(second.exit_code, 0u) << second.out << second.err;
  const std::wstring first_target = directory_part(Report(first.out).value("library"));
  const std::wstring second_target = directory_part(Report(second.out).value("library"));
  EXPECT_NE(first_target, second_target);
  // The target lies directly in the temporary folder, with no folder in between.
  EXPECT_EQ(directory_part(first_target), temp);
  EXPECT_EQ(directory_part(second_target), temp);
  EXPECT_TRUE(folder_entries(temp).empty());
}

// Only a live process started from the same executable file makes a child; an inherited
// value naming anything else leaves the launcher a parent, which runs the application.
TEST(ChildEnvironment, InheritedParentIdentifierOfAnythingButThisExecutableGivesParentMode) {
  const std::wstring values[] = {
      std::to_wstring(GetCurrentProcessId()),  // a live process of another executable
      L"garbage",
      L"12abc",
      L"42 ",
      L"",
      L"4294967296",
      L"-1",
      L"0",
  };
  ScratchFolder scratch;
  const std::wstring app = packed_fixture(L"app.exe");
  int index = 0;
  for (const std::wstring& value : values) {
    const std::wstring temp = scratch.make(L"temp" + std::to_wstring(index++));
    ProcessOptions options;
    options.environment[L"KORVEL_ONEFILE_PARENT"] = value;
    ProcessResult result = run_launcher(app, {app, L"report"}, temp, options);
    ASSERT_EQ(result.exit_code, 0u) << narrow(value) << ": " << result.out << result.err;
    Report report(result.out);
    EXPECT_EQ(report.value("KORVEL_ONEFILE_PARENT"), report.value("parent_pid")) << narrow(value);
    EXPECT_EQ(report.value("grandparent_pid"), std::to_wstring(GetCurrentProcessId())) << narrow(value);
    EXPECT_EQ(report.value("target_exists"), L"1") << narrow(value);
    EXPECT_TRUE(folder_entries(temp).empty()) << narrow(value);
  }
}

TEST(ChildEnvironment, ApplicationRunsInTheParentsCurrentDirectory) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring work = scratch.make(L"work folder");
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessOptions options;
  // The work folder differs from both the launcher's folder and the temporary folder, so a child
  // started in either of those would be noticed.
  options.current_directory = work;
  ProcessResult result = run_launcher(app, {app, L"report"}, temp, options);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  EXPECT_EQ(Report(result.out).value("cwd"), work);
}

TEST(ChildEnvironment, ApplicationWritesToTheParentsStandardOutputAndError) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessResult result = run_launcher(app, {app, L"streams"}, temp);
  EXPECT_EQ(result.exit_code, 0u);
  // Comparing each stream in full also shows that the launcher adds no output of its own and that
  // the two are not mixed.
  EXPECT_EQ(result.out, "to standard output\r\n");
  EXPECT_EQ(result.err, "to standard error\r\n");
}

}  // namespace
