// The user, the process token and security identifiers. The token lists the
// groups Windows gives an interactive user; the built-in Administrators group
// is among them when the stand-in is told the user is an administrator, and
// listed for deny only (as in a filtered token) when told so.
#include "identity.h"

#include "standin/advapi32.h"
#include "standin_objects.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// g_lock guards g_userSet, g_user and g_admin, which the Standin_Set calls write and the queries
// read, possibly from different threads.
std::mutex g_lock;
// True only after Standin_SetUserName got a non-empty name; until then the name is looked up from
// the host on every request.
bool g_userSet = false;
std::u16string g_user;
enum class Admin { Absent, Member, DenyOnly };
// Starts as Member, so a token holds the Administrators group enabled until one of the setters
// changes it.
Admin g_admin = Admin::Member;

std::u16string widen(const char* utf8) {
    // The first call only measures: with no buffer MultiByteToWideChar returns the length
    // including the terminator, so n <= 1 means an empty or unconvertible string and gives an
    // empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return {};
    std::u16string out((size_t)n, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    // The second call also writes the terminator into the last slot; dropping it leaves only the
    // characters, e.g. "bob" gives n = 4 and a string of 3 units.
    out.pop_back();
    return out;
}

std::u16string hostUser() {
    // Lookup order: USER, then LOGNAME, then the password entry of the real user id, then a fixed
    // name; an empty value at any step is skipped.
    for (const char* var : {"USER", "LOGNAME"}) {
        const char* v = std::getenv(var);
        if (v && *v) return widen(v);
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return widen(pw->pw_name);
    return u"User";
}

// A SID as bytes: revision 1, sub-authority count, 6-byte authority, then the
// sub-authorities as little-endian u32.
std::vector<BYTE> makeSid(const BYTE (&authority)[6], std::initializer_list<DWORD> subs) {
    // Eight header bytes plus four per sub-authority, so two sub-authorities give 16 bytes.
    std::vector<BYTE> sid(8 + 4 * subs.size());
    sid[0] = 1;
    sid[1] = (BYTE)subs.size();
    std::memcpy(&sid[2], authority, 6);
    size_t at = 8;
    for (DWORD s : subs) {
        std::memcpy(&sid[at], &s, 4);
        at += 4;
    }
    return sid;
}

// The six-byte identifier authorities, most significant byte first, of the world SID and of the NT
// SIDs built below.
const BYTE kWorld[6] = {0, 0, 0, 0, 0, 1};
const BYTE kNt[6] = {0, 0, 0, 0, 0, 5};

// The attributes of a group that counts in access checks; member() looks only at SE_GROUP_ENABLED
// among them.
constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

struct Group {
    std::vector<BYTE> sid;
    DWORD attributes;
};

struct Token {
    // The access asked for in OpenProcessToken; GetTokenInformation refuses to answer unless
    // TOKEN_QUERY is in it.
    DWORD access = 0;
    std::vector<Group> groups;
};

Admin adminState() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_admin;
}

// Everyone first, then Administrators unless Absent (enabled for Member, deny-only for DenyOnly),
// then Users and Authenticated Users; TokenGroups reports them in this order.
std::vector<Group> groupsFor(Admin admin) {
    std::vector<Group> g;
    g.push_back({makeSid(kWorld, {SECURITY_WORLD_RID}), kEnabled});
    if (admin != Admin::Absent)
        g.push_back({makeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
                     admin == Admin::Member ? kEnabled : SE_GROUP_USE_FOR_DENY_ONLY});
    g.push_back({makeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}), kEnabled});
    g.push_back({makeSid(kNt, {SECURITY_AUTHENTICATED_USER_RID}), kEnabled});
    return g;
}

// The cleanup given to Standin_CreateObjectHandle, and the same pointer is passed to
// Standin_ObjectFromHandle when a token is looked up.
void closeToken(void* p) {
    delete static_cast<Token*>(p);
}

size_t sidLength(const void* sid) {
    // The length follows from the count byte alone: a count of 2 gives 8 + 8 = 16 bytes.
    return 8 + 4 * (size_t) static_cast<const BYTE*>(sid)[1];
}

bool validSid(const void* sid) {
    if (!sid) return false;
    const BYTE* b = static_cast<const BYTE*>(sid);
    // Only the revision and the count of at most 15 are checked; no byte past the header is read.
    return b[0] == 1 && b[1] <= 15;
}

// Membership as access checks see it: a group for deny only does not grant.
bool member(const std::vector<Group>& groups, PSID sid) {
    // The whole length is compared, so SIDs whose counts differ never match.
    size_t n = sidLength(sid);
    for (const auto& g : groups)
        if ((g.attributes & SE_GROUP_ENABLED) && g.sid.size() == n &&
            std::memcmp(g.sid.data(), sid, n) == 0)
            return true;
    return false;
}

} // namespace

std::u16string standin_currentUser() {
    std::lock_guard<std::mutex> g(g_lock);
    // Without a name set, the host's user is looked up on each call, while the lock is held.
    return g_userSet ? g_user : hostUser();
}

bool standin_userIsAdministrator() {
    // DenyOnly does not count as an administrator, as member() also ignores a deny-only group.
    return adminState() == Admin::Member;
}

QOVA_API void Standin_SetUserName(const WCHAR* name) {
    std::lock_guard<std::mutex> g(g_lock);
    // A null or empty name clears the override and returns to the host's user.
    g_userSet = name && *name;
    g_user = g_userSet ? std::u16string(name) : std::u16string();
}

QOVA_API void Standin_SetUserIsAdministrator(BOOL isAdministrator) {
    std::lock_guard<std::mutex> g(g_lock);
    // Only Member or Absent are set here, so any call also undoes an earlier
    // Standin_SetAdministratorsDenyOnly.
    g_admin = isAdministrator ? Admin::Member : Admin::Absent;
}

QOVA_API void Standin_SetAdministratorsDenyOnly(void) {
    std::lock_guard<std::mutex> g(g_lock);
    g_admin = Admin::DenyOnly;
}

QOVA_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = standin_currentUser();
    // need includes the terminator, and *size receives it on success and on a short buffer alike;
    // "bob" needs 4.
    DWORD need = (DWORD)name.size() + 1;
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need * sizeof(WCHAR));
    *size = need;
    return TRUE;
}

QOVA_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0,
                                       DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                       DWORD s7, PSID* sid) {
    // The count must be 1 to 8, as only eight sub-authorities are passed in.
    if (!authority || !sid || count == 0 || count > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    // The SID lives in malloc storage so that FreeSid's std::free releases it.
    BYTE* p = static_cast<BYTE*>(std::malloc(8 + 4 * (size_t)count));
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    p[0] = 1;
    p[1] = count;
    std::memcpy(p + 2, authority->Value, 6);
    // Only the first count sub-authorities are copied; the rest of the arguments are ignored.
    std::memcpy(p + 8, subs, 4 * (size_t)count);
    *sid = p;
    return TRUE;
}

QOVA_API PVOID FreeSid(PSID sid) {
    std::free(sid);
    return nullptr;
}

QOVA_API BOOL IsValidSid(PSID sid) {
    return validSid(sid) ? TRUE : FALSE;
}

QOVA_API DWORD GetLengthSid(PSID sid) {
    return validSid(sid) ? (DWORD)sidLength(sid) : 0;
}

QOVA_API BOOL EqualSid(PSID a, PSID b) {
    if (!validSid(a) || !validSid(b)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The error is cleared so a caller can tell an unequal answer from a failed call.
    SetLastError(ERROR_SUCCESS);
    size_t n = sidLength(a);
    return n == sidLength(b) && std::memcmp(a, b, n) == 0;
}

QOVA_API BOOL OpenProcessToken(HANDLE process, DWORD desired, PHANDLE token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the pseudo-handle of the current process is accepted.
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* t = new Token;
    t->access = desired;
    // The groups are fixed when the token opens, so later changes to the administrator setting do
    // not reach tokens already open.
    t->groups = groupsFor(adminState());
    HANDLE h = Standin_CreateObjectHandle(t, closeToken);
    // No handle means closeToken will never run for this Token, so it is freed here.
    if (!h) {
        delete t;
        return FALSE;
    }
    *token = h;
    return TRUE;
}

QOVA_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                  DWORD infoBytes, PDWORD needed) {
    // A handle that does not name a token gives null and the call fails.
    auto* t = static_cast<Token*>(Standin_ObjectFromHandle(token, closeToken));
    if (!t) return FALSE;
    if (!(t->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // TokenGroups is the only class answered, and needed is required because the size is always
    // reported.
    if (infoClass != TokenGroups || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The TOKEN_GROUPS head with one SID_AND_ATTRIBUTES per group comes first, and the SIDs are
    // packed after it; for an administrator the four SIDs add 12 + 16 + 16 + 12 = 56 bytes.
    size_t head = offsetof(TOKEN_GROUPS, Groups) + t->groups.size() * sizeof(SID_AND_ATTRIBUTES);
    size_t total = head;
    for (const auto& g : t->groups)
        total += g.sid.size();
    *needed = (DWORD)total;
    if (!info || infoBytes < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE* base = static_cast<BYTE*>(info);
    DWORD count = (DWORD)t->groups.size();
    std::memcpy(base, &count, sizeof count);
    size_t at = head;
    for (size_t i = 0; i < t->groups.size(); ++i) {
        // Each Sid points at its copy inside the caller's buffer, so the entries are usable only
        // while that buffer lives.
        SID_AND_ATTRIBUTES sa{base + at, t->groups[i].attributes};
        std::memcpy(base + offsetof(TOKEN_GROUPS, Groups) + i * sizeof sa, &sa, sizeof sa);
        std::memcpy(base + at, t->groups[i].sid.data(), t->groups[i].sid.size());
        at += t->groups[i].sid.size();
    }
    return TRUE;
}

QOVA_API BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
    if (!isMember || !validSid(sid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!token) {
        *isMember = member(groupsFor(adminState()), sid);
        return TRUE;
    }
    // Every token here is a process (primary) token, which Windows refuses:
    // only an impersonation token can be asked.
    if (!Standin_ObjectFromHandle(token, closeToken)) return FALSE;
    SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
    return FALSE;
}
