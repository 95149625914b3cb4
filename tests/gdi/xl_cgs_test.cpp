// The state cache: unchanged state writes nothing, changed state is written
// once, and a failed write leaves the cache where it was.
#include "gdi/xl_tags.h"
#include "testkit/xl_test_sink.h"
#include "xldump.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

FLOATOBJ F(float f) {
    FLOATOBJ o;
    FLOATOBJ_SetFloat(&o, f);
    return o;
}

std::vector<std::string> names(const Bytes& b) {
    auto d = xld::parse(b, xld::Mode::Fragment);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    return d.opNames();
}

TEST(XlCgs, OneByteSettersSkipTheStateInForce) {
    struct Setter {
        const char* op;
        int (*set)(XLENC*, BYTE);
        BYTE start; // the printer's own value at a page start
    } setters[] = {
        {"SetFillMode", xl_setfillmode, 0},         {"SetLineCap", xl_setlinecap, 0},
        {"SetLineJoin", xl_setlinejoin, 0},         {"SetPaintTxMode", xl_setpainttxmode, 0},
        {"SetSourceTxMode", xl_setsourcetxmode, 0}, {"SetROP", xl_setrop, 252},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.op);
        xlt::Encoder e;
        EXPECT_EQ(s.set(e, s.start), 0);
        EXPECT_TRUE(e.take().empty());
        BYTE other = (BYTE)(s.start + 1);
        EXPECT_EQ(s.set(e, other), 0);
        EXPECT_EQ(s.set(e, other), 0);
        EXPECT_EQ(names(e.take()), std::vector<std::string>{s.op});
        XlInitCgs(e);
        EXPECT_EQ(s.set(e, other), 0); // a new page: the printer is back at its start
        EXPECT_EQ(names(e.take()), std::vector<std::string>{s.op});
    }
}

TEST(XlCgs, LineCapExactBytesOnce) {
    xlt::Encoder e;
    ASSERT_EQ(xl_setlinecap(e, 2), 0);
    ASSERT_EQ(xl_setlinecap(e, 2), 0);
    EXPECT_EQ(e.bytes(), (Bytes{0xC0, 0x02, 0xF8, 0x47, 0x71}));
}

TEST(XlCgs, PenWidthAndMiterForms) {
    xlt::Encoder e;
    EXPECT_EQ(xl_setpenwidth(e, 1), 0); // the start value
    EXPECT_EQ(xl_setmiterlimit(e, 10), 0);
    EXPECT_TRUE(e.take().empty());
    EXPECT_EQ(xl_setpenwidth(e, 5), 0);
    EXPECT_EQ(xl_setpenwidth(e, 5), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC1, 5, 0, 0xF8, 0x4B, 0x7A}));

    // Each form of the miter limit forgets the other, so switching back is
    // always written.
    FLOATOBJ r = F(10.0f);
    EXPECT_EQ(xl_setmiterlimit_r32(e, &r), 0);
    EXPECT_EQ(xl_setmiterlimit_r32(e, &r), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC5, 0, 0, 0x20, 0x41, 0xF8, 0x49, 0x73}));
    EXPECT_EQ(xl_setmiterlimit(e, 10), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC1, 10, 0, 0xF8, 0x49, 0x73}));
    EXPECT_EQ(xl_setmiterlimit_r32(e, &r), 0);
    EXPECT_EQ(names(e.take()), std::vector<std::string>{"SetMiterLimit"});
}

TEST(XlCgs, DashPatterns) {
    xlt::Encoder e;
    EXPECT_EQ(xl_setlinedash_solid(e), 0); // solid already
    EXPECT_TRUE(e.take().empty());

    std::vector<WORD> twenty(20), twentyFive(25);
    for (int i = 0; i < 20; ++i)
        twenty[i] = (WORD)(i + 1);
    for (int i = 0; i < 25; ++i)
        twentyFive[i] = (WORD)(i + 1);

    EXPECT_EQ(xl_setlinedash_dash(e, 20, twenty.data(), 0), 0);
    EXPECT_EQ(xl_setlinedash_dash(e, 20, twenty.data(), 0), 0);
    EXPECT_EQ(names(e.take()).size(), 1u);                      // 20 values fit the cache
    EXPECT_EQ(xl_setlinedash_dash(e, 20, twenty.data(), 3), 0); // only the offset differs
    auto d = xld::parse(e.take(), xld::Mode::Fragment);
    ASSERT_EQ(d.ops.size(), 1u);
    ASSERT_TRUE(d.ops[0].find(XLA_DashOffset));
    EXPECT_EQ(d.ops[0].find(XLA_DashOffset)->value.at(0), 3);

    EXPECT_EQ(xl_setlinedash_dash(e, 25, twentyFive.data(), 0), 0);
    EXPECT_EQ(xl_setlinedash_dash(e, 25, twentyFive.data(), 0), 0);
    EXPECT_EQ(names(e.take()).size(), 2u); // too long to cache: written every time

    EXPECT_EQ(xl_setlinedash_solid(e), 0);
    EXPECT_EQ(xl_setlinedash_solid(e), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC0, 0, 0xF8, 0x4E, 0x70}));

    const WORD two[] = {4, 2};
    EXPECT_EQ(xl_setlinedash_dash(e, 2, two, 0), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC9, 0xC0, 2, 4, 0, 2, 0, 0xF8, 0x4A, 0x70}));
}

TEST(XlCgs, CharStateWrittenWhileInvalid) {
    xlt::Encoder e;
    const WORD glyph[] = {0x41};
    FLOATOBJ one = F(1), zero = F(0), two = F(2);
    // A fresh sheet: the printer's char state is not known to match.
    EXPECT_EQ(xl_SetCharAngle(e, 0), 0);
    EXPECT_EQ(xl_SetCharScale(e, &one, &one), 0);
    EXPECT_EQ(xl_SetCharShear(e, &zero, &zero), 0);
    EXPECT_EQ(xl_SetCharBoldValue(e, &zero), 0);
    const BYTE sub[] = {0};
    EXPECT_EQ(xl_SetCharSubMode(e, 1, sub), 0);
    EXPECT_EQ(xl_SetCharAttributes(e, 0), 0);
    EXPECT_EQ(names(e.take()), (std::vector<std::string>{"SetCharAngle", "SetCharScale",
                                                         "SetCharShear", "SetCharBoldValue",
                                                         "SetCharSubMode", "SetCharAttributes"}));
    ASSERT_EQ(xl_Text(e, 1, glyph, FALSE, FALSE, nullptr, nullptr), 0);
    e.take();
    // After text the same values write nothing.
    EXPECT_EQ(xl_SetCharAngle(e, 0), 0);
    EXPECT_EQ(xl_SetCharScale(e, &one, &one), 0);
    EXPECT_EQ(xl_SetCharShear(e, &zero, &zero), 0);
    EXPECT_EQ(xl_SetCharBoldValue(e, &zero), 0);
    EXPECT_EQ(xl_SetCharSubMode(e, 1, sub), 0);
    EXPECT_EQ(xl_SetCharAttributes(e, 0), 0);
    EXPECT_TRUE(e.take().empty());

    // A new scale on a valid state brings the angle after it.
    ASSERT_EQ(xl_SetCharAngle(e, 90), 0);
    e.take();
    EXPECT_EQ(xl_SetCharScale(e, &two, &one), 0);
    auto d = xld::parse(e.take(), xld::Mode::Fragment);
    ASSERT_EQ(d.opNames(), (std::vector<std::string>{"SetCharScale", "SetCharAngle"}));
    EXPECT_EQ(d.ops[1].find(XLA_CharAngle)->value.at(0), 90);

    // The font reset makes everything go out again.
    xlfont_InitXLCGS(e);
    EXPECT_EQ(xl_SetCharAttributes(e, 0), 0);
    EXPECT_EQ(names(e.take()), std::vector<std::string>{"SetCharAttributes"});
}

TEST(XlCgs, NegativeCharAngleIsTheSameDirection) {
    xlt::Encoder e;
    ASSERT_EQ(xl_SetCharAngle(e, -90), 0);
    EXPECT_EQ(e.take(), (Bytes{0xC1, 0x0E, 0x01, 0xF8, 0xA1, 0x64})); // 270
    EXPECT_EQ(e->cgs.charAngle, -90);
}

TEST(XlCgs, SetFontCache) {
    xlt::Encoder e;
    FLOATOBJ s12 = F(12), s10 = F(10);
    const WORD glyph[] = {1};
    auto font = [&](const char* n, FLOATOBJ* size, WORD set) {
        return xl_SetFont(e, (ULONG)strlen(n), (const BYTE*)n, size, set);
    };
    EXPECT_EQ(font("Face1", &s12, 277), 0);
    EXPECT_EQ(font("Face1", &s12, 277), 0); // char state still invalid: written again
    EXPECT_EQ(names(e.take()).size(), 2u);
    ASSERT_EQ(xl_Text(e, 1, glyph, FALSE, FALSE, nullptr, nullptr), 0);
    e.take();
    EXPECT_EQ(font("Face1", &s12, 277), 0);
    EXPECT_TRUE(e.take().empty());
    EXPECT_EQ(font("Face1", &s10, 277), 0);
    EXPECT_EQ(font("Face1", &s10, 278), 0);
    EXPECT_EQ(font("Face", &s10, 278), 0); // a prefix is another name
    EXPECT_EQ(font("Face1", &s10, 278), 0);
    EXPECT_EQ(names(e.take()).size(), 4u);

    // A name longer than the cache copy is written each time and leaves the
    // cache unknown, so no later name can match a truncated copy.
    std::string longName(120, 'N');
    EXPECT_EQ(font(longName.c_str(), &s10, 278), 0);
    EXPECT_EQ(font(longName.c_str(), &s10, 278), 0);
    auto d = xld::parse(e.take(), xld::Mode::Fragment);
    ASSERT_EQ(d.ops.size(), 2u);
    EXPECT_EQ(d.ops[0].find(XLA_FontName)->value.text(), longName);
    std::string prefix(97, 'N');
    EXPECT_EQ(font(prefix.c_str(), &s10, 278), 0);
    EXPECT_EQ(names(e.take()).size(), 1u);
}

TEST(XlCgs, FailedWriteLeavesTheCache) {
    xlt::Encoder e;
    e.sink.failCall = 0;
    // Fill the buffer so that the setter's own bytes force a failing flush.
    std::vector<uint8_t> filler(4095, 0);
    ASSERT_EQ(xlwrite(e, filler.data(), 4095), 1);
    EXPECT_EQ(xl_setlinejoin(e, 2), -1);
    EXPECT_EQ(e->cgs.lineJoin, 0);
    FLOATOBJ two = F(2);
    EXPECT_EQ(xl_SetCharBoldValue(e, &two), -1);
    EXPECT_TRUE(FLOATOBJ_EqualLong(&e->cgs.charBold, 0));
    const WORD d[] = {1, 2};
    EXPECT_EQ(xl_setlinedash_dash(e, 2, d, 0), -1);
    EXPECT_EQ(e->cgs.dashCount, 0);
}

} // namespace
