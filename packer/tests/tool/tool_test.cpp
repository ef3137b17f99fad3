// The built korvel-pack executable: exit codes and the exact lines it prints.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_folder.h"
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

ToolRun run_tool(const std::vector<std::string>& arguments) {
  TestFolder capture;
  int status = 0;
  waitpid(start_tool(arguments, capture), &status, 0);
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(capture.path("stdout")),
                 read_file(capture.path("stderr"))};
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
    EXPECT_EQ(listing(work.path("out")), std::vector<std::string>{"app.block"});
    EXPECT_EQ(read_file(work.path("out/app.block")), "previous");
  }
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
