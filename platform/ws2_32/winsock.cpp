// The Winsock calls of the system: start-up and clean-up counted per
// process, the host name, and host entries kept per thread as Winsock keeps
// them. Errors go to the thread's last error, where Winsock keeps them too.
#include "win/kernel32.h"
#include "win/winsock.h"

#include "resolver.h"

#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

// <atomic> would bring in the C library's gethostname; a lock does as well.
std::mutex g_lock;
long g_startups = 0;

constexpr WORD kHighVersion = 0x0202;
// Winsock 1 kept at most this many addresses in an entry.
constexpr size_t kMaxAddresses = 35;
constexpr size_t kMaxName = 255;

// Trivially destructible, so a thread that ends owes nothing to this module.
struct HostEntry {
    hostent entry;
    char name[kMaxName + 1];
    char* aliases[1];
    uint32_t addresses[kMaxAddresses];
    char* list[kMaxAddresses + 1];
};
thread_local HostEntry t_host;

bool started() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (g_startups > 0) return true;
    }
    SetLastError(WSANOTINITIALISED);
    return false;
}

void copyText(char* out, size_t room, const char* text, size_t n) {
    n = n < room - 1 ? n : room - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

// Every version from 1.0 is served; the answer is the one asked for, at most
// the highest one.
QOVA_API int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) return WSAEFAULT;
    if (LOBYTE(versionRequested) == 0) return WSAVERNOTSUPPORTED;
    bool above = LOBYTE(versionRequested) > LOBYTE(kHighVersion) ||
                 (LOBYTE(versionRequested) == LOBYTE(kHighVersion) &&
                  HIBYTE(versionRequested) > HIBYTE(kHighVersion));
    std::memset(data, 0, sizeof *data);
    data->wVersion = above ? kHighVersion : versionRequested;
    data->wHighVersion = kHighVersion;
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    std::lock_guard<std::mutex> g(g_lock);
    ++g_startups;
    return 0;
}

QOVA_API int WSACleanup(void) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (g_startups > 0) {
            --g_startups;
            return 0;
        }
    }
    SetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
}

QOVA_API int gethostname(char* name, int nameLength) {
    if (!started()) return SOCKET_ERROR;
    std::string host;
    if (!ws2::hostName(host)) {
        SetLastError(WSAENETDOWN);
        return SOCKET_ERROR;
    }
    if (!name || nameLength <= 0 || host.size() >= (size_t)nameLength) {
        SetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

// A null or empty name asks for the local host, as on Windows.
QOVA_API hostent* gethostbyname(const char* name) {
    if (!started()) return nullptr;
    std::string host;
    if (!name || !*name) {
        if (!ws2::hostName(host)) {
            SetLastError(WSAENETDOWN);
            return nullptr;
        }
        name = host.c_str();
    }
    std::string canonical;
    std::vector<uint32_t> addresses;
    if (int rc = ws2::resolveIPv4(name, canonical, addresses)) {
        SetLastError((DWORD)rc);
        return nullptr;
    }
    HostEntry& h = t_host;
    copyText(h.name, sizeof h.name, canonical.data(), canonical.size());
    h.aliases[0] = nullptr;
    size_t n = addresses.size() < kMaxAddresses ? addresses.size() : kMaxAddresses;
    for (size_t i = 0; i < n; ++i) {
        h.addresses[i] = addresses[i];
        h.list[i] = reinterpret_cast<char*>(&h.addresses[i]);
    }
    h.list[n] = nullptr;
    h.entry.h_name = h.name;
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = AF_INET;
    h.entry.h_length = 4;
    h.entry.h_addr_list = h.list;
    return &h.entry;
}

// The pointer types the system binds by name are these functions' types.
static_assert(std::is_same_v<decltype(&WSAStartup), LPFN_WSASTARTUP>);
static_assert(std::is_same_v<decltype(&WSACleanup), LPFN_WSACLEANUP>);
static_assert(std::is_same_v<decltype(&gethostname), LPFN_GETHOSTNAME>);
static_assert(std::is_same_v<decltype(&gethostbyname), LPFN_GETHOSTBYNAME>);
