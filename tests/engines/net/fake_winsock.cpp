// A Winsock for the address lookup's tests: the host "fakehost" with the
// addresses 10.1.2.3 and then 10.9.9.9. The variants refuse to start
// (FAKE_WS_NOSTART), lack gethostbyname (FAKE_WS_NOEXPORT), know no
// address (FAKE_WS_NOHOST), answer with IPv6 addresses (FAKE_WS_INET6) or
// with an IPv4 entry whose addresses are 2 bytes long (FAKE_WS_SHORTADDR).
// FakeWs_Calls tells what the caller did.
#include "win/winsock.h"

#include <cstring>

namespace {

long g_startups = 0, g_cleanups = 0;
WORD g_version = 0;
char g_name[256];

char g_host[] = "fakehost";
#if !defined(FAKE_WS_NOEXPORT) && !defined(FAKE_WS_NOHOST)
#ifdef FAKE_WS_INET6
unsigned char g_first[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
unsigned char g_second[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
#else
unsigned char g_first[4] = {10, 1, 2, 3};
unsigned char g_second[4] = {10, 9, 9, 9};
#endif
char* g_list[3] = {reinterpret_cast<char*>(g_first), reinterpret_cast<char*>(g_second), nullptr};
char* g_aliases[1] = {nullptr};
#if defined(FAKE_WS_INET6)
hostent g_entry = {g_host, g_aliases, 23, 16, g_list}; // AF_INET6 as Winsock numbers it
#elif defined(FAKE_WS_SHORTADDR)
hostent g_entry = {g_host, g_aliases, AF_INET, 2, g_list};
#else
hostent g_entry = {g_host, g_aliases, AF_INET, 4, g_list};
#endif
#endif

} // namespace

QOVA_API int WSAStartup(WORD version, LPWSADATA data) {
    g_version = version;
#ifdef FAKE_WS_NOSTART
    (void)data;
    return WSAVERNOTSUPPORTED;
#else
    std::memset(data, 0, sizeof *data);
    data->wVersion = data->wHighVersion = version;
    ++g_startups;
    return 0;
#endif
}

QOVA_API int WSACleanup(void) {
    ++g_cleanups;
    return 0;
}

QOVA_API int gethostname(char* name, int length) {
    if (length < (int)sizeof g_host) return SOCKET_ERROR;
    std::memcpy(name, g_host, sizeof g_host);
    return 0;
}

#ifndef FAKE_WS_NOEXPORT
QOVA_API hostent* gethostbyname(const char* name) {
    std::strncpy(g_name, name, sizeof g_name - 1);
#ifdef FAKE_WS_NOHOST
    return nullptr;
#else
    return &g_entry;
#endif
}
#endif

// Start-ups and clean-ups so far, the last version asked for and the last
// name looked up.
QOVA_API void FakeWs_Calls(long* startups, long* cleanups, WORD* version, const char** name) {
    *startups = g_startups;
    *cleanups = g_cleanups;
    *version = g_version;
    *name = g_name;
}
