// The job information of the header, read for a real job: the user by the
// printer data's choice and the lookup's order (spooler job, the registry's
// default user, the process's user with its "SYSTEM" retries), the host, the
// output bin's name and the job-client identifier.
#include "spl/xl_jobinfo.h"
#include "spl/xl_pjl.h"
#include "xl_job.h"

#include "common/ddm_field.h"
#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

void setText(xlt::Job& job, DDMID id, const void* text, DWORD bytes) {
    CdmValue cell{};
    cell.str = text;
    XlComContext* c = job.ctx();
    ASSERT_EQ(ddm_SetValue(id, &c->devmode, &c->printerData, CDM_TYPE_STRING, bytes, &cell),
              DDM_OK);
}
void setWide(xlt::Job& job, DDMID id, const std::u16string& text) {
    setText(job, id, text.c_str(), DWORD((text.size() + 1) * 2));
}

// The registry's default user for as long as the object lives.
struct DefaultUser {
    explicit DefaultUser(const std::u16string& name) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)name.c_str(),
                                 DWORD((name.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ~DefaultUser() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogon, 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, u"DefaultUserName");
            RegCloseKey(key);
        }
    }
};

struct Info {
    std::string user, userId, host;
};
Info infoOf(xlt::Job& job) {
    char user[XLPJL_NAME_BYTES], userId[XLPJL_NAME_BYTES], host[XLPJL_NAME_BYTES];
    XlGetUserName(job.ctx(), user, sizeof user);
    XlGetUserID(job.ctx(), userId, sizeof userId);
    XlGetHostName(job.ctx(), host, sizeof host);
    return {user, userId, host};
}

TEST(XlJobInfo, UserByThePrinterDataAndTheLookupsOrder) {
    struct Case {
        const char* what;
        const char16_t* jobUser;     // the user the job was started by
        const char16_t* processUser; // the user when the header is built
        const char16_t* registry;    // the default user, or none
        DWORD source;
        const char* user;
        const char* userId;
    } cases[] = {
        {"the job's user", u"alice", u"bob", u"carol", 0, "alice", "alice"},
        {"an unknown job user: the registry", u"UNKNOWN", u"bob", u"carol", 0, "carol", "carol"},
        {"then the process's user", u"UNKNOWN", u"bob", nullptr, 0, "bob", "bob"},
        {"the system account after its retries", u"UNKNOWN", u"SYSTEM", nullptr, 0, "SYSTEM",
         "SYSTEM"},
        {"the printer data's name", u"alice", u"bob", nullptr, 1, "Front Desk", "alice"},
        {"no user name", u"alice", u"bob", nullptr, 2, "", "alice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Standin_SetUserName(c.jobUser);
        xlt::Job job;
        Standin_SetUserName(c.processUser);
        std::optional<DefaultUser> reg;
        if (c.registry) reg.emplace(c.registry);
        job.setValue(1051, c.source);
        setWide(job, 1027, u"Front Desk");
        Info i = infoOf(job);
        EXPECT_EQ(i.user, c.user);
        EXPECT_EQ(i.userId, c.userId);
        job.run({});
    }
    Standin_SetUserName(nullptr);
}

TEST(XlJobInfo, HostByThePrinterDataChoice) {
    Standin_SetComputerName(u"OFFICE-PC");
    const struct {
        DWORD source;
        const char* host;
    } cases[] = {{0, "OFFICE-PC"}, {1, "print-host"}, {7, ""}};
    for (const auto& c : cases) {
        xlt::Job job;
        job.setValue(1067, c.source);
        setWide(job, 1068, u"print-host");
        EXPECT_EQ(infoOf(job).host, c.host) << c.source;
        job.run({});
    }
    Standin_SetComputerName(nullptr);
}

TEST(XlJobInfo, DestinationIsTheOutputBinsName) {
    const struct {
        DWORD bin;
        const char* name;
    } cases[] = {{2, "Face Up Tray"}, {1, "Face Down Tray"}, {9, "UnknownTray"}};
    for (const auto& c : cases) {
        xlt::Job job;
        job.setValue(265, c.bin);
        char dest[XLPJL_DEST_BYTES];
        XlGetDestName(job.ctx(), dest, sizeof dest);
        EXPECT_STREQ(dest, c.name);
        job.run({});
    }
}

TEST(XlJobInfo, JobClientIdOfTheDevmodeServesOneJob) {
    const char given[] = "CLIENT7.JOB42";
    struct Case {
        DWORD printerMonitor, jobMonitor;
        const char* id;
        bool kept; // the devmode copy keeps its identifier
    } cases[] = {
        {0, 0, given, false},
        {1, 0, given, false},
        // The monitor is asked for but no client is installed: no session,
        // no identifier, and the devmode's own is not used.
        {1, 1, "", true},
        {0, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.printerMonitor) + "/" + std::to_string(c.jobMonitor));
        xlt::Job job;
        job.setValue(1025, c.printerMonitor);
        job.setValue(331, c.jobMonitor);
        setText(job, 357, given, sizeof given);
        char id[XLPJL_JOBCLIENTID_BYTES] = "x";
        XlGetJobClientID(job.ctx(), "u", "p", "d", "doc", "port", id);
        EXPECT_STREQ(id, c.id);
        EXPECT_EQ(std::string(job.ctx()->devmode.jobClientId), c.kept ? given : "");
        EXPECT_EQ(job.ctx()->hbdjw, nullptr);
        job.run({});
    }
}

} // namespace
