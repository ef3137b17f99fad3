// posix_spawn and waitpid around the compiler run.
#include "child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "failure.h"

// Finds a program the way a shell would and runs it as a child process. find_program yields a path
// that run_program can take as is, since posix_spawn does no PATH search; the child gets this
// process's environment through environ.
extern char** environ;

std::optional<std::string> find_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    return access(program.c_str(), X_OK) == 0 ? std::optional<std::string>(program) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last element count: for "/bin:" start reaches 5, the size, and "." is
  // tried.
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string directory = end > start ? directories.substr(start, end - start) : ".";
    const std::string candidate = directory + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

ProgramResult run_program(const std::string& program_path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from program_path and arguments, which outlive the call.
  argv.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int start_error = posix_spawn(&pid, program_path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (start_error != 0) fail_compiler_start(program_path, start_error);
  int status = 0;
  // A signal handler can interrupt the wait, so EINTR waits again instead of abandoning the child.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_compiler_start(program_path, errno);
  }
  if (WIFSIGNALED(status)) return ProgramResult{false, WTERMSIG(status)};
  return ProgramResult{true, WEXITSTATUS(status)};
}
