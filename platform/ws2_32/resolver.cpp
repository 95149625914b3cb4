// getaddrinfo underneath gethostbyname: IPv4 only, one entry per address.
#include "resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>

namespace {

// Winsock's numbers for the resolver's failures.
constexpr int kHostNotFound = 11001, kTryAgain = 11002, kNoRecovery = 11003, kNoData = 11004,
              kNoMemory = 8;

int winsockError(int eai) {
    switch (eai) {
    case EAI_NONAME:
        return kHostNotFound;
    case EAI_AGAIN:
        return kTryAgain;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return kNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return kNoData;
#endif
    case EAI_MEMORY:
        return kNoMemory;
    default:
        return kNoRecovery;
    }
}

} // namespace

namespace ws2 {

bool hostName(std::string& out) {
    // uname, not gethostname: that name belongs to the Winsock call here.
    utsname u{};
    if (::uname(&u) != 0) return false;
    out.assign(u.nodename, strnlen(u.nodename, sizeof u.nodename));
    return !out.empty();
}

int resolveIPv4(const char* name, std::string& canonical, std::vector<uint32_t>& addresses) {
    addresses.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) return winsockError(rc);
    canonical = list->ai_canonname ? list->ai_canonname : name;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        uint32_t v = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), v) == addresses.end())
            addresses.push_back(v);
    }
    ::freeaddrinfo(list);
    return addresses.empty() ? kNoData : 0;
}

} // namespace ws2
