// The font headers of downloaded fonts. A TrueType header carries the
// font's own tables; their lengths come from a file any application can
// hand over, so every size is worked out in 64 bits and checked before a
// byte is written.
#include "gdi/xlfont_header.h"

#include "common/cmn_bytes.h"
#include "common/ddmid.h"

#include <cstring>

// The tag lists stay in ascending byte order, and the GT segment's directory entries are written
// in list order; this list carries no horizontal or vertical metrics tables.
const ULONG FontHeaderNames_woM[6] = {xltext_Tag("cvt "), xltext_Tag("fpgm"), xltext_Tag("gdir"),
                                      xltext_Tag("head"), xltext_Tag("maxp"), xltext_Tag("prep")};
// The same tags plus "hhea" and "hmtx" for horizontal metrics.
const ULONG FontHeaderNames_wHM[8] = {xltext_Tag("cvt "), xltext_Tag("fpgm"), xltext_Tag("gdir"),
                                      xltext_Tag("head"), xltext_Tag("hhea"), xltext_Tag("hmtx"),
                                      xltext_Tag("maxp"), xltext_Tag("prep")};
// The horizontal list plus "vhea" and "vmtx", for fonts whose table info reports vertical metrics.
const ULONG FontHeaderNames_wHVM[10] = {xltext_Tag("cvt "), xltext_Tag("fpgm"), xltext_Tag("gdir"),
                                        xltext_Tag("head"), xltext_Tag("hhea"), xltext_Tag("hmtx"),
                                        xltext_Tag("maxp"), xltext_Tag("prep"), xltext_Tag("vhea"),
                                        xltext_Tag("vmtx")};

namespace {

// The "gdir" tag gets a directory entry but never any table bytes.
constexpr ULONG kGdir = xltext_Tag("gdir");

// BeginFontHeader under the text state's font name.
int beginHeader(PXLPDEV pdev, const FontGS* gs) {
    // Bounded by the array, so a name that fills it without a terminator is still read only within
    // it.
    const ULONG length = (ULONG)strnlen(gs->fontName, sizeof gs->fontName);
    return xl_BeginFontHeader(&pdev->xl, length, reinterpret_cast<const BYTE*>(gs->fontName));
}

// The header in pieces the FontHeaderLength attribute can carry, then its end.
int readHeader(PXLPDEV pdev, const BYTE* data, ULONGLONG length) {
    // A header of 2.5 times the maximum goes out as two full pieces and one half piece; a zero
    // length sends no piece, only the end.
    for (ULONGLONG at = 0; at < length; at += XL_READFONTHEADER_MAX) {
        const ULONGLONG rest = length - at;
        const ULONG piece = rest < XL_READFONTHEADER_MAX ? (ULONG)rest : XL_READFONTHEADER_MAX;
        if (xl_ReadFontHeader(&pdev->xl, piece, data + at)) return -1;
    }
    return xl_EndFontHeader(&pdev->xl);
}

} // namespace

// With the debug switch off the six-tag list is chosen whatever the font holds; with it on, eight
// tags, or ten when vertical metrics are present.
const ULONG* xltext_FontHeaderNames(PXLPDEV pdev, const TTTableInfo* info, ULONG* count) {
    const ULONG* list = FontHeaderNames_woM;
    ULONG n = sizeof FontHeaderNames_woM / sizeof(ULONG);
    if (pdev && DDMS_GetBool(pdev, DEBUG_FONT_HEADER_SPACING)) {
        if (info && info->verticalMetrics) {
            list = FontHeaderNames_wHVM;
            n = sizeof FontHeaderNames_wHVM / sizeof(ULONG);
        } else {
            list = FontHeaderNames_wHM;
            n = sizeof FontHeaderNames_wHM / sizeof(ULONG);
        }
    }
    if (count) *count = n;
    return list;
}

// Eight bytes: format, orientation, big-endian symbol set, technology, variety and big-endian
// character count.
int xltext_Create_XLFontHeader(PXLPDEV pdev, BYTE technology, WORD symbolSet, WORD chars,
                               BYTE* out) {
    (void)pdev;
    if (!out) return -1;
    out[0] = 0; // format
    out[1] = 0; // orientation
    cmn_PutBE16(out + 2, symbolSet);
    out[4] = technology;
    out[5] = 0; // variety
    cmn_PutBE16(out + 6, chars);
    return 0;
}

// Ten bytes: the "BR" tag, a 32-bit length of 4, then the device's X and Y resolution as 16-bit
// words.
int xltext_Create_BRSegment(PXLPDEV pdev, BYTE* out) {
    if (!pdev || !out) return -1;
    out[0] = 'B';
    out[1] = 'R';
    cmn_PutBE32(out + 2, 4);
    cmn_PutBE16(out + 6, DDMS_GetWord(pdev, DDMID_X_RESOLUTION));
    cmn_PutBE16(out + 8, DDMS_GetWord(pdev, DDMID_Y_RESOLUTION));
    return 0;
}

// Six bytes: tag 0xFFFF and a zero length, closing the segment list.
int xltext_Create_NULLSegment(PXLPDEV pdev, BYTE* out) {
    (void)pdev;
    if (!out) return -1;
    out[0] = out[1] = 0xFF;
    cmn_PutBE32(out + 2, 0);
    return 0;
}

int xltext_Create_GTSegment(PXLPDEV pdev, const TTTableInfo* info, ULONG segmentSize, BYTE* out,
                            const ULONG* tags, ULONG count) {
    // Above 0xFFFF tables the 16-bit table count could not hold the number.
    if (!info || !out || (!tags && count) || count > 0xFFFF) return -1;
    const ULONGLONG directory = XL_GT_OFFSET_TABLE_SIZE + (ULONGLONG)XL_GT_DIR_ENTRY_SIZE * count;
    if (directory > segmentSize) return -1;
    // The caller's buffer must hold the segment head plus segmentSize bytes; zeroing it leaves
    // skipped directory slots and padding as zero.
    std::memset(out, 0, XL_SEGMENT_HEAD_SIZE + (size_t)segmentSize);
    out[0] = 'G';
    out[1] = 'T';
    cmn_PutBE32(out + 2, segmentSize);
    BYTE* seg = out + XL_SEGMENT_HEAD_SIZE;

    // The sfnt offset table of `count` tables.
    ULONG c = 1, log2 = 0;
    // The loop stops at the largest power of two not above count: six tags give c 4 and log2 2, so
    // searchRange 64 and rangeShift 32; eight give 128 and 0.
    while (c * 2 <= count) {
        c *= 2;
        ++log2;
    }
    if (!count) c = 0;
    cmn_PutBE32(seg, info->sfntVersion);
    cmn_PutBE16(seg + 4, (WORD)count);
    cmn_PutBE16(seg + 6, (WORD)(16 * c));
    cmn_PutBE16(seg + 8, (WORD)log2);
    cmn_PutBE16(seg + 10, (WORD)(16 * count - 16 * c));

    // The tables the font has, in the list's order; a table it lacks takes
    // no entry, so the last slots stay zero.
    BYTE* entry = seg + XL_GT_OFFSET_TABLE_SIZE;
    ULONGLONG at = directory;
    for (ULONG i = 0; i < count; ++i) {
        // Its entry has only the tag; checksum, offset and length stay zero.
        if (tags[i] == kGdir) {
            cmn_PutBE32(entry, kGdir);
            entry += XL_GT_DIR_ENTRY_SIZE;
            continue;
        }
        ULONG length = 0;
        const BYTE* data = nullptr;
        // A table the font lacks writes nothing and leaves the offset unchanged.
        if (xltext_GetTable(pdev, info, tags[i], &length, &data)) continue;
        // Tables are placed on 4-byte boundaries: a length of 5 takes 8 bytes.
        const ULONGLONG padded = ((ULONGLONG)length + 3) & ~3ull;
        // The offset never passes segmentSize, since the directory was checked to fit and each
        // table is checked before it is placed, so this subtraction cannot wrap.
        if (padded > segmentSize - at) return -1;
        ULONG sum = 0;
        xltext_CalcCheckSum(pdev, length, data, &sum);
        if (length) std::memcpy(seg + at, data, length);
        cmn_PutBE32(entry, tags[i]);
        cmn_PutBE32(entry + 4, sum);
        // The offset counts from the start of the segment's data, past its head.
        cmn_PutBE32(entry + 8, (ULONG)at);
        cmn_PutBE32(entry + 12, length);
        entry += XL_GT_DIR_ENTRY_SIZE;
        at += padded;
    }
    return 0;
}

int xltext_SendFontHeader_TT(PXLPDEV pdev, WORD chars, const FontGS* gs, const TTTableInfo* info) {
    if (!pdev || !gs || !info) return -1;
    ULONG count = 0;
    const ULONG* tags = xltext_FontHeaderNames(pdev, info, &count);
    ULONGLONG tables = 0;
    xltext_GetAllTableSize(pdev, info, &tables, tags, count);
    // Tables that overlap in a hostile file can add up to more than the
    // file and more than the segment's 32-bit size field.
    const ULONGLONG segment =
        XL_GT_OFFSET_TABLE_SIZE + (ULONGLONG)XL_GT_DIR_ENTRY_SIZE * count + tables;
    // The layout is font header, GT segment head, GT data, then the null segment.
    const ULONGLONG total =
        XL_FONTHEADER_SIZE + XL_SEGMENT_HEAD_SIZE + segment + XL_NULLSEGMENT_SIZE;
    // The whole header must fit the 32-bit sizes used by the buffer and the segment.
    if (total > 0xFFFFFFFFu) return -1;
    XlPoolArray<BYTE> buf((ULONG)total);
    if (!buf.p || beginHeader(pdev, gs)) return -1;
    xltext_Create_XLFontHeader(pdev, XL_FONTTECH_TRUETYPE, gs->symbolSet, chars, buf.p);
    if (xltext_Create_GTSegment(pdev, info, (ULONG)segment, buf.p + XL_FONTHEADER_SIZE, tags,
                                count))
        return -1;
    // The null segment fills the last bytes of the buffer.
    xltext_Create_NULLSegment(pdev, buf.p + total - XL_NULLSEGMENT_SIZE);
    return readHeader(pdev, buf.p, total);
}

int xltext_SendFontHeader_BM(PXLPDEV pdev, WORD chars, const FontGS* gs) {
    if (!pdev || !gs) return -1;
    if (beginHeader(pdev, gs)) return -1;
    // A bitmap header has a fixed size, so it is built on the stack.
    BYTE buf[XL_FONTHEADER_SIZE + XL_BRSEGMENT_SIZE + XL_NULLSEGMENT_SIZE] = {};
    xltext_Create_XLFontHeader(pdev, XL_FONTTECH_BITMAP, gs->symbolSet, chars, buf);
    xltext_Create_BRSegment(pdev, buf + XL_FONTHEADER_SIZE);
    xltext_Create_NULLSegment(pdev, buf + XL_FONTHEADER_SIZE + XL_BRSEGMENT_SIZE);
    return readHeader(pdev, buf, sizeof buf);
}
