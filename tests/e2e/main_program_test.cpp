// An executable as the main program: it is started itself as the child, from the target
// directory, with the parent's arguments, handles, environment and current directory; its exit
// code passes through, and a program that cannot be started fails as a launch does.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

constexpr wchar_t kProgram[] = L"korvel_fixture_program.exe";

// The Subsystem field of an executable's optional header.
unsigned subsystem_of(const std::wstring& executable) {
  const std::string image = read_file(executable);
  if (image.size() < 0x40) return 0;
  uint32_t pe_offset = 0;
  memcpy(&pe_offset, image.data() + 0x3C, sizeof pe_offset);
  uint16_t subsystem = 0;
  if (pe_offset + 24 + 70 > image.size()) return 0;
  memcpy(&subsystem, image.data() + pe_offset + 24 + 68, sizeof subsystem);
  return subsystem;
}

TEST(MainProgram, RunsFromTheTargetDirectoryWithTheParentsArgumentsEnvironmentAndDirectory) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring cwd = scratch.make(L"current dir");
  const std::wstring app = packed_fixture(L"program.exe");
  const std::wstring argv0 = L"some folder\\the app.exe";
  ProcessOptions options;
  options.current_directory = cwd;
  ProcessResult result = run_launcher(app, {argv0, L"report", L"two words", L"", L"a\\\"b"}, temp, options);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  Report report(result.out);

  // The program's parent is the launcher; the launcher's parent is this test.
  const std::wstring parent = report.value("KORVEL_ONEFILE_PARENT");
  EXPECT_EQ(parent, report.value("parent_pid"));
  EXPECT_EQ(report.value("grandparent_pid"), std::to_wstring(GetCurrentProcessId()));
  const std::wstring target = temp + L"\\onefile_" + parent + L"_" + report.value("KORVEL_ONEFILE_TIME_US") +
                              L"_" + report.value("KORVEL_ONEFILE_RANDOM");
  const std::wstring program = target + L"\\" + kProgram;
  // Argument 0 and the program's own path are the unpacked program, so that it finds its files
  // beside itself; the other arguments are the parent's.
  EXPECT_EQ(report.values("argv"),
            (std::vector<std::wstring>{program, L"report", L"two words", L"", L"a\\\"b"}));
  EXPECT_EQ(report.value("library"), program);
  EXPECT_EQ(report.value("data"), L"unpacked value\n");
  EXPECT_EQ(report.value("cwd"), cwd);
  EXPECT_EQ(report.value("KORVEL_ONEFILE_DIRECTORY"), directory_part(app));
  EXPECT_EQ(report.value("KORVEL_ORIGINAL_ARGV0"), argv0);
  EXPECT_FALSE(path_exists(target));
  EXPECT_TRUE(folder_entries(temp).empty());
}

TEST(MainProgram, ExitCodesAndAnExceptionCodePassThroughAndTheDirectoryGoes) {
  struct Case {
    std::vector<std::wstring> arguments;
    uint32_t expected;
  };
  const Case cases[] = {{{L"exit", L"0"}, 0},
                        {{L"exit", L"3"}, 3},
                        {{L"exit", L"-5"}, 0xFFFFFFFBu},
                        {{L"exit", L"0x80000001"}, 0x80000001u},
                        {{L"crash"}, 0xC0000005u}};
  ScratchFolder scratch;
  const std::wstring app = packed_fixture(L"program.exe");
  for (const Case& c : cases) {
    const std::wstring temp = scratch.make(L"temp " + std::to_wstring(c.expected));
    std::vector<std::wstring> command = {app};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    ProcessResult result = run_launcher(app, command, temp);
    EXPECT_EQ(result.exit_code, c.expected) << std::hex << c.expected;
    EXPECT_EQ(result.err, "") << std::hex << c.expected;
    EXPECT_TRUE(folder_entries(temp).empty()) << std::hex << c.expected;
  }
}

TEST(MainProgram, StandardStreamsAreTheParents) {
  ScratchFolder scratch;
  const std::wstring app = packed_fixture(L"program.exe");
  ProcessResult result = run_launcher(app, {app, L"streams"}, scratch.make(L"temp"));
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.out, "to standard output\r\n");  // the program's C runtime writes text mode
  EXPECT_EQ(result.err, "to standard error\r\n");
}

// The template is the program's own subsystem unless --console or --gui says otherwise; either
// way the program runs as it is.
TEST(MainProgram, LauncherTakesTheProgramsSubsystemUnlessAnOptionSaysOtherwise) {
  const struct {
    const wchar_t* packed;
    unsigned subsystem;
  } cases[] = {{L"program.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI},
               {L"program_gui.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
               {L"program_gui_console.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI}};
  ScratchFolder scratch;
  for (const auto& c : cases) {
    const std::wstring app = packed_fixture(c.packed);
    EXPECT_EQ(subsystem_of(app), c.subsystem) << narrow(c.packed);
    ProcessResult result = run_launcher(app, {app, L"exit", L"9"}, scratch.make(c.packed));
    EXPECT_EQ(result.exit_code, 9u) << narrow(c.packed) << result.err;
  }
}

// The loader finds the program's DLLs beside it in the target directory; without them the
// program never runs, and the run ends as a failed launch, its directory removed. (The loader
// also looks in the current directory, as for any program: the runs start in one without DLLs.)
TEST(MainProgram, DllsComeFromTheTargetDirectoryAndAProgramThatCannotStartFailsAsALaunch) {
  ScratchFolder scratch;
  ProcessOptions options;
  options.current_directory = scratch.make(L"current dir");
  const std::wstring with_dll = packed_fixture(L"dll_program.exe");
  const std::wstring with_dll_temp = scratch.make(L"with dll");
  ProcessResult ran = run_launcher(with_dll, {with_dll, L"exit", L"4"}, with_dll_temp, options);
  EXPECT_EQ(ran.exit_code, 4u) << ran.err;
  EXPECT_TRUE(folder_entries(with_dll_temp).empty());

  const struct {
    const wchar_t* packed;
    uint32_t error;
  } failures[] = {{L"missing_dll.exe", ERROR_MOD_NOT_FOUND}, {L"damaged_program.exe", ERROR_BAD_EXE_FORMAT}};
  for (const auto& c : failures) {
    const std::wstring temp = scratch.make(c.packed);
    const std::wstring app = packed_fixture(c.packed);
    ProcessResult result = run_launcher(app, {app, L"exit", L"0"}, temp, options);
    EXPECT_EQ(result.exit_code, 2u) << narrow(c.packed);
    EXPECT_EQ(result.out, "") << narrow(c.packed);
    EXPECT_EQ(result.err, system_error_line("Error, couldn't launch child", c.error)) << narrow(c.packed);
    EXPECT_TRUE(folder_entries(temp).empty()) << narrow(c.packed);
  }
}

// Our executable started again while its parent runs takes the child's role and runs the
// program from the same target directory, unpacking nothing.
TEST(MainProgram, LauncherStartedAgainByTheProgramRunsItFromTheSameDirectory) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"program.exe");
  ProcessResult result = run_launcher(app, {app, L"relaunch", app}, temp);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  Report report(result.out);
  const std::wstring target = report.value("target");
  EXPECT_EQ(report.value("library"), target + L"\\" + kProgram);
  const std::vector<std::wstring> argv = report.values("argv");
  EXPECT_EQ(argv, (std::vector<std::wstring>{target + L"\\" + kProgram, L"report"}));
  EXPECT_TRUE(folder_entries(temp).empty());
}

// Cached, the program runs from the published cache directory, again the parent's own child,
// and a later start reuses the directory.
TEST(MainProgram, CachedItRunsFromThePublishedDirectoryAndAgainWithoutUnpacking) {
  ScratchFolder scratch;
  const std::wstring folder = cache_name_folder(L"korvel-test-program");
  remove_tree(folder);
  const std::wstring app = packed_fixture(L"program_cached.exe");
  ProcessResult first = run_launcher(app, {app, L"report"}, scratch.make(L"temp first"));
  ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  const std::vector<std::wstring> published = published_caches(folder);
  ASSERT_EQ(published.size(), 1u);
  Report report(first.out);
  EXPECT_EQ(report.value("library"), folder + L"\\" + published[0] + L"\\" + kProgram);
  EXPECT_EQ(report.value("parent_pid"), report.value("KORVEL_ONEFILE_PARENT"));
  EXPECT_EQ(report.value("data"), L"unpacked value\n");

  ProcessResult again = run_launcher(app, {app, L"exit", L"5"}, scratch.make(L"temp again"));
  EXPECT_EQ(again.exit_code, 5u) << again.err;
  EXPECT_EQ(published_caches(folder), published);
  EXPECT_TRUE(other_cache_folders(folder).empty());
  remove_tree(folder);
}

}  // namespace
