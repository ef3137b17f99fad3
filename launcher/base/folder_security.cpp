// The private folder's security descriptor, built from its SDDL text: the user's SID is the
// only part that is not fixed. The user is named by SID, not by the OWNER RIGHTS SID, which
// wine ignores (folders nobody could open).
#include "base/folder_security.h"

#include <sddl.h>

#include "base/bounded_text.h"
#include "base/capacities.h"
#include "base/system_calls.h"
#include "base/system_libraries.h"

namespace {

PSECURITY_DESCRIPTOR g_private_folder_security = nullptr;

constexpr wchar_t kBeforeUser[] = L"D:P(A;OICI;FA;;;";
// SY: SYSTEM; BA: the built-in Administrators group.
constexpr wchar_t kAfterUser[] = L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Room for a TOKEN_USER or a TOKEN_OWNER and the SID it points to.
struct TokenSid {
  alignas(TOKEN_USER) unsigned char bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

// Reads the token's user (TokenUser) or default owner (TokenOwner) into `sid`; the SID itself
// is the first member of either structure.
PSID read_token_sid(TOKEN_INFORMATION_CLASS kind, TokenSid* sid) {
  OpenProcessTokenFunction open_token = security_open_process_token();
  GetTokenInformationFunction get_information = security_get_token_information();
  if (open_token == nullptr || get_information == nullptr) return nullptr;
  HANDLE token = nullptr;
  if (!open_token(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD length = 0;
  const BOOL read = get_information(token, kind, sid->bytes, sizeof sid->bytes, &length);
  CloseHandle(token);
  if (!read) return nullptr;
  return kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(sid->bytes)->User.Sid
                           : reinterpret_cast<TOKEN_OWNER*>(sid->bytes)->Owner;
}

// The token user's SID as text ("S-1-5-21-..."), allocated by the system; null on failure.
wchar_t* token_user_text() {
  SidToTextFunction sid_to_text = security_convert_sid_to_string_sid();
  TokenSid user;
  PSID sid = read_token_sid(TokenUser, &user);
  wchar_t* text = nullptr;
  if (sid_to_text == nullptr || sid == nullptr || !sid_to_text(sid, &text)) return nullptr;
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

FolderOwner folder_owner(const wchar_t* path) {
  GetDescriptorOwnerFunction get_owner = security_get_security_descriptor_owner();
  EqualSidFunction equal = security_equal_sid();
  if (get_owner == nullptr || equal == nullptr) return FolderOwner::unknown;
  alignas(
      SECURITY_DESCRIPTOR) unsigned char descriptor[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE + 64];
  DWORD needed = 0;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!g_system_calls.GetFileSecurityW(path, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor,
                                       &needed) ||
      !get_owner(descriptor, &owner, &defaulted) || owner == nullptr) {
    return FolderOwner::unknown;
  }
  TokenSid user, default_owner;
  PSID user_sid = read_token_sid(TokenUser, &user);
  PSID owner_sid = read_token_sid(TokenOwner, &default_owner);
  if (user_sid == nullptr) return FolderOwner::unknown;
  return equal(owner, user_sid) || (owner_sid != nullptr && equal(owner, owner_sid)) ? FolderOwner::user
                                                                                     : FolderOwner::other;
}
