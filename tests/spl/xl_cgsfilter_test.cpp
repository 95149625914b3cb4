// The graphics-state filter: each case is a run of operator lists after a
// fresh graphics state, with what the filter writes of each.
#include "xl_job.h"
#include "testkit/xl_stream.h"

#include <gtest/gtest.h>

using xlb::Bytes;
using xlb::Stream;

namespace {

// Tests the graphics-state filter by tokenising each operator list in a bare context and passing
// it to IsNewXLCGSAttr, then comparing what survives with the expected bytes. play runs the steps
// of one case in order, so each step is judged against the state the earlier ones left. It then
// calls ExitXLCGS and checks that the reader's pool count is back to zero. The Step helpers give
// the expected output, and the small builders make single operators. kBrush, kPen and kLink are
// the tag2 marks for joined lists.
constexpr uint8_t kBrush = 0x63, kPen = 0x79, kLink = 0xB2;

struct Step {
    Bytes in;
    Bytes out;        // what is written; empty: dropped
    uint8_t tag2 = 0; // the colour stage's mark for joined lists
    uint8_t tag = 0;  // the list's operator tag; 0: its first operator
};
// kept expects the input written unchanged and dropped expects nothing; tag stays 0 in both, so
// judge takes the list's first operator.
Step kept(const Bytes& b, uint8_t tag2 = 0) {
    return {b, b, tag2};
}
Step dropped(const Bytes& b, uint8_t tag2 = 0) {
    return {b, {}, tag2};
}

// When the filter accepts the operator, the raw bytes of each token in the circular list it leaves
// are concatenated; otherwise the result is empty. The list is freed either way, which the pool
// check in play relies on.
Bytes judge(XlComContext* ctx, const Bytes& in, uint8_t tag2, uint8_t tag) {
    XLData* list = xlt::tokensOf(ctx, in);
    XLOperator op{list, tag ? tag : SearchOperator(list)->tag, tag2};
    Bytes out;
    if (IsNewXLCGSAttr(ctx, &op)) {
        XLData* t = op.list;
        // The filter may leave op.list null, hence the guard; the do-while walks the ring once
        // from its head.
        if (t) do {
                out.insert(out.end(), t->raw(), t->raw() + t->rawSize);
                t = t->next;
            } while (t != op.list);
    }
    XLDataListFree(ctx, op.list);
    return out;
}

// Passing false for init skips InitXLCGS, so the cache starts with nothing known.
void play(const char* name, const std::vector<Step>& steps, bool init = true) {
    SCOPED_TRACE(name);
    xlt::BareContext ctx;
    if (init) InitXLCGS(ctx);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(judge(ctx, steps[i].in, steps[i].tag2, steps[i].tag), steps[i].out)
            << "step " << i;
    // The pool count is read only after ExitXLCGS has torn down the filter's state.
    ExitXLCGS(ctx);
    EXPECT_EQ(ctx->reader.pool.count, 0u);
}

Bytes fill(uint8_t m) {
    return Stream().fillMode(m).b;
}
// The same miter-limit operator with a uint16 value (miter16) or a real32 value (miterR), so a
// case can mix the two forms.
Bytes miter16(uint16_t v) {
    return Stream().u16(v).attr(0x49).op(0x73).b;
}
Bytes miterR(float v) {
    return Stream().r32(v).attr(0x49).op(0x73).b;
}
// The dash array is n copies of 7; an offset attribute is added only for offset >= 0, so the
// default -1 leaves it out.
Bytes dash(size_t n, int offset = -1) {
    Stream s;
    s.u16array(std::vector<uint16_t>(n, 7)).attr(0x4A);
    if (offset >= 0) s.u16(uint16_t(offset)).attr(0x43);
    return s.op(0x70).b;
}
Bytes solid() {
    return Stream().u8(0).attr(0x4E).op(0x70).b;
}
Bytes rect(int16_t x) {
    return Stream().clipRect(0, x, 0, 100, 100).b;
}
Bytes rectU8(uint8_t x) {
    return Stream().u8(0).attr(0x53).u8box(x, 0, 100, 100).attr(0x42).op(0x68).b;
}
// Every palette byte is 9 except the first, so palette(256, 1) differs from palette(256) in one
// byte.
Bytes palette(size_t colours, uint8_t first = 0) {
    Bytes p(colours * 3, 9);
    p[0] = first;
    return Stream().colorSpacePalette(2, 8, p, 0).b;
}
Bytes cs(uint8_t space) {
    return Stream().colorSpace(space, 0).b;
}
Bytes brush(uint8_t v) {
    return Stream().rgbBrush(v, v, v).b;
}
Bytes op(uint8_t tag) {
    return Stream().op(tag).b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// After InitXLCGS the initial fill mode 0 is known, so the first fill(0) is already a repeat.
TEST(XlCgsFilter, SingleValueOperatorsDropOnlyRepeats) {
    play("fill mode", {dropped(fill(0)), kept(fill(1)), dropped(fill(1)), kept(fill(0))});
    play("before the first initcgs nothing is known", {kept(fill(0)), kept(fill(0))}, false);
    play("a PopGS forgets the state",
         {kept(fill(1)), kept(op(0x60)), kept(fill(1)), kept(fill(1))});
    struct Attr {
        const char* name;
        uint8_t id, opTag, initial;
    } attrs[] = {{"line cap", 0x47, 0x71, 0},   {"line join", 0x48, 0x72, 0},
                 {"paint mode", 0x2D, 0x78, 0}, {"source mode", 0x2D, 0x7C, 0},
                 {"ROP", 0x2C, 0x7B, 252},      {"clip mode", 0x54, 0x7F, 0}};
    for (const Attr& a : attrs) {
        auto make = [&](uint8_t v) { return Stream().u8(v).attr(a.id).op(a.opTag).b; };
        // For each attribute, its initial value is dropped, 7 is kept as a change, and a second 7
        // is dropped; ROP starts at 252, the rest at 0.
        play(a.name, {dropped(make(a.initial)), kept(make(7)), dropped(make(7))});
    }
    // The two transfer modes are cached apart.
    Bytes paint = Stream().u8(1).attr(0x2D).op(0x78).b,
          source = Stream().u8(1).attr(0x2D).op(0x7C).b;
    play("transfer modes", {kept(paint), kept(source), dropped(paint)});
    play("pen width",
         {dropped(Stream().penWidth(1).b), kept(Stream().penWidth(3).b),
          dropped(Stream().penWidth(3).b),
          kept(Stream().u8(3).attr(0x4B).op(0x7A).b), // another type: written, forgotten
          kept(Stream().penWidth(3).b)});
    play("missing or wrongly typed values are written",
         {kept(op(0x6E)), kept(Stream().u16(0).attr(0x46).op(0x6E).b), kept(fill(0)),
          dropped(fill(0))});
}

TEST(XlCgsFilter, MiterLimitKeepsBothForms) {
    // Trace: after miter16(5), miterR(10) is a change and kept; its repeat is dropped. 5 and
    // 0xFFFF are then changes too.
    play("miter", {dropped(miter16(10)), dropped(miterR(10)), kept(miter16(5)), kept(miterR(10)),
                   dropped(miterR(10)), kept(miter16(5)), kept(miter16(0xFFFF)), kept(miterR(10))});
}

TEST(XlCgsFilter, DashesOfTwentyValuesAreCached) {
    play("20 values", {kept(dash(20)), dropped(dash(20)), dropped(dash(20)), kept(dash(20, 3)),
                       dropped(dash(20, 3)), kept(dash(20)), // a missing offset is 0
                       kept(solid()), dropped(solid()), kept(dash(20))});
    // Four-value dashes are written each time; only the solid line repeats are dropped there.
    play("4 values", {kept(dash(4)), kept(dash(4)), kept(solid()), dropped(solid())});
}

TEST(XlCgsFilter, ClipState) {
    play("rectangle", {kept(rect(5)), dropped(rect(5)), kept(rect(6)),
                       kept(Stream().u8(0).attr(0x53).op(0x67).b), // SetClipIntersect
                       kept(rect(6)), dropped(rect(6))});
    play("a ubyte box is not cached",
         {kept(rect(5)), kept(rectU8(6)), kept(rect(5)), dropped(rect(5))});
    play("to page",
         {dropped(op(0x69)), kept(rect(5)), kept(op(0x69)), dropped(op(0x69)), kept(rect(5))});
    play("a path clip", {kept(rect(5)), kept(op(0x80)), kept(rect(5)), dropped(rect(5))});
    Bytes scale = Stream().raw({0xD5, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}).attr(0x2B).op(0x77).b;
    // A transform makes the clip unknown, so the following rect(5) is kept; the op(0x74) repeat at
    // the end is dropped, as nothing changed since the last one.
    play("transforms", {kept(rect(5)), kept(scale), kept(rect(5)), dropped(rect(5)), kept(op(0x74)),
                        kept(rect(5)), dropped(op(0x74))});
}

TEST(XlCgsFilter, ColourSpacesAndPalettes) {
    play("simple", {dropped(cs(2)), kept(cs(1)), dropped(cs(1))});
    // 16-colour palettes are always written, while a repeated 256-colour palette is dropped.
    play("16 colours", {kept(palette(16)), kept(palette(16))});
    play("256 colours", {kept(palette(256)), dropped(palette(256)), kept(palette(256, 1)),
                         kept(cs(2)), // the palette must go
                         dropped(cs(2))});
}

TEST(XlCgsFilter, JoinedBrushesPensAndImages) {
    Bytes gray = cat({cs(1), brush(1)});
    // With the colour space unchanged, a joined list with a new colour writes only its brush part.
    play("brush", {kept(gray, kBrush),
                   dropped(gray, kBrush),
                   {cat({cs(1), brush(2)}), brush(2), kBrush}, // same colour space
                   dropped(cat({cs(1), brush(2)}), kBrush)});
    play("pen", {kept(cat({cs(1), brush(1)}), kPen), dropped(cat({cs(1), brush(1)}), kPen)});
    play("a brush set alone is not the cached one",
         {kept(gray, kBrush), kept(brush(5)), {gray, brush(1), kBrush}});
    play("EndPage forgets the brush",
         {kept(gray, kBrush), kept(op(0x44)), {gray, brush(1), kBrush}});
    Bytes nullBrush = Stream().u8(0).attr(0x04).op(0x63).b;
    play("nothing painted", {{cat({cs(1), nullBrush}), nullBrush, kBrush}});
    Bytes image = Stream().image(1, 1, Bytes(4, 0)).b;
    // The first joined image is written whole; in the second the known colour space is cut and
    // only the image stays.
    play("image", {kept(cat({cs(1), image}), 0xB2), {cat({cs(1), image}), image, 0xB2}});
    play("the private operator", {dropped(Stream().cmd(14).b)});
}

TEST(XlCgsFilter, ImageLinkListsAreJudgedGroupByGroup) {
    Bytes cursor = Stream().raw({0xD3, 1, 0, 1, 0}).attr(0x4C).op(0x6B).b;
    Bytes image = Stream().image(1, 1, Bytes(4, 0)).b;
    // The link list is judged with tag2 kLink and operator tag 0x6B: each group keeps only what
    // still changes the state.
    play("groups", {kept(fill(1)),
                    {cat({cs(2), fill(1), cursor, image, fill(0), cs(1)}),
                     cat({cursor, image, fill(0), cs(1)}), kLink, 0x6B},
                    dropped(fill(0)),
                    // Nothing left after the repeats: nothing written.
                    {cat({cs(1), fill(0)}), {}, kLink, 0x6B},
                    // Attributes after the last operator are no group.
                    {cat({cursor, Stream().u8(1).attr(0x46).b}), cursor, kLink, 0x6B}});
    // A cursor set again to where it stands goes; after an operator that may
    // move it (a path) or with another point it stays.
    Bytes other = Stream().raw({0xD3, 1, 0, 9, 0}).attr(0x4C).op(0x6B).b;
    Bytes path = Stream().op(0x85).b;
    play("cursors", {{cat({cursor, image, cursor, image, other, cursor}),
                      cat({cursor, image, image, other, cursor}), kLink, 0x6B},
                     {cat({cursor, path, cursor}), cat({cursor, path, cursor}), kLink, 0x6B},
                     // Each link list starts without a position.
                     {cat({cursor, image}), cat({cursor, image}), kLink, 0x6B}});
}

} // namespace
