// The built korvel-pack executable: exit codes and the exact lines it prints.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "test_folder.h"
#include "packer_version.h"
#include "test_dlls.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

struct ToolRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Starts korvel-pack with stdout and stderr sent to files in `capture` (so stderr is no terminal).
pid_t start_tool(const std::vector<std::string>& arguments, const TestFolder& capture) {
  std::vector<char*> argv = {const_cast<char*>(KORVEL_PACK_EXECUTABLE)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string out_path = capture.path("stdout"), err_path = capture.path("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

ToolRun run_tool_as_given(const std::vector<std::string>& arguments) {
  TestFolder capture;
  int status = 0;
  waitpid(start_tool(arguments, capture), &status, 0);
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(capture.path("stdout")),
                 read_file(capture.path("stderr"))};
}

// With --quiet, so that stderr holds only what always prints: the line of a failure.
ToolRun run_tool(std::vector<std::string> arguments) {
  arguments.push_back("--quiet");
  return run_tool_as_given(arguments);
}

TEST(Tool, HelpGoesToStdout) {
  const ToolRun run = run_tool({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.rfind("usage: korvel-pack --input DIR --main NAME --output FILE.exe", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Exit codes: 0 success, 1 bad input or failed packing, 2 usage error."),
            std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(Tool, ExitCodesAndMessages) {
  TestFolder folder;
  folder.write("app/main.dll", "MZ");
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
  } cases[] = {
      {{}, 2, "korvel-pack: option --input is required (see --help)\n"},
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("b"), "--level",
        "99"},
       2,
       "korvel-pack: option --level takes a whole number from 1 to 22, not '99' (see --help)\n"},
      {{"--input", folder.path("missing"), "--main", "main.dll", "--block-output", folder.path("b")},
       1,
       "korvel-pack: input folder '" + folder.path("missing") + "' does not exist\n"},
      {{"--input", folder.path("app"), "--main", "other.dll", "--block-output", folder.path("b")},
       1,
       "korvel-pack: main library 'other.dll' not found in the input folder\n"},
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("no/b")},
       1,
       "korvel-pack: output folder '" + folder.path("no") + "' does not exist\n"},
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("b"), "--level",
        "1"},
       0,
       ""},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_tool(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(read_file(folder.path("b")).substr(0, 3), "KAY");
}

TEST(Tool, VersionAloneIsKorvelPacksOwn) {
  const ToolRun run = run_tool_as_given({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string("korvel-pack ") + kPackerVersion + "\n");
  EXPECT_EQ(run.err, "");
}

// A pack on a terminal draws its progress line, clears it and ends with the summary; into a pipe
// it writes the summary only, and with --quiet nothing.
TEST(Tool, ProgressAndSummaryOnATerminalInAPipeAndQuiet) {
  TestFolder work;
  work.write("app/main.dll", std::string(100000, 'm'));
  work.write("app/data/noise.bin", incompressible_bytes(200000));
  const std::string block = work.path("app.block");
  const std::vector<std::string> pack = {"--input", work.path("app"), "--main", "main.dll", "--block-output",
                                         block,     "--level",        "3"};
  // The summary up to its time: "... 300.0 kB → 200.4 kB (66.8 %) in ".
  const auto summary_start = [&] {
    const double size = static_cast<double>(read_file(block).size());
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "%.1f kB (%.1f %%) in ", size / 1000, 100 * size / 300000);
    return "korvel-pack: wrote " + block + ": 2 files, 300.0 kB \xE2\x86\x92 " + sizes;
  };
  const std::regex time_and_end("[0-9]+\\.[0-9] s\r?\n");

  const ToolRun piped = run_tool_as_given(pack);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  const std::string start = summary_start();
  ASSERT_EQ(piped.err.substr(0, start.size()), start) << piped.err;
  EXPECT_TRUE(std::regex_match(piped.err.substr(start.size()), time_and_end)) << piped.err;

  // script(1) runs the pack on a pseudo-terminal, which turns each "\n" into "\r\n".
  std::string command = KORVEL_PACK_EXECUTABLE;
  for (const std::string& argument : pack) command += " '" + argument + "'";
  const ProgramRun terminal = run_program("script", {"-q", "-e", "-c", command, "/dev/null"});
  ASSERT_EQ(terminal.exit_code, 0) << terminal.output;
  EXPECT_EQ(terminal.output.rfind("\rkorvel-pack: ", 0), 0u) << terminal.output;
  EXPECT_NE(terminal.output.find(" kB read, "), std::string::npos) << terminal.output;
  const size_t summary = terminal.output.find(summary_start());
  ASSERT_NE(summary, std::string::npos) << terminal.output;
  EXPECT_TRUE(std::regex_match(terminal.output.substr(summary + start.size()), time_and_end))
      << terminal.output;
  // Cleared before the summary: spaces over the line drawn, between two carriage returns.
  const size_t cleared = terminal.output.rfind('\r', summary - 2);
  EXPECT_EQ(terminal.output.substr(cleared, summary - cleared),
            "\r" + std::string(summary - cleared - 2, ' ') + "\r");

  const ToolRun quiet = run_tool(pack);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err + quiet.out, "");
}

// The same folder packs to the same executable, byte for byte, whatever order the folder lists
// its files in and however many threads compress: no time stamp or path of the build gets in.
TEST(Tool, SameFolderPacksToTheSameExecutable) {
  // The built tool finds the templates beside itself, in the kit it was built into.
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder first, second, first_output, second_output;
  const std::string data(300000, 'd');
  first.write("main.dll", main_library_image() + data);
  for (const char* name : {"a/one.txt", "b/two.bin", "c.txt"}) first.write(name, name + data);
  for (const char* name : {"c.txt", "b/two.bin", "a/one.txt"}) second.write(name, name + data);
  second.write("main.dll", main_library_image() + data);
  const ToolRun once = run_tool({"--input", first.path(), "--main", "main.dll", "--output",
                                 first_output.path("app.exe"), "--level", "3", "--threads", "4"});
  const ToolRun again = run_tool({"--input", second.path(), "--main", "main.dll", "--output",
                                  second_output.path("app.exe"), "--level", "3", "--threads", "1"});
  ASSERT_EQ(once.exit_code, 0) << once.err;
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const std::string executable = read_file(first_output.path("app.exe"));
  EXPECT_EQ(executable.substr(0, 2), "MZ");
  EXPECT_TRUE(executable == read_file(second_output.path("app.exe"))) << "the two packs differ";
}

}  // namespace

namespace {

std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  return names;
}

// Interrupted while it compresses, korvel-pack removes its temporary output before it dies of
// the signal, and an existing output stays as it was.
TEST(Tool, InterruptRemovesTheTemporaryOutput) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TestFolder work, capture;
    work.write("app/main.dll", "MZ");
    work.write("app/noise.bin", incompressible_bytes(size_t{48} << 20));
    work.write("out/app.block", "previous");
    const pid_t pid = start_tool({"--input", work.path("app"), "--main", "main.dll", "--block-output",
                                  work.path("out/app.block"), "--level", "19", "--threads", "1"},
                                 capture);
    const std::string temporary = work.path("out/app.block.tmp-" + std::to_string(pid));
    for (int waited = 0; waited < 2000 && !file_exists(temporary); ++waited) usleep(5'000);
    ASSERT_TRUE(file_exists(temporary)) << read_file(capture.path("stderr"));
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(read_file(capture.path("stderr")), "korvel-pack: interrupted\n");
    EXPECT_EQ(listing(work.path("out")), std::vector<std::string>{"app.block"});
    EXPECT_EQ(read_file(work.path("out/app.block")), "previous");
  }
}

// On a terminal, an interrupt clears the progress line before its own line, so that the shell's
// prompt does not start behind half a progress line.
TEST(Tool, InterruptClearsTheProgressLine) {
  TestFolder work;
  work.write("app/main.dll", "MZ");
  work.write("app/noise.bin", incompressible_bytes(size_t{48} << 20));
  int terminal = -1, tool_side = -1;
  ASSERT_EQ(openpty(&terminal, &tool_side, nullptr, nullptr, nullptr), 0);
  const std::vector<std::string> arguments = {KORVEL_PACK_EXECUTABLE,
                                              "--input",
                                              work.path("app"),
                                              "--main",
                                              "main.dll",
                                              "--block-output",
                                              work.path("app.block"),
                                              "--level",
                                              "19",
                                              "--threads",
                                              "1"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(tool_side, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(tool_side);
  std::string shown;
  char buffer[4096];
  while (shown.find(" read, ") == std::string::npos) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    ASSERT_GT(got, 0) << shown;
    shown.append(buffer, static_cast<size_t>(got));
  }
  kill(pid, SIGINT);
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<size_t>(got));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // The terminal turns each newline into a carriage return and a newline.
  std::smatch end;
  ASSERT_TRUE(std::regex_search(shown, end, std::regex("\r([^\r]+)\r( +)\rkorvel-pack: interrupted\r\n$")))
      << shown;
  EXPECT_EQ(end[1].str().rfind("korvel-pack: ", 0), 0u) << shown;
  EXPECT_GE(end[2].length(), end[1].length()) << shown;
}

// The temporary output is created as a new file: a link planted under its name is neither
// followed nor replaced, and the pack goes on under another temporary name.
TEST(Tool, PlantedLinkAtTheTemporaryNameIsLeftAlone) {
  TestFolder work;
  work.write("app/main.dll", "MZ");
  const std::string victim = work.write("victim.txt", "keep me");
  const std::string planted = work.path("out/app.block.tmp-" + std::to_string(getpid()));
  std::filesystem::create_directories(work.path("out"));
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  pack(options_for({"--input", work.path("app"), "--main", "main.dll", "--block-output",
                    work.path("out/app.block"), "--level", "1"}));
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(read_file(work.path("out/app.block")).substr(0, 3), "KAY");
  std::vector<std::string> names = listing(work.path("out"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"app.block", "app.block.tmp-" + std::to_string(getpid())}));
}

}  // namespace
