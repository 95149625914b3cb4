// Colour and line state as the renderer writes it: solid colours, the stamp
// of a transparent watermark, hatches and two-colour patterns, the line
// attributes and the geometric-pen transform, the grey test, and the
// automatic page colour that the first colour object decides.
#include "xl_pdev_record.h"

#include "gdi/colour_detect.h"
#include "gdi/xl_attr.h"

#include "common/ddd_query.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace xlt;
using Names = std::vector<std::string>;

// Finds the single operator with the given tag. Zero or two matches fail the test, but a default
// Op is still returned so the caller can read attributes from it without crashing.
const xld::Op& only(const std::vector<xld::Op>& ops, BYTE tag) {
    // Static, so the reference returned when nothing matches stays valid after the call.
    static const xld::Op none;
    const xld::Op* found = nullptr;
    for (const xld::Op& op : ops)
        if (op.tag == tag) {
            EXPECT_EQ(found, nullptr) << "two " << op.name();
            found = &op;
        }
    EXPECT_NE(found, nullptr) << "no operator " << (int)tag;
    return found ? *found : none;
}

using xlt::setSwitch;

// The resolution goes in the devmode print quality. Pattern and dash sizes below scale with it,
// for example 16 x 600 x 4 / 1200 = 32 for a default hatch.
void setDpi(Record& r, SHORT dpi) {
    r->devmode.dm.dmPrintQuality = dpi;
}

// These are the operators of one raster pattern definition: its palette colour space, then begin,
// data and end. The source selection that uses the pattern is appended by withSource.
const Names kPattern = {"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern"};

// Takes the list by value, so kPattern and other callers' lists stay unchanged.
Names withSource(Names n, const char* source) {
    n.push_back(source);
    return n;
}

} // namespace

// Checks that the target picks the source operators and that the object type reaches the colour
// space. For XL_TARGET_BOTH a colour space goes before each source. An unknown target, 7, is
// handled like the pen.
TEST(XlAttr, SolidColoursGoToPenBrushOrBothInDeviceByteOrder) {
    // The low byte, 0x11, must come out as the first RGB component, giving 0x11, 0x22, 0x33.
    const ULONG c = 0x00332211;
    struct {
        int type;
        BYTE objectType;
        Names names;
    } cases[] = {
        {XL_TARGET_PEN, 0, {"SetColorSpace", "SetPenSource"}},
        {XL_TARGET_BRUSH, 1, {"SetColorSpace", "SetBrushSource"}},
        {XL_TARGET_BOTH, 2, {"SetColorSpace", "SetPenSource", "SetColorSpace", "SetBrushSource"}},
        {7, 0, {"SetColorSpace", "SetPenSource"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        Record r;
        Stream s(r);
        ASSERT_TRUE(XlSetSolidColor(r, c, k.type, k.objectType));
        auto ops = s.ops();
        EXPECT_EQ(xlt::opNames(ops), k.names);
        // Every SetColorSpace must carry RGB and the case's object type. Every other operator here
        // is a source and must carry the three colour bytes.
        for (const xld::Op& op : ops) {
            if (op.tag == XLO_SetColorSpace) {
                EXPECT_EQ(attr(op, XLA_ColorSpace), Values{XL_COLORSPACE_RGB});
                EXPECT_EQ(attr(op, XLA_ObjectType), Values{(double)k.objectType});
            } else {
                EXPECT_EQ(attr(op, XLA_RGBColor), (Values{0x11, 0x22, 0x33}));
            }
        }
    }
}

// The stamp replaces a plain solid only when the watermark mode is 1, the devmode marks it
// transparent and the EXTRA_TRANSPARENT_STAMP_ROP switch is off. Each case flips one of these
// three from the first case.
TEST(XlAttr, ATransparentWatermarkTurnsSolidColoursIntoTheStamp) {
    struct {
        ULONG mode;
        LONG transparent;
        bool stampRop;
        bool stamp;
    } cases[] = {
        {1, 1, false, true},
        {1, 1, true, false},
        {1, 0, false, false},
        {0, 1, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << k.transparent << k.stampRop);
        Record r;
        // 600 dpi gives the 32 x 32 destination expected below.
        setDpi(r, 600);
        r->watermarkMode = k.mode;
        r->devmode.wmTransparent = k.transparent;
        setSwitch(r, EXTRA_TRANSPARENT_STAMP_ROP, k.stampRop);
        Stream s(r);
        ASSERT_TRUE(XlSetSolidColor(r, kRed, XL_TARGET_BRUSH, 0));
        auto ops = s.ops();
        // Without the stamp, the colour goes out as an ordinary solid brush.
        if (!k.stamp) {
            EXPECT_EQ(xlt::opNames(ops), (Names{"SetColorSpace", "SetBrushSource"}));
            continue;
        }
        Names want = {"SetPaintTxMode", "SetSourceTxMode"};
        want.insert(want.end(), kPattern.begin(), kPattern.end());
        EXPECT_EQ(xlt::opNames(ops), withSource(want, "SetBrushSource"));
        // Both transfer modes become 1, so the stamp's second palette entry does not cover what
        // lies beneath.
        EXPECT_EQ(attr(ops[0], XLA_TxMode), Values{1});
        EXPECT_EQ(attr(ops[1], XLA_TxMode), Values{1});
        // The palette holds the requested colour first and white second.
        EXPECT_EQ(attr(ops[2], XLA_PaletteData), concat(bytesOf(kRed), bytesOf(kWhite)));
        EXPECT_EQ(attr(ops[3], XLA_SourceWidth), Values{8});
        EXPECT_EQ(attr(ops[3], XLA_DestinationSize), (Values{32, 32}));
        const std::vector<uint8_t> firsts = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
        // The 8 rows of the 8-pixel-wide stamp are each padded to 4 bytes, giving 32 bytes. Only
        // the first byte of each row is compared.
        ASSERT_EQ(ops[4].data.size(), 32u);
        for (size_t y = 0; y < 8; ++y)
            EXPECT_EQ(ops[4].data[4 * y], firsts[y]) << y;
        // ops[6] is the brush source, and it selects pattern 0, the one just defined.
        EXPECT_EQ(attr(ops[6], XLA_PatternSelectID), Values{0});
    }
}

// The destination size is 32 while the page's x scale is above a quarter, and also when it is 0.
// It grows to 64 at a quarter, 96 at 0.1 and 160 at 0.05.
TEST(XlAttr, StampDotsGrowOnPagesShrunkToAQuarterOrLess) {
    struct {
        float scale;
        double size; // 8 pixels at 600 dpi, pattern factor 8, times the growth
    } cases[] = {{0, 32}, {1, 32}, {0.5f, 32}, {0.25f, 64}, {0.1f, 96}, {0.05f, 160}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.scale);
        Record r;
        setDpi(r, 600);
        // Only the x scale of the current page transform is set, and that alone moves the size.
        FLOATOBJ_SetFloat(&r->curPageCtm.scaleX, k.scale);
        Stream s(r);
        // Called directly with the pen target, so the sequence must end in SetPenSource rather
        // than a brush source.
        ASSERT_TRUE(XlSetTransparentStampPattern(r, XL_TARGET_PEN, kRed));
        auto ops = s.ops();
        EXPECT_EQ(attr(only(ops, XLO_BeginRastPattern), XLA_DestinationSize),
                  (Values{k.size, k.size}));
        EXPECT_EQ(ops.back().name(), "SetPenSource");
    }
}

// Runs all six hatch styles through both kinds, all four size switch settings and both
// resolutions, 96 runs in all. Each run checks the whole operator list and every bit row.
TEST(XlAttr, EveryHatchInBothModesAtEverySizeAndTwoResolutions) {
    // By GDI style: the 16 rows, 0 bits on the hatch lines.
    const uint16_t rows[6][16] = {
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF,
         0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
         0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F},
        {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF,
         0xFFE7, 0xFFF3, 0xFFF9, 0xFFFC, 0x7FFE},
        {0x7FFE, 0xFFFC, 0xFFF9, 0xFFF3, 0xFFE7, 0xFFCF, 0xFF9F, 0xFF3F, 0xFE7F, 0xFCFF, 0xF9FF,
         0xF3FF, 0xE7FF, 0xCFFF, 0x9FFF, 0x3FFF},
        {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0x0000, 0x0000, 0xFE7F, 0xFE7F,
         0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F},
        {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF,
         0xF3E7, 0xE7F3, 0xCFF9, 0x9FFC, 0x3FFE},
    };
    // The two switches pick the size factor: 4 by default, 3 for large, 6 for small and 8 for
    // both. The destination is 16 x dpi x factor / 1200, for example 12 at 300 dpi with large.
    struct Size {
        bool large, small;
        double factor;
    } sizes[] = {{false, false, 4}, {true, false, 3}, {false, true, 6}, {true, true, 8}};
    const POINTL origin = {5, -3};
    for (ULONG style = 0; style < 6; ++style)
        for (int kind : {XL_PATTERN_OPAQUE, XL_PATTERN_TRANSPARENT})
            for (const Size& z : sizes)
                for (SHORT dpi : {300, 600}) {
                    SCOPED_TRACE(testing::Message() << "style " << style << " kind " << kind
                                                    << " factor " << z.factor << " dpi " << dpi);
                    Record r;
                    setDpi(r, dpi);
                    setSwitch(r, EXTRA_LARGE_PATTERN, z.large);
                    setSwitch(r, EXTRA_SMALL_PATTERN, z.small);
                    // Called before each run, since the expected list always starts with both
                    // transfer-mode operators.
                    forgetTxModes(r);
                    Stream s(r);
                    ASSERT_TRUE(
                        XlSetHatchPattern(r, XL_TARGET_BRUSH, kind, kRed, kTeal, &origin, style));
                    auto ops = s.ops();
                    Names want = {"SetPaintTxMode", "SetSourceTxMode"};
                    want.insert(want.end(), kPattern.begin(), kPattern.end());
                    ASSERT_EQ(xlt::opNames(ops), withSource(want, "SetBrushSource"));
                    // Transparent hatches use transfer mode 1 and white as the second palette
                    // colour. Opaque ones use mode 0 and the real background, teal.
                    const double tx = kind == XL_PATTERN_TRANSPARENT ? 1 : 0;
                    EXPECT_EQ(attr(ops[0], XLA_TxMode), Values{tx});
                    EXPECT_EQ(attr(ops[1], XLA_TxMode), Values{tx});
                    ULONG second = kind == XL_PATTERN_TRANSPARENT ? kWhite : kTeal;
                    EXPECT_EQ(attr(ops[2], XLA_PaletteData),
                              concat(bytesOf(kRed), bytesOf(second)));
                    // The palette is 8-bit and its colour space uses object type 0, although the
                    // target is the brush.
                    EXPECT_EQ(attr(ops[2], XLA_PaletteDepth), Values{XL_PALETTEDEPTH_8});
                    EXPECT_EQ(attr(ops[2], XLA_ObjectType), Values{0});
                    EXPECT_EQ(attr(ops[3], XLA_ColorMapping), Values{1});
                    EXPECT_EQ(attr(ops[3], XLA_ColorDepth), Values{0});
                    EXPECT_EQ(attr(ops[3], XLA_SourceWidth), Values{16});
                    EXPECT_EQ(attr(ops[3], XLA_SourceHeight), Values{16});
                    const double d = 16.0 * dpi * z.factor / 1200;
                    EXPECT_EQ(attr(ops[3], XLA_DestinationSize), (Values{d, d}));
                    EXPECT_EQ(attr(ops[3], XLA_PatternDefineID), Values{0});
                    EXPECT_EQ(attr(ops[3], XLA_PatternPersistence), Values{0});
                    EXPECT_EQ(attr(ops[4], XLA_CompressMode), Values{0});
                    // The 16 rows of 16 bits are each padded to 4 bytes, 64 bytes in all. The
                    // row's high byte goes first, then its low byte.
                    ASSERT_EQ(ops[4].data.size(), 64u);
                    for (int y = 0; y < 16; ++y) {
                        EXPECT_EQ(ops[4].data[4 * y], rows[style][y] >> 8) << y;
                        EXPECT_EQ(ops[4].data[4 * y + 1], rows[style][y] & 0xFF) << y;
                    }
                    EXPECT_EQ(attr(ops[6], XLA_PatternSelectID), Values{0});
                    // The brush origin {5, -3} is passed through unchanged.
                    EXPECT_EQ(attr(ops[6], XLA_PatternOrigin), (Values{5, -3}));
                }
    // An out-of-range style, HS_DDI_MAX, with no origin still reports success but writes nothing.
    Record r;
    Stream s(r);
    EXPECT_TRUE(XlSetHatchPattern(r, XL_TARGET_BRUSH, 1, kRed, kTeal, nullptr, HS_DDI_MAX));
    EXPECT_TRUE(s.ops().empty());
}

// The foreground is always red. 0 bits show the foreground and 1 bits the background, so a pattern
// showing one colour is sent as a solid. A transparent pattern of only 1 bits paints nothing, and
// the source is turned off instead.
TEST(XlAttr, TwoColourPatternsThatShowOneColourGoOutSolidOrNotAtAll) {
    // 8 x 2 rows, 4 bytes each; `fill` in the first byte, junk in the padding.
    auto rows = [](BYTE first, BYTE second) {
        // The 0x5A padding bytes must be ignored, or the all-0 and all-1 cases would look mixed.
        return std::vector<BYTE>{first, 0x5A, 0x5A, 0x5A, second, 0x5A, 0x5A, 0x5A};
    };
    struct {
        const char* name;
        int type, kind;
        ULONG bg;
        std::vector<BYTE> bits;
        LONG width;
        Names names;
        // 0 marks cases with no solid colour to check, either a null source or a real pattern.
        ULONG color; // of the solid source, when there is one
    } cases[] = {
        {"opaque, all 0",
         XL_TARGET_BRUSH,
         1,
         kTeal,
         rows(0x00, 0x00),
         8,
         {"SetColorSpace", "SetBrushSource"},
         kRed},
        {"opaque, all 1",
         XL_TARGET_BRUSH,
         1,
         kTeal,
         rows(0xFF, 0xFF),
         8,
         {"SetColorSpace", "SetBrushSource"},
         kTeal},
        {"transparent, all 0",
         XL_TARGET_BRUSH,
         2,
         kTeal,
         rows(0x00, 0x00),
         8,
         {"SetColorSpace", "SetBrushSource"},
         kRed},
        {"transparent brush, all 1",
         XL_TARGET_BRUSH,
         2,
         kTeal,
         rows(0xFF, 0xFF),
         8,
         {"SetColorSpace", "SetBrushSource"},
         0},
        {"transparent pen, all 1",
         XL_TARGET_PEN,
         2,
         kTeal,
         rows(0xFF, 0xFF),
         8,
         {"SetColorSpace", "SetPenSource"},
         0},
        {"opaque, equal colours",
         XL_TARGET_BRUSH,
         1,
         kRed,
         rows(0x0F, 0xF0),
         8,
         {"SetColorSpace", "SetBrushSource"},
         kRed},
        {"5 wide, set bits only in the masked tail",
         XL_TARGET_BRUSH,
         1,
         kTeal,
         rows(0x07, 0x03),
         5,
         {"SetColorSpace", "SetBrushSource"},
         kRed},
        {"6 wide, the sixth pixel differs", XL_TARGET_BRUSH, 1, kTeal, rows(0x07, 0x03), 6,
         withSource(kPattern, "SetBrushSource"), 0},
        {"13 wide, all 1 with 0 bits only in the tail",
         XL_TARGET_BRUSH,
         1,
         kTeal,
         {0xFF, 0xF8, 0, 0, 0xFF, 0xF9, 0, 0},
         13,
         {"SetColorSpace", "SetBrushSource"},
         kTeal},
        {"13 wide, pixel 12 differs",
         XL_TARGET_BRUSH,
         1,
         kTeal,
         {0xFF, 0xF8, 0, 0, 0xFF, 0xF0, 0, 0},
         13,
         withSource(kPattern, "SetBrushSource"),
         0},
    };
    // Width 5 with 0x07 and 0x03: the first five bits of both rows are 0, so the result is solid
    // red. Width 6 takes in row one's sixth bit, a 1, so a real pattern is sent.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        setDpi(r, 600);
        forgetTxModes(r);
        Stream s(r);
        // Kinds 1 and 2 are the opaque and transparent kinds named in the cases. Height is 2 and
        // no origin is given.
        ASSERT_TRUE(XlSetMaskPattern(r, k.type, k.kind, kRed, k.bg, nullptr, k.width, 2,
                                     k.bits.data(), XL_PATSIZE_PATTERN));
        auto ops = s.ops();
        // The opaque transfer modes come first in every case here.
        ASSERT_GE(ops.size(), 2u);
        EXPECT_EQ(ops[0].name(), "SetPaintTxMode");
        EXPECT_EQ(attr(ops[0], XLA_TxMode), Values{0});
        EXPECT_EQ(ops[1].name(), "SetSourceTxMode");
        // Drops the transfer modes so the remaining list can be compared with the case's names.
        ops.erase(ops.begin(), ops.begin() + 2);
        ASSERT_EQ(xlt::opNames(ops), k.names);
        // Only the transparent all-1 cases reach this branch. Their source has to carry the null
        // pen or brush attribute matching the target.
        if (k.names.size() == 2 && k.kind == 2 && k.bits[0] == 0xFF) {
            EXPECT_EQ(attr(ops[1], k.type == XL_TARGET_PEN ? XLA_NullPen : XLA_NullBrush),
                      Values{0});
        } else if (k.names.size() == 2) {
            EXPECT_EQ(attr(ops[1], XLA_RGBColor), bytesOf(k.color));
        } else {
            EXPECT_EQ(attr(ops[1], XLA_SourceWidth), Values{(double)k.width});
            EXPECT_EQ(ops[2].data.size(), 8u); // 2 rows padded to 4 bytes
        }
    }
}

// For XL_TARGET_BOTH, a full pattern definition and source go to the pen first, then a second full
// definition to the brush. An 8 x 8 pattern at 600 dpi is drawn at 32 x 32.
TEST(XlAttr, MaskPatternsAtTheDefaultSizeAndBothTargets) {
    Record r;
    setDpi(r, 600);
    const std::vector<BYTE> bits = {0x55, 0, 0, 0, 0xAA, 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0, 0, 0,
                                    0x55, 0, 0, 0, 0xAA, 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0, 0, 0};
    Stream s(r);
    // 0x12345 keeps only its low 16 bits and must arrive as 0x2345. The y value 7 fits and arrives
    // unchanged.
    const POINTL origin = {0x12345, 7}; // only the low 16 bits travel
    ASSERT_TRUE(XlSetMaskPattern(r, XL_TARGET_BOTH, XL_PATTERN_OPAQUE, kRed, kTeal, &origin, 8, 8,
                                 bits.data(), XL_PATSIZE_PATTERN));
    auto ops = s.ops();
    Names want = withSource(kPattern, "SetPenSource");
    want.insert(want.end(), kPattern.begin(), kPattern.end());
    EXPECT_EQ(xlt::opNames(ops), withSource(want, "SetBrushSource"));
    for (const xld::Op& op : ops) {
        if (op.tag == XLO_BeginRastPattern) {
            EXPECT_EQ(attr(op, XLA_DestinationSize), (Values{32, 32}));
        } else if (op.tag == XLO_ReadRastPattern) {
            // The padded 4-byte rows must arrive exactly as given, with no repacking.
            EXPECT_EQ(op.data, bits);
        } else if (op.tag == XLO_SetPenSource || op.tag == XLO_SetBrushSource) {
            EXPECT_EQ(attr(op, XLA_PatternOrigin), (Values{0x2345, 7}));
        }
    }
}

// The expected mappings are: cap round 1, square 2, butt 0; join round 1, bevel 2, miter 0. Fill
// mode alternate gives 1, while winding and the unknown value 0 both give 0.
TEST(XlAttr, CapsJoinsAndFillModesMapToTheirPclXlValues) {
    struct {
        const char* op;
        std::function<BOOL(XLPDEV*, ULONG)> set;
        BYTE id;
        std::vector<std::pair<ULONG, double>> map;
    } setters[] = {
        {"SetLineCap",
         [](XLPDEV* p, ULONG v) { return XlSetLineCap(p, v); },
         XLA_LineCapStyle,
         {{ENDCAP_ROUND, 1}, {ENDCAP_SQUARE, 2}, {ENDCAP_BUTT, 0}}},
        {"SetLineJoin",
         [](XLPDEV* p, ULONG v) { return XlSetLineJoin(p, v); },
         XLA_LineJoinStyle,
         {{JOIN_ROUND, 1}, {JOIN_BEVEL, 2}, {JOIN_MITER, 0}}},
        {"SetFillMode",
         [](XLPDEV* p, ULONG v) { return XlSetFillMode(p, v); },
         XLA_FillMode,
         {{FP_ALTERNATEMODE, 1}, {FP_WINDINGMODE, 0}, {0, 0}}},
    };
    for (const auto& k : setters)
        for (const auto& [gdi, xl] : k.map) {
            SCOPED_TRACE(testing::Message() << k.op << " " << gdi);
            Record r;
            // 0xFF equals none of the mapped values, so whatever state the setter compares
            // against, it must write its one operator.
            r->xl.cgs.lineCap = r->xl.cgs.lineJoin = r->xl.cgs.fillMode = 0xFF;
            Stream s(r);
            ASSERT_TRUE(k.set(r, gdi));
            auto ops = s.ops();
            ASSERT_EQ(xlt::opNames(ops), Names{k.op});
            EXPECT_EQ(attr(ops[0], k.id), Values{xl});
        }
}

// Without the compatible switch, the limit goes out as a real32 and anything below 1 becomes 1,
// including 0, -3 and NaN. With it, the limit goes out as a uint16, truncated and then clamped:
// 3.75 gives 3, 0.5 gives 1 and 1e9 gives 65535.
TEST(XlAttr, MiterLimitsBelowOneAreOneAndTheCompatibleFormIsWhole) {
    struct {
        float limit;
        bool compatible;
        BYTE type;
        double written;
    } cases[] = {
        {0.5f, false, XLT_REAL32, 1},    {0, false, XLT_REAL32, 1},
        {-3, false, XLT_REAL32, 1},      {3.75f, false, XLT_REAL32, 3.75},
        {3.75f, true, XLT_UINT16, 3},    {0.5f, true, XLT_UINT16, 1},
        {1e9f, true, XLT_UINT16, 65535}, {std::nanf(""), false, XLT_REAL32, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.limit << " " << k.compatible);
        Record r;
        setSwitch(r, EXTRA_HP_COMPATIBLE, k.compatible);
        // A prior limit of 0x7777 matches no case, so SetMiterLimit is written every time.
        r->xl.cgs.miterLimit = 0x7777;
        Stream s(r);
        ASSERT_TRUE(XlSetMiterLimit(r, k.limit));
        auto ops = s.ops();
        ASSERT_EQ(xlt::opNames(ops), Names{"SetMiterLimit"});
        const xld::Attr* a = ops[0].find(XLA_MiterLength);
        ASSERT_NE(a, nullptr);
        // Checks the value's encoded type as well as its number, since the compatible form changes
        // the type.
        EXPECT_EQ(a->value.type, k.type);
        EXPECT_EQ(a->value.at(0), k.written);
    }
}

// The dash cases use these rules. A start gap moves the last entry to the front: {3,1,2} with
// state 1 gives {16,24,8} and offset 24. The style state wraps at the pattern period, which is
// doubled for odd counts: {1,1,1} with state 7 gives 7 mod 6 = 1, offset 8. Zero entries become 1
// and are not scaled. Geometric entries are truncated and capped at 65535. Pen widths are
// truncated too, so 2.9 gives 2 and 0.5 gives 0.
TEST(XlAttr, LineAttributesJoinCapLimitWidthAndDash) {
    // Dash patterns at 600 dpi: cosmetic entries are multiplied by the line
    // style factor 16 x 600 / 1200 = 8.
    auto L = [](LONG v) {
        FLOAT_LONG f;
        f.l = v;
        return f;
    };
    auto E = [](FLOATL v) {
        FLOAT_LONG f;
        f.e = v;
        return f;
    };
    struct Case {
        const char* name;
        FLONG flags;
        std::vector<FLOAT_LONG> style;
        FLOAT_LONG state;
        FLOAT_LONG width;
        bool large;
        Values dash;   // empty: a solid line
        double offset; // 0: no DashOffset
        double penWidth;
    } cases[] = {
        {"cosmetic", 0, {L(3), L(1)}, L(0), L(1), false, {24, 8}, 0, 1},
        {"cosmetic, large patterns", 0, {L(3), L(1)}, L(0), L(1), true, {18, 6}, 0, 1},
        {"cosmetic with a style state", 0, {L(3), L(1)}, L(2), L(1), false, {24, 8}, 16, 1},
        {"cosmetic with a start gap", LA_STARTGAP, {L(3), L(1)}, L(0), L(1), false, {8, 24}, 8, 1},
        {"start gap and state",
         LA_STARTGAP,
         {L(3), L(1), L(2)},
         L(1),
         L(1),
         false,
         {16, 24, 8},
         24,
         1},
        {"state past the pattern", 0, {L(3), L(1)}, L(5), L(1), false, {24, 8}, 8, 1},
        {"odd count repeats in two periods",
         0,
         {L(1), L(1), L(1)},
         L(3),
         L(1),
         false,
         {8, 8, 8},
         24,
         1},
        {"odd count, state past both periods",
         0,
         {L(1), L(1), L(1)},
         L(7),
         L(1),
         false,
         {8, 8, 8},
         8,
         1},
        {"zero entries are one unit", 0, {L(0), L(2)}, L(0), L(1), false, {1, 16}, 0, 1},
        {"all zero is solid", 0, {L(0), L(0)}, L(0), L(1), false, {}, 0, 1},
        {"alternate", LA_ALTERNATE, {}, L(0), L(1), false, {1, 1}, 0, 1},
        {"geometric", LA_GEOMETRIC, {E(10.7f), E(5.2f)}, E(0), E(2.9f), false, {10, 5}, 0, 2},
        {"geometric with a start gap",
         LA_GEOMETRIC | LA_STARTGAP,
         {E(10.7f), E(5.2f)},
         E(1.5f),
         E(0.5f),
         false,
         {5, 10},
         6,
         0},
        {"geometric, entries above 16 bits",
         LA_GEOMETRIC,
         {E(100000), E(1)},
         E(0),
         E(1),
         false,
         {65535, 1},
         0,
         1},
        {"no style", 0, {}, L(0), L(1), false, {}, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        setDpi(r, 600);
        setSwitch(r, EXTRA_LARGE_PATTERN, k.large);
        // An unknown dash count and a pen width of 99 differ from every case, so SetPenWidth and
        // SetLineDash are always expected.
        r->xl.cgs.dashCount = XL_DASH_UNKNOWN;
        r->xl.cgs.penWidth = 99;
        LINEATTRS la{};
        la.fl = k.flags;
        la.iJoin = JOIN_BEVEL;
        la.iEndCap = ENDCAP_SQUARE;
        la.elWidth = k.width;
        la.eMiterLimit = 4;
        la.cstyle = (ULONG)k.style.size();
        la.pstyle = k.style.empty() ? nullptr : const_cast<FLOAT_LONG*>(k.style.data());
        la.elStyleState = k.state;
        Stream s(r);
        ASSERT_TRUE(XlSetLineAttrs(r, &la));
        auto ops = s.ops();
        ASSERT_EQ(xlt::opNames(ops), (Names{"SetLineJoin", "SetLineCap", "SetMiterLimit",
                                            "SetPenWidth", "SetLineDash"}));
        // Bevel becomes join 2, square becomes cap 2, and the miter limit 4 passes through.
        EXPECT_EQ(attr(ops[0], XLA_LineJoinStyle), Values{2});
        EXPECT_EQ(attr(ops[1], XLA_LineCapStyle), Values{2});
        EXPECT_EQ(attr(ops[2], XLA_MiterLength), Values{4});
        EXPECT_EQ(attr(ops[3], XLA_PenWidth), Values{k.penWidth});
        if (k.dash.empty()) {
            EXPECT_EQ(attr(ops[4], XLA_SolidLine), Values{0});
        } else {
            EXPECT_EQ(attr(ops[4], XLA_LineDashStyle), k.dash);
            // An offset of 0 in the table means the DashOffset attribute must be absent.
            EXPECT_EQ(attr(ops[4], XLA_DashOffset), k.offset ? Values{k.offset} : Values{});
        }
    }
}

// Each case gives the rotation and scales XlSetGeoLineCtm should derive, while the origin is
// always 0. Negative diagonals become a 180 turn, except when the complexity is forced to
// GX_SCALE, which leaves rotation 0 with positive scales. Off-diagonal matrices become 90 or 270
// with positive scales. The 30-degree "general" matrix keeps rotation 0 with scales 2, 2.
// Degenerate, zero, infinite, unstyled hairline and cosmetic cases give no transform.
TEST(XlAttr, GeometricPenTransformByMatrixClass) {
    struct Case {
        const char* name;
        XFORML m;
        ULONG complexity; // reported instead of the computed one, when not DDI_ERROR
        FLONG flags;
        FLOATL width;
        bool styled;
        SHORT rotation;
        float sx, sy; // 1, 1: no transform
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 1, 1},
        {"offset", {1, 0, 0, 1, 50, 70}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 1, 1},
        {"scale", {0.5f, 0, 0, 0.25f, 9, 9}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 0.5f, 0.25f},
        {"both diagonals negative",
         {-2, 0, 0, -3, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         4,
         false,
         180,
         2,
         3},
        {"reported as scale only", {-2, 0, 0, -3, 0, 0}, GX_SCALE, LA_GEOMETRIC, 4, false, 0, 2, 3},
        {"one diagonal negative", {-2, 0, 0, 3, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 2, 3},
        {"quarter turn", {0, 2, -3, 0, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 90, 2, 3},
        {"three quarters", {0, -2, 3, 0, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 270, 2, 3},
        {"reflection, m12 positive",
         {0, 2, 3, 0, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         4,
         false,
         90,
         2,
         3},
        {"reflection, m21 negative",
         {0, -2, -3, 0, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         4,
         false,
         90,
         2,
         3},
        {"general",
         {1.7320508f, 1, -1, 1.7320508f, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         4,
         false,
         0,
         2,
         2},
        {"degenerate", {0, 0, 0, 0, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 1, 1},
        {"one scale zero", {0, 0, 0, 5, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 4, false, 0, 1, 1},
        {"infinite",
         {std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         4,
         false,
         0,
         1,
         1},
        {"hairline", {0.5f, 0, 0, 0.5f, 0, 0}, DDI_ERROR, LA_GEOMETRIC, 0.9f, false, 0, 1, 1},
        {"styled hairline",
         {0.5f, 0, 0, 0.5f, 0, 0},
         DDI_ERROR,
         LA_GEOMETRIC,
         0.9f,
         true,
         0,
         0.5f,
         0.5f},
        {"cosmetic", {0.5f, 0, 0, 0.5f, 0, 0}, DDI_ERROR, 0, 4, true, 0, 1, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        XFORMOBJ* xo = Standin_XformCreate(&k.m);
        ASSERT_NE(xo, nullptr);
        // DDI_ERROR in the table means the complexity computed from the matrix is kept.
        if (k.complexity != DDI_ERROR) {
            ASSERT_TRUE(Standin_XformSetComplexity(xo, k.complexity));
        }
        FLOAT_LONG style[2];
        style[0].e = style[1].e = 3;
        LINEATTRS la{};
        la.fl = k.flags;
        la.elWidth.e = k.width;
        la.cstyle = k.styled ? 2 : 0;
        la.pstyle = k.styled ? style : nullptr;
        XLCONVCTM t;
        // Fills the output with a nonzero byte so any field the call leaves unwritten would fail
        // the checks.
        std::memset(&t, 0x5A, sizeof t);
        ASSERT_TRUE(XlSetGeoLineCtm(r, &la, xo, &t));
        EXPECT_EQ(t.originX, 0);
        EXPECT_EQ(t.originY, 0);
        EXPECT_EQ(t.rotation, k.rotation);
        EXPECT_NEAR(FLOATOBJ_GetFloat(&t.scaleX), k.sx, 1e-6);
        EXPECT_NEAR(FLOATOBJ_GetFloat(&t.scaleY), k.sy, 1e-6);
        Standin_XformDelete(xo);
    }
    Record r;
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 4;
    // With no transform object the call fails.
    EXPECT_FALSE(XlSetGeoLineCtm(r, &la, nullptr, nullptr));
    // A zeroed XFORMOBJ that Standin_XformCreate did not make must also be refused.
    XFORMOBJ foreign{};
    XLCONVCTM t;
    EXPECT_FALSE(XlSetGeoLineCtm(r, &la, &foreign, &t));
}

// With a quarter turn of {0, 2, -3, 0}, the stroke is wrapped in rotation 90 and scale {2, 3}.
// Restoring undoes them in reverse order, scale first with y at 1/3, then rotation -90.
TEST(XlAttr, AGeometricPenUnderAQuarterTurnIsStrokedTurnedAndScaled) {
    Record r;
    const XFORML m = {0, 2, -3, 0, 100, 100};
    XFORMOBJ* xo = Standin_XformCreate(&m);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 5;
    XLCONVCTM t;
    ASSERT_TRUE(XlSetGeoLineCtm(r, &la, xo, &t));
    // The transform can go as soon as t is filled, since the output below comes from t.
    Standin_XformDelete(xo);
    Stream s(r);
    ASSERT_EQ(xl_set_convctm(&r->xl, &t), 0);
    ASSERT_EQ(xl_paintpath(&r->xl), 0);
    ASSERT_EQ(xl_restore_convctm(&r->xl, &t), 0);
    auto ops = s.ops();
    ASSERT_EQ(xlt::opNames(ops), (Names{"SetPageRotation", "SetPageScale", "PaintPath",
                                        "SetPageScale", "SetPageRotation"}));
    EXPECT_EQ(attr(ops[0], XLA_PageAngle), Values{90});
    EXPECT_EQ(attr(ops[1], XLA_PageScale), (Values{2, 3}));
    EXPECT_NEAR(ops[3].find(XLA_PageScale)->value.at(1), 1.0 / 3, 1e-7);
    EXPECT_EQ(attr(ops[4], XLA_PageAngle), Values{-90});
}

// The cases 1e20 and 1e-20 would overflow or lose precision if squared in single precision, yet
// each result must be within a relative 1e-6. For {0, 0} the tolerance is 0, so the result must be
// exactly 0.
TEST(XlAttr, PythagoreanSumMatchesTheExactValue) {
    const float cases[][2] = {{3, 4},
                              {-6, 8},
                              {0, 5},
                              {5, 0},
                              {0, 0},
                              {1, 1e-3f},
                              {1e-20f, 1e-20f},
                              {1e20f, 1e20f},
                              {-1, -1},
                              {1e30f, 3e29f},
                              {123.456f, 0.001f}};
    for (const auto& c : cases) {
        FLOATOBJ x, y;
        FLOATOBJ_SetFloat(&x, c[0]);
        FLOATOBJ_SetFloat(&y, c[1]);
        FLOATOBJ h = foHypot(x, y);
        double exact = std::hypot((double)c[0], (double)c[1]);
        EXPECT_NEAR(FLOATOBJ_GetFloat(&h), exact, exact * 1e-6) << c[0] << ", " << c[1];
    }
}

// Conversion to LONG truncates toward zero, saturates at the 32-bit limits, and turns NaN into 0.
TEST(XlAttr, SinglesAndIntegersThroughTheEngine) {
    EXPECT_EQ(FLOATLONG2LONG(2.9f), 2);
    EXPECT_EQ(FLOATLONG2LONG(-2.9f), -2);
    EXPECT_EQ(FLOATLONG2LONG(3e9f), INT32_MAX);
    EXPECT_EQ(FLOATLONG2LONG(-3e9f), INT32_MIN);
    EXPECT_EQ(FLOATLONG2LONG(std::nanf("")), 0);
    const FLOATL f = 7.5f;
    EXPECT_EQ(PFLOAT2LONG(&f), 7);
    EXPECT_EQ(LONG2FLOATLONG(-12), -12.0f);
    EXPECT_EQ(PFLOAT2FLOATLONG(&f), 7.5f);
}

// Once XLPDEV_OUTPUT_FAILED is set, every writer must return FALSE, including calls that would
// write only one operator.
TEST(XlAttr, EveryWriterReportsAFailedOutput) {
    const BYTE bits[8] = {0x55, 0, 0, 0, 0xAA, 0, 0, 0};
    FLOAT_LONG style[2];
    style[0].l = 3;
    style[1].l = 1;
    LINEATTRS la{};
    la.iJoin = JOIN_BEVEL;
    const std::pair<const char*, std::function<BOOL(Record&)>> calls[] = {
        {"solid", [](Record& r) { return XlSetSolidColor(r, kRed, XL_TARGET_BRUSH, 0); }},
        {"stamp",
         [](Record& r) {
             r->watermarkMode = 1;
             r->devmode.wmTransparent = 1;
             return XlSetSolidColor(r, kRed, XL_TARGET_BRUSH, 0);
         }},
        {"mask",
         [&](Record& r) {
             return XlSetMaskPattern(r, XL_TARGET_BRUSH, XL_PATTERN_OPAQUE, kRed, kTeal, nullptr, 8,
                                     2, bits, XL_PATSIZE_PATTERN);
         }},
        {"no paint",
         [](Record& r) {
             // One row, with only the first byte set, gives 8 pixels of 1. As a transparent pen
             // pattern that is the paint-nothing case.
             const BYTE ones[4] = {0xFF};
             return XlSetMaskPattern(r, XL_TARGET_PEN, XL_PATTERN_TRANSPARENT, kRed, kTeal, nullptr,
                                     8, 1, ones, XL_PATSIZE_PATTERN);
         }},
        {"hatch",
         [](Record& r) {
             return XlSetHatchPattern(r, XL_TARGET_BRUSH, 2, kRed, kTeal, nullptr, HS_CROSS);
         }},
        {"line attributes", [&](Record& r) { return XlSetLineAttrs(r, &la); }},
        {"cap", [](Record& r) { return XlSetLineCap(r, ENDCAP_ROUND); }},
        {"join", [](Record& r) { return XlSetLineJoin(r, JOIN_ROUND); }},
        {"fill mode", [](Record& r) { return XlSetFillMode(r, FP_ALTERNATEMODE); }},
        {"miter limit", [](Record& r) { return XlSetMiterLimit(r, 3); }},
        {"pen width", [](Record& r) { return XlSetPenWidth(r, 7); }},
        {"dash", [&](Record& r) { return XlSetLineStyle(r, 2, style, style[0], 0, 8); }},
        {"solid line",
         [&](Record& r) {
             // A prior dash count of 2 makes the solid line a change, so there is output for the
             // failure to affect.
             r->xl.cgs.dashCount = 2;
             return XlSetLineStyle(r, 0, nullptr, style[0], 0, 8);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        Record r;
        setDpi(r, 600);
        r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
        EXPECT_FALSE(call(r));
    }
}

// isColorPixel returns 3 for grey, 4 for colour and -1 without a devmode. The plain test counts
// any difference between channels as colour. With the option bit set, near-equal channels also
// count as grey: {186,191,196} is grey, but {187,192,197}, whose mean reaches 192, is colour.
TEST(XlAttr, GreyTestPlainAndWidened) {
    struct {
        BYTE c0, c1, c2;
        int plain, widened;
    } cases[] = {
        // Means below 192 allow 15 in the sum, from 192 on only 6.
        {0, 0, 0, 3, 3},       {255, 255, 255, 3, 3}, {128, 128, 129, 4, 3}, {200, 205, 210, 4, 4},
        {100, 104, 106, 4, 3}, {186, 191, 196, 4, 3}, {187, 192, 197, 4, 4}, {190, 192, 194, 4, 3},
        {0, 5, 10, 4, 3},      {0, 5, 11, 4, 4},      {0, 0, 255, 4, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (int)k.c0 << "," << (int)k.c1 << "," << (int)k.c2);
        VrmDevmode dm{};
        EXPECT_EQ(isColorPixel(&dm, k.c0, k.c1, k.c2), k.plain);
        // Setting the option bit at DDMID_NO_AUTO_GRAY - 512 selects the widened test.
        dm.optionFlags = 1u << (DDMID_NO_AUTO_GRAY - 512);
        EXPECT_EQ(isColorPixel(&dm, k.c0, k.c1, k.c2), k.widened);
    }
    EXPECT_EQ(isColorPixel(nullptr, 1, 1, 1), -1);
}

namespace {

using xlt::AutoColour;

// This is the operator name list expected when the recorded sheet is flushed.
const Names& kFlush = xlt::flushNames();

} // namespace

// A colour object must set colorSeen to 1 and flush the recorded sheet before its own
// SetColorSpace. A grey object must leave colorSeen at 0 and flush nothing. 0x006A6864 has the
// bytes 0x64, 0x68, 0x6A, so it is colour under the plain test and grey under the widened one. A
// transparent pattern's teal background is not painted, so only its grey foreground counts.
TEST(XlAttr, TheFirstColourObjectStartsTheRecordedSheetAndGreyOnesDoNot) {
    const BYTE bits[8] = {0x55, 0, 0, 0, 0xAA, 0, 0, 0};
    struct {
        const char* name;
        bool widened;
        std::function<BOOL(XLPDEV*)> draw;
        bool colour;
    } cases[] = {
        {"grey solid", false, [](XLPDEV* p) { return XlSetSolidColor(p, kGrey, 2, 0); }, false},
        {"colour solid", false, [](XLPDEV* p) { return XlSetSolidColor(p, kTeal, 2, 0); }, true},
        {"near grey", false, [](XLPDEV* p) { return XlSetSolidColor(p, 0x006A6864, 2, 0); }, true},
        {"near grey, widened test", true,
         [](XLPDEV* p) { return XlSetSolidColor(p, 0x006A6864, 2, 0); }, false},
        {"opaque pattern on a colour background", false,
         [&](XLPDEV* p) {
             return XlSetMaskPattern(p, 2, XL_PATTERN_OPAQUE, kGrey, kTeal, nullptr, 8, 2, bits, 0);
         },
         true},
        {"transparent pattern: the background is not painted", false,
         [&](XLPDEV* p) {
             return XlSetMaskPattern(p, 2, XL_PATTERN_TRANSPARENT, kGrey, kTeal, nullptr, 8, 2,
                                     bits, 0);
         },
         false},
        {"colour hatch", false,
         [](XLPDEV* p) { return XlSetHatchPattern(p, 1, 2, kRed, kWhite, nullptr, HS_CROSS); },
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AutoColour a;
        if (k.widened) a.r->devmode.optionFlags = 1u << (DDMID_NO_AUTO_GRAY - 512);
        Stream s(a.r, true);
        ASSERT_TRUE(k.draw(a.r));
        EXPECT_EQ(a.r->colorSeen, k.colour ? 1u : 0u);
        auto ops = s.ops();
        Names n = xlt::opNames(ops);
        // std::find returns n.size() when the name is absent, which the checks below rely on.
        const size_t cs = std::find(n.begin(), n.end(), "SetColorSpace") - n.begin();
        const size_t flush = std::find(n.begin(), n.end(), "endspooltmpbuf") - n.begin();
        ASSERT_LT(cs, n.size());
        if (!k.colour) {
            EXPECT_EQ(flush, n.size());
            continue;
        }
        // The recorded sheet goes out behind "JVPC=03" before the colour.
        ASSERT_LT(flush + kFlush.size(), cs + 1);
        // The flush block must match kFlush exactly, and its fourth operator carries the comment
        // text.
        EXPECT_EQ(Names(n.begin() + flush, n.begin() + flush + kFlush.size()), kFlush);
        EXPECT_EQ(ops[flush + 3].find(XLA_CommentData)->value.text(), "JVPC=03");
        // Only the first colour object does so.
        std::vector<uint8_t> mark = a.r.bytes();
        ASSERT_TRUE(XlSetSolidColor(a.r, kRed, 2, 0));
        std::vector<uint8_t> after = a.r.bytes();
        xld::Dump more = xld::parse(std::vector<uint8_t>(after.begin() + mark.size(), after.end()),
                                    xld::Mode::Fragment);
        EXPECT_EQ(more.opNames(), (Names{"SetColorSpace", "SetBrushSource"}));
    }
}
