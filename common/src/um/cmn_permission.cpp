// Whether the user is an administrator, read from the process token's groups
// as Windows keeps them: a group marked for deny only (a filtered token) is
// listed but grants nothing.
#include "common/cmn_user.h"

#include "win/advapi32.h"
#include "win/kernel32.h"

int uiGetUserPermission() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &admins))
        return 0;
    int member = 0;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD needed = 0;
        if (!GetTokenInformation(token, TokenGroups, nullptr, 0, &needed) &&
            GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed >= sizeof(TOKEN_GROUPS)) {
            auto* groups = (TOKEN_GROUPS*)GlobalAlloc(GPTR, needed);
            if (groups && GetTokenInformation(token, TokenGroups, groups, needed, &needed)) {
                for (DWORD i = 0; i < groups->GroupCount && !member; ++i)
                    member = !(groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) &&
                             EqualSid(groups->Groups[i].Sid, admins);
            }
            if (groups) GlobalFree(groups);
        }
        CloseHandle(token);
    }
    FreeSid(admins);
    return member;
}
