// Process runner for tests: pipes for both output streams, drained on threads so a
// chatty child never blocks, and an environment block built from the test's own.
#include "process_runner.h"

#include <mutex>
#include <thread>

#include "file_tree.h"

namespace {

// Five attempts have four pauses between them, so a start that keeps being refused spends 800 ms
// in pauses.
constexpr int kStartAttempts = 5;
constexpr DWORD kPauseBeforeAnotherStart = 200;

// Returns when the last write end of the pipe is closed, not when the child ends. Our own copy of
// that end must therefore be closed first.
std::string drain(HANDLE pipe) {
  std::string data;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  return data;
}

std::vector<wchar_t> environment_block(const std::map<std::wstring, std::optional<std::wstring>>& changes) {
  // Names compare without case, so a change to "PATH" replaces an inherited "Path" instead of
  // adding a second variable. The map also yields the block in sorted order, as Windows expects.
  std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> variables(
      [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) {
    std::wstring text = entry;
    // For "=C:=C:\work" the search from index 1 finds the second '=', which gives the name "=C:"
    // and the value "C:\work".
    size_t equals = text.find(L'=', 1);  // names like "=C:" begin with '='
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : changes) {
    // No value removes the variable; an empty string keeps it, with an empty value.
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<wchar_t> block;
  for (const auto& [name, value] : variables) {
    std::wstring entry = name + L"=" + value;
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  // An additional zero behind the last entry's own ends the block.
  block.push_back(L'\0');
  return block;
}

// Pipe ends are inheritable only while this lock is held, from their creation until the
// process that must inherit them has been created: a run started at the same moment on
// another thread would inherit them too and keep the pipes open for as long as it runs.
std::mutex g_inheritance_lock;

}  // namespace

// Quotes one argument so that the usual Windows command line parsing gives it back unchanged.
// Backslashes are special there only in front of a quote, so they are counted first and written
// once the next character is known.
std::wstring quote_argument(const std::wstring& argument) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // In front of a quote each backslash is doubled and one more escapes the quote: one backslash
    // and a quote become three backslashes and a quote. In front of other characters they stay as
    // they are.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Trailing backslashes stand in front of the closing quote and are doubled, so that they do not
  // escape it.
  quoted.append(2 * backslashes, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// The command line is made of `arguments` alone; `application` is not added, so the first argument
// is what the child sees as its argv[0].
ProcessResult run_process(const std::wstring& application, const std::vector<std::wstring>& arguments,
                          const ProcessOptions& options) {
  std::wstring command_line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) command_line += L' ';
    command_line += quote_argument(arguments[i]);
  }
  return run_command_line(application, command_line, options);
}

ProcessResult run_command_line(const std::wstring& application, const std::wstring& command_line,
                               const ProcessOptions& options) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  HANDLE in_read = nullptr, in_write = nullptr;
  const bool feed_input = options.redirect && options.input.has_value();
  const bool to_files = !options.output_folder.empty();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::vector<wchar_t> environment = environment_block(options.environment);
  // CreateProcessW may write to the command line it is given, so it gets a copy with its own
  // terminator.
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  HANDLE job = options.end_tree_on_timeout ? CreateJobObjectW(nullptr, nullptr) : nullptr;
  PROCESS_INFORMATION process{};
  ProcessResult result;
  BOOL started = FALSE;
  DWORD start_error = 0;
  {
    std::lock_guard<std::mutex> inheritance(g_inheritance_lock);
    if (options.redirect && to_files) {
      out_write = CreateFileW((options.output_folder + L"\\stdout.txt").c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
      err_write = CreateFileW((options.output_folder + L"\\stderr.txt").c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    } else if (options.redirect) {
      CreatePipe(&out_read, &out_write, &inheritable, 0);
      CreatePipe(&err_read, &err_write, &inheritable, 0);
      // The child must inherit only its own ends of the pipes; ours are taken out of inheritance.
      SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
      SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    }
    if (options.redirect) {
      if (feed_input) {
        CreatePipe(&in_read, &in_write, &inheritable, 0);
        // If the child inherited this write end, it would hold its own input open and never see
        // the end of it.
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
      }
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = feed_input ? in_read : GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = out_write;
      startup.hStdError = err_write;
    }
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const DWORD suspended = job ? CREATE_SUSPENDED : 0;
    for (;;) {
      started =
          CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE,
                         options.creation_flags | CREATE_UNICODE_ENVIRONMENT | suspended, environment.data(),
                         options.current_directory.empty() ? nullptr : options.current_directory.c_str(),
                         &startup, &process);
      // Read at once, before the later calls can replace the error. Only ERROR_INTERNAL_ERROR is
      // tried again; `refused_starts` counts the refusals that were followed by another attempt,
      // so it is at most 4.
      start_error = GetLastError();
      if (started || start_error != ERROR_INTERNAL_ERROR || result.refused_starts == kStartAttempts - 1)
        break;
      ++result.refused_starts;
      Sleep(kPauseBeforeAnotherStart);
    }
    // The child has its own copies now. Were ours left open, drain would wait for an end of output
    // that never comes.
    if (options.redirect) {
      CloseHandle(out_write);
      CloseHandle(err_write);
    }
    if (feed_input) CloseHandle(in_read);
  }
  if (started && job) {
    // The order matters: the process joins the job before its first instruction runs.
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
  }
  if (!started) {
    // A failed start is reported as a result, with the reason in `err`. No threads exist yet, so
    // closing the remaining handles is all the cleanup there is.
    result.exit_code = 0xFFFFFFFF;
    result.err = "test runner: CreateProcessW failed with " + std::to_string(start_error);
    if (options.redirect && !to_files) {
      CloseHandle(out_read);
      CloseHandle(err_read);
    }
    if (feed_input) CloseHandle(in_write);
    if (job) CloseHandle(job);
    return result;
  }
  std::thread out_thread, err_thread, in_thread;
  // Both pipes are read at the same time and before the wait below: a child that fills one of them
  // would otherwise block and run into the timeout.
  if (options.redirect && !to_files) {
    out_thread = std::thread([&] { result.out = drain(out_read); });
    err_thread = std::thread([&] { result.err = drain(err_read); });
  }
  if (feed_input) {
    // Written from a thread of its own, so that a child that reads slowly or not at all
    // cannot hold the test up; the pipe's end tells the child that the input is over.
    in_thread = std::thread([&] {
      const std::string& bytes = *options.input;
      for (size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        // The write fails once no reader is left, for example when the child ends without reading
        // all its input; the rest is dropped.
        if (!WriteFile(in_write, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr))
          break;
        at += written;
      }
      CloseHandle(in_write);
    });
  }
  // On a timeout the job ends the child and what it started; without a job only the child is
  // ended. The second wait makes sure that it is gone before its exit code is read.
  if (WaitForSingleObject(process.hProcess, options.timeout_ms) != WAIT_OBJECT_0) {
    result.timed_out = true;
    if (job) TerminateJobObject(job, 0xDEAD);
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = code;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (job) CloseHandle(job);  // processes still in it go on running
  // Has to be joined before returning, because the thread uses `options` and local variables by
  // reference.
  if (feed_input) in_thread.join();
  if (options.redirect && to_files) {
    result.out = read_file(options.output_folder + L"\\stdout.txt");
    result.err = read_file(options.output_folder + L"\\stderr.txt");
  } else if (options.redirect) {
    // Output pipes stay open while any grandchild that inherited them lives.
    out_thread.join();
    err_thread.join();
    // Closed only after the joins, since the threads read from these handles until then.
    CloseHandle(out_read);
    CloseHandle(err_read);
  }
  return result;
}

std::wstring widen(const std::string& text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here. The
  // explicit length below keeps a terminator out of the result.
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string bytes(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

// Wine by default maps Z: to the root of the Unix file system: "/tmp/a" becomes "Z:\tmp\a".
// `unix_path` must be absolute.
std::wstring wine_path(const std::string& unix_path) {
  std::wstring path = L"Z:" + widen(unix_path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring own_executable_path() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // The returned length excludes the terminator, so this trims the buffer to the path; a failure
  // returns 0 and leaves an empty string.
  path.resize(length);
  return path;
}
