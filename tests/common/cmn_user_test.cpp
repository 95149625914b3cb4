// Whether the user may change machine-wide settings: read from the process
// token's groups, where only a usable Administrators group counts.
#include "test_support.h"

#include "common/cmn_user.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

namespace {

// The attributes of the Administrators group in a token opened now, or -1
// when the token does not list it.
long adminAttributes() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    long found = -1;
    auto* groups = (TOKEN_GROUPS*)bytes.data();
    if (GetTokenInformation(token, TokenGroups, groups, needed, &needed))
        for (DWORD i = 0; i < groups->GroupCount; ++i)
            if (EqualSid(groups->Groups[i].Sid, admins)) found = groups->Groups[i].Attributes;
    CloseHandle(token);
    FreeSid(admins);
    return found;
}

class Permission : public ::testing::Test {
  protected:
    void TearDown() override {
        Standin_FailGlobalAllocAfter(-1);
        Standin_SetUserIsAdministrator(TRUE);
    }
};

TEST_F(Permission, OnlyAGroupForUseGivesPermission) {
    struct Case {
        const char* what;
        void (*set)();
        int permission;
        long attributes;
        BOOL memberForAccess; // what the stand-in's own access checks see
    } cases[] = {
        {"member", [] { Standin_SetUserIsAdministrator(TRUE); }, 1,
         SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED, TRUE},
        {"non-member", [] { Standin_SetUserIsAdministrator(FALSE); }, 0, -1, FALSE},
        {"deny only", [] { Standin_SetAdministratorsDenyOnly(); }, 0, SE_GROUP_USE_FOR_DENY_ONLY,
         FALSE},
    };
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(uiGetUserPermission(), c.permission) << c.what;
        EXPECT_EQ(adminAttributes(), c.attributes) << c.what;
        BOOL member = 2;
        ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
        EXPECT_EQ(member, c.memberForAccess) << c.what;
    }
    FreeSid(admins);
}

TEST_F(Permission, GroupsThatCannotBeReadGiveNone) {
    Standin_SetUserIsAdministrator(TRUE);
    ASSERT_EQ(uiGetUserPermission(), 1);
    // The group list's buffer cannot be had: the answer is no, not a guess.
    long before = Standin_GlobalLiveBlocks();
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(uiGetUserPermission(), 0);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
    EXPECT_EQ(uiGetUserPermission(), 1);
}

} // namespace
