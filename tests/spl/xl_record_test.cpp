// Job recording and replay through a real job: sheet sides recorded and
// written out reversed, collated or with the banner moved; the numbered
// temporary areas; the repeat range; the disk-full box; and no temporary
// file left behind.
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "test_support.h"
#include "xldump.h"

#include "common/ddm_field.h"
#include "spl/xl_record.h"
#include "spl/xl_stages.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/kernel32_runtime.h"
#include "win/user32.h"

#include "standin/file_controls.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using xlb::Stream;

constexpr uint8_t PAGESTART = 15, OPENTMP = 9, STARTTMP = 10, ENDTMP = 11, OUTTMP = 12,
                  CLOSETMP = 13;

// The labels of the Comments in the output, in order.
std::vector<std::string> labels(const Bytes& out) {
    std::vector<std::string> v;
    // A label Comment: u8array header, text, CommentData attribute, Comment.
    for (size_t i = 0; i + 4 < out.size(); i++) {
        if (out[i] != 0xC8 || out[i + 1] != 0xC1) continue;
        size_t n = out[i + 2] | out[i + 3] << 8;
        if (i + 4 + n + 3 > out.size()) continue;
        if (out[i + 4 + n] != 0xF8 || out[i + 5 + n] != 0x81 || out[i + 6 + n] != 0x47) continue;
        v.emplace_back(out.begin() + (long)i + 4, out.begin() + (long)(i + 4 + n));
        i += 6 + n;
    }
    return v;
}

using Labels = std::vector<std::string>;

// A job of sheet sides, each a pagestart with its value and a labelled page.
struct Side {
    std::string label;
    uint32_t back;
};
Stream sessionHead() {
    Stream s;
    s.beginSession().openDataSource().comment("S");
    return s;
}
Bytes jobOf(const std::vector<Side>& sides) {
    Stream s = sessionHead();
    for (const Side& side : sides)
        s.cmd32(PAGESTART, side.back).beginPage().comment(side.label).endPage();
    s.closeDataSource().endSession();
    return s.b;
}

struct Settings {
    DWORD bin = 0, collate = 0, copies = 1, duplex = 1, banner = 0, layout = 0, collation = 0;
};

Bytes runJob(const Settings& st, const Bytes& stream, bool* alive = nullptr) {
    xlt::Job job;
    job.setValue(265, st.bin);
    job.setValue(334, st.collate);
    job.setValue(12, st.copies);
    job.setValue(16, st.duplex);
    job.setValue(1061, st.banner);
    job.setValue(341, st.layout);
    job.setValue(1070, st.collation);
    Bytes out = job.run(stream);
    if (alive) *alive = job.alive();
    return out;
}

TEST(XlRecord, ReplaysSidesInTheOrderAndNumberTheBinNeeds) {
    struct Case {
        const char* name;
        Settings st;
        std::vector<Side> sides;
        Labels want;
    };
    const std::vector<Side> three = {{"P1", 0}, {"P2", 0}, {"P3", 0}};
    const std::vector<Side> banner = {{"B", 0}, {"P1", 0}, {"P2", 0}};
    const Case cases[] = {
        {"reverse simplex", {.bin = 12}, three, {"S", "P3", "P2", "P1"}},
        {"reverse, bin 2", {.bin = 2}, three, {"S", "P3", "P2", "P1"}},
        {"reverse duplex",
         {.bin = 15, .duplex = 2},
         {{"F1", 0}, {"B1", 1}, {"F2", 0}, {"B2", 1}},
         {"S", "F2", "B2", "F1", "B1"}},
        {"reverse duplex, odd sheet last",
         {.bin = 12, .duplex = 2},
         {{"F1", 0}, {"B1", 1}, {"F2", 0}},
         {"S", "F2", "F1", "B1"}},
        {"reverse duplex, back side without front comes last",
         {.bin = 12, .duplex = 2},
         {{"X", 1}, {"F1", 0}, {"B1", 1}},
         {"S", "F1", "B1", "X"}},
        {"collated copies, banner first",
         {.collate = 1, .copies = 2, .banner = 1},
         banner,
         {"S", "B", "P1", "P2", "P1", "P2"}},
        {"collated copies, banner last",
         {.collate = 1, .copies = 2, .banner = 2},
         {{"P1", 0}, {"P2", 0}, {"B", 0}},
         {"S", "P1", "P2", "P1", "P2", "B"}},
        // With reverse order the renderer records a top banner last.
        {"reverse keeps a top banner, recorded last, at the end",
         {.bin = 12, .banner = 1},
         {{"P1", 0}, {"P2", 0}, {"B", 0}},
         {"S", "P2", "P1", "B"}},
        {"reverse keeps a bottom banner, recorded first, in front",
         {.bin = 12, .collate = 1, .copies = 2, .banner = 2},
         banner,
         {"S", "B", "P2", "P1", "P2", "P1"}},
        {"zero copies still print once",
         {.collate = 1, .copies = 0},
         three,
         {"S", "P1", "P2", "P3"}},
        {"printer collates: written as it came",
         {.bin = 12, .collate = 1, .copies = 3, .collation = 2},
         three,
         {"S", "P1", "P2", "P3"}},
        {"banner with no pages", {.collate = 1, .copies = 2, .banner = 1}, {}, {"S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool alive = false;
        Bytes out = runJob(c.st, jobOf(c.sides), &alive);
        EXPECT_EQ(labels(out), c.want);
        EXPECT_TRUE(alive);
        EXPECT_EQ(xlt::tempFiles(), 0u);
    }
}

TEST(XlRecord, RecordedJobInItsOwnOrderIsByteForByteTheJob) {
    // Repeat layout on a printer that collates: recorded, replayed once.
    Bytes stream = jobOf({{"P1", 0}, {"P2", 1}, {"P3", 0}});
    xlt::JobBytes plain = xlt::splitJob(runJob({}, stream));
    const Bytes recordedJob = runJob({.collate = 1, .layout = 2, .collation = 2}, stream);
    xlt::JobBytes recorded = xlt::splitJob(recordedJob);
    ASSERT_TRUE(plain.ok && recorded.ok);
    EXPECT_FALSE(plain.stream.empty());
    EXPECT_EQ(recorded.stream, plain.stream);
    // One header and one tail, written around the replay, never recorded.
    xld::Dump d = xld::parse(recordedJob, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.uels, 2u);
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(recorded.tail, xlt::kUel);
    // Without any pagestart the whole recording still comes out.
    Stream bare = sessionHead();
    bare.beginPage().comment("only").endPage().closeDataSource().endSession();
    EXPECT_EQ(xlt::splitJob(runJob({.bin = 12}, bare.b)).stream,
              xlt::splitJob(runJob({}, bare.b)).stream);
    EXPECT_EQ(xlt::tempFiles(), 0u);
}

// "P<i>", built by appending: the prepending form trips a false warning of GCC 12.
std::string pageLabel(int i) {
    std::string s = "P";
    s += std::to_string(i);
    return s;
}

TEST(XlRecord, SixHundredSidesGrowThePageTable) {
    std::vector<Side> sides;
    Labels want = {"S"};
    for (int i = 0; i < 600; i++)
        sides.push_back({pageLabel(i), 0});
    for (int i = 599; i >= 0; i--)
        want.push_back(pageLabel(i));
    EXPECT_EQ(labels(runJob({.bin = 12}, jobOf(sides))), want);
}

TEST(XlRecord, AreasAreRecordedAndReplayedWhereAsked) {
    // Automatic colour: the start of the side waits in area 0 behind the
    // sheet header that follows it.
    Stream a = sessionHead();
    a.cmd(OPENTMP).cmd32(STARTTMP, 0).comment("drawn").cmd(ENDTMP).beginPage().comment("head");
    a.cmd32(OUTTMP, 0).cmd(CLOSETMP).comment("rest").endPage().closeDataSource().endSession();
    bool alive = false;
    EXPECT_EQ(labels(runJob({}, a.b, &alive)), (Labels{"S", "head", "drawn", "rest"}));
    EXPECT_TRUE(alive);

    // Several areas (one far up the index) replayed in another order, twice
    // over; areas never recorded or outside the index write nothing.
    Stream b = sessionHead();
    b.cmd(OPENTMP);
    for (uint32_t k : {0u, 1u, 1000u})
        b.cmd32(STARTTMP, k).comment(std::string("A") + std::to_string(k)).cmd(ENDTMP);
    for (uint32_t k : {1000u, 0u, 1u, 0u, 7u, 60000u, 1000u})
        b.cmd32(OUTTMP, k);
    b.cmd(CLOSETMP).cmd32(OUTTMP, 0).closeDataSource().endSession();
    EXPECT_EQ(labels(runJob({}, b.b, &alive)), (Labels{"S", "A1000", "A0", "A1", "A0", "A1000"}));
    EXPECT_TRUE(alive);

    // Inside a recorded job the area enters the recording where it is
    // replayed, so it moves with its side.
    Stream c = sessionHead();
    c.cmd(OPENTMP).cmd32(STARTTMP, 0).comment("area").cmd(ENDTMP);
    c.cmd32(PAGESTART, 0).beginPage().comment("P1").cmd32(OUTTMP, 0).endPage();
    c.cmd32(PAGESTART, 0).beginPage().comment("P2").endPage();
    c.cmd(CLOSETMP).closeDataSource().endSession();
    EXPECT_EQ(labels(runJob({.bin = 12}, c.b)), (Labels{"S", "P2", "P1", "area"}));
    EXPECT_EQ(xlt::tempFiles(), 0u);
}

TEST(XlRecord, AnAreaNumberBeyondTheBoundFailsTheJob) {
    for (uint32_t k : {XLREC_MAX_AREAS, 0xFFFFFFFFu}) {
        Stream s = sessionHead();
        s.cmd(OPENTMP).cmd32(STARTTMP, k).comment("lost").cmd(ENDTMP).cmd32(OUTTMP, k);
        s.closeDataSource().endSession();
        bool alive = true;
        Bytes out = runJob({.bin = 12}, s.b, &alive);
        EXPECT_FALSE(alive) << k;
        EXPECT_EQ(xlt::tempFiles(), 0u);
    }
}

TEST(XlRecord, RepeatRangeIsCopiedIntoTheRecording) {
    Stream s = sessionHead();
    s.cmd32(PAGESTART, 0).cmd(4).comment("R").cmd(5).cmd(6).cmd(6).cmd(7).cmd(6);
    s.cmd32(PAGESTART, 0).comment("P2").closeDataSource().endSession();
    bool alive = false;
    EXPECT_EQ(labels(runJob({.bin = 12}, s.b, &alive)), (Labels{"S", "P2", "R", "R", "R"}));
    EXPECT_TRUE(alive);
    // Without a recording the codes are ignored.
    EXPECT_EQ(labels(runJob({}, s.b)), (Labels{"S", "R", "P2"}));
}

// A job whose recording cannot grow past a few kilobytes, as on a full disk.
struct FullDisk {
    FullDisk() {
        old = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old);
    }
    rlimit saved{};
    sighandler_t old;
};

TEST(XlRecord, FullDiskAsksUntilCancelThenAbortsTheJob) {
    Stream s = sessionHead();
    s.cmd32(PAGESTART, 0).comment(std::string(3000, 'x')).comment("big");
    s.cmd32(PAGESTART, 0).comment(std::string(3000, 'y')).comment("after");
    s.closeDataSource().endSession();
    for (int oks : {0, 2}) {
        Standin_ResetMessageBoxes();
        std::vector<int> answers(oks, IDOK);
        answers.push_back(IDCANCEL);
        Standin_QueueMessageBoxAnswers(answers.data(), answers.size());
        xlt::Job job;
        job.setValue(265, 12);
        Bytes out;
        {
            FullDisk full;
            out = job.run(s.b);
        }
        ASSERT_EQ(Standin_MessageBoxCount(), (size_t)oks + 1);
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, 0x10041u);
        EXPECT_EQ(std::u16string(box.caption), u"Warning");
        EXPECT_EQ(std::u16string(box.text),
                  u"Unable to write to print file. \nCheck that you have sufficient disk space in "
                  u"the C: drive. \n\nClick OK to try again \n or Cancel to stop printing.");
        EXPECT_TRUE(XlCom_GetAbortFlag(job.ctx()) != 0);
        EXPECT_TRUE(labels(out).empty());
        EXPECT_EQ(xlt::tempFiles(), 0u);
    }
    Standin_ResetMessageBoxes();
}

// Another user's process that puts a link to a file of its choice in place
// of each recording file the moment it has been made.
struct Swapper {
    std::string victim;
    int swapped = 0;
    bool privateFile = true;
    static void hook(const char* path, void* self) {
        auto* s = static_cast<Swapper*>(self);
        if (std::filesystem::path(path).filename().string().rfind("~JV", 0) != 0) return;
        struct stat st {};
        if (::lstat(path, &st) != 0 || (st.st_mode & 0777) != 0600) s->privateFile = false;
        ::unlink(path);
        if (::symlink(s->victim.c_str(), path) == 0) s->swapped++;
    }
};

TEST(XlRecord, ARecordingFileSwappedForALinkIsNeverWrittenThrough) {
    qt::TempDir dir;
    Swapper swapper;
    swapper.victim = dir.file("victim");
    qt::writeFile(swapper.victim, {'k', 'e', 'e', 'p'});
    Standin_SetFileCreatedHook(Swapper::hook, &swapper);
    Bytes out = runJob({.bin = 12}, jobOf({{"P1", 0}, {"P2", 0}, {"P3", 0}}));
    Standin_SetFileCreatedHook(nullptr, nullptr);
    EXPECT_GE(swapper.swapped, 1);
    EXPECT_TRUE(swapper.privateFile);
    // The recording went where it was made, and came back from there.
    EXPECT_EQ(qt::readFile(swapper.victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(labels(out), (Labels{"S", "P3", "P2", "P1"}));
    EXPECT_EQ(xlt::tempFiles(), 0u);
}

TEST(XlRecord, AbortedJobStillDeletesItsFiles) {
    // The action runs as soon as the job starts: it sets the bin itself.
    xlt::Job job([](XlComContext* c) {
        xlt::setSetting(c, 265, 12);
        XLSpl_Init(c);
        XLSpl_OpenTmpBuf(c);
        EXPECT_EQ(xlt::tempFiles(), 2u);
        c->flags.fetch_or(XLCOM_FLAG_ABORT);
        const BYTE b[3] = {1, 2, 3};
        EXPECT_EQ(XLSpl_PutData(c, b, 3), -1);
        Parser(c); // the stream is empty; its clean-up ends recording
    });
    job.run({});
    EXPECT_EQ(xlt::tempFiles(), 0u);
}

} // namespace

namespace {

TEST(XlRecord, FailuresThatLosePagesFailTheJob) {
    // The page table cannot grow: the recording is gone, and so is the job.
    // Each action runs as soon as its job starts: it sets the bin itself.
    xlt::Job grow([](XlComContext* c) {
        xlt::setSetting(c, 265, 12);
        ASSERT_EQ(XLSpl_Init(c), 1);
        for (int i = 0; i < 512; i++)
            ASSERT_EQ(XLSpl_PageStart(c, 0), 1);
        Standin_FailHeapAllocAfter(0);
        EXPECT_EQ(XLSpl_PageStart(c, 0), 0);
        Standin_FailHeapAllocAfter(-1);
        EXPECT_EQ(c->alive.load(), 0u);
        EXPECT_EQ(xlt::tempFiles(), 0u);
    });
    grow.run({});

    // A replay whose output is refused stops and fails the job.
    xlt::Job replay([](XlComContext* c) {
        xlt::setSetting(c, 265, 12);
        ASSERT_EQ(XLSpl_Init(c), 1);
        const BYTE page[5] = {'p', 'a', 'g', 'e', 0};
        ASSERT_EQ(XLSpl_PutData(c, page, 4), 4);
        ASSERT_EQ(XLSpl_PageStart(c, 0), 1);
        ASSERT_EQ(XLSpl_PutData(c, page, 5), 5);
        c->flags.fetch_or(XLCOM_FLAG_ABORT);
        EXPECT_EQ(XLSpl_CloseDataSource(c), 0);
        EXPECT_EQ(c->alive.load(), 0u);
        EXPECT_EQ(xlt::tempFiles(), 0u);
    });
    replay.run({});
    EXPECT_TRUE(replay.port().empty());
}

} // namespace
