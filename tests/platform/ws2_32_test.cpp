// The socket stand-in as the system binds it, by name from ws2_32.dll:
// start-up counting, the host name and its bounds, host entries with IPv4
// addresses in network order, failures in the last error, and an entry per
// thread.
#include "test_support.h"

#include "win/kernel32.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Looks up an export by name and casts it through void* to the function-pointer type T.
template <class T> T entry(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

struct Winsock : ::testing::Test {
    HMODULE module = nullptr;
    LPFN_WSASTARTUP startup = nullptr;
    LPFN_WSACLEANUP cleanup = nullptr;
    LPFN_GETHOSTNAME hostName = nullptr;
    LPFN_GETHOSTBYNAME byName = nullptr;

    void SetUp() override {
        // Each test loads the library by path and resolves four entries, and a missing entry stops
        // the test at the ASSERT.
        module = LoadLibraryA((qt::buildDir() + "/lib/ws2_32.dll").c_str());
        ASSERT_NE(module, nullptr);
        startup = entry<LPFN_WSASTARTUP>(module, "WSAStartup");
        cleanup = entry<LPFN_WSACLEANUP>(module, "WSACleanup");
        hostName = entry<LPFN_GETHOSTNAME>(module, "gethostname");
        byName = entry<LPFN_GETHOSTBYNAME>(module, "gethostbyname");
        ASSERT_TRUE(startup && cleanup && hostName && byName);
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    static std::string address(const char* bytes) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
               "." + std::to_string(b[3]);
    }
};

TEST_F(Winsock, StartUpIsCountedAndNothingWorksWithoutIt) {
    char name[256];
    // Before any WSAStartup, each call fails and leaves WSANOTINITIALISED in the last error.
    EXPECT_EQ(hostName(name, sizeof name), SOCKET_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)WSANOTINITIALISED);
    EXPECT_EQ(byName("localhost"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)WSANOTINITIALISED);
    EXPECT_EQ(cleanup(), SOCKET_ERROR);

    WSADATA data;
    // Version 0 is refused as unsupported, and a null WSADATA is refused with WSAEFAULT.
    EXPECT_EQ(startup(0x0000, &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(startup(0x0101, nullptr), WSAEFAULT);
    ASSERT_EQ(startup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    // Asking above 0x0202 is still accepted and answered with 0x0202.
    EXPECT_EQ(data.wHighVersion, 0x0202);
    ASSERT_EQ(startup(0x0303, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202); // at most the highest version
    // Two start-ups need two cleanups: calls still work after the first cleanup and fail again
    // after the second.
    EXPECT_EQ(cleanup(), 0);
    EXPECT_EQ(hostName(name, sizeof name), 0); // one start-up is still open
    EXPECT_EQ(cleanup(), 0);
    EXPECT_EQ(hostName(name, sizeof name), SOCKET_ERROR);
}

TEST_F(Winsock, HostNameIsTheHostsAndBoundedByTheBuffer) {
    WSADATA data;
    ASSERT_EQ(startup(0x0101, &data), 0);
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string host = u.nodename;
    char name[256];
    ASSERT_EQ(hostName(name, sizeof name), 0);
    EXPECT_EQ(std::string(name), host);
    std::memset(name, 'x', sizeof name);
    // A buffer exactly the name's length has no room for the terminator, so the call fails with
    // WSAEFAULT and writes nothing.
    EXPECT_EQ(hostName(name, (int)host.size()), SOCKET_ERROR); // no room for the NUL
    EXPECT_EQ(GetLastError(), (DWORD)WSAEFAULT);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(hostName(name, (int)host.size() + 1), 0);
    EXPECT_EQ(hostName(nullptr, 10), SOCKET_ERROR);
    cleanup();
}

TEST_F(Winsock, HostEntriesHoldIPv4AddressesInNetworkOrder) {
    WSADATA data;
    ASSERT_EQ(startup(0x0101, &data), 0);
    // A dotted address resolves to itself: one address followed by a null that ends the list, and
    // an empty alias list.
    hostent* h = byName("10.1.2.3");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    EXPECT_EQ(address(h->h_addr_list[0]), "10.1.2.3");
    EXPECT_EQ(h->h_addr_list[1], nullptr);
    ASSERT_NE(h->h_aliases, nullptr);
    EXPECT_EQ(h->h_aliases[0], nullptr);

    h = byName("localhost");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    EXPECT_EQ(address(h->h_addr_list[0]), "127.0.0.1"); // IPv4 only, never ::1

    // A name that cannot be resolved gives null with WSAHOST_NOT_FOUND in the last error.
    EXPECT_EQ(byName("no-such-host.invalid"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)WSAHOST_NOT_FOUND);
    cleanup();
}

TEST_F(Winsock, EachThreadHasItsOwnEntry) {
    WSADATA data;
    ASSERT_EQ(startup(0x0101, &data), 0);
    hostent* mine = byName("10.0.0.1");
    ASSERT_NE(mine, nullptr);
    hostent* theirs = nullptr;
    std::string seen;
    // The other thread's lookup gets its own hostent, so it neither replaces nor overwrites this
    // thread's.
    std::thread t([&] {
        theirs = byName("10.0.0.2");
        if (theirs) seen = address(theirs->h_addr_list[0]);
    });
    t.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(seen, "10.0.0.2");
    EXPECT_EQ(address(mine->h_addr_list[0]), "10.0.0.1"); // untouched by the other thread
    // The next call of the same thread reuses its storage.
    EXPECT_EQ(byName("10.0.0.3"), mine);
    // Because the storage is reused, the pointer from the first call now shows the new address.
    EXPECT_EQ(address(mine->h_addr_list[0]), "10.0.0.3");
    cleanup();
}

} // namespace
