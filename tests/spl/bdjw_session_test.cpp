// The document-monitor session against the fake clients: the job record's
// bytes in both layouts, the limits of every text and of the identifiers,
// each client entry point failing, no client at all, and several jobs at
// once.
#include "jbw_fake.h"
#include "test_support.h"

#include "spl/bdjw_session.h"

#include "common/jbw_loader.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads 32 bits at byte offset at in host byte order. A read that would run past the end gives 0
// instead, so a short record fails the field checks rather than reading outside the buffer.
uint32_t u32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The terminated text of a field; "<unterminated>" when the field has no NUL.
std::string text(const Bytes& b, size_t at, size_t field) {
    // A field ending past the buffer gives "<outside>", which no expected text equals, so a short
    // record fails the comparison.
    if (at + field > b.size()) return "<outside>";
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    // strnlen is bounded by the field width, so n == field means no NUL anywhere in the field. For
    // example, a 64-byte field holding 64 letters gives "<unterminated>".
    size_t n = strnlen(p, field);
    return n == field ? "<unterminated>" : std::string(p, n);
}

// True when every byte in [from, to) is zero. The iterators are not checked against the size, so
// callers pass ranges inside the record.
bool allZero(const Bytes& b, size_t from, size_t to) {
    return std::all_of(b.begin() + (long)from, b.begin() + (long)to, [](uint8_t v) { return !v; });
}

// Used to prove a text has no place in the older layout: it must not appear anywhere in the bytes.
bool contains(const Bytes& b, const std::string& s) {
    return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end();
}

// Default arguments for bdjw_Ready. A test overrides one member to probe that field's limit, or to
// show that it is absent from a record.
struct Texts {
    std::string port = "IP_10.1.2.3";
    std::string doc = "Quarterly report";
    std::string dest = "Face Up Tray";
    std::string printer = "Qova Laser";
    std::string user = "alice";
};

// What one bdjw_Ready call gave back: its return code, the session handle it wrote, and the joined
// identifier it wrote.
struct Ready {
    int rc;
    HBDJW session;
    std::string id;
};

Ready ready(const Texts& t = {}) {
    Ready r{};
    char id[BDJW_JOBCLIENTID_BYTES];
    // The id buffer is filled with 'x' first. A call that writes no terminator then shows as a run
    // of x's, and a call that clears the buffer shows as empty.
    std::memset(id, 'x', sizeof id);
    r.rc = bdjw_Ready(&r.session, id, t.port.c_str(), t.doc.c_str(), t.dest.c_str(),
                      t.printer.c_str(), t.user.c_str());
    // strnlen bounds the copy to the buffer even when the callee leaves it unterminated.
    r.id.assign(id, strnlen(id, sizeof id));
    return r;
}

class BdjwSession : public ::testing::Test {
  protected:
    qt::FreshMachine machine;

    // Sets the allocation-failure switch back to -1, so a failure armed in one test does not reach
    // the allocations of later tests.
    void TearDown() override { Standin_FailGlobalAllocAfter(-1); }
};

// The client calls that a successful bdjw_Ready makes, in order, before it hands over the record;
// each test appends the record call that follows.
constexpr char kOpened[] = "JbwInitializeJobwatch;JbwCreateClientId;JbwCreateJobId;";

} // namespace

// With the full client, one kind-4 record of 1412 bytes is sent. It is a 600-byte head (port,
// printer, user) followed by one 812-byte destination: 600 + 812 = 1412.
TEST_F(BdjwSession, Version4RecordThenTheClientRunsOnceAtTheEnd) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    // Reading the clock before and after the call bounds the submit time that the record must
    // carry.
    const uint32_t before = (uint32_t)std::time(nullptr);
    Ready r = ready();
    const uint32_t after = (uint32_t)std::time(nullptr);
    ASSERT_EQ(r.rc, 1);
    ASSERT_NE(r.session, nullptr);
    EXPECT_EQ(r.id, "QOVACLIENT.0001");
    EXPECT_EQ(fake.calls(), std::string(kOpened) + "JbwSetJbwDataEx;");
    EXPECT_EQ(fake.live(), 1);

    auto records = fake.records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].kind, 4);
    const Bytes& b = records[0].bytes;
    ASSERT_EQ(b.size(), 1412u);
    EXPECT_EQ(u32(b, 0), 600u);
    EXPECT_EQ(u32(b, 4), 1u);
    EXPECT_EQ(u32(b, 8), 3u);
    EXPECT_EQ(u32(b, 12), 11u);
    EXPECT_EQ(text(b, 16, 260), "IP_10.1.2.3");
    EXPECT_EQ(text(b, 276, 256), "Qova Laser");
    EXPECT_EQ(text(b, 532, 64), "alice");
    EXPECT_EQ(u32(b, 596), 0u); // no address: the destination follows
    const size_t d = 600;
    EXPECT_EQ(u32(b, d + 0), 812u);
    EXPECT_EQ(u32(b, d + 4), 0u);
    EXPECT_GE(u32(b, d + 8), before);
    EXPECT_LE(u32(b, d + 8), after);
    EXPECT_EQ(text(b, d + 12, 260), "IP_10.1.2.3");
    EXPECT_EQ(text(b, d + 272, 64), "0001");
    EXPECT_EQ(text(b, d + 336, 260), "Quarterly report");
    // Destination bytes 596 to 732 stay zero; the 80-byte destination name follows at 732.
    EXPECT_TRUE(allZero(b, d + 596, d + 732));
    EXPECT_EQ(text(b, d + 732, 80), "Face Up Tray");

    // Go runs the client and then ends it, so no instance stays live afterwards. A null session is
    // refused with 6 by both Go and Reset.
    EXPECT_EQ(bdjw_Go(r.session), 1);
    EXPECT_EQ(fake.calls(),
              std::string(kOpened) + "JbwSetJbwDataEx;JbwExecJobwatch;JbwUnInitializeJobwatch;");
    EXPECT_EQ(fake.live(), 0);
    EXPECT_EQ(bdjw_Go(nullptr), 6);
    EXPECT_EQ(bdjw_Reset(nullptr), 6);
}

// Both older clients lack the version-4 entry point, so the record is converted to the 1192-byte
// kind-3 layout. That is a 532-byte head and a 660-byte destination, 532 + 660 = 1192.
TEST_F(BdjwSession, ClientWithoutTheVersion4EntryPointGetsTheOlderRecord) {
    for (const char* lib : {"jbwfake_v3", "jbwfake_min"}) {
        SCOPED_TRACE(lib);
        qt::JbwFake fake(lib);
        qt::jbwInstall(qt::jbwFakePath(lib));
        Texts t;
        t.user = "user-name-nowhere";
        // Comparing the live global block count before and after shows that the temporary block
        // for the older record is released inside bdjw_Ready.
        const long blocks = Standin_GlobalLiveBlocks();
        Ready r = ready(t);
        ASSERT_EQ(r.rc, 1);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks); // the older block is freed
        EXPECT_EQ(fake.calls(), std::string(kOpened) + "JbwSetJbwData;");
        auto records = fake.records();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].kind, 3);
        const Bytes& b = records[0].bytes;
        ASSERT_EQ(b.size(), 532u + 660u);
        EXPECT_EQ(u32(b, 0), 1u);
        EXPECT_EQ(u32(b, 4), 2u); // style 3 of the version-4 head
        EXPECT_EQ(u32(b, 8), 11u);
        EXPECT_EQ(text(b, 12, 260), "IP_10.1.2.3");
        EXPECT_EQ(text(b, 272, 256), "Qova Laser");
        EXPECT_EQ(u32(b, 528), 0u);
        const size_t d = 532;
        EXPECT_EQ(u32(b, d + 0), 660u);
        EXPECT_EQ(u32(b, d + 4), 0u);
        EXPECT_NE(u32(b, d + 8), 0u);
        EXPECT_EQ(text(b, d + 12, 260), "IP_10.1.2.3");
        EXPECT_EQ(text(b, d + 272, 64), "0001");
        EXPECT_EQ(text(b, d + 336, 260), "Quarterly report");
        EXPECT_TRUE(allZero(b, d + 596, d + 660));
        // No place for the user name or the destination name.
        EXPECT_FALSE(contains(b, t.user));
        EXPECT_FALSE(contains(b, t.dest));

        // Ended without running the client.
        EXPECT_EQ(bdjw_Reset(r.session), 1);
        // Reset ends the session without running the client: exec is never called, and
        // uninitialize is called once.
        EXPECT_EQ(fake.callsOf("JbwExecJobwatch"), 0);
        EXPECT_EQ(fake.callsOf("JbwUnInitializeJobwatch"), 1);
        EXPECT_EQ(fake.live(), 0);
    }
}

// Tests ConvertJbw4To3 on its own. Fields filled to full width without a NUL come out cut to width
// minus one, e.g. 260 'P's become 259. The user name has no field in the older head, so none of
// its 'U's may appear.
TEST_F(BdjwSession, ConversionToTheOlderLayout) {
    BdjwJobRecord4 rec{};
    rec.head.size = sizeof rec.head;
    rec.head.destCount = 1;
    rec.head.style = 5;
    rec.head.param = 7;
    // Fields that lost their terminators are cut to fit, never read past.
    std::memset(rec.head.portName, 'P', sizeof rec.head.portName);
    std::memset(rec.head.userName, 'U', sizeof rec.head.userName);
    rec.dest[0].size = sizeof rec.dest[0];
    rec.dest[0].kind = 6;
    rec.dest[0].submitTime = 0x12345678;
    std::memset(rec.dest[0].docName, 'D', sizeof rec.dest[0].docName);
    std::strcpy(rec.dest[0].text1, "first");
    std::strcpy(rec.dest[0].text2, "second");
    HGLOBAL h = ConvertJbw4To3(&rec);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalSize(h), 532u + 660u);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Bytes b(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(u32(b, 4), 0u); // a style other than 3
    EXPECT_EQ(u32(b, 8), 7u);
    EXPECT_EQ(text(b, 12, 260), std::string(259, 'P'));
    EXPECT_EQ(u32(b, 532 + 4), 1u); // kind 6
    EXPECT_EQ(u32(b, 532 + 8), 0x12345678u);
    EXPECT_EQ(text(b, 532 + 336, 260), std::string(259, 'D'));
    EXPECT_EQ(text(b, 532 + 596, 32), "first");
    EXPECT_EQ(text(b, 532 + 628, 32), "second");
    EXPECT_FALSE(contains(b, "UUUU"));

    // Kinds 0, 3, 4, 5 and 7 each come out as kind 0 in the older destination.
    for (DWORD kind : {0u, 3u, 4u, 5u, 7u}) {
        rec.dest[0].kind = kind;
        h = ConvertJbw4To3(&rec);
        ASSERT_NE(h, nullptr);
        // The older destination starts right after the BdjwHead3 head, which the size checks above
        // put at offset 532.
        EXPECT_EQ(static_cast<const BdjwDest3*>(
                      static_cast<void*>(static_cast<uint8_t*>(GlobalLock(h)) + sizeof(BdjwHead3)))
                      ->kind,
                  0u)
            << kind;
        GlobalUnlock(h);
        GlobalFree(h);
    }

    // More destinations than the record holds, or no memory: no block.
    rec.head.destCount = 2;
    EXPECT_EQ(ConvertJbw4To3(&rec), nullptr);
    rec.head.destCount = 1;
    // Arming the failure at 0 makes the conversion's allocation fail, which the conversion reports
    // as a null handle. The switch is set back to -1 before the null-record case.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(ConvertJbw4To3(&rec), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(ConvertJbw4To3(nullptr), nullptr);
}

// The client id, a dot and the job id, plus a NUL, must fit the caller's id buffer. 23 + 1 + 23 =
// 47 characters fit, while 24 + 1 + 23 = 48 are refused with 3.
TEST_F(BdjwSession, IdentifierLimits) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    struct Case {
        size_t client, job;
        int rc;
        bool jobIdAsked;
    } cases[] = {
        {23, 23, 1, true},                    // 47 characters joined
        {24, 23, 3, true},                    // 48
        {30, 20, 3, true},                    // 51
        {63, 1, 3, true},  {64, 1, 3, false}, // a client id that fills its buffer has no terminator
        {1, 64, 3, true},  {1, 63, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + " + " + std::to_string(c.job));
        // Resetting per case makes the call counts and records those of this case alone.
        fake.reset();
        fake.setClientId(std::string(c.client, 'C'));
        fake.setJobId(std::string(c.job, 'J'));
        Ready r = ready();
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(fake.callsOf("JbwCreateJobId"), c.jobIdAsked ? 1 : 0);
        if (c.rc == 1) {
            EXPECT_EQ(r.id, std::string(c.client, 'C') + "." + std::string(c.job, 'J'));
            EXPECT_EQ(bdjw_Go(r.session), 1);
        } else {
            // On failure the caller's id buffer is cleared, no session is handed out, and no
            // record reached the client.
            EXPECT_EQ(r.id, "");
            EXPECT_EQ(r.session, nullptr);
            EXPECT_TRUE(fake.records().empty());
        }
        // Every case ends the client once: a success through Go, a failure inside bdjw_Ready
        // itself.
        EXPECT_EQ(fake.callsOf("JbwUnInitializeJobwatch"), 1);
        EXPECT_EQ(fake.live(), 0);
    }
}

// A text of its field width minus one fits with its NUL and lands at its offset in the version-4
// record. One character more is refused with 5.
TEST_F(BdjwSession, EveryTextMustFitItsField) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    struct Field {
        const char* what;
        // A pointer to member, so one loop can set whichever Texts member the case names.
        std::string Texts::*text;
        size_t bytes;
        size_t offset; // in the version-4 record
    } fields[] = {
        {"port", &Texts::port, 260, 16},
        {"document", &Texts::doc, 260, 600 + 336},
        {"destination", &Texts::dest, 80, 600 + 732},
        {"printer", &Texts::printer, 256, 276},
        {"user", &Texts::user, 64, 532},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        Texts t;
        // f.bytes - 1 characters leave room for the terminator, e.g. 63 for the 64-byte user
        // field.
        t.*f.text = std::string(f.bytes - 1, 'a');
        fake.reset();
        Ready r = ready(t);
        ASSERT_EQ(r.rc, 1);
        auto records = fake.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(text(records[0].bytes, f.offset, f.bytes), t.*f.text);
        EXPECT_EQ(bdjw_Reset(r.session), 1);

        // One more: refused before anything is opened.
        t.*f.text += 'a';
        fake.reset();
        r = ready(t);
        EXPECT_EQ(r.rc, 5);
        EXPECT_EQ(r.session, nullptr);
        EXPECT_EQ(r.id, "");
        EXPECT_EQ(fake.calls(), "");
    }
}

TEST_F(BdjwSession, NullArgumentsAreRefused) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    const char* good = "x";
    // missing picks the null argument: 0 the session pointer, 1 the id buffer, 2 to 6 the five
    // texts. Every case must return 6 without calling the client.
    for (int missing = 0; missing < 7; ++missing) {
        SCOPED_TRACE(missing);
        // Both outputs are seeded with non-empty values, so the checks prove that bdjw_Ready
        // clears whichever it was given, even when it refuses.
        HBDJW session = reinterpret_cast<HBDJW>(1);
        char id[BDJW_JOBCLIENTID_BYTES] = "stale";
        const char* t[5];
        for (int i = 0; i < 5; ++i)
            t[i] = missing == i + 2 ? nullptr : good;
        int rc = bdjw_Ready(missing == 0 ? nullptr : &session, missing == 1 ? nullptr : id, t[0],
                            t[1], t[2], t[3], t[4]);
        EXPECT_EQ(rc, 6);
        if (missing != 0) {
            EXPECT_EQ(session, nullptr);
        }
        if (missing != 1) {
            EXPECT_STREQ(id, "");
        }
    }
    EXPECT_EQ(fake.calls(), "");
}

// A failing initialize returns 4 with no uninitialize. Any later entry point failing returns 3 and
// uninitializes once. In every case no instance stays live, and the API table can no longer be had
// afterwards.
TEST_F(BdjwSession, AFailingEntryPointEndsTheSessionOnce) {
    struct Case {
        const char* lib;
        const char* failing;
        int rc;
    } cases[] = {
        {"jbwfake", "JbwInitializeJobwatch", 4}, {"jbwfake", "JbwCreateClientId", 3},
        {"jbwfake", "JbwCreateJobId", 3},        {"jbwfake", "JbwSetJbwDataEx", 3},
        {"jbwfake_v3", "JbwSetJbwData", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        qt::JbwFake fake(c.lib);
        qt::jbwInstall(qt::jbwFakePath(c.lib));
        fake.failAt(c.failing);
        Ready r = ready();
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.session, nullptr);
        EXPECT_EQ(r.id, "");
        EXPECT_EQ(fake.callsOf(c.failing), 1);
        EXPECT_EQ(fake.callsOf("JbwUnInitializeJobwatch"), c.rc == 3 ? 1 : 0);
        EXPECT_EQ(fake.callsOf("JbwExecJobwatch"), 0);
        EXPECT_EQ(fake.live(), 0);
        JbwApiTable t;
        EXPECT_FALSE(GetJbwApiTable(&t)); // the client is let go
    }
}

// Go and Reset return 3 when exec or uninitialize fails, yet uninitialize is still called once, so
// a failed run leaves no live instance.
TEST_F(BdjwSession, RunAndEndReportTheClientsAnswers) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    struct Case {
        const char* failing;
        bool go; // else reset
        int rc;
    } cases[] = {
        {"JbwExecJobwatch", true, 3},
        {"JbwUnInitializeJobwatch", true, 3},
        {"JbwUnInitializeJobwatch", false, 3},
        {nullptr, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing ? c.failing : "none") + (c.go ? " go" : " reset"));
        fake.reset();
        Ready r = ready();
        ASSERT_EQ(r.rc, 1);
        if (c.failing) fake.failAt(c.failing);
        EXPECT_EQ(c.go ? bdjw_Go(r.session) : bdjw_Reset(r.session), c.rc);
        EXPECT_EQ(fake.callsOf("JbwExecJobwatch"), c.go ? 1 : 0);
        EXPECT_EQ(fake.callsOf("JbwUnInitializeJobwatch"), 1); // ended all the same
        EXPECT_EQ(fake.live(), 0);
    }
}

TEST_F(BdjwSession, WithoutAUsableClientNoSessionOpens) {
    // With no client installed, or with the jbwfake_nodest client, bdjw_Ready returns 4 and makes
    // no client call.
    EXPECT_EQ(ready().rc, 4); // not installed
    qt::JbwFake fake("jbwfake_nodest");
    qt::jbwInstall(qt::jbwFakePath("jbwfake_nodest"));
    Ready r = ready();
    EXPECT_EQ(r.rc, 4);
    EXPECT_EQ(r.id, "");
    EXPECT_EQ(fake.calls(), "");
    // Nothing bound: the entry points answer 0.
    char id[JBW_ID_BUFFER] = {};
    BdjwJobRecord4 rec{};
    HBDJW any = reinterpret_cast<HBDJW>(1);
    // With nothing bound, each wrapper answers 0 whatever handle it gets, rather than calling
    // through.
    EXPECT_EQ(ExecJobwatch(any), 0);
    EXPECT_EQ(CreateClientId(any, id), 0);
    EXPECT_EQ(CreateJobId(any, id), 0);
    EXPECT_EQ(SetJbwDataEx(any, &rec), 0);
}

// Four threads each open and run 25 sessions. Each session must succeed and end, and each record
// must pair its job id with the document of the thread and job that made it.
TEST_F(BdjwSession, SeveralJobsAtOnceEachHaveTheirOwnSession) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    // Numbered job ids make each of the 100 jobs distinct, so the map below gets one entry per
    // job.
    fake.numberJobIds();
    constexpr int kThreads = 4, kJobs = 25;
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int j = 0; j < kJobs; ++j) {
                Texts texts;
                texts.doc = "doc " + std::to_string(t) + "/" + std::to_string(j);
                Ready r = ready(texts);
                if (r.rc != 1 || bdjw_Go(r.session) != 1) ++failures[t];
                ids[t].push_back(r.id);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(fake.live(), 0);
    EXPECT_EQ(fake.callsOf("JbwExecJobwatch"), kThreads * kJobs);
    EXPECT_EQ(fake.callsOf("JbwUnInitializeJobwatch"), kThreads * kJobs);

    // Every record carries the job id and the document of its own job.
    std::map<std::string, std::string> docOfJobId;
    // The map is keyed by the job id at destination offset 272. Getting 100 distinct keys shows
    // that no two records carried the same id.
    for (const auto& rec : fake.records())
        docOfJobId[text(rec.bytes, 600 + 272, 64)] = text(rec.bytes, 600 + 336, 260);
    EXPECT_EQ(docOfJobId.size(), size_t(kThreads * kJobs));
    for (int t = 0; t < kThreads; ++t)
        for (int j = 0; j < kJobs; ++j) {
            const std::string& id = ids[t][(size_t)j];
            // "QOVACLIENT." is 11 characters; what follows it is the job id to look up.
            ASSERT_EQ(id.compare(0, 11, "QOVACLIENT."), 0) << id;
            EXPECT_EQ(docOfJobId[id.substr(11)],
                      "doc " + std::to_string(t) + "/" + std::to_string(j));
        }
}

// GetStrLen stops at its limit and gives 0 for null. CopyStr and AppendStr need the result and its
// NUL to fit, e.g. 5 characters in 6 bytes. On refusal CopyStr leaves an empty string and
// AppendStr leaves the old text.
TEST(BdjwText, LengthCopyAndAppendAreBounded) {
    EXPECT_EQ(bdjw_GetStrLen(nullptr, 10), 0u);
    EXPECT_EQ(bdjw_GetStrLen("abc", 10), 3u);
    EXPECT_EQ(bdjw_GetStrLen("abcdef", 4), 4u);

    char out[6];
    EXPECT_TRUE(bdjw_CopyStr(out, sizeof out, "abcde"));
    EXPECT_STREQ(out, "abcde");
    EXPECT_FALSE(bdjw_CopyStr(out, sizeof out, "abcdef"));
    EXPECT_STREQ(out, ""); // nothing half copied
    EXPECT_FALSE(bdjw_CopyStr(out, 0, "a"));

    EXPECT_TRUE(bdjw_CopyStr(out, sizeof out, "ab"));
    EXPECT_TRUE(bdjw_AppendStr(out, sizeof out, "."));
    EXPECT_FALSE(bdjw_AppendStr(out, sizeof out, "cde"));
    EXPECT_STREQ(out, "ab."); // left as it was
    EXPECT_TRUE(bdjw_AppendStr(out, sizeof out, "cd"));
    EXPECT_STREQ(out, "ab.cd");
    EXPECT_FALSE(bdjw_AppendStr(out, sizeof out, nullptr));
    std::memset(out, 'x', sizeof out); // no terminator to append at
    EXPECT_FALSE(bdjw_AppendStr(out, sizeof out, ""));
}
