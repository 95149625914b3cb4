// Operator lists through the parser thread: grouping, the pass-through list
// and token modes, failures, and every private command executed and removed.
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "xldump.h"
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>

using xlb::Bytes;
using xlb::Stream;

namespace {

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A fixed clock for the time stamps: 2024-03-05 06:07:08 local, tick `tick`.
struct FixedClock : qt::FixedClock {
    explicit FixedClock(DWORD tick) : qt::FixedClock(2024, 3, 5, 6, 7, 8, tick) {}
};

// The renderer's stream of a one-page job, with every private command it
// sends on that road.
Bytes rendererJob(const Bytes& devmode) {
    Stream s;
    s.cmd(0, devmode).cmd(1, {'J', 0, 'o', 0, 'b', 0});
    s.beginSession().openDataSource().cmd(8);
    s.cmd32(15, 0).cmd(8, {'p', 'a', 'g', 'e'}).beginPage().cmd(14);
    s.colorSpace(1, 0).u8(128).attr(0x09).op(0x63).rectangle(10, 10, 200, 200);
    s.cmd(2).colorSpace(2, 2).image(2, 2, Bytes(16, 0x80)).cmd(3);
    s.endPage().cmd(8, {'e', 'n', 'd'}).closeDataSource().endSession();
    return s.b;
}

TEST(XlParse, PrivateCommandsLeaveTheStreamAndTimeStampsBecomeComments) {
    FixedClock clock(1000);
    Bytes dm(VRM_DEVMODE_SIZE, 0);
    dm[0] = 'Q';
    xlt::Job job;
    Bytes out = job.run(rendererJob(dm), 7);
    EXPECT_TRUE(job.alive());
    xlt::JobBytes j = xlt::splitJob(out);
    ASSERT_TRUE(j.ok);
    // As the printer receives it: a whole job without faults.
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.privateCommands, 0u);
    std::vector<std::string> comments;
    for (const xld::Op& op : d.ops)
        if (op.tag == 0x47) comments.push_back(op.find(0x81)->value.text());
    EXPECT_EQ(comments,
              (std::vector<std::string>{"[2024/03/05,06:07:08]", "[0ms]page", "[0ms]end"}));
    // Everything else is written as the renderer wrote it, but for the
    // ObjectType of each SetColorSpace and the image's band, written anew
    // with its pad stated and zero.
    Stream plain;
    plain.beginSession().openDataSource().comment("[2024/03/05,06:07:08]");
    plain.comment("[0ms]page").beginPage().colorSpaceOut(1).u8(128).attr(0x09).op(0x63);
    plain.rectangle(10, 10, 200, 200).colorSpaceOut(2);
    plain.u8(2).attr(0x62).u8(0).attr(0x64).u16(2).attr(0x6C).u16(2).attr(0x6B);
    plain.raw({0xD1, 2, 0, 2, 0}).attr(0x67).op(0xB0);
    plain.u16(0).attr(0x6D).u16(2).attr(0x63).u8(0).attr(0x65).u8(4).attr(0x6E).op(0xB1);
    const Bytes row = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 0}; // pad bytes are zeros
    plain.data(cat({row, row})).op(0xB2);
    plain.endPage().comment("[0ms]end").closeDataSource().endSession();
    EXPECT_EQ(j.stream, plain.b);
    EXPECT_EQ(j.tail, xlt::kUel);
    EXPECT_EQ(job.ctx()->devmode.dm.dmDeviceName[0], u'Q');
    EXPECT_EQ(std::u16string(job.ctx()->docName), u"Job");
}

TEST(XlParse, ListModesAndTokenModes) {
    Bytes dm(VRM_DEVMODE_SIZE, 0);
    const Bytes in = rendererJob(dm);
    for (int mode :
         {XLPARSE_LISTS_OUT, XLPARSE_TOKENS_OUT, XLPARSE_LISTS_DROP, XLPARSE_TOKENS_DROP}) {
        SCOPED_TRACE(mode);
        xlt::Job job([mode](XlComContext* c) { XlParseStream(c, mode); });
        Bytes out = job.run(in, 100);
        EXPECT_TRUE(job.alive());
        bool writes = mode == XLPARSE_LISTS_OUT || mode == XLPARSE_TOKENS_OUT;
        EXPECT_EQ(out, writes ? in : Bytes());
        EXPECT_EQ(job.ctx()->docName[0], 0); // nothing executed
    }
}

TEST(XlParse, AFailureStopsTheJobAndDropsTheUnfinishedList) {
    struct Case {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"invalid tag", {0xC0, 1, 0xF8, 0x46, 0x00}},
        {"truncated value", {0xC0, 1, 0xF8, 0x46, 0xC1, 5}},
        {"embedded data past the end", {0xC0, 1, 0xF8, 0x46, 0x6E, 0xFA, 0, 1, 0, 0, 1, 2}},
    };
    Bytes head = Stream().beginSession().fillMode(1).b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::Job job;
        xlt::JobBytes out = xlt::splitJob(job.run(cat({head, c.tail, Stream().fillMode(0).b})));
        EXPECT_FALSE(job.alive());
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.stream, head);
        EXPECT_EQ(out.tail, ""); // a failed job has no closing UEL
        EXPECT_EQ(job.ctx()->reader.pool.count, 0u);
    }
}

TEST(XlParse, ListsGroupAnOperatorWithItsData) {
    // Data right after an operator belongs to it and ends its list.
    Bytes in = Stream().u8(1).attr(0x46).op(0x6E).op(0x85).data({1, 2}).fillMode(0).b;
    xlt::Job job([&](XlComContext* c) { XlParseStream(c, XLPARSE_FULL); });
    Bytes out = job.run(in);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(job.alive());
}

// Tokens that belong to no operator are never sent as another instance of
// the operator before them: the job fails.
TEST(XlParse, TokensWithoutAnOperatorFailTheJob) {
    struct Case {
        const char* what;
        Bytes head, stray, after;
    } cases[] = {
        {"two stray bytes after BeginSession", Stream().beginSession().b, {0xC0, 1}, {}},
        {"attributes after the last operator",
         Stream().beginSession().fillMode(1).b,
         Stream().u8(3).attr(0x46).b,
         {}},
        {"data after a value", Stream().beginSession().fillMode(1).b, Stream().u8(0).data({1}).b,
         Stream().fillMode(0).b},
        {"data before any operator", {}, Stream().data({1, 2}).b, Stream().beginSession().b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::Job job;
        Bytes out = job.run(cat({c.head, c.stray, c.after}));
        EXPECT_FALSE(job.alive());
        std::string text(out.begin(), out.end());
        // At most the one job header of the one BeginSession, and nothing
        // of the stray tokens or what follows them.
        size_t headers = 0;
        for (size_t at = text.find("@PJL COMMENT Tovi"); at != std::string::npos;
             at = text.find("@PJL COMMENT Tovi", at + 1))
            headers++;
        EXPECT_EQ(headers, c.head.empty() ? 0u : 1u);
        if (c.head.empty()) {
            EXPECT_TRUE(out.empty());
        } else {
            xlt::JobBytes j = xlt::splitJob(out);
            ASSERT_TRUE(j.ok);
            EXPECT_EQ(j.stream, c.head);
            EXPECT_EQ(j.tail, "");
        }
        EXPECT_EQ(job.ctx()->reader.pool.count, 0u);
    }
}

TEST(XlParse, DevmodeOnlyOfTheExactSizeAndSanitized) {
    Bytes good(VRM_DEVMODE_SIZE, 'A');
    xlt::Job job;
    Stream s;
    s.cmd(0, good)
        .cmd(0, Bytes(VRM_DEVMODE_SIZE - 1, 'B'))
        .cmd(0, Bytes(VRM_DEVMODE_SIZE + 1, 'C'));
    s.cmd(0); // no data
    EXPECT_TRUE(job.run(s.b).empty());
    const VrmDevmode& dm = job.ctx()->devmode;
    EXPECT_EQ(dm.dm.dmDeviceName[0], u'\x4141');
    EXPECT_EQ(dm.dm.dmDeviceName[31], 0); // the string fields end inside their room
}

TEST(XlParse, DocumentNameKeepsAtMost259Characters) {
    Bytes longName;
    for (int i = 0; i < 300; ++i)
        longName.insert(longName.end(), {uint8_t('a' + i % 26), 0});
    xlt::Job job;
    job.run(Stream().cmd(1, Bytes(20, 'x')).cmd(1, longName).b);
    const WCHAR* name = job.ctx()->docName;
    EXPECT_EQ(std::u16string(name).size(), 259u);
    EXPECT_EQ(name[258], u'a' + 258 % 26);

    xlt::Job shorter;
    shorter.run(Stream().cmd(1, longName).cmd(1, {'H', 0, 'i', 0}).cmd(1, {0, 0}).b);
    EXPECT_EQ(shorter.ctx()->docName[0], 0); // the renderer's empty name
}

TEST(XlParse, TimeStampsMeasureFromTheLastUnlabelledOne) {
    FixedClock clock(5000);
    xlt::Job stamps([](XlComContext* c) { XlParseStream(c, XLPARSE_FULL); });
    Bytes out = stamps.run(Stream().cmd(8, {'a'}).b);
    EXPECT_EQ(out, xlb::commentBytes("[5000ms]a")); // from tick 0 before any unlabelled one
}

TEST(XlParse, TimeStampLabelsAndTheCommentSwitch) {
    FixedClock clock(1000);
    // A stamp with data runs as its data arrives; one without runs when the
    // next token shows that no data follows.
    std::vector<Bytes> parts = {Stream().cmd(8).b, Stream().cmd(8, {'x', 'y'}).b,
                                Stream().cmd(8, Bytes(70000, 'L')).b};
    xlt::Job job([&](XlComContext* c) { XlParseStream(c, XLPARSE_FULL); });
    DWORD w = 0;
    ASSERT_TRUE(DataAvail(job.ctx(), parts[0].data(), (DWORD)parts[0].size(), &w));
    ASSERT_TRUE(DataAvail(job.ctx(), parts[1].data(), (DWORD)parts[1].size(), &w));
    // The parser runs the labelled stamp just after it has taken its buffer;
    // give it that moment before the clock moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Standin_AdvanceClock(250); // while the thread waits for the next buffer
    ASSERT_TRUE(DataAvail(job.ctx(), parts[2].data(), (DWORD)parts[2].size(), &w));
    Bytes out = job.run({});
    std::string longText = "[250ms]" + std::string(0xFFFF - 7, 'L'); // cut to 16 bits
    EXPECT_EQ(out, cat({xlb::commentBytes("[2024/03/05,06:07:08]"), xlb::commentBytes("[0ms]xy"),
                        xlb::commentBytes(longText)}));

    xlt::Job quiet;
    quiet.setFlag(EXTRA_NO_XL_COMMENT, true);
    EXPECT_TRUE(quiet.run(parts[0]).empty());
}

TEST(XlParse, CommandsWithoutAValidCodeDoNothing) {
    xlt::Job job;
    Stream s;
    s.cmd(16, {'Z', 0}).cmd(255).u16(1).attr(0xFF).op(0xFF).data({'Z', 0}); // code 16, 255, uint16
    s.raw({0xC0, 1, 0xF9, 0xFF, 0x00, 0xFF}).data({'Z', 0});                // two-byte attribute id
    s.cmd(14).fillMode(0); // initcgs: fill mode 0 is in force
    EXPECT_TRUE(job.run(s.b).empty());
    EXPECT_TRUE(job.alive());
    EXPECT_EQ(job.ctx()->docName[0], 0);
}

} // namespace
