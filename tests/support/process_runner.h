// Starting a Windows process from a test and collecting what it did: exit code and the
// exact bytes it wrote to standard output and standard error.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
  uint32_t exit_code = 0;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  bool timed_out = false;
  // Starts that wine refused before the one that counts: under load its CreateProcessW now
  // and then fails with ERROR_INTERNAL_ERROR, and the runner tries again.
  int refused_starts = 0;
};

struct ProcessOptions {
  // Variables to set (a value) or remove (nullopt) on top of the test's own environment.
  std::map<std::wstring, std::optional<std::wstring>> environment;
  std::wstring current_directory;  // empty: the test's own
  DWORD timeout_ms = 120000;
  DWORD creation_flags = 0;
  bool redirect = true;  // false: the child shares the test's own standard handles
  // Redirected runs: standard input is a pipe that gives these bytes and then ends; nullopt:
  // the test's own standard input.
  std::optional<std::string> input;
  // Redirected runs: non-empty, standard output and error go to the files stdout.txt and
  // stderr.txt in this folder instead of pipes, and are read back once the process has ended
  // (Node.js cannot write to a pipe under wine 8).
  std::wstring output_folder;
  // On a timeout, end every process that the run started (through a job object), not only
  // the first: a launcher's child, or a process that the application started.
  bool end_tree_on_timeout = false;
};

// Runs `application` with `arguments` (argument 0 included), each quoted so that the
// child's CommandLineToArgvW returns them unchanged.
ProcessResult run_process(const std::wstring& application, const std::vector<std::wstring>& arguments,
                          const ProcessOptions& options = {});
// Same with a command line given as it is.
ProcessResult run_command_line(const std::wstring& application, const std::wstring& command_line,
                               const ProcessOptions& options = {});

std::wstring quote_argument(const std::wstring& argument);
// A build-tree path (a Unix path, as CMake knows it) as wine's Z: drive sees it.
std::wstring wine_path(const std::string& unix_path);
std::wstring own_executable_path();
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);  // UTF-8
