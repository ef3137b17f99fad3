// The built korvel-pack executable: exit codes and the exact lines it prints.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace {

struct ToolRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs korvel-pack with stdout and stderr sent to files (so stderr is no terminal).
ToolRun run_tool(const std::vector<std::string>& arguments) {
  TestFolder capture;
  const std::string out_path = capture.path("stdout"), err_path = capture.path("stderr");
  std::vector<char*> argv = {const_cast<char*>(KORVEL_PACK_EXECUTABLE)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path), read_file(err_path)};
}

TEST(Tool, HelpGoesToStdout) {
  const ToolRun run = run_tool({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.rfind("usage: korvel-pack --input DIR --main NAME --output FILE.exe", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Exit codes: 0 success, 1 bad input or failed packing, 2 usage error."), std::string::npos);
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
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("b"), "--level", "99"}, 2,
       "korvel-pack: option --level takes a whole number from 1 to 22, not '99' (see --help)\n"},
      {{"--input", folder.path("missing"), "--main", "main.dll", "--block-output", folder.path("b")}, 1,
       "korvel-pack: input folder '" + folder.path("missing") + "' does not exist\n"},
      {{"--input", folder.path("app"), "--main", "other.dll", "--block-output", folder.path("b")}, 1,
       "korvel-pack: main library 'other.dll' not found in the input folder\n"},
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("no/b")}, 1,
       "korvel-pack: output folder '" + folder.path("no") + "' does not exist\n"},
      {{"--input", folder.path("app"), "--main", "main.dll", "--block-output", folder.path("b"), "--level", "1"}, 0, ""},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_tool(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(read_file(folder.path("b")).substr(0, 3), "KAY");
}

}  // namespace
