// Runs another program directly (no shell) and waits for it.
#pragma once
#include <optional>
#include <string>
#include <vector>

// `program` itself if it contains a '/', otherwise the first executable of that name on PATH.
std::optional<std::string> find_program(const std::string& program);

struct ProgramResult {
  bool exited;  // false: killed by a signal
  int code;     // exit status, or the signal number
};

// Starts `program_path` with `arguments` as argv[1..], each passed as its own element, inheriting
// stdin, stdout and stderr, and waits for it. Fails with the start error if it cannot be started.
ProgramResult run_program(const std::string& program_path, const std::vector<std::string>& arguments);
