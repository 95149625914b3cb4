// The local IP address. Winsock is bound only for the length of the call,
// so nothing is held between jobs and a missing Winsock costs one failed load.
#include "qovanet.h"

#include "win/dllentry.h"
#include "win/kernel32.h"
#include "win/winsock.h"

#include <cstring>

namespace {

constexpr int kHostNameBytes = 256;

template <class T> T bind(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loading and unloading need nothing of this library.
BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

} // namespace

QOVA_DEFINE_DLL_ENTRY(DllMain);

QOVA_API BOOL JvGetIpAddress(DWORD* address, WORD winsockVersion) {
    if (!address) return FALSE;
    HMODULE winsock = LoadLibraryA("ws2_32.dll");
    if (!winsock) return FALSE;
    auto startup = bind<LPFN_WSASTARTUP>(winsock, "WSAStartup");
    auto hostName = bind<LPFN_GETHOSTNAME>(winsock, "gethostname");
    auto byName = bind<LPFN_GETHOSTBYNAME>(winsock, "gethostbyname");
    auto cleanup = bind<LPFN_WSACLEANUP>(winsock, "WSACleanup");
    WSADATA data;
    if (!startup || !hostName || !byName || !cleanup || startup(winsockVersion, &data) != 0) {
        FreeLibrary(winsock);
        return FALSE;
    }
    BOOL found = FALSE;
    char name[kHostNameBytes] = {};
    if (hostName(name, kHostNameBytes) == 0) {
        name[kHostNameBytes - 1] = '\0';
        // Only the first address counts, and only an IPv4 one: anything else
        // would be read as four bytes it does not have.
        const hostent* entry = byName(name);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == (short)sizeof *address &&
            entry->h_addr_list && entry->h_addr_list[0]) {
            std::memcpy(address, entry->h_addr_list[0], sizeof *address);
            found = TRUE;
        }
    }
    cleanup();
    FreeLibrary(winsock);
    return found;
}
