// TrueType characters of an outline download: each glyph's 'glyf' bytes
// behind a record header with its metrics, and the components of composite
// glyphs after them. The font file is outside data: every read is checked
// against its table, and composites may neither nest without end nor
// contain themselves.
#include "gdi/xlfont_char.h"

#include "common/cmn_bytes.h"
#include "common/ddmid.h"

#include <cstring>

namespace {

constexpr ULONG kGlyphHeader = 10; // numberOfContours and the box

// The glyph ids of a composite's components, read from its glyph bytes,
// and where each one's flags are (when `at` is given). -1 when the list runs
// past the glyph.
int componentList(const BYTE* data, ULONG length, WORD* ids, ULONG* count, ULONG max,
                  ULONG* flagsAt = nullptr) {
    *count = 0;
    ULONG at = kGlyphHeader;
    WORD flags = 0;
    do {
        if (length < 4 || at > length - 4) return -1;
        flags = cmn_GetBE16(data + at);
        const WORD id = cmn_GetBE16(data + at + 2);
        ULONG skip = 4 + ((flags & XL_TTC_ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
        if (flags & XL_TTC_WE_HAVE_A_SCALE)
            skip += 2;
        else if (flags & XL_TTC_WE_HAVE_AN_X_AND_Y_SCALE)
            skip += 4;
        else if (flags & XL_TTC_WE_HAVE_A_TWO_BY_TWO)
            skip += 8;
        if (skip > length - at) return -1;
        at += skip;
        if (*count == max) return -1;
        if (flagsAt) flagsAt[*count] = at - skip;
        ids[(*count)++] = id;
    } while (flags & XL_TTC_MORE_COMPONENTS);
    return 0;
}

// The glyphs whose composites are being sent, outermost first.
struct Ancestors {
    WORD ids[XL_COMPOSITE_DEPTH_MAX];
    ULONG depth = 0;
    bool contains(WORD id) const {
        for (ULONG i = 0; i < depth; ++i)
            if (ids[i] == id) return true;
        return false;
    }
};

int sendGlyph(PXLPDEV pdev, WORD glyph, WORD code, const FontGS* gs, const TTTableInfo* info,
              Ancestors& up);

// A composite takes the metrics of a component flagged USE_MY_METRICS, but
// the printer then places the composite's outline by that component's
// bearing, which is the component's own outline's: where the composite's
// bearing differs, the glyph lands beside its place. Its own metrics, which
// the record carries, are right; the flag is cleared in the bytes sent for
// such a component (and kept where the bearings agree, as it changes
// nothing there).
void keepOwnMetrics(PXLPDEV pdev, BYTE* data, ULONG length, SHORT lsb, const SHORT* tsb,
                    const TTTableInfo* info) {
    const ULONG max = length / 6 + 1;
    XlPoolArray<WORD> ids(max);
    XlPoolArray<ULONG> at(max);
    ULONG count = 0;
    if (!ids.p || !at.p || componentList(data, length, ids.p, &count, max, at.p)) return;
    for (ULONG i = 0; i < count; ++i) {
        const WORD flags = cmn_GetBE16(data + at.p[i]);
        if (!(flags & XL_TTC_USE_MY_METRICS)) continue;
        WORD advance = 0;
        SHORT own = 0, ownTop = 0;
        bool differs = xltext_GetAWandLSB(pdev, ids.p[i], &advance, &own, info) == 0 && own != lsb;
        if (!differs && tsb)
            differs =
                xltext_GetAHandTSB(pdev, ids.p[i], &advance, &ownTop, info) == 0 && ownTop != *tsb;
        if (differs) cmn_PutBE16(data + at.p[i], (WORD)(flags & ~XL_TTC_USE_MY_METRICS));
    }
}

int sendComponents(PXLPDEV pdev, WORD glyph, const BYTE* data, ULONG length, const FontGS* gs,
                   const TTTableInfo* info, Ancestors& up) {
    if (up.depth >= XL_COMPOSITE_DEPTH_MAX || up.contains(glyph)) return -1;
    // Every component takes at least 6 bytes.
    const ULONG max = length / 6 + 1;
    XlPoolArray<WORD> ids(max);
    ULONG count = 0;
    if (!ids.p || componentList(data, length, ids.p, &count, max)) return -1;
    up.ids[up.depth++] = glyph;
    for (ULONG i = 0; i < count; ++i)
        if (sendGlyph(pdev, ids.p[i], XL_COMPONENT_CHARCODE, gs, info, up)) return -1;
    --up.depth;
    return 0;
}

int sendGlyph(PXLPDEV pdev, WORD glyph, WORD code, const FontGS* gs, const TTTableInfo* info,
              Ancestors& up) {
    if (!pdev || !gs || !info) return -1;
    ULONG length = 0;
    const BYTE* data = nullptr;
    BOOL composite = FALSE;
    if (xltext_GetGlyph(pdev, glyph, &length, &data, &composite, info)) return -1;

    BYTE cls = XL_TTCHAR_CLASS_PLAIN;
    if (!DDMS_GetBool(pdev, DEBUG_FONT_HEADER_SPACING))
        cls = info->verticalMetrics ? XL_TTCHAR_CLASS_HV : XL_TTCHAR_CLASS_H;
    WORD advance = 0, height = 0;
    SHORT lsb = 0, tsb = 0;
    // A record without metrics still has its composites' flags weighed
    // against the font's metrics, which the printer then reads from the header.
    const bool measured = xltext_GetAWandLSB(pdev, glyph, &advance, &lsb, info) == 0;
    if (!measured && cls != XL_TTCHAR_CLASS_PLAIN) return -1;
    // The advance height is read with the bearing but the record has no room for it.
    if (cls == XL_TTCHAR_CLASS_HV && xltext_GetAHandTSB(pdev, glyph, &height, &tsb, info))
        return -1;

    const ULONG head = cls == XL_TTCHAR_CLASS_PLAIN ? 6 : cls == XL_TTCHAR_CLASS_H ? 10 : 12;
    // The size field counts the record after its first two bytes.
    if (length > 0xFFFFu + 2 - head) return -1;
    const ULONG total = head + length;
    XlPoolArray<BYTE> rec(total);
    if (!rec.p) return -1;
    BYTE* p = rec.p;
    p[0] = 1; // format
    p[1] = cls;
    cmn_PutBE16(p + 2, (WORD)(total - 2));
    p += 4;
    if (cls != XL_TTCHAR_CLASS_PLAIN) {
        cmn_PutBE16(p, (WORD)lsb);
        cmn_PutBE16(p + 2, advance);
        p += 4;
        if (cls == XL_TTCHAR_CLASS_HV) {
            cmn_PutBE16(p, (WORD)tsb);
            p += 2;
        }
    }
    cmn_PutBE16(p, glyph);
    if (length) std::memcpy(p + 2, data, length);
    if (composite && measured)
        keepOwnMetrics(pdev, p + 2, length, lsb, cls == XL_TTCHAR_CLASS_HV ? &tsb : nullptr, info);
    if (xl_ReadChar(&pdev->xl, code, total, rec.p)) return -1;
    return composite ? sendComponents(pdev, glyph, data, length, gs, info, up) : 0;
}

// One table of the info, or -1 when the font lacks it.
int table(PXLPDEV pdev, const TTTableInfo* info, const char (&tag)[5], ULONG* length,
          const BYTE** data) {
    return xltext_GetTable(pdev, info, xltext_Tag(tag), length, data) || !*data ? -1 : 0;
}

// {u16 advance, i16 bearing} of a glyph from a metrics table of `longs`
// long entries followed by bearings alone.
int metrics(const BYTE* t, ULONG length, WORD longs, WORD numGlyphs, WORD glyph, WORD* advance,
            SHORT* bearing) {
    ULONGLONG adv = 0, side = 0;
    if (longs == 0) {
        adv = 0;
        side = 2;
    } else if (glyph < longs || longs == numGlyphs) {
        adv = 4ull * glyph;
        side = adv + 2;
    } else {
        adv = 4ull * (longs - 1);
        side = 4ull * longs + 2ull * (glyph - longs);
    }
    if (adv + 2 > length || side + 2 > length) return -1;
    *advance = cmn_GetBE16(t + adv);
    *bearing = (SHORT)cmn_GetBE16(t + side);
    return 0;
}

} // namespace

int xltext_GetGlyph(PXLPDEV pdev, WORD glyph, ULONG* length, const BYTE** data, BOOL* composite,
                    const TTTableInfo* info) {
    if (!length || !data || !composite || !info) return -1;
    *length = 0;
    *data = nullptr;
    *composite = FALSE;
    if (glyph >= info->numGlyphs) return -1;
    ULONG locaLength = 0, glyfLength = 0;
    const BYTE *loca = nullptr, *glyf = nullptr;
    if (table(pdev, info, "loca", &locaLength, &loca) ||
        table(pdev, info, "glyf", &glyfLength, &glyf))
        return -1;
    ULONGLONG from = 0, to = 0;
    if (info->indexToLocFormat == 0) {
        if (2ull * glyph + 4 > locaLength) return -1;
        from = 2ull * cmn_GetBE16(loca + 2 * glyph);
        to = 2ull * cmn_GetBE16(loca + 2 * glyph + 2);
    } else {
        if (4ull * glyph + 8 > locaLength) return -1;
        from = cmn_GetBE32(loca + 4ull * glyph);
        to = cmn_GetBE32(loca + 4ull * glyph + 4);
    }
    if (to < from || to > glyfLength) return -1;
    *length = (ULONG)(to - from);
    if (!*length) return 0; // an empty glyph: simple, nothing to read
    *data = glyf + from;
    *composite = (**data & 0x80) != 0;
    return 0;
}

int xltext_GetAWandLSB(PXLPDEV pdev, WORD glyph, WORD* advance, SHORT* lsb,
                       const TTTableInfo* info) {
    if (!advance || !lsb || !info) return -1;
    *advance = 0;
    *lsb = 0;
    ULONG length = 0;
    const BYTE* hmtx = nullptr;
    if (table(pdev, info, "hmtx", &length, &hmtx)) return -1;
    return metrics(hmtx, length, info->numberOfHMetrics, info->numGlyphs, glyph, advance, lsb);
}

int xltext_GetAHandTSB(PXLPDEV pdev, WORD glyph, WORD* advance, SHORT* tsb,
                       const TTTableInfo* info) {
    if (!advance || !tsb || !info) return -1;
    *advance = 0;
    *tsb = 0;
    ULONG length = 0;
    const BYTE* vmtx = nullptr;
    if (table(pdev, info, "vmtx", &length, &vmtx)) return -1;
    return metrics(vmtx, length, info->numOfLongVerMetrics, info->numGlyphs, glyph, advance, tsb);
}

int xltext_SendChar_TT(PXLPDEV pdev, WORD glyph, WORD code, const FontGS* gs,
                       const TTTableInfo* info) {
    Ancestors up;
    return sendGlyph(pdev, glyph, code, gs, info, up);
}

int xltext_SendChar_Composite(PXLPDEV pdev, WORD glyph, const FontGS* gs, const TTTableInfo* info) {
    ULONG length = 0;
    const BYTE* data = nullptr;
    BOOL composite = FALSE;
    if (xltext_GetGlyph(pdev, glyph, &length, &data, &composite, info) || !composite) return -1;
    Ancestors up;
    return sendComponents(pdev, glyph, data, length, gs, info, up);
}
