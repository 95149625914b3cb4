// The colour stage: ObjectType taken out, the held SetColorSpace and its
// users, brushes, pens, palettes, raster patterns and images converted per
// object type, the contract between renderer and spool side, running out of
// memory, and a whole job through the parser to the port.
#include "xl_image_decode.h"
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "xldump.h"

#include "spl/xl_colour.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

using xlb::Bytes;
using xlb::Stream;
using xlt::bytesOf;

namespace {

constexpr DDMID kRenderMode = 275, kAdjustObjects = 279, kCommonBrightness = 284, kTextBlack = 318,
                kGraphicsFlatGray = 319, kGraphicsBlack = 321, kNoAutoGray = 516;
constexpr size_t kGrayMethod = 1156, kSpecialCount = 1194, kSpecialList = 1196;

// The outcome of one list through XLColorConv. r is 2 when the stage holds the list back (as the
// first list of every pair must), 1 when it sends a list on, and 0 when the job fails. tag and
// tag2 are read from the operator after the call, so they show what the stage left there.
struct Result {
    // -1 stays only if run was never reached, since every run overwrites it with XLColorConv's
    // result.
    int r = -1;
    Bytes out; // what goes on when r is 1
    uint8_t tag = 0, tag2 = 0;
};

// One operator list at a time through the stage, as ParseOperator sends it.
struct Stage {
    xlt::BareContext ctx;
    // Tokenises the bytes, finds the operator tag with SearchOperator, calls the stage, and turns
    // the list back into bytes only on 1; on 2 or 0 out stays empty.
    Result run(const Bytes& in) {
        XLData* list = xlt::tokensOf(ctx, in);
        // A stream that tokenises to nothing gets tag 0, because SearchOperator is only called on
        // a non-null list.
        XLOperator op{list, list ? SearchOperator(list)->tag : uint8_t(0), 0};
        Result res;
        res.r = XLColorConv(ctx, &op);
        res.tag = op.tag;
        res.tag2 = op.tag2;
        if (res.r == 1) res.out = bytesOf(op.list);
        // op.list is freed rather than list because the stage can leave a longer list there, such
        // as the held colour space joined ahead of its user (see rgbBrushOut).
        XLDataListFree(ctx, op.list);
        return res;
    }
    // A SetColorSpace and its user: what the user's list carries on.
    Result pair(const Bytes& colorSpace, const Bytes& user) {
        // The colour space must be held (2) for the user that follows to carry it; a failing check
        // here still lets the user run.
        EXPECT_EQ(run(colorSpace).r, 2);
        return run(user);
    }
};

// Joins the parts end to end in the order given; an empty list gives an empty result.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The arguments go into rgbBrush in the order b, g, r, so the bytes reach the stage in B, G, R
// order.
Bytes brush(uint8_t b, uint8_t g, uint8_t r) {
    return Stream().rgbBrush(b, g, r).b;
}
// The expected gray output: colour space 1, then one level byte under attribute 0x09. The last
// byte is the operator tag, which the brush-and-pen test overwrites.
Bytes grayBrushOut(uint8_t level) {
    return cat({Stream().colorSpaceOut(1).b, Stream().u8(level).attr(0x09).op(0x63).b});
}
// The expected RGB output: the colour space as it leaves the stage, then a brush whose bytes are
// given in R, G, B order. So brush(1, 2, 3) going in is matched by rgbBrushOut(2, 3, 2, 1).
Bytes rgbBrushOut(uint8_t space, uint8_t r, uint8_t g, uint8_t b) {
    return cat({Stream().colorSpaceOut(space).b, brush(r, g, b)});
}

TEST(ColourStage, ObjectTypeIsReadAndAlwaysTakenOut) {
    struct Case {
        const char* what;
        Bytes colorSpace;
        BYTE objectType;
    } cases[] = {
        {"text", Stream().colorSpace(2, 1).b, 1},
        {"image", Stream().colorSpace(2, 2).b, 2},
        {"a uint16 value is no object type", Stream().u8(2).attr(0x03).u16(1).attr(0xFE).op(0x6A).b,
         0xFF},
        {"an id without a value", Stream().attr(0xFE).u8(2).attr(0x03).op(0x6A).b, 0xFF},
        {"twice", Stream().u8(2).attr(0x03).u8(0).attr(0xFE).u8(1).attr(0xFE).op(0x6A).b, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        // Every case expects the same RGB brush out whatever the object type, so the object-type
        // attribute never shows in the output list.
        Result res = s.pair(c.colorSpace, brush(1, 2, 3));
        EXPECT_EQ(res.r, 1);
        EXPECT_EQ(res.out, rgbBrushOut(2, 3, 2, 1));
        // 0xFF marks that no ubyte object type was read: a uint16 value, or an id with no value
        // before it. With two values, the last (1) is kept.
        EXPECT_EQ(s.ctx->objectType, c.objectType);
        // After the join, tag is the SetColorSpace operator and tag2 is the user's.
        EXPECT_EQ(res.tag, 0x6A);
        EXPECT_EQ(res.tag2, 0x63);
    }
}

TEST(ColourStage, BrushesAndPensBecomeGrayOrStayRgb) {
    struct Case {
        const char* what;
        uint8_t objectType;
        std::vector<std::pair<DDMID, LONG>> settings;
        uint8_t b, g, r;
        Bytes out;
        BYTE grayImage;
    } cases[] = {
        {"flat gray graphics", 0, {{kGraphicsFlatGray, 1}}, 128, 128, 128, grayBrushOut(128), 1},
        {"a red brush stays colour",
         0,
         {{kGraphicsFlatGray, 1}},
         0,
         0,
         255,
         rgbBrushOut(2, 255, 0, 0),
         0},
        {"flat gray off", 0, {}, 128, 128, 128, rgbBrushOut(2, 128, 128, 128), 0},
        {"flat gray checks off in automatic colour",
         0,
         {{kGraphicsFlatGray, 1}, {kNoAutoGray, 1}},
         128,
         128,
         128,
         rgbBrushOut(2, 128, 128, 128),
         0},
        {"flat gray is per object type",
         1,
         {{kGraphicsFlatGray, 1}},
         128,
         128,
         128,
         rgbBrushOut(2, 128, 128, 128),
         0},
        {"black-only text: red is black",
         1,
         {{kRenderMode, 1}, {kTextBlack, 1}},
         0,
         0,
         255,
         grayBrushOut(0),
         1},
        {"black-only text: white stays",
         1,
         {{kRenderMode, 1}, {kTextBlack, 1}},
         255,
         255,
         255,
         grayBrushOut(255),
         1},
        {"black-only graphics",
         0,
         {{kRenderMode, 1}, {kGraphicsBlack, 1}},
         10,
         20,
         30,
         grayBrushOut(0),
         1},
        {"grayscale text: NTSC red", 1, {{kRenderMode, 1}}, 0, 0, 255, grayBrushOut(76), 1},
        {"colour mode keeps text colour",
         1,
         {{kRenderMode, 2}},
         0,
         0,
         255,
         rgbBrushOut(2, 255, 0, 0),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brushes (0x63) and pens (0x79) are run through the same cases, each in a fresh Stage so
        // no state carries over.
        for (uint8_t op : {0x63, 0x79}) {
            Stage s;
            for (auto [id, v] : c.settings)
                xlt::setSetting(s.ctx, id, v);
            // The user list built here has the same shape as brush(), so only its operator byte
            // differs from the helpers' output.
            Bytes user = Stream().u8array({c.b, c.g, c.r}).attr(0x0B).op(op).b;
            Result res = s.pair(Stream().colorSpace(2, c.objectType).b, user);
            ASSERT_EQ(res.r, 1);
            Bytes expect = c.out;
            // The helpers always end with 0x63; for a pen the last byte is swapped for 0x79.
            expect.back() = op;
            EXPECT_EQ(res.out, expect);
            EXPECT_EQ(res.tag2, op);
            // grayImage follows whether this colour went out gray: 1 after a gray brush, 0 after
            // an RGB one.
            EXPECT_EQ(s.ctx->cc.grayImage, c.grayImage);
            // Once the user has gone on, nothing is held.
            EXPECT_EQ(s.ctx->cc.held, nullptr);
        }
    }
}

// XLCC_ColorConv on two pixels for each object type and setting.
TEST(ColourStage, ConversionPerObjectType) {
    struct Case {
        const char* what;
        uint8_t objectType;
        std::vector<std::pair<DDMID, LONG>> settings;
        WORD grayMethod;
        BYTE grayImage;
        Bytes in; // B, G, R
        Bytes out;
    } cases[] = {
        {"colour graphics turned round", 0, {}, 0, 0, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"grayscale graphics, gray grid",
         0,
         {{kRenderMode, 1}},
         2,
         0,
         {0, 0, 255, 255, 255, 255},
         {76, 255}},
        {"grayscale graphics, full ink",
         0,
         {{kRenderMode, 1}},
         3,
         0,
         {9, 9, 9, 255, 255, 255},
         {0, 255}},
        {"grayscale image, balanced gray",
         2,
         {{kRenderMode, 1}},
         1,
         0,
         {0, 0, 0, 0, 0, 255},
         {0, 76}},
        {"gray image after a gray brush", 2, {}, 0, 1, {7, 7, 7, 9, 9, 9}, {7, 9}},
        {"gray image, but the brush was colour",
         2,
         {},
         0,
         0,
         {7, 7, 7, 9, 9, 9},
         {7, 7, 7, 9, 9, 9}},
        {"colour image stays colour", 2, {}, 0, 1, {7, 7, 7, 1, 2, 3}, {7, 7, 7, 3, 2, 1}},
        {"brightness on graphics",
         0,
         {{kAdjustObjects, 2}, {kCommonBrightness, 100}},
         0,
         0,
         {0, 0, 255, 100, 100, 100},
         {255, 50, 50, 150, 150, 150}},
        {"brightness on gray text",
         1,
         {{kRenderMode, 1}, {kAdjustObjects, 1}, {kCommonBrightness, 100}},
         0,
         0,
         {0, 0, 255, 0, 0, 0},
         {126, 50}},
        {"brightness for text only leaves graphics",
         0,
         {{kAdjustObjects, 1}, {kCommonBrightness, 100}},
         0,
         0,
         {0, 0, 255, 1, 2, 3},
         {255, 0, 0, 3, 2, 1}},
    };
    // Each case gets a fresh context, because InitXLCC reads the settings and the gray method when
    // it runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::BareContext ctx;
        for (auto [id, v] : c.settings)
            xlt::setSetting(ctx, id, v);
        // The gray method is a word in the devmode, written before InitXLCC so that InitXLCC sees
        // it.
        xlt::setDevmodeWord(ctx, kGrayMethod, c.grayMethod);
        ASSERT_EQ(InitXLCC(ctx), 1);
        // The object type and grayImage are set after InitXLCC, just before the conversion, with
        // the values the stage would have left.
        ctx->objectType = c.objectType;
        ctx->cc.grayImage = c.grayImage;
        Bytes data = c.in;
        DWORD bytes = 0;
        // Two pixels, converted in place. For "grayscale text" red (B, G, R = 0, 0, 255) goes to
        // 76, about 0.299 × 255. In "brightness on gray text" that 76 plus 50 gives 126, and black
        // 0 gives 50. In "brightness on graphics" each channel gains 50 and stops at 255.
        ASSERT_EQ(XLCC_ColorConv(ctx, data.data(), 2, 1, &bytes), 1);
        // bytes is the converted length: 6 when both pixels stay RGB, 2 when each becomes one gray
        // byte.
        ASSERT_EQ(bytes, c.out.size());
        EXPECT_EQ(Bytes(data.begin(), data.begin() + bytes), c.out);
    }
}

// The stage reads the job's settings once, not for every brush: a devmode
// that arrives between two brushes still applies to the second.
TEST(ColourStage, ADevmodeBetweenBrushesAppliesToTheNext) {
    Stage s;
    xlt::setSetting(s.ctx, kGraphicsFlatGray, 1);
    // A copy of the devmode with flat gray on, to be sent later as a command. The live setting
    // goes back to 0 first, so the first brush sees it off.
    const VrmDevmode flatGray = s.ctx->devmode;
    xlt::setSetting(s.ctx, kGraphicsFlatGray, 0);
    const Bytes gray = brush(128, 128, 128);
    EXPECT_EQ(s.pair(Stream().colorSpace(2, 0).b, gray).out, rgbBrushOut(2, 128, 128, 128));

    const auto* raw = reinterpret_cast<const uint8_t*>(&flatGray);
    // The devmode's raw bytes are the payload of private command 0.
    XLData* list = xlt::tokensOf(s.ctx, Stream().cmd(0, Bytes(raw, raw + sizeof flatGray)).b);
    XLOperator op{list, XLO_KMUMComm, 0};
    // The command goes straight to ParseJVNTKMUMComm, not through the colour stage, so the new
    // devmode is taken in before the next pair.
    ParseJVNTKMUMComm(s.ctx, &op);
    XLDataListFree(s.ctx, op.list);
    EXPECT_EQ(s.pair(Stream().colorSpace(2, 0).b, gray).out, grayBrushOut(128));

    // And a new session reads them again.
    xlt::setSetting(s.ctx, kGraphicsFlatGray, 0);
    // With the setting back at 0, a fresh InitXLCC drops the flat gray that the command brought
    // in.
    ASSERT_EQ(InitXLCC(s.ctx), 1);
    EXPECT_EQ(s.pair(Stream().colorSpace(2, 0).b, gray).out, rgbBrushOut(2, 128, 128, 128));
}

TEST(ColourStage, TransparentTwoEntryPaletteEndsWithWhite) {
    // The transparency operator is passed on (1) rather than held.
    Bytes transparent = Stream().u8(1).attr(0x2D).op(0x78).b;
    Bytes use = Stream().u8(0).attr(0x08).op(0x63).b;
    auto palette = [](uint8_t space, const Bytes& p) {
        // An 8-bit palette in the given colour space; the last argument is left at 0 here.
        return Stream().colorSpacePalette(space, 8, p, 0).b;
    };
    auto paletteOut = [](uint8_t space, const Bytes& p) {
        // A palette as it leaves the stage: space, 8, the entries under attribute 0x06, operator
        // 0x6A.
        return Stream().u8(space).attr(0x03).u8(8).attr(0x02).u8array(p).attr(0x06).op(0x6A).b;
    };
    struct Case {
        const char* what;
        bool transparent, flatGray;
        Bytes in, out;
        uint8_t outSpace;
    } cases[] = {
        {"white first",
         true,
         false,
         {255, 255, 255, 10, 20, 30},
         {254, 254, 254, 255, 255, 255},
         2},
        {"colour first", true, false, {10, 20, 30, 1, 2, 3}, {30, 20, 10, 255, 255, 255}, 2},
        {"gray palette", true, true, {255, 255, 255, 0, 0, 0}, {254, 255}, 1},
        {"opaque: turned round only",
         false,
         false,
         {255, 255, 255, 10, 20, 30},
         {255, 255, 255, 30, 20, 10},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        if (c.flatGray) xlt::setSetting(s.ctx, kGraphicsFlatGray, 1);
        if (c.transparent) {
            // Transparency is sent before the palette so that it applies to the pair that follows.
            EXPECT_EQ(s.run(transparent).r, 1);
        }
        Result res = s.pair(palette(2, c.in), use);
        ASSERT_EQ(res.r, 1);
        // "white first": white becomes 254 and the last entry becomes white. "colour first": 10,
        // 20, 30 is turned round to 30, 20, 10 and white follows. With flat gray on, 255 drops to
        // 254 and the last entry is 255 in space 1.
        EXPECT_EQ(res.out, cat({paletteOut(c.outSpace, c.out), use}));
    }

    // A gray palette becomes RGB while images go out in colour: every entry
    // widened, whatever the palette's length.
    for (size_t entries : {2, 4, 16, 256}) {
        SCOPED_TRACE(entries);
        Bytes gray, rgb;
        for (size_t i = 0; i < entries; i++) {
            // For 4 entries: 0, 85, 170, 255. Each value then goes into rgb as three equal bytes.
            gray.push_back(uint8_t(i * 255 / (entries - 1)));
            rgb.insert(rgb.end(), 3, gray.back());
        }
        Stage w;
        Result widened = w.pair(palette(1, gray), use);
        EXPECT_EQ(widened.out, cat({paletteOut(2, rgb), use}));
        // After the widening, the reader's pool holds no blocks.
        EXPECT_EQ(w.ctx->reader.pool.count, 0u);
    }
    Stage s;
    // After rop 0xCC with no brush before it, grayImage is 1, so a gray palette goes out as it
    // came in, still in space 1.
    EXPECT_EQ(s.run(Stream().rop(0xCC).b).r, 1); // no brush: images may be gray
    EXPECT_EQ(s.ctx->cc.grayImage, 1);
    Result kept = s.pair(palette(1, {10, 200}), use);
    EXPECT_EQ(kept.out, cat({paletteOut(1, {10, 200}), use}));
}

TEST(ColourStage, RopsThatIgnoreTheBrushLetImagesGoGray) {
    Stage s;
    // None of these three rops sets grayImage, and each is passed on.
    for (uint8_t rop : {0xF0, 0x00, 0xAA})
        EXPECT_EQ(s.run(Stream().rop(rop).b).r, 1);
    EXPECT_EQ(s.ctx->cc.grayImage, 0);
    // The same 0xCC sent as a uint16 is not read as a rop, so grayImage stays 0.
    EXPECT_EQ(s.run(Stream().u16(0xCC).attr(0x2C).op(0x7B).b).r, 1); // not a ubyte
    EXPECT_EQ(s.ctx->cc.grayImage, 0);
    EXPECT_EQ(s.run(Stream().rop(0x66).b).r, 1);
    EXPECT_EQ(s.ctx->cc.grayImage, 1);
    // An RGB brush after rop 0x66 resets grayImage to 0.
    s.pair(Stream().colorSpace(2, 0).b, brush(0, 0, 255)); // a colour brush clears it
    EXPECT_EQ(s.ctx->cc.grayImage, 0);
}

Bytes beginPattern(uint8_t mapping, uint8_t depth, uint16_t w, uint16_t h) {
    Stream s;
    // w and h each appear twice: as uint16 attributes and as the low bytes of the raw 0xD1 pair.
    // Both must therefore fit in a byte.
    s.u8(mapping).attr(0x64).u8(depth).attr(0x62).u16(w).attr(0x6C).u16(h).attr(0x6B);
    s.raw({0xD1, uint8_t(w), 0, uint8_t(h), 0}).attr(0x67).s16(0).attr(0x69).u8(0).attr(0x68);
    return s.op(0xB3).b;
}
Bytes readPattern(uint16_t h, int compress, int pad, const Bytes& data) {
    Stream s;
    s.u16(0).attr(0x6D).u16(h).attr(0x63);
    // A negative compress or pad leaves that attribute out, so the stage's default applies.
    if (compress >= 0) s.u8(uint8_t(compress)).attr(0x65);
    if (pad >= 0) s.u8(uint8_t(pad)).attr(0x6E);
    return s.op(0xB4).data(data).b;
}

TEST(ColourStage, DirectRasterPatternsAreConverted) {
    const Bytes end = Stream().op(0xB5).b, use = Stream().s16(0).attr(0x08).op(0x63).b;
    struct Case {
        const char* what;
        Bytes pixels, out;
        uint8_t outSpace;
    } cases[] = {
        {"gray pattern", {9, 9, 9, 200, 200, 200}, {9, 200}, 1},
        {"colour pattern", {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        // With flat gray on, the three 9s and the three 200s each become one gray byte in space 1.
        // Unequal bytes stay RGB and are turned round.
        xlt::setSetting(s.ctx, kGraphicsFlatGray, 1);
        // The colour space and every pattern list are held (2) until the brush that uses the
        // pattern sends them all on together.
        EXPECT_EQ(s.run(Stream().colorSpace(2, 0).b).r, 2);
        EXPECT_EQ(s.run(beginPattern(0, 2, 2, 1)).r, 2);
        EXPECT_EQ(s.run(readPattern(1, 0, 1, c.pixels)).r, 2);
        EXPECT_EQ(s.run(end).r, 2);
        Result res = s.run(use);
        ASSERT_EQ(res.r, 1);
        // The one output list holds, in order: the colour space, the pattern begin, the read with
        // converted data, the end, and the user.
        EXPECT_EQ(res.out, cat({Stream().colorSpaceOut(c.outSpace).b, beginPattern(0, 2, 2, 1),
                                readPattern(1, 0, 1, c.out), end, use}));
    }
    // Indexed patterns keep their rows, padded as the renderer pads them.
    Stage s;
    s.run(Stream().colorSpacePalette(2, 8, {0, 0, 0, 255, 255, 255}, 0).b);
    s.run(beginPattern(1, 0, 8, 1));
    // With pad left out, the 8-wide row's one data byte comes with three zero bytes to reach four,
    // and the read is accepted.
    EXPECT_EQ(s.run(readPattern(1, 0, -1, {0x5A, 0, 0, 0})).r, 2);
    EXPECT_EQ(s.run(end).r, 2);
    EXPECT_EQ(s.run(use).r, 1);
}

Bytes imageOf(uint16_t w, uint16_t h, int compress, int pad, const Bytes& data) {
    Stream s;
    // A direct 8-bit image with mapping 0 and depth 2. Begin (0xB0), read (0xB1) with the data,
    // and end (0xB2) are all in one stream. w and h must fit in a byte, as in beginPattern.
    s.u8(0).attr(0x64).u8(2).attr(0x62).u16(w).attr(0x6C).u16(h).attr(0x6B);
    s.raw({0xD1, uint8_t(w), 0, uint8_t(h), 0}).attr(0x67).op(0xB0);
    s.u16(0).attr(0x6D).u16(h).attr(0x63).u8(uint8_t(compress)).attr(0x65);
    if (pad >= 0) s.u8(uint8_t(pad)).attr(0x6E);
    return s.op(0xB1).data(data).op(0xB2).b;
}

// Runs the operator lists of a stream through the stage as the parser
// groups them; the results and what went on.
std::vector<Result> runStream(Stage& s, const Bytes& in) {
    std::vector<Result> out;
    // The whole stream is tokenised once. Lists are taken off the front one at a time.
    XLData* rest = xlt::tokensOf(s.ctx, in);
    while (rest) {
        XLData* list = xlt::takeOperatorList(&rest);
        // Each list is turned back into bytes and run tokenises it again; the taken list is freed
        // once run has copied it.
        out.push_back(s.run(bytesOf(list)));
        XLDataListFree(s.ctx, list);
        if (out.back().r == 0) break; // the job would end here
    }
    // Anything left after a failure is freed here.
    XLDataListFree(s.ctx, rest);
    return out;
}

TEST(ColourStage, ImagesGoOutInRgbOrder) {
    // Rows long enough for one or several of the processor's wide steps,
    // with a tail and the row padding after them: every pixel turned, no
    // pad byte touched.
    auto wideRows = [](int width, bool turned) {
        Bytes out;
        for (int row = 0; row < 3; ++row) {
            for (int x = 0; x < width; ++x) {
                // Values wrap modulo 256; row 2 at x = 22 gives 266, stored as 10. Pixels on the
                // same row differ by 3, so a turned pixel never matches its neighbour by chance.
                const uint8_t b = uint8_t(row * 100 + x * 3);
                if (turned)
                    out.insert(out.end(), {uint8_t(b + 2), uint8_t(b + 1), b});
                else
                    out.insert(out.end(), {b, uint8_t(b + 1), uint8_t(b + 2)});
            }
            // Pad bytes of 0xEE up to a multiple of 4. Width 23 gives 69 bytes plus 3 pad; width
            // 37 gives 111 bytes plus 1 pad.
            out.insert(out.end(), size_t(4 - width * 3 % 4) % 4, 0xEE);
        }
        return out;
    };
    const Bytes wideIn = wideRows(23, false), wideOut = wideRows(23, true);
    // The rows of a decoded image, without their pad.
    auto rowsOf = [](const Bytes& data, size_t rowBytes, size_t stride) {
        std::vector<Bytes> rows;
        // Stops once fewer than rowBytes bytes remain, so the last row needs no trailing pad.
        for (size_t at = 0; at + rowBytes <= data.size(); at += stride)
            rows.emplace_back(data.begin() + long(at), data.begin() + long(at + rowBytes));
        return rows;
    };
    struct Case {
        const char* what;
        uint16_t w, h;
        int compress, pad;
        Bytes in, out;
    } cases[] = {
        {"packed rows", 2, 1, 0, 1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"rows padded to the default 4",
         1,
         2,
         0,
         -1,
         {1, 2, 3, 9, 4, 5, 6, 9},
         {3, 2, 1, 9, 6, 5, 4, 9}},
        {"wide rows padded to the default 4", 23, 3, 0, -1, wideIn, wideOut},
        {"rows of several wide steps", 37, 3, 0, -1, wideRows(37, false), wideRows(37, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        std::vector<Result> r = runStream(
            s, cat({Stream().colorSpace(2, 2).b, imageOf(c.w, c.h, c.compress, c.pad, c.in)}));
        // Four lists: the colour space, BeginImage and ReadImage are held (2), and EndImage sends
        // them all on (1).
        ASSERT_EQ(r.size(), 4u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r[i].r, 2);
        EXPECT_EQ(r[3].r, 1);
        EXPECT_EQ(r[3].tag, 0x6A);
        EXPECT_EQ(r[3].tag2, 0xB2);
        const xlt::DecodedImage d = xlt::decodeImage(r[3].out);
        ASSERT_EQ(d.error, "");
        const size_t rowBytes = size_t(c.w) * 3;
        const size_t multiple = c.pad < 0 ? 4 : size_t(c.pad);
        // Stride is rowBytes rounded up to the pad multiple. For w = 1 and the default 4, stride
        // is 3 → 4, so the 9 in each row is pad and stays as it was.
        EXPECT_EQ(d.rows, rowsOf(c.out, rowBytes, (rowBytes + multiple - 1) / multiple * multiple));
    }
    // A JPEG the renderer passed through goes on untouched.
    {
        Stage s;
        std::vector<Result> r = runStream(
            s, cat({Stream().colorSpace(2, 2).b, imageOf(2, 1, 2, 3, {1, 2, 3, 4, 5, 6})}));
        // With compression 2 the pixel data goes out exactly as given, not turned round.
        EXPECT_EQ(r.back().out,
                  cat({Stream().colorSpaceOut(2).b, imageOf(2, 1, 2, 3, {1, 2, 3, 4, 5, 6})}));
    }
    // Data shorter than its rows fails the job.
    {
        Stage s;
        std::vector<Result> r =
            runStream(s, cat({Stream().colorSpace(2, 2).b, imageOf(2, 1, 0, 1, {1, 2, 3, 4})}));
        EXPECT_EQ(r.back().r, 0);
    }

    // With the output tables on, the image's special colours apply.
    Stage s;
    xlt::setSetting(s.ctx, EXTRA_DLUT_RGB, 1);
    xlt::setDevmodeWord(s.ctx, kSpecialCount, 1);
    const Bytes special = {3, 2, 1, 7, 8, 9, 0, 4}; // R, G, B in and out, image only
    std::copy(special.begin(), special.end(),
              reinterpret_cast<BYTE*>(&s.ctx->devmode) + kSpecialList);
    std::vector<Result> r =
        runStream(s, cat({Stream().colorSpace(2, 2).b, imageOf(2, 1, 0, 1, {1, 2, 3, 4, 5, 6})}));
    // The first pixel, read as B, G, R, is R = 3, G = 2, B = 1. That matches the entry, so it
    // becomes 7, 8, 9. The second pixel is only turned round.
    EXPECT_EQ(xlt::decodeImage(r.back().out).rows, (std::vector<Bytes>{{7, 8, 9, 6, 5, 4}}));

    // An EndImage without its colour space is consumed.
    EXPECT_EQ(s.run(Stream().op(0xB2).b).r, 2);
}

TEST(ColourStage, StreamsThatBreakTheContractFail) {
    const Bytes cs = Stream().colorSpace(2, 0).b;
    struct Case {
        const char* what;
        Bytes stream;
        // Lists are counted from 0. In the compressed-image case, 3 is EndImage, after the colour
        // space, BeginImage and ReadImage have been held.
        size_t failsAt; // the list that fails
    } cases[] = {
        {"a second SetColorSpace", cat({cs, cs}), 1},
        {"a ROP in between", cat({cs, Stream().rop(0xCC).b}), 1},
        {"a private command in between", cat({cs, Stream().cmd(14).b}), 1},
        {"a cursor in between", cat({cs, Stream().raw({0xD3, 1, 0, 1, 0}).attr(0x4C).op(0x6B).b}),
         1},
        {"a session begun while one is held", cat({cs, Stream().beginSession().b}), 1},
        {"a brush without its colour space", brush(1, 2, 3), 0},
        {"a pen without its colour space", Stream().u8array({1, 2, 3}).attr(0x0B).op(0x79).b, 0},
        {"an image without its colour space", Stream().image(1, 1, {1, 2, 3, 0}).b, 0},
        {"a pattern without its colour space", readPattern(1, 0, 1, {1, 2, 3}), 0},
        {"a compressed image", cat({cs, imageOf(2, 1, 1, 4, {1, 2, 3, 4, 5, 6})}), 3},
        {"a direct pattern with padded rows",
         cat({cs, beginPattern(0, 2, 1, 1), readPattern(1, 0, -1, {1, 2, 3, 0})}), 2},
        {"a compressed pattern", cat({cs, beginPattern(1, 0, 8, 1), readPattern(1, 1, -1, {1, 0})}),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        std::vector<Result> r = runStream(s, c.stream);
        // runStream stops at the first 0. A result count of failsAt + 1, ending in 0, therefore
        // means no earlier list failed.
        ASSERT_EQ(r.size(), c.failsAt + 1);
        EXPECT_EQ(r.back().r, 0);
    }
}

TEST(ColourStage, OutOfMemoryLeavesTheColourTurnedRound) {
    Stage s;
    xlt::setSetting(s.ctx, kRenderMode, 1); // gray text needs a work buffer
    EXPECT_EQ(s.run(Stream().colorSpace(2, 1).b).r, 2);
    // grayImage is forced to 1 to show that the failed path clears it.
    s.ctx->cc.grayImage = 1;
    // Allocation failure is turned on only around the call and switched off with -1 before the
    // checks. The brush still goes on, as RGB turned round.
    Standin_FailHeapAllocAfter(0);
    Result res = s.run(brush(10, 20, 30));
    Standin_FailHeapAllocAfter(-1);
    EXPECT_EQ(res.r, 1);
    EXPECT_EQ(res.out, rgbBrushOut(2, 30, 20, 10));
    EXPECT_EQ(s.ctx->cc.grayImage, 0);

    // A palette and a pattern likewise.
    Standin_FailHeapAllocAfter(0);
    // The palette is still turned round and sent under the failing allocator. Here the last
    // palette argument is 1.
    Result palette = s.pair(Stream().colorSpacePalette(2, 8, {10, 20, 30}, 1).b,
                            Stream().u8(0).attr(0x08).op(0x63).b);
    Standin_FailHeapAllocAfter(-1);
    EXPECT_EQ(
        palette.out,
        cat({Stream().u8(2).attr(0x03).u8(8).attr(0x02).u8array({30, 20, 10}).attr(0x06).op(0x6A).b,
             Stream().u8(0).attr(0x08).op(0x63).b}));
}

// ---- A whole job through the parser ----------------------------------------------

TEST(ColourJob, ThePortSeesNoObjectTypeAndRgbBrushes) {
    // One object of each kind, plus a palette and an image, each after its own SetColorSpace.
    Stream s;
    // Without initcgs the filter writes every list, so each SetColorSpace
    // reaches the port.
    s.beginSession().openDataSource().beginPage();
    s.colorSpace(2, 0).rgbBrush(1, 2, 3).rectangle(0, 0, 10, 10);
    s.colorSpace(2, 1).u8array({4, 5, 6}).attr(0x0B).op(0x79).rectangle(0, 0, 10, 10);
    s.colorSpacePalette(2, 8, {0, 0, 255, 255, 255, 255}, 0).u8(0).attr(0x08).op(0x63);
    s.colorSpace(2, 2).raw(imageOf(2, 1, 0, 1, {1, 2, 3, 4, 5, 6}));
    s.endPage().closeDataSource().endSession();
    xlt::Job job;
    Bytes out = job.run(s.b, 5);
    ASSERT_TRUE(job.alive());
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    std::vector<std::vector<double>> colours, palettes, images;
    size_t spaces = 0;
    for (const xld::Op& op : d.ops) {
        if (op.tag == 0x6A) {
            ++spaces;
            // No SetColorSpace reaching the port keeps the object-type attribute.
            EXPECT_EQ(op.find(0xFE), nullptr);
            if (const xld::Attr* p = op.find(0x06)) palettes.push_back(p->value.v);
        }
        if ((op.tag == 0x63 || op.tag == 0x79) && op.find(0x0B))
            colours.push_back(op.find(0x0B)->value.v);
    }
    // Four SetColorSpace operators reach the port, one before each of the brush, the pen, the
    // palette and the image.
    EXPECT_EQ(spaces, 4u);
    // Brush 1, 2, 3 and pen 4, 5, 6 arrive as 3, 2, 1 and 6, 5, 4.
    EXPECT_EQ(colours, (std::vector<std::vector<double>>{{3, 2, 1}, {6, 5, 4}}));
    // Each palette entry is turned round on its own: 0, 0, 255 becomes 255, 0, 0.
    EXPECT_EQ(palettes, (std::vector<std::vector<double>>{{255, 0, 0, 255, 255, 255}}));
    const xlt::DecodedImage image = xlt::decodeImage(xlt::splitJob(out).stream);
    EXPECT_EQ(image.error, "");
    EXPECT_EQ(image.rows, (std::vector<Bytes>{{3, 2, 1, 6, 5, 4}}));
}

TEST(ColourJob, ABrokenContractFailsTheJob) {
    Stream s;
    // A fill-mode operator between a SetColorSpace and its user breaks the contract.
    s.beginSession().openDataSource().beginPage().colorSpace(2, 0).fillMode(1).endPage();
    xlt::Job job;
    job.run(s.b);
    EXPECT_FALSE(job.alive());
}

} // namespace
