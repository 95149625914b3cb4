// The local IP address through a Winsock placed as system32/ws2_32.dll of a
// fresh root: the host's first address in the resolver's order, and FALSE
// with the caller's value kept when Winsock is missing, refuses to start,
// lacks an export, knows no address or answers with one that is no IPv4
// address of 4 bytes. The library loads and unloads with
// its entry point answering TRUE.
#include "qovanet.h"
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

typedef void (*PFN_FakeWs_Calls)(long*, long*, WORD*, const char**);

struct Calls {
    long startups = 0, cleanups = 0;
    WORD version = 0;
    std::string name;
};

struct IpAddress : ::testing::Test {
    qt::TempDir root;
    HMODULE net = nullptr;
    PFN_JvGetIpAddress get = nullptr;
    HMODULE winsock = nullptr;

    void SetUp() override {
        Standin_SetSystemRoot(root.path().c_str());
        fs::create_directories(root.path() + "/system32");
        net = LoadLibraryA((qt::buildDir() + "/lib/libqovanet.so").c_str());
        ASSERT_NE(net, nullptr);
        get = GetProcAddressAs<PFN_JvGetIpAddress>(net, "JvGetIpAddress");
        ASSERT_NE(get, nullptr);
    }
    void TearDown() override {
        useWinsock({});
        if (net) FreeLibrary(net);
        Standin_SetSystemRoot(nullptr);
    }
    // Makes the fake `variant` the root's Winsock (none for an empty name)
    // and holds it loaded, so that its counts outlive each call.
    void useWinsock(const std::string& variant) {
        if (winsock) FreeLibrary(winsock);
        winsock = nullptr;
        const std::string at = root.path() + "/system32/ws2_32.dll";
        fs::remove(at);
        if (variant.empty()) return;
        fs::create_symlink(qt::buildDir() + "/lib/fake_ws2_" + variant + ".dll", at);
        winsock = LoadLibraryA("ws2_32.dll");
        ASSERT_NE(winsock, nullptr);
    }
    Calls calls() const {
        Calls c;
        const char* name = "";
        GetProcAddressAs<PFN_FakeWs_Calls>(winsock, "FakeWs_Calls")(&c.startups, &c.cleanups,
                                                                    &c.version, &name);
        c.name = name;
        return c;
    }
};

TEST_F(IpAddress, TheFirstAddressOfTheLocalHostInNetworkOrder) {
    useWinsock("ok");
    DWORD address = 0xDEADBEEF;
    EXPECT_TRUE(get(&address, 0x0202));
    BYTE bytes[4];
    std::memcpy(bytes, &address, 4);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 3);
    Calls c = calls();
    EXPECT_EQ(c.version, 0x0202); // the caller's version, passed on
    EXPECT_EQ(c.name, "fakehost");
    EXPECT_EQ(c.startups, 1);
    EXPECT_EQ(c.cleanups, 1);
}

TEST_F(IpAddress, EveryFailureAnswersFalseAndKeepsTheCallersValue) {
    struct Case {
        const char* variant;
        long startups, cleanups; // a start-up is always cleaned up
    } cases[] = {
        {"", 0, 0},          // no Winsock in the system directory
        {"nostart", 0, 0},   // WSAStartup refuses the version
        {"noexport", 0, 0},  // gethostbyname missing: never started
        {"nohost", 1, 1},    // no entry for the name
        {"inet6", 1, 1},     // the first address is an IPv6 one
        {"shortaddr", 1, 1}, // an IPv4 entry whose addresses are 2 bytes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.variant);
        useWinsock(k.variant);
        DWORD address = 0xDEADBEEF;
        EXPECT_FALSE(get(&address, 0x0101));
        EXPECT_EQ(address, 0xDEADBEEFu);
        if (!winsock) continue;
        Calls c = calls();
        EXPECT_EQ(c.startups, k.startups);
        EXPECT_EQ(c.cleanups, k.cleanups);
    }
}

} // namespace
