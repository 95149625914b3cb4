// The document-monitor loader against fake clients: present, absent or not
// registered properly, missing an entry point, failing at start, and several
// jobs at once.
#include "jbw_fake.h"
#include "test_support.h"

#include "common/jbw_loader.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Fake = qt::JbwFake;
using qt::jbwFakePath;

// Each test starts from a fresh machine whose root the registered paths under C:\WINDOWS resolve
// into; TearDown gives back the administrator flag one test clears.
class JbwLoader : public ::testing::Test {
  protected:
    qt::FreshMachine machine;
    const qt::TempDir& root = machine.root();

    // The monitor program value only needs an existing file there; two bytes are enough.
    void SetUp() override { qt::writeFile(root.file("jobwatch.exe"), {'M', 'Z'}); }
    void TearDown() override { Standin_SetUserIsAdministrator(TRUE); }

    // Creates or opens the client's key under HKEY_LOCAL_MACHINE; the caller closes it.
    static HKEY key() {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, JBW_REGISTRY_KEY, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    static void setSz(const char16_t* name, const std::u16string& v) { qt::jbwSetValue(name, v); }
    // The monitor program and the client library, as an installation leaves them.
    static void install(const std::string& library) { qt::jbwInstall(library); }
    // FALSE means no client library is bound; a local table is used when the caller wants only the
    // answer.
    static bool bound(JbwApiTable* t = nullptr) {
        JbwApiTable local;
        return GetJbwApiTable(t ? t : &local) != FALSE;
    }
};

} // namespace

TEST_F(JbwLoader, OpensAndClosesASessionThroughTheRegisteredLibrary) {
    Fake fake("jbwfake");
    ASSERT_NE(fake.module(), nullptr);
    install(jbwFakePath("jbwfake"));
    // Registering binds nothing; the first InitializeJobwatch loads the library.
    EXPECT_FALSE(bound());

    HBDJW s = InitializeJobwatch(0);
    ASSERT_NE(s, nullptr);
    JbwApiTable t;
    ASSERT_TRUE(bound(&t));
    // Set for the whole fake, which exports JbwSetJbwDataEx; both builds without that export load
    // with it clear.
    EXPECT_TRUE(t.bBD40Client);
    const void* slots[] = {
        (void*)t.JbwSetGroupStyle,
        (void*)t.JbwCreateJobId,
        (void*)t.JbwSetJobId,
        (void*)t.JbwUnInitializeJobwatch,
        (void*)t.JbwInitializeJobwatch,
        (void*)t.JbwSetDestinationCount,
        (void*)t.JbwSetPortName,
        (void*)t.JbwSetFriendlyName,
        (void*)t.JbwSetParamStyle,
        (void*)t.JbwCreateClientId,
        (void*)t.JbwExecJobwatch,
        (void*)t.JbwExecJobwatchPreferences,
        (void*)t.JbwSetJobDestinations,
        (void*)t.JbwSetJbwData,
        (void*)t.JbwExecJobwatchWithStatus,
        (void*)t.JbwExecJobwatchPreferencesWithStatus,
        (void*)t.JbwSetJbwDataEx,
    };
    for (const void* p : slots)
        EXPECT_NE(p, nullptr);
    // The bound entry points are the library's own.
    EXPECT_EQ((void*)t.JbwCreateClientId,
              (void*)GetProcAddress(fake.module(), "JbwCreateClientId"));
    EXPECT_EQ(fake.live(), 1);

    EXPECT_EQ(UnInitializeJobwatch(s), TRUE);
    EXPECT_EQ(fake.live(), 0);
    // After the last session closes, the table still comes back, with null slots and the flag
    // clear.
    EXPECT_FALSE(bound(&t));
    EXPECT_EQ(t.JbwInitializeJobwatch, nullptr);
    EXPECT_FALSE(t.bBD40Client);
    EXPECT_EQ(fake.calls(), "JbwInitializeJobwatch;JbwUnInitializeJobwatch;");
    // Nothing bound any more: closing again reaches no client.
    EXPECT_EQ(UnInitializeJobwatch(s), FALSE);
    EXPECT_EQ(fake.calls(), "JbwInitializeJobwatch;JbwUnInitializeJobwatch;");
}

TEST_F(JbwLoader, ClientWithoutTheOptionalEntryPointsLoadsWithTheFlagClear) {
    for (bool withStatus : {true, false}) {
        // jbwfake_v3 lacks JbwSetJbwDataEx only; jbwfake_min also lacks both WithStatus entry
        // points; either still binds with those slots null.
        const char* lib = withStatus ? "jbwfake_v3" : "jbwfake_min";
        SCOPED_TRACE(lib);
        Fake fake(lib);
        install(jbwFakePath(lib));
        HBDJW s = InitializeJobwatch(0);
        ASSERT_NE(s, nullptr);
        JbwApiTable t;
        ASSERT_TRUE(bound(&t));
        EXPECT_FALSE(t.bBD40Client);
        EXPECT_EQ(t.JbwSetJbwDataEx, nullptr);
        EXPECT_NE(t.JbwSetJbwData, nullptr);
        EXPECT_EQ(t.JbwExecJobwatchWithStatus != nullptr, withStatus);
        EXPECT_EQ(t.JbwExecJobwatchPreferencesWithStatus != nullptr, withStatus);
        EXPECT_EQ(UnInitializeJobwatch(s), TRUE);
    }
}

TEST_F(JbwLoader, ClientMissingARequiredEntryPointIsNotUsed) {
    // This build lacks JbwSetJobDestinations, which is required: the registry passes, yet the
    // library is refused before any of its entry points is called.
    Fake fake("jbwfake_nodest");
    install(jbwFakePath("jbwfake_nodest"));
    JBW_ERROR_CODE status = JBW_OK;
    ASSERT_TRUE(VerifyJobwatchRegistry());
    EXPECT_EQ(LoadJbwApi(0, &status), nullptr);
    EXPECT_EQ(status, JBW_ERROR_ENTRY_MISSING);
    EXPECT_EQ(InitializeJobwatch(0), nullptr);
    EXPECT_FALSE(bound());
    EXPECT_EQ(bdjw_IsValid(), FALSE);
    EXPECT_EQ(fake.calls(), ""); // the client was never started
}

TEST_F(JbwLoader, ClientThatFailsToStartGivesBackTheLibrary) {
    Fake fake("jbwfake");
    install(jbwFakePath("jbwfake"));
    fake.failAt("JbwInitializeJobwatch");
    EXPECT_EQ(InitializeJobwatch(0), nullptr);
    EXPECT_FALSE(bound());
    EXPECT_EQ(bdjw_IsValid(), FALSE);

    // The failed start left no session counted: the next one closes the
    // loader down again completely.
    fake.reset();
    HBDJW s = InitializeJobwatch(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(UnInitializeJobwatch(s), TRUE);
    EXPECT_FALSE(bound());
}

TEST_F(JbwLoader, NotRegisteredProperlyMeansNoClient) {
    fs::create_directories(root.file("system32"));
    fs::copy_file(jbwFakePath("jbwfake"), root.file("system32/jbwclient.so"));
    fs::create_directories(root.file("jobwatch.dir"));
    struct Case {
        const char* what;
        std::u16string monitor; // empty: not written
        std::u16string api;     // empty: not written
        // Only the last case has well-formed values, so JobwatchInstalled reports 2, but starting
        // fails because the library file is absent.
        bool registryPasses;
    } cases[] = {
        {"no key", u"", u"", false},
        {"no monitor program value", u"", qt::W(jbwFakePath("jbwfake")), false},
        {"monitor program missing", u"C:\\WINDOWS\\nowhere.exe", qt::W(jbwFakePath("jbwfake")),
         false},
        {"monitor program is a folder", u"C:\\WINDOWS\\jobwatch.dir", qt::W(jbwFakePath("jbwfake")),
         false},
        {"no library value", u"C:\\WINDOWS\\jobwatch.exe", u"", false},
        // A bare or relative name would be searched for; refused although a
        // library of that name is in the system directory.
        {"bare library name", u"C:\\WINDOWS\\jobwatch.exe", u"jbwclient.so", false},
        {"relative library path", u"C:\\WINDOWS\\jobwatch.exe", u"system32\\jbwclient.so", false},
        {"drive-relative library path", u"C:\\WINDOWS\\jobwatch.exe", u"C:jbwclient.so", false},
        {"network library path", u"C:\\WINDOWS\\jobwatch.exe", u"\\\\server\\jbwclient.so", false},
        {"library path too long", u"C:\\WINDOWS\\jobwatch.exe",
         u"C:\\WINDOWS\\system32\\" + std::u16string(110, u'x') + u".so", false},
        {"library missing", u"C:\\WINDOWS\\jobwatch.exe", u"C:\\WINDOWS\\system32\\none.so", true},
    };
    for (const Case& c : cases) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, JBW_REGISTRY_KEY);
        // "no key" writes nothing, so the key stays deleted; otherwise it is created first.
        if (!c.monitor.empty() || !c.api.empty()) {
            HKEY k = key();
            RegCloseKey(k);
        }
        // A null name writes the key's default value, which holds the monitor program path.
        if (!c.monitor.empty()) setSz(nullptr, c.monitor);
        if (!c.api.empty()) setSz(JBW_REGISTRY_API_VALUE, c.api);
        EXPECT_EQ(JobwatchInstalled(3), c.registryPasses ? 2 : 0) << c.what;
        EXPECT_EQ(InitializeJobwatch(0), nullptr) << c.what;
        EXPECT_EQ(bdjw_IsValid(), FALSE) << c.what;
        EXPECT_FALSE(bound()) << c.what;
    }
}

TEST_F(JbwLoader, LibraryValueOfAnotherTypeIsRefused) {
    setSz(nullptr, u"C:\\WINDOWS\\jobwatch.exe");
    HKEY k = key();
    std::u16string path = qt::W(jbwFakePath("jbwfake"));
    // The path is valid but the type is REG_EXPAND_SZ; the size counts the terminator, (length +
    // 1) × 2 bytes.
    ASSERT_EQ(RegSetValueExW(k, JBW_REGISTRY_API_VALUE, 0, REG_EXPAND_SZ, (const BYTE*)path.c_str(),
                             (DWORD)((path.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_FALSE(VerifyJobwatchRegistry());
    JBW_ERROR_CODE status = JBW_OK;
    EXPECT_EQ(LoadJbwApi(0, &status), nullptr);
    // A wrong value type reads as not installed, unlike the missing entry point's
    // JBW_ERROR_ENTRY_MISSING.
    EXPECT_EQ(status, JBW_ERROR_NOT_INSTALLED);
}

TEST_F(JbwLoader, LibraryOnADrivePathInsideTheSystemRoot) {
    fs::create_directories(root.file("system32"));
    fs::copy_file(jbwFakePath("jbwfake"), root.file("system32/jbwclient.so"));
    install("C:\\WINDOWS\\system32\\jbwclient.so");
    // bdjw_IsValid opens and closes a trial session, so nothing stays bound afterwards.
    EXPECT_EQ(bdjw_IsValid(), TRUE);
    EXPECT_FALSE(bound());
}

TEST_F(JbwLoader, UsersWhoMayNotWriteTheKeyStillFindTheClient) {
    Fake fake("jbwfake");
    install(jbwFakePath("jbwfake"));
    // Without administrator rights the key can still be read for detection and the trial session.
    Standin_SetUserIsAdministrator(FALSE);
    EXPECT_EQ(JobwatchInstalled(GetOsVersion()), 2);
    EXPECT_EQ(bdjw_IsValid(), TRUE);
    EXPECT_EQ(fake.calls(), "JbwInitializeJobwatch;JbwUnInitializeJobwatch;");
}

TEST_F(JbwLoader, IsValidReportsTheResultOfClosingTheTrialSession) {
    Fake fake("jbwfake");
    install(jbwFakePath("jbwfake"));
    EXPECT_EQ(bdjw_IsValid(), TRUE);
    fake.failAt("JbwUnInitializeJobwatch");
    // The close fails, yet the fake drops the session all the same and the loader unbinds.
    EXPECT_EQ(bdjw_IsValid(), FALSE);
    EXPECT_EQ(fake.live(), 0); // closed all the same
    EXPECT_FALSE(bound());
}

TEST_F(JbwLoader, OperatingSystemAndInstallationTests) {
    EXPECT_EQ(GetOsVersion(), 3);
    // No initialisation file is present, so only the registry can count below.
    EXPECT_FALSE(VerifyJobwatchIni());
    install(jbwFakePath("jbwfake"));
    EXPECT_EQ(JobwatchInstalled(3), 2);
    EXPECT_EQ(JobwatchInstalled(2), 2);
    EXPECT_EQ(JobwatchInstalled(1), 0); // only the initialisation file counts there
    EXPECT_EQ(JobwatchInstalled(0), 0);
}

TEST_F(JbwLoader, TheClientStaysBoundUntilTheLastSessionCloses) {
    Fake fake("jbwfake");
    install(jbwFakePath("jbwfake"));
    HBDJW a = InitializeJobwatch(0);
    HBDJW b = InitializeJobwatch(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    // Another library registered meanwhile is not mixed with the open sessions.
    install(jbwFakePath("jbwfake_v3"));
    // The sessions still open keep the first library bound, so a start that would need the newly
    // registered one is refused.
    EXPECT_EQ(InitializeJobwatch(0), nullptr);
    JbwApiTable t;
    ASSERT_TRUE(bound(&t));
    EXPECT_TRUE(t.bBD40Client);

    EXPECT_EQ(UnInitializeJobwatch(a), TRUE);
    EXPECT_TRUE(bound());
    EXPECT_EQ(UnInitializeJobwatch(b), TRUE);
    EXPECT_FALSE(bound());
    EXPECT_EQ(fake.live(), 0);

    // With the old sessions gone the new library is taken.
    HBDJW c = InitializeJobwatch(0);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(bound(&t));
    // Flag clear shows the v3 build was bound this time.
    EXPECT_FALSE(t.bBD40Client);
    EXPECT_EQ(UnInitializeJobwatch(c), TRUE);
}

TEST_F(JbwLoader, SeveralJobsAtOnceKeepTheCountRight) {
    Fake fake("jbwfake");
    install(jbwFakePath("jbwfake"));
    std::atomic<int> failures{0};
    std::vector<std::thread> jobs;
    // Six threads of 40 cycles each give 240 sessions opened, used and closed concurrently; at the
    // end no library stays bound and no session remains open.
    for (int j = 0; j < 6; j++) {
        jobs.emplace_back([&failures] {
            for (int i = 0; i < 40; i++) {
                HBDJW s = InitializeJobwatch(0);
                JbwApiTable t;
                if (!s || !GetJbwApiTable(&t) || !t.JbwExecJobwatch(s) ||
                    UnInitializeJobwatch(s) != TRUE)
                    ++failures;
            }
        });
    }
    for (std::thread& t : jobs)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(bound());
    EXPECT_EQ(fake.live(), 0);
}
