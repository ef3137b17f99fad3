// Run-time binding of the shell32, advapi32 and window library functions that the launcher calls.
#include "base/system_libraries.h"

namespace {

HMODULE system_library(const wchar_t* name) {
  return LoadLibraryExW(name, /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

FARPROC system_function(HMODULE library, const char* name) {
  return library ? GetProcAddress(library, name) : nullptr;
}

FARPROC shell_function(const char* name) {
  static HMODULE shell32 = system_library(L"shell32.dll");
  return system_function(shell32, name);
}

// Only the parent asks, once, when it makes the target directory; shell32, which the parent
// loads as well, has advapi32 loaded by then or loads it anyway.
FARPROC security_function(const char* name) {
  static HMODULE advapi32 = system_library(L"advapi32.dll");
  return system_function(advapi32, name);
}

template <typename Function>
Function as(FARPROC function) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}

}  // namespace

GetFolderPathFunction shell_get_folder_path() {
  return as<GetFolderPathFunction>(shell_function("SHGetFolderPathW"));
}

SplitCommandLineFunction shell_command_line_to_argv() {
  return as<SplitCommandLineFunction>(shell_function("CommandLineToArgvW"));
}

OpenProcessTokenFunction security_open_process_token() {
  return as<OpenProcessTokenFunction>(security_function("OpenProcessToken"));
}

GetTokenInformationFunction security_get_token_information() {
  return as<GetTokenInformationFunction>(security_function("GetTokenInformation"));
}

SidToTextFunction security_convert_sid_to_string_sid() {
  return as<SidToTextFunction>(security_function("ConvertSidToStringSidW"));
}

TextToSecurityDescriptorFunction security_convert_string_security_descriptor() {
  return as<TextToSecurityDescriptorFunction>(
      security_function("ConvertStringSecurityDescriptorToSecurityDescriptorW"));
}

GetFileSecurityFunction security_get_file_security() {
  return as<GetFileSecurityFunction>(security_function("GetFileSecurityW"));
}

GetDescriptorOwnerFunction security_get_security_descriptor_owner() {
  return as<GetDescriptorOwnerFunction>(security_function("GetSecurityDescriptorOwner"));
}

EqualSidFunction security_equal_sid() { return as<EqualSidFunction>(security_function("EqualSid")); }

FARPROC window_library_function(WindowLibrary library, const char* name) {
  // Loaded once each, on the first call that needs them.
  switch (library) {
    case WindowLibrary::user32: {
      static HMODULE user32 = system_library(L"user32.dll");
      return system_function(user32, name);
    }
    case WindowLibrary::gdi32: {
      static HMODULE gdi32 = system_library(L"gdi32.dll");
      return system_function(gdi32, name);
    }
    case WindowLibrary::ole32: {
      static HMODULE ole32 = system_library(L"ole32.dll");
      return system_function(ole32, name);
    }
  }
  return nullptr;
}
