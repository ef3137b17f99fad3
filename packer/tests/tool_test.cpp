// The built korvel-pack executable: exit codes and the exact lines it prints.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_folder.h"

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
  if (std::string(KORVEL_DEFAULT_KIT_DIR_FOR_TESTS).empty()) GTEST_SKIP() << "built without a launcher kit";
  TestFolder first, second, first_output, second_output;
  const std::string data(300000, 'd');
  for (const char* name : {"main.dll", "a/one.txt", "b/two.bin", "c.txt"}) first.write(name, name + data);
  for (const char* name : {"c.txt", "b/two.bin", "a/one.txt", "main.dll"}) second.write(name, name + data);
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

std::vector<std::string> work_listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  return names;
}

// Interrupted while the compiler runs, korvel-pack removes its temporary folder (block and stub)
// and the temporary executable before it dies of the signal.
TEST(Tool, InterruptRemovesTemporaries) {
  TestFolder work, capture;
  work.write("app/main.dll", "MZ");
  for (const char* name : {"korvel_manifest.o", "libkorvel_launcher.a", "libkorvel_zstd.a"})
    work.write(std::string("kit/") + name, "");
  // A compiler that starts the output, says where the stub is, and then hangs.
  const std::string compiler =
      work.write("slow-g++",
                 "#!/bin/sh\n"
                 "for a in \"$@\"; do case $a in *.S) stub=$a ;; *.tmp-*) out=$a ;; esac; done\n"
                 "printf partial > \"$out\"\n"
                 "printf '%s\\n%s\\n' \"$$\" \"$stub\" > \"$(dirname \"$0\")/running.tmp\"\n"
                 "mv \"$(dirname \"$0\")/running.tmp\" \"$(dirname \"$0\")/running\"\n"
                 "exec sleep 30\n");
  chmod(compiler.c_str(), 0755);
  mkdir(work.path("out").c_str(), 0755);
  setenv("KORVEL_MINGW_CXX", compiler.c_str(), 1);
  const pid_t pid = start_tool({"--input", work.path("app"), "--main", "main.dll", "--output",
                                work.path("out/app.exe"), "--kit", work.path("kit"), "--level", "1"},
                               capture);
  unsetenv("KORVEL_MINGW_CXX");

  for (int waited = 0; waited < 1000 && !file_exists(work.path("running")); ++waited) usleep(10'000);
  ASSERT_TRUE(file_exists(work.path("running"))) << read_file(capture.path("stderr"));
  const std::string running = read_file(work.path("running"));
  const pid_t compiler_pid = std::stoi(running.substr(0, running.find('\n')));
  const std::string stub =
      running.substr(running.find('\n') + 1, running.rfind('\n') - running.find('\n') - 1);
  ASSERT_TRUE(file_exists(stub));
  EXPECT_EQ(work_listing(work.path("out")).size(), 1u);

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  kill(compiler_pid, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(file_exists(stub.substr(0, stub.rfind('/')))) << "temporary folder left behind";
  EXPECT_EQ(work_listing(work.path("out")), std::vector<std::string>{});
}

}  // namespace
