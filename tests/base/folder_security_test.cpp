// The security descriptor of the run's own folder, read back two ways: as SDDL text, and ACE by
// ACE through the system's accessors. (Wine neither keeps such a list on the folder faithfully
// nor enforces it, so what a created folder carries cannot be checked here.)
#include <windows.h>
#include <sddl.h>
#include <gtest/gtest.h>

#include <string>

#include "base/folder_security.h"

namespace {

struct OwnUser {
  alignas(TOKEN_USER) unsigned char bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  PSID sid() { return reinterpret_cast<TOKEN_USER*>(bytes)->User.Sid; }
};

OwnUser own_token_user() {
  OwnUser user{};
  HANDLE token = nullptr;
  DWORD length = 0;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.bytes, sizeof user.bytes, &length));
  CloseHandle(token);
  return user;
}

std::wstring sid_text(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return L"?";
  std::wstring copy = text;
  LocalFree(text);
  return copy;
}

std::string narrow_sid(PSID sid) {
  std::string text;
  for (wchar_t c : sid_text(sid)) text.push_back(static_cast<char>(c));
  return text;
}

TEST(FolderSecurity, ProtectedDaclGrantsFullAccessToTheUserSystemAndAdministratorsOnly) {
  PSECURITY_DESCRIPTOR security = private_folder_security();
  ASSERT_NE(security, nullptr);
  EXPECT_EQ(private_folder_security(), security);  // built once
  OwnUser user = own_token_user();

  // No owner, group or SACL of its own: the system's defaults apply to those.
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      security, SDDL_REVISION_1,
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
          SACL_SECURITY_INFORMATION,
      &text, nullptr));
  EXPECT_EQ(std::wstring(text),
            L"D:P(A;OICI;FA;;;" + sid_text(user.sid()) + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  LocalFree(text);

  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(security, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);  // nothing inherited from the folder above
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl != nullptr);
  EXPECT_FALSE(defaulted);
  ASSERT_EQ(dacl->AceCount, 3u);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    SCOPED_TRACE(i);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);  // to everything below
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_ALL_ACCESS));
    PSID sid = &allowed->SidStart;
    // The user first, then SYSTEM and the Administrators.
    const bool expected_sid =
        i == 0 ? EqualSid(sid, user.sid())
               : IsWellKnownSid(sid, i == 1 ? WinLocalSystemSid : WinBuiltinAdministratorsSid);
    EXPECT_TRUE(expected_sid) << narrow_sid(sid);
  }
}

}  // namespace
