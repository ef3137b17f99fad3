// The private folder's security descriptor, built from its SDDL text: the user's SID is the
// only part that is not fixed. The user is named by SID, not by the OWNER RIGHTS SID, which
// wine ignores (folders nobody could open).
#include "base/folder_security.h"

#include <sddl.h>

#include "base/bounded_text.h"
#include "base/capacities.h"
#include "base/system_libraries.h"

namespace {

PSECURITY_DESCRIPTOR g_private_folder_security = nullptr;

constexpr wchar_t kBeforeUser[] = L"D:P(A;OICI;FA;;;";
// SY: SYSTEM; BA: the built-in Administrators group.
constexpr wchar_t kAfterUser[] = L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The token user's SID as text ("S-1-5-21-..."), allocated by the system; null on failure.
wchar_t* token_user_text() {
  OpenProcessTokenFunction open_token = security_open_process_token();
  GetTokenInformationFunction get_information = security_get_token_information();
  SidToTextFunction sid_to_text = security_convert_sid_to_string_sid();
  if (open_token == nullptr || get_information == nullptr || sid_to_text == nullptr) return nullptr;
  HANDLE token = nullptr;
  if (!open_token(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  alignas(TOKEN_USER) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  const BOOL read = get_information(token, TokenUser, user, sizeof user, &length);
  CloseHandle(token);
  wchar_t* text = nullptr;
  if (!read || !sid_to_text(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text)) return nullptr;
  return text;
}

}  // namespace

PSECURITY_DESCRIPTOR private_folder_security() {
  if (g_private_folder_security != nullptr) return g_private_folder_security;
  TextToSecurityDescriptorFunction from_text = security_convert_string_security_descriptor();
  wchar_t* user = token_user_text();
  if (from_text == nullptr || user == nullptr) {
    if (user != nullptr) LocalFree(user);
    return nullptr;
  }
  wchar_t text[kSecurityTextCapacity];
  copy_bounded(text, kBeforeUser, kSecurityTextCapacity);
  append_bounded(text, user, kSecurityTextCapacity);
  append_bounded(text, kAfterUser, kSecurityTextCapacity);
  LocalFree(user);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (from_text(text, SDDL_REVISION_1, &descriptor, /*SecurityDescriptorSize=*/nullptr)) {
    g_private_folder_security = descriptor;  // kept for the rest of the process
  }
  return g_private_folder_security;
}
