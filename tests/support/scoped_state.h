// Process state that the launcher reads (environment variables, the argument vector, the
// current directory), set for one test and put back when the scope ends; and the
// temporary folder as the system reports it.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/process_state.h"

// The variable's value, or nullopt when it is not set at all (an empty value is a value).
inline std::optional<std::wstring> read_variable(const std::wstring& name) {
  std::vector<wchar_t> buffer(65536);
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return std::wstring(buffer.data(), length);
}

inline void write_variable(const std::wstring& name, const std::optional<std::wstring>& value) {
  SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

// Sets (a value) or removes (nullopt) one variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::wstring name, const std::optional<std::wstring>& value)
      : name_(std::move(name)), saved_(read_variable(name_)) {
    write_variable(name_, value);
  }
  ~ScopedVariable() { write_variable(name_, saved_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> saved_;
};

// Installs an argument vector as the runtime would have parsed it; none at all for an
// empty list.
class ScopedArguments {
 public:
  explicit ScopedArguments(std::vector<std::wstring> arguments)
      : saved_count_(g_argument_count), saved_vector_(g_argument_vector), storage_(std::move(arguments)) {
    for (std::wstring& argument : storage_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    g_argument_count = static_cast<int>(storage_.size());
    g_argument_vector = storage_.empty() ? nullptr : pointers_.data();
  }
  ~ScopedArguments() {
    g_argument_count = saved_count_;
    g_argument_vector = saved_vector_;
  }
  ScopedArguments(const ScopedArguments&) = delete;
  ScopedArguments& operator=(const ScopedArguments&) = delete;

 private:
  int saved_count_;
  wchar_t** saved_vector_;
  std::vector<std::wstring> storage_;
  std::vector<wchar_t*> pointers_;
};

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::wstring& directory) : saved_(32768, L'\0') {
    saved_.resize(GetCurrentDirectoryW(static_cast<DWORD>(saved_.size()), saved_.data()));
    SetCurrentDirectoryW(directory.c_str());
  }
  ~ScopedCurrentDirectory() { SetCurrentDirectoryW(saved_.c_str()); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::wstring saved_;
};

// The temporary folder as GetTempPathW reports it, trailing backslash included.
inline std::wstring system_temp_folder() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return std::wstring(buffer, length);
}
