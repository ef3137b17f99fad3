// System error texts through FormatMessageA, the call the launcher makes.
#include "system_text.h"

#include <windows.h>

#include <regex>

namespace {
constexpr DWORD kLanguageEnglishUnitedStates = 1033;
}  // namespace

std::string system_message(uint32_t code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
      code, kLanguageEnglishUnitedStates, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length && text ? std::string(text, length) : std::string();
  LocalFree(text);
  return result;
}

std::string system_error_line(const char* message, uint32_t code) {
  std::string text = system_message(code);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  const std::string line =
      std::string(message) + " ([Error " + std::to_string(static_cast<int32_t>(code)) + "]";
  const bool has_insert = std::regex_search(text, std::regex("%[1-9]"));
  return text.empty() || has_insert ? line + ")\r\n" : line + " " + text + ")\r\n";
}
