// The private commands byte for byte, and that the dumper reads them back as
// the commands they are.
#include "testkit/xl_test_sink.h"

#include "gdi/xl_ntcmd.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using B = std::vector<uint8_t>;

namespace {
// The byte prefix of every private command: the code as a ubyte value (0xC0) in attribute 0xFF
// (0xF8 0xFF), followed by operator tag 0xFF. opNames in the record header reads the command name
// back from that attribute.
B cmd(uint8_t code) {
    return {0xC0, code, 0xF8, 0xFF, 0xFF};
}
// Takes `a` by value so that the append never touches the caller's vector, and returns the joined
// copy.
B cat(B a, const B& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Payloads follow the command as 0xFB with a one-byte length. In the expected bytes, 300 travels
// as 0x2C 0x01 0 0, little-endian over four bytes. A null and an empty timestamp label both
// produce the bare command. An absent document name still carries two zero bytes.
TEST(XlNtCommands, ExactBytes) {
    struct Case {
        const char* name;
        std::function<int(XLENC*)> write;
        B want;
    };
    // Has no terminator, so `sizeof doc` is 4, and the name goes out as the UTF-16LE bytes 'A' 0
    // 'b' 0.
    const WCHAR doc[] = {u'A', u'b'};
    const Case cases[] = {
        {"startimagelink", xl_nt_startimagelink, cmd(2)},
        {"endimagelink", xl_nt_endimagelink, cmd(3)},
        {"opentmpbuf", xl_nt_opentmpbuf, cmd(9)},
        {"endspooltmpbuf", xl_nt_endspooltmpbuf, cmd(11)},
        {"closetmpbuf", xl_nt_closetmpbuf, cmd(13)},
        {"initcgs", xl_nt_initcgs, cmd(14)},
        {"timestamp null", [](XLENC* e) { return xl_nt_timestamp(e, nullptr); }, cmd(8)},
        {"timestamp empty", [](XLENC* e) { return xl_nt_timestamp(e, ""); }, cmd(8)},
        {"timestamp label", [](XLENC* e) { return xl_nt_timestamp(e, "EndPage"); },
         cat(cmd(8), {0xFB, 7, 'E', 'n', 'd', 'P', 'a', 'g', 'e'})},
        {"startspooltmpbuf 300", [](XLENC* e) { return xl_nt_startspooltmpbuf(e, 300); },
         cat(cmd(10), {0xFB, 4, 0x2C, 0x01, 0, 0})},
        {"outputtmpbuf 0", [](XLENC* e) { return xl_nt_outputtmpbuf(e, 0); },
         cat(cmd(12), {0xFB, 4, 0, 0, 0, 0})},
        {"pagestart back", [](XLENC* e) { return xl_nt_pagestart(e, 1); },
         cat(cmd(15), {0xFB, 4, 1, 0, 0, 0})},
        {"docname none", [](XLENC* e) { return xl_nt_senddocname(e, 0, nullptr); },
         cat(cmd(1), {0xFB, 2, 0, 0})},
        {"docname", [&](XLENC* e) { return xl_nt_senddocname(e, sizeof doc, doc); },
         cat(cmd(1), {0xFB, 4, 'A', 0, 'b', 0})},
    };
    // A fresh encoder for each case keeps one case's bytes out of the next. A return of 0 means
    // success.
    for (const Case& c : cases) {
        xlt::Encoder e;
        EXPECT_EQ(c.write(e), 0) << c.name;
        EXPECT_EQ(e.bytes(), c.want) << c.name;
    }
}

// 2072 bytes is more than a one-byte length can hold, so the data goes under 0xFA with a four-byte
// little-endian length: 2072 = 0x0818, written as 0x18 0x08 0 0. That makes a 10-byte head: 5
// command bytes, the tag and the length.
TEST(XlNtCommands, DevmodeOf2072BytesUsesTheLongDataForm) {
    xlt::Encoder e;
    B devmode(2072);
    // The bytes count up modulo 256, so any shifted or dropped byte shows in the comparison.
    for (size_t i = 0; i < devmode.size(); ++i)
        devmode[i] = (uint8_t)i;
    ASSERT_EQ(xl_nt_senddevmode(e, 2072, devmode.data()), 0);
    B out = e.bytes();
    EXPECT_EQ(B(out.begin(), out.begin() + 10), cat(cmd(0), {0xFA, 0x18, 0x08, 0, 0}));
    EXPECT_EQ(B(out.begin() + 10, out.end()), devmode);

    // The dumper must take the whole 2072 bytes back as the data of the single operator.
    xld::Dump d = xld::parse(out, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.ops.size(), 1u);
    EXPECT_EQ(d.ops[0].data, devmode);
}

TEST(XlNtCommands, ObjectTypeStandsLastInSetColorSpace) {
    xlt::Encoder e;
    ASSERT_EQ(xl_setcolorspace_simple(e, XL_OBJ_IMAGE, XL_COLORSPACE_RGB), 0);
    // The colour space goes first as attribute 3, then the object type as attribute 0xFE, just
    // before operator byte 0x6A.
    EXPECT_EQ(e.bytes(), (B{0xC0, 0x02, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0xFE, 0x6A}));
}

TEST(XlNtCommands, ColourCommentCarriesTheCode) {
    xlt::Encoder e;
    // The code 3 comes back as the two-digit text "JVPC=03" in attribute 0x81.
    ASSERT_EQ(xl_colorcomment(e, 3), 0);
    xld::Dump d = xld::parse(e.bytes(), xld::Mode::Fragment);
    ASSERT_EQ(d.ops.size(), 1u);
    ASSERT_NE(d.ops[0].find(0x81), nullptr);
    EXPECT_EQ(d.ops[0].find(0x81)->value.text(), "JVPC=03");
}

TEST(XlNtCommands, AFailedOutputWritesNothingMore) {
    xlt::Encoder e;
    // Once the sink fails its first write, the devmode, too big to stay buffered, fails. The later
    // commands also return -1, and nothing reaches the output.
    e.sink.failCall = 0;
    B big(5000);
    EXPECT_EQ(xl_nt_senddevmode(e, (ULONG)big.size(), big.data()), -1);
    EXPECT_EQ(xl_nt_initcgs(e), -1);
    EXPECT_EQ(xl_nt_pagestart(e, 0), -1);
    EXPECT_TRUE(e.sink.out.empty());
    xlt::Encoder f;
    // A fresh encoder still refuses a non-zero length with no data.
    EXPECT_EQ(xl_nt_senddevmode(f, 4, nullptr), -1);
}
