// Field access by DDMID, checked against the raw bytes of both records. The
// expected layout below is written in record order from the record structs,
// independently of the id table inside the library.
#include "common/ddm_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Short aliases for the CDM type codes, so that each entry of the expected table fits on one line;
// otherType below maps between them to provoke type refusals.
constexpr WORD L = CDM_TYPE_LONG, S = CDM_TYPE_SHORT, W = CDM_TYPE_WORD, O = CDM_TYPE_OFFSET,
               D = CDM_TYPE_DWORD, T = CDM_TYPE_STRING;

// How checkField treats a field: Plain copies its bytes, Text is two-byte text, Ansi is one-byte
// text, Bit reads one bit of a 32-bit word as 0 or 1, Mask reads and writes masked bits in place,
// and Resolution and Collate are left to their own tests.
enum class K { Plain, Text, Ansi, Bit, Mask, Resolution, Collate };

// One expected field: which record it lives in, its byte offset and width there, the type the
// library reports, its kind, and for Bit and Mask the bits it owns.
struct Exp {
    DDMID id;
    bool pd; // lives in the printer data
    size_t off;
    // For Bit and Mask this is the whole 32-bit word, not the bits the id owns.
    size_t width;
    WORD type;
    K kind;
    // A single bit for Bit entries, one byte's worth of bits for Mask entries, zero otherwise.
    DWORD mask;
};

// offsetof and sizeof on a value-initialised temporary take the layout straight from the struct,
// so the table follows any change to the record without hand-counted offsets.
#define DMF(id, m, t)                                                                              \
    Exp {                                                                                          \
        id, false, offsetof(VrmDevmode, m), sizeof(VrmDevmode{}.m), t, K::Plain, 0                 \
    }
#define DMT(id, m)                                                                                 \
    Exp {                                                                                          \
        id, false, offsetof(VrmDevmode, m), sizeof(VrmDevmode{}.m), T, K::Text, 0                  \
    }
#define PDF(id, m, t)                                                                              \
    Exp {                                                                                          \
        id, true, offsetof(PrinterDataBlock, m), sizeof(PrinterDataBlock{}.m), t, K::Plain, 0      \
    }
// Same as DMT, but the offset is taken within PrinterDataBlock and the entry is marked as printer
// data.
#define PDT(id, m)                                                                                 \
    Exp {                                                                                          \
        id, true, offsetof(PrinterDataBlock, m), sizeof(PrinterDataBlock{}.m), T, K::Text, 0       \
    }

// Entries follow record order, not id order; for example, 20 (dmPrintQuality) comes before 15. The
// Collate entry (id 18, offset 100, 2 bytes) and the Resolution entry (id 14, offset 90, 8 bytes,
// reaching dmYResolution at 96) are written by hand with fixed offsets. The job-client id is a
// 49-byte one-byte text.
std::vector<Exp> expected() {
    std::vector<Exp> e = {
        DMT(1, dm.dmDeviceName),
        DMF(2, dm.dmSpecVersion, W),
        DMF(3, dm.dmDriverVersion, W),
        DMF(4, dm.dmSize, W),
        DMF(5, dm.dmDriverExtra, W),
        DMF(6, dm.dmFields, D),
        DMF(7, dm.dmOrientation, S),
        DMF(8, dm.dmPaperSize, S),
        DMF(9, dm.dmPaperLength, S),
        DMF(10, dm.dmPaperWidth, S),
        DMF(11, dm.dmScale, S),
        DMF(12, dm.dmCopies, S),
        DMF(13, dm.dmDefaultSource, S),
        DMF(20, dm.dmPrintQuality, S),
        DMF(15, dm.dmColor, S),
        DMF(16, dm.dmDuplex, S),
        DMF(21, dm.dmYResolution, S),
        DMF(17, dm.dmTTOption, S),
        Exp{18, false, 100, 2, L, K::Collate, 0},
        DMT(19, dm.dmFormName),
        DMF(22, dm.dmICMMethod, D),
        DMF(23, dm.dmICMIntent, D),
        DMF(24, dm.dmMediaType, D),
        DMF(25, dm.dmDitherType, D),
        Exp{14, false, 90, 8, D, K::Resolution, 0},
        DMF(336, structVersion, W),
        DMF(257, driverVersion, W),
        DMT(258, modelName),
        DMF(260, landscapeTurned, L),
        DMF(259, pageTurned180, L),
        DMF(261, outputPaper, W),
        DMF(262, fixedZoom, L),
        DMF(332, scalePercent, W),
        DMF(334, collate, L),
        DMF(263, nupCode, W),
        DMF(264, inputTray, W),
        DMF(265, outputBin, W),
        DMF(266, docOption266, L),
        DMF(267, mediaType, W),
        DMF(268, marginShiftSide, W),
        DMF(269, frontMarginShift, W),
        DMF(270, backMarginShift, W),
        DMF(398, frontMarginTrans, D),
        DMF(399, backMarginTrans, D),
        DMF(382, marginShiftUnit, W),
        DMF(271, keepWidth, L),
        DMF(273, slipSheet, L),
        DMF(396, slipSheetKind, W),
        DMF(274, slipSheetFeeder, W),
        DMF(397, paperDirection, W),
        DMF(353, ropProtection, W),
        DMF(354, docOption354, L),
        DMF(275, colorMode, W),
        DMF(272, docOption272, W),
        DMF(276, skipColorProcessing, W),
        DMF(277, parameterType, W),
        DMF(330, adjustEachObject, L),
        DMF(278, adjustObjectType, W),
        DMF(279, adjustObject, D),
        DMF(295, docOption295, L),
        DMF(294, docOption294, W),
        DMF(308, iccMatching, W),
        DMF(309, whitePoint, W),
        DMF(310, gamma, W),
        DMT(315, monitorProfile),
        DMF(311, monitorProfileValid, L),
        DMT(314, imageProfile),
        DMF(312, imageProfileValid, L),
        DMF(313, imageProfileSame, L),
        DMF(316, textFlatGrey, L),
        DMF(317, docOption317, L),
        DMF(318, textBlackOnly, L),
        DMF(319, graphicsFlatGrey, L),
        DMF(320, docOption320, L),
        DMF(321, graphicsBlackOnly, L),
        DMF(322, photoCorrection, W),
        DMF(323, docOption323, L),
        DMF(324, trapping, L),
        DMF(325, docOption325, L),
        DMF(326, docOption326, L),
        DMF(328, setting328, L),
        DMF(329, fontSubstitution, W),
        DMF(337, ttAsBitmap, L),
        DMF(341, layoutKind, W),
        DMF(342, layoutColumns, W),
        DMF(343, layoutRows, W),
        DMF(344, layoutOrder, W),
        DMF(345, layoutOrientation, W),
        DMF(352, repeatCount, W),
        DMF(416, posterSize, W),
        DMF(417, posterMarks, L),
        DMF(418, rightBinding, W),
        DMF(419, subBooklets, L),
        DMF(420, sheetsPerSubBooklet, W),
        DMF(421, creepOn, L),
        DMF(422, creepInside, L),
        DMF(423, creep, W),
        DMF(333, docType, W),
        DMF(335, sideOrientation, W),
        DMF(366, wmSelect, W),
        DMT(358, wmText),
        DMF(359, wmFirstPage, L),
        DMT(360, wmFaceName),
        DMF(361, wmSize, W),
        DMF(362, wmStyle, W),
        DMF(369, wmColor, D),
        DMF(363, wmAngle, S),
        DMF(364, wmX, O),
        DMF(365, wmY, O),
        DMF(404, wmCorner, L),
        DMF(367, wmTransparent, L),
        DMF(355, wmFrame, W),
        DMF(371, wmCentre, L),
        DMF(400, wmColorChoice, D),
        DMF(370, wmUserColor, D),
        DMF(403, stampRegId, W),
        DMT(372, uwmText),
        DMF(373, uwmFirstPage, L),
        DMT(374, uwmFaceName),
        DMF(375, uwmSize, W),
        DMF(376, uwmStyle, W),
        DMF(380, uwmColor, D),
        DMF(377, uwmAngle, S),
        DMF(378, uwmX, O),
        DMF(379, uwmY, O),
        DMF(405, uwmCorner, L),
        DMF(383, uwmTransparent, L),
        DMF(356, uwmFrame, W),
        DMF(381, uwmCentre, L),
        DMF(401, uwmColorChoice, D),
        DMF(402, uwmUserColor, D),
        DMF(544, jpegQuality, W),
        DMF(331, docMonitor, L),
        Exp{357, false, offsetof(VrmDevmode, jobClientId), 49, T, K::Ansi, 0},
        PDF(1048, size, W),
        PDF(1059, structVersion, W),
        PDF(1049, driverVersion, W),
        PDF(1051, userNameSource, W),
        PDF(1067, hostNameSource, W),
        PDT(1027, userName),
        PDT(1068, hostName),
        PDF(1028, graphicsCaps, L),
        PDF(1061, bannerPosition, W),
        PDF(1063, timeOut, W),
        PDT(1065, bannerTitle),
        PDF(1066, blankPage, L),
        PDF(1069, fastPrint, W),
        PDF(1070, collation, W),
        PDF(1073, traySubstitution, W),
        PDF(1025, docMonitor, L),
        PDF(1092, userUnit, W),
    };
    // Per-object adjustments: each group of four starts with its record id.
    const DDMID groups[6][4] = {{284, 281, 282, 283}, {288, 285, 286, 287}, {292, 289, 290, 291},
                                {387, 384, 385, 386}, {391, 388, 389, 390}, {395, 392, 393, 394}};
    // Six groups of four shorts lie back to back in objectAdjust: group g, slot i sits at
    // objectAdjust + 2*(4g+i). For example, groups[1][0], id 288, lands at objectAdjust + 8.
    for (int g = 0; g < 6; ++g)
        for (int i = 0; i < 4; ++i)
            e.push_back({groups[g][i], false, offsetof(VrmDevmode, objectAdjust) + 2u * (4 * g + i),
                         2, S, K::Plain, 0});
    // Four packed words each hold three byte-wide options in bytes 0 to 2, with ids 296 + 3w + b.
    // Id 297 is word 0, byte 1, with mask 0x0000FF00, as ByteMaskKeepsTheOtherBytes relies on.
    // Byte 3 of each word has no id.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 3; ++b)
            e.push_back({DDMID(296 + 3 * w + b), false,
                         offsetof(VrmDevmode, packedOptions) + 4u * w, 4, D, K::Mask,
                         DWORD(0xFF) << (8 * b)});
    // Gives count consecutive ids, starting at first, one bit each of the 32-bit word at off,
    // rising from firstBit.
    auto bits = [&](DDMID first, int count, bool pd, size_t off, int firstBit) {
        for (int i = 0; i < count; ++i)
            e.push_back({DDMID(first + i), pd, off, 4, L, K::Bit, DWORD(1) << (firstBit + i)});
    };
    // Ids 512 to 543 cover optionFlags, 448 to 479 ExtraField, and 480 to 511 DebugField, bit 0
    // upward.
    bits(512, 32, false, offsetof(VrmDevmode, optionFlags), 0);
    bits(448, 32, false, offsetof(VrmDevmode, ExtraField), 0);
    bits(480, 32, false, offsetof(VrmDevmode, DebugField), 0);
    // In deviceOptions, ids 769 to 798 take bits 0 to 29, then 801 takes bit 30 and 800 takes bit
    // 31, so the last two ids run against bit order. Id 799 has no field.
    bits(769, 30, true, offsetof(PrinterDataBlock, deviceOptions), 0);
    bits(801, 1, true, offsetof(PrinterDataBlock, deviceOptions), 30);
    bits(800, 1, true, offsetof(PrinterDataBlock, deviceOptions), 31);
    // Consecutive ids map to consecutive array elements of width bytes. For example, userPaperName
    // id 1045 sits at userPaperName + 60.
    auto pdArray = [&](DDMID first, int count, size_t off, size_t width, WORD type, K kind) {
        for (int i = 0; i < count; ++i)
            e.push_back({DDMID(first + i), true, off + width * i, width, type, kind, 0});
    };
    pdArray(1029, 4, offsetof(PrinterDataBlock, deviceSetting), 2, W, K::Plain);
    pdArray(1033, 5, offsetof(PrinterDataBlock, userWidth), 2, W, K::Plain);
    pdArray(1038, 5, offsetof(PrinterDataBlock, userLength), 2, W, K::Plain);
    pdArray(1043, 5, offsetof(PrinterDataBlock, userPaperName), 30, T, K::Text);
    pdArray(1082, 5, offsetof(PrinterDataBlock, userWidthTrans), 4, D, K::Plain);
    pdArray(1087, 5, offsetof(PrinterDataBlock, userLengthTrans), 4, D, K::Plain);
    return e;
}

// Both records filled with a pattern, so that every byte a call touches shows.
struct Records {
    VrmDevmode dm;
    PrinterDataBlock pd;
    // The two seeds keep the records' patterns apart. Byte i becomes (i*13 + seed) mod 256, so
    // neighbouring bytes differ: dm starts 7, 20, 33.
    Records() {
        fill(reinterpret_cast<BYTE*>(&dm), sizeof dm, 7);
        fill(reinterpret_cast<BYTE*>(&pd), sizeof pd, 91);
    }
    static void fill(BYTE* p, size_t n, int seed) {
        for (size_t i = 0; i < n; ++i)
            p[i] = BYTE(i * 13 + seed);
    }
    BYTE* raw(const Exp& e) {
        return e.pd ? reinterpret_cast<BYTE*>(&pd) : reinterpret_cast<BYTE*>(&dm);
    }
    size_t size(const Exp& e) const { return e.pd ? sizeof pd : sizeof dm; }
    // A copy of the whole record the entry lives in, used for before/after comparisons.
    std::vector<BYTE> bytes(const Exp& e) { return std::vector<BYTE>(raw(e), raw(e) + size(e)); }
    // Both records are always passed, so a missing record never masks the fault a test is after.
    WORD get(DDMID id, WORD* type, DWORD* size, void* value) {
        return ddm_GetValue(id, &dm, &pd, type, size, value);
    }
    WORD set(DDMID id, WORD type, DWORD size, const void* value) {
        return ddm_SetValue(id, &dm, &pd, type, size, value);
    }
};

// The bytes outside [off, off + n) are as they were.
void expectOnlyChanged(const std::vector<BYTE>& before, const std::vector<BYTE>& after, size_t off,
                       size_t n, DDMID id) {
    // An ASSERT in a void helper returns only from the helper, so one stray byte ends this check
    // while the caller carries on.
    for (size_t i = 0; i < before.size(); ++i) {
        if (i >= off && i < off + n) continue;
        ASSERT_EQ(before[i], after[i]) << "id " << id << " touched byte " << i;
    }
}

// memcpy reads the word without an alignment requirement, in host byte order, matching how the
// library's 32-bit fields lie in memory.
DWORD load32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Picks a type that differs from t, so a set with it must fail as a type error: S and W swap, L
// becomes O, O and D become L, and anything else, text included, becomes D.
WORD otherType(WORD t) {
    switch (t) {
    case S:
        return W;
    case W:
        return S;
    case L:
        return O;
    case O:
    case D:
        return L;
    default:
        return D;
    }
}

// First checks that the expected table has no duplicate ids and as many ids as the library's field
// count. Then it asks every 16-bit id: only table ids answer DDM_OK, all others DDM_ERR_ID. The
// counter is unsigned rather than DDMID so that the loop can pass 0xFFFF and stop.
TEST(DdmTable, ExactlyTheStoredIdsAnswer) {
    std::set<DDMID> stored;
    for (const Exp& e : expected())
        EXPECT_TRUE(stored.insert(e.id).second) << e.id;
    ASSERT_EQ(stored.size(), size_t(DDM_FIELD_COUNT));
    Records r;
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue v{};
        WORD st = r.get(DDMID(id), &type, &size, &v);
        ASSERT_EQ(st, stored.count(DDMID(id)) ? DDM_OK : DDM_ERR_ID) << id;
    }
}

// One field: a failed assertion ends this field only, the walk goes on.
void checkField(const Exp& e) {
    // Each field gets fresh records, so writes made for one id cannot show up in another id's byte
    // checks.
    Records r;
    BYTE* raw = r.raw(e) + e.off;
    WORD type = 0;
    DWORD size = 0;
    CdmValue v{};
    auto before = r.bytes(e);
    switch (e.kind) {
    // The read must return the field's own bytes. The write then stores their bitwise complement,
    // so every byte visibly changes (0x07 becomes 0xF8); reading it back must give the new bytes.
    case K::Plain: {
        ASSERT_EQ(r.get(e.id, &type, &size, &v), DDM_OK);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(size, e.width);
        EXPECT_EQ(std::memcmp(&v, raw, e.width), 0);
        BYTE next[4];
        for (size_t i = 0; i < e.width; ++i)
            next[i] = BYTE(~raw[i]);
        ASSERT_EQ(r.set(e.id, e.type, DWORD(e.width), next), DDM_OK);
        EXPECT_EQ(std::memcmp(raw, next, e.width), 0);
        expectOnlyChanged(before, r.bytes(e), e.off, e.width, e.id);
        CdmValue back{};
        ASSERT_EQ(r.get(e.id, &type, &size, &back), DDM_OK);
        EXPECT_EQ(std::memcmp(&back, next, e.width), 0);
        break;
    }
    case K::Text:
    case K::Ansi: {
        // Room counts characters without the terminator: dmDeviceName's 64 bytes hold 31, and the
        // 49-byte job-client id holds 48.
        const size_t unit = e.kind == K::Ansi ? 1 : 2;
        const size_t room = e.width / unit - 1; // longest text the field takes
        std::vector<BYTE> text(e.width, 0);
        // Only the low byte of each character gets a letter; high bytes and everything after the
        // last letter stay zero, giving the terminator and the zero fill.
        for (size_t i = 0; i < room * unit; i += unit)
            text[i] = BYTE('a' + (i / unit) % 26);
        CdmValue cell{};
        cell.str = text.data();
        ASSERT_EQ(r.set(e.id, T, DWORD(e.width), &cell), DDM_OK);
        EXPECT_EQ(std::memcmp(raw, text.data(), e.width), 0); // terminator and zero fill
        expectOnlyChanged(before, r.bytes(e), e.off, e.width, e.id);
        ASSERT_EQ(r.get(e.id, &type, &size, &v), DDM_OK);
        EXPECT_EQ(type, T);
        EXPECT_EQ(size, e.width);
        // The read hands back a pointer into the record itself, not a copy.
        EXPECT_EQ(v.str, raw);
        // A shorter text leaves zeros behind it.
        text.assign(e.width, 0);
        text[0] = 'Q';
        cell.str = text.data();
        // A size of 2*unit covers 'Q' plus its terminator. The loop below shows the write
        // zero-fills the rest of the field, wiping the earlier letters.
        ASSERT_EQ(r.set(e.id, T, DWORD(2 * unit), &cell), DDM_OK);
        for (size_t i = 0; i < e.width; ++i)
            ASSERT_EQ(raw[i], i == 0 ? 'Q' : 0) << i;
        ASSERT_EQ(r.get(e.id, &type, &size, &v), DDM_OK);
        // The reported size is the text plus terminator in bytes, not the field width: 4 for
        // two-byte text, 2 for Ansi.
        EXPECT_EQ(size, 2 * unit);
        // One character more, or a size beyond the field, is refused.
        auto kept = r.bytes(e);
        // One character more than room needs width + unit bytes with its terminator, so even
        // though the declared size equals the field width, the text does not fit.
        text.assign(e.width + unit, 0);
        for (size_t i = 0; i < (room + 1) * unit; i += unit)
            text[i] = 'x';
        cell.str = text.data();
        EXPECT_EQ(r.set(e.id, T, DWORD(e.width), &cell), DDM_ERR_LENGTH);
        text.assign(e.width, 0);
        text[0] = 'y';
        cell.str = text.data();
        // A declared size one byte past the field is refused even for a one-character text.
        EXPECT_EQ(r.set(e.id, T, DWORD(e.width + 1), &cell), DDM_ERR_LENGTH);
        // Neither refused write may have touched the bytes left by the short write.
        EXPECT_EQ(kept, r.bytes(e));
        break;
    }
    case K::Bit:
    case K::Mask: {
        // Bit reads reduce to 0 or 1; Mask reads return the masked bits where they sit, unshifted.
        ASSERT_EQ(r.get(e.id, &type, &size, &v), DDM_OK);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(size, 4u);
        DWORD word = load32(raw);
        EXPECT_EQ(v.dw, e.kind == K::Bit ? DWORD((word & e.mask) != 0) : (word & e.mask));
        // A Bit write flips the current bit. A Mask write offers a pattern with a different value
        // in each byte, so only the masked byte should land: with mask 0xFF00 that is 0x3C.
        DWORD in = e.kind == K::Bit ? ((word & e.mask) ? 0 : 1) : 0xA55A3CC3u;
        ASSERT_EQ(r.set(e.id, e.type, 4, &in), DDM_OK);
        DWORD want = e.kind == K::Bit ? (in ? word | e.mask : word & ~e.mask)
                                      : (word & ~e.mask) | (in & e.mask);
        EXPECT_EQ(load32(raw), want);
        expectOnlyChanged(before, r.bytes(e), e.off, 4, e.id);
        break;
    }
    case K::Resolution:
    case K::Collate:
        // Returning here also skips the refusal checks below, which assume the plain size rules.
        return; // their own tests below
    }

    // Refusals leave the record as it was.
    auto kept = r.bytes(e);
    // Text refusals use a fixed size of 4, far below the 30-byte smallest text field. Other kinds
    // use their own width.
    DWORD width = e.kind == K::Text || e.kind == K::Ansi ? 4 : DWORD(e.width);
    CdmValue cell{};
    // One cell serves every kind; its text pointer is valid and terminated, so text fields see a
    // readable value.
    static const WCHAR kShort[] = u"ab";
    cell.str = kShort;
    EXPECT_EQ(r.set(e.id, otherType(e.type), width, &cell), DDM_ERR_TYPE);
    // Size mismatches are checked only for Plain and Mask: BitTakesOnlyTheLowByte shows bit sizes
    // go unchecked, and text sizes are limits, not exact widths. A 2-byte field is offered 4,
    // anything else 2.
    if (e.kind == K::Plain || e.kind == K::Mask) {
        EXPECT_EQ(r.set(e.id, e.type, width == 2 ? 4 : 2, &cell), DDM_ERR_SIZE);
    }
    // Zero and a size with the top bit set both count as bad pointers, so sizes are treated as
    // signed and must be positive.
    EXPECT_EQ(r.set(e.id, e.type, 0, &cell), DDM_ERR_POINTER);
    EXPECT_EQ(r.set(e.id, e.type, 0x80000000u, &cell), DDM_ERR_POINTER); // negative
    EXPECT_EQ(r.set(e.id, e.type, width, nullptr), DDM_ERR_POINTER);
    // The record the id needs is missing, the other one is given.
    EXPECT_EQ(e.pd ? ddm_SetValue(e.id, &r.dm, nullptr, e.type, width, &cell)
                   : ddm_SetValue(e.id, nullptr, &r.pd, e.type, width, &cell),
              DDM_ERR_POINTER);
    // The refusal is the same on the read side: an id needs its own record, whatever else is
    // given.
    EXPECT_EQ(e.pd ? ddm_GetValue(e.id, &r.dm, nullptr, &type, &size, &v)
                   : ddm_GetValue(e.id, nullptr, &r.pd, &type, &size, &v),
              DDM_ERR_POINTER);
    // None of the refused calls above may have written anything.
    EXPECT_EQ(kept, r.bytes(e));
    // The other record is not needed.
    EXPECT_EQ(e.pd ? ddm_GetValue(e.id, nullptr, &r.pd, &type, &size, &v)
                   : ddm_GetValue(e.id, &r.dm, nullptr, &type, &size, &v),
              DDM_OK);
}

// SCOPED_TRACE labels every failure with the id; since checkField's ASSERTs end only that field,
// one bad entry does not hide the rest.
TEST(DdmTable, EveryIdReadsAndWritesItsOwnBytes) {
    for (const Exp& e : expected()) {
        SCOPED_TRACE(e.id);
        checkField(e);
    }
}

// Id 7 is dmOrientation. Each of the three outputs alone being null is a pointer error.
TEST(DdmAccess, NullOutputsAndUnknownIds) {
    Records r;
    WORD type;
    DWORD size;
    CdmValue v{};
    EXPECT_EQ(r.get(7, nullptr, &size, &v), DDM_ERR_POINTER);
    EXPECT_EQ(r.get(7, &type, nullptr, &v), DDM_ERR_POINTER);
    EXPECT_EQ(r.get(7, &type, &size, nullptr), DDM_ERR_POINTER);
    // These fall outside the table: 26 is past the DEVMODE ids, 280 and 799 are gaps, 1026 and
    // 1093 lie at the ends of the printer-data range, and the last two are high ids. Writes are
    // refused by id before type or size are looked at.
    for (DDMID id : {0, 26, 280, 799, 1026, 1093, 0x8001, 0xFFFF}) {
        EXPECT_EQ(r.get(id, &type, &size, &v), DDM_ERR_ID) << id;
        DWORD one = 1;
        EXPECT_EQ(r.set(id, L, 4, &one), DDM_ERR_ID) << id;
    }
    // Ids outside the table are DEVMODE ids for the pointer check.
    EXPECT_EQ(ddm_GetValue(0x8001, nullptr, &r.pd, &type, &size, &v), DDM_ERR_POINTER);
    // A printer-data id is answered without any DEVMODE.
    EXPECT_EQ(ddm_GetValue(1082, nullptr, &r.pd, &type, &size, &v), DDM_OK);
    // Id 7 lives in the DEVMODE, so printer data alone cannot answer it.
    EXPECT_EQ(ddm_GetValue(7, nullptr, &r.pd, &type, &size, &v), DDM_ERR_POINTER);
}

// 31 characters plus terminator fill dmDeviceName's 64 bytes exactly. A declared size of 66
// overruns the field, and 32 characters need 66 bytes even when 64 is declared.
TEST(DdmAccess, DeviceNameLimits) {
    Records r;
    std::u16string name(31, u'N');
    CdmValue cell{};
    cell.str = name.c_str();
    EXPECT_EQ(r.set(1, T, 64, &cell), DDM_OK);
    EXPECT_EQ(r.set(1, T, 66, &cell), DDM_ERR_LENGTH);
    name.push_back(u'N');
    cell.str = name.c_str();
    EXPECT_EQ(r.set(1, T, 64, &cell), DDM_ERR_LENGTH);
    // A null text pointer in the cell is a null pointer.
    cell.str = nullptr;
    EXPECT_EQ(r.set(1, T, 64, &cell), DDM_ERR_POINTER);
    // dmSpecVersion: only its own type and width.
    WORD v = 0x0401;
    // Each call differs from the good one in one respect only: type, then size, then a zero size.
    EXPECT_EQ(r.set(2, S, 2, &v), DDM_ERR_TYPE);
    DWORD v4 = 0x0401;
    EXPECT_EQ(r.set(2, W, 4, &v4), DDM_ERR_SIZE);
    EXPECT_EQ(r.set(2, W, 0, &v), DDM_ERR_POINTER);
    EXPECT_EQ(r.set(2, W, 2, &v), DDM_OK);
    EXPECT_EQ(r.dm.dm.dmSpecVersion, 0x0401);
}

// The text read from dmDeviceName is a pointer into the record. Writing it elsewhere, or back onto
// its own field, must still produce the same text. The 16 bytes copied are seven characters plus
// terminator.
TEST(DdmAccess, TextWrittenFromInsideTheRecord) {
    // A text read from one field and written to another of the same record.
    Records r;
    std::memset(r.dm.dm.dmDeviceName, 0, sizeof r.dm.dm.dmDeviceName);
    std::memcpy(r.dm.dm.dmDeviceName, u"Printer", 16);
    WORD type;
    DWORD size;
    CdmValue cell{};
    ASSERT_EQ(r.get(1, &type, &size, &cell), DDM_OK);
    // The type and size the read reported are passed straight back to the write.
    ASSERT_EQ(r.set(19, type, size, &cell), DDM_OK);
    EXPECT_EQ(std::u16string(r.dm.dm.dmFormName), u"Printer");
    // And onto itself.
    ASSERT_EQ(r.set(1, type, size, &cell), DDM_OK);
    EXPECT_EQ(std::u16string(r.dm.dm.dmDeviceName), u"Printer");
}

// With no terminator inside the field, the reported size stops at the field width (128 and 49)
// instead of running on into the next field.
TEST(DdmAccess, UnterminatedTextIsReadWithinItsField) {
    Records r;
    for (auto& c : r.dm.wmFaceName)
        c = u'Z';
    WORD type;
    DWORD size;
    CdmValue cell{};
    ASSERT_EQ(r.get(360, &type, &size, &cell), DDM_OK);
    EXPECT_EQ(size, 128u);
    for (auto& c : r.dm.jobClientId)
        c = 'J';
    ASSERT_EQ(r.get(357, &type, &size, &cell), DDM_OK);
    EXPECT_EQ(size, 49u);
}

// 0x02580258 carries 600 in each half. Only bytes 90-91 (dmPrintQuality) and 96-97 (dmYResolution)
// may change; the bytes between them stay put. The dummy entry serves only to pick the DEVMODE.
TEST(DdmAccess, ResolutionPair) {
    Records r;
    WORD type;
    DWORD size;
    CdmValue v{};
    DWORD both = 0x02580258;
    auto before = r.bytes(Exp{14, false, 0, 0, 0, K::Plain, 0});
    ASSERT_EQ(r.set(14, D, 4, &both), DDM_OK);
    EXPECT_EQ(r.dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(r.dm.dm.dmYResolution, 600);
    auto after = r.bytes(Exp{14, false, 0, 0, 0, K::Plain, 0});
    for (size_t i = 0; i < after.size(); ++i)
        if (i != 90 && i != 91 && i != 96 && i != 97) {
            ASSERT_EQ(before[i], after[i]) << i;
        }
    // High half to dmPrintQuality, low half to dmYResolution; size is not checked.
    DWORD split = 0x012C0258;
    // 0x012C is 300 and 0x0258 is 600; a declared size of 1 is still accepted.
    ASSERT_EQ(r.set(14, D, 1, &split), DDM_OK);
    EXPECT_EQ(r.dm.dm.dmPrintQuality, 300);
    EXPECT_EQ(r.dm.dm.dmYResolution, 600);
    // The read packs the pair back in the same order, as a 4-byte DWORD.
    ASSERT_EQ(r.get(14, &type, &size, &v), DDM_OK);
    EXPECT_EQ(type, D);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(v.dw, 0x012C0258u);
    ASSERT_EQ(r.get(20, &type, &size, &v), DDM_OK);
    EXPECT_EQ(v.s, 300);
    EXPECT_EQ(r.set(14, S, 2, &split), DDM_ERR_TYPE);
}

TEST(DdmAccess, CollateAsBoolean) {
    Records r;
    WORD type;
    DWORD size;
    struct Case {
        SHORT field;
        DWORD read;
    } reads[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}, {0x101, 0}};
    for (const Case& c : reads) {
        r.dm.dm.dmCollate = c.field;
        CdmValue v{};
        v.dw = 0xDEAD;
        ASSERT_EQ(r.get(18, &type, &size, &v), DDM_OK);
        EXPECT_EQ(type, L);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(v.dw, c.read) << c.field;
    }
    struct Write {
        LONG value;
        SHORT field;
    } writes[] = {{1, 1}, {0, 0}, {2, 0}, {0x101, 0}, {-1, 0}};
    // Only a written 1 stores 1; any other value stores 0. The field starts at 7 so that a stored
    // 0 shows.
    for (const Write& w : writes) {
        r.dm.dm.dmCollate = 7;
        ASSERT_EQ(r.set(18, L, 4, &w.value), DDM_OK);
        EXPECT_EQ(r.dm.dm.dmCollate, w.field) << w.value;
    }
    EXPECT_EQ(r.dm.dm.dmTTOption, Records().dm.dm.dmTTOption); // neighbour untouched
}

// 0x100 has a zero low byte, so it clears bit 30: 0xFFFF0000 becomes 0xBFFF0000. Writing 1 then
// sets bit 0.
TEST(DdmAccess, BitTakesOnlyTheLowByte) {
    Records r;
    r.dm.ExtraField = 0xFFFF0000;
    DWORD v = 0x100;
    ASSERT_EQ(r.set(EXTRA_COLOR_JUDGMENT, L, 4, &v), DDM_OK); // bit 30, was set
    EXPECT_EQ(r.dm.ExtraField, 0xBFFF0000u);
    v = 1;
    ASSERT_EQ(r.set(EXTRA_HP_COMPATIBLE, L, 4, &v), DDM_OK);
    EXPECT_EQ(r.dm.ExtraField, 0xBFFF0001u);
    // The size of a bit write is not checked, but it must be positive.
    ASSERT_EQ(r.set(EXTRA_HP_COMPATIBLE_PJL_ONLY, L, 1, &v), DDM_OK);
    EXPECT_EQ(r.dm.ExtraField, 0xBFFF0003u);
    EXPECT_EQ(r.set(EXTRA_HP_COMPATIBLE_PJL_ONLY, L, 0, &v), DDM_ERR_POINTER);
    // 800 and 801 are the top two bits of the installed options.
    r.pd.deviceOptions = 0;
    ASSERT_EQ(r.set(800, L, 4, &v), DDM_OK);
    EXPECT_EQ(r.pd.deviceOptions, 0x80000000u);
    ASSERT_EQ(r.set(801, L, 4, &v), DDM_OK);
    EXPECT_EQ(r.pd.deviceOptions, 0xC0000000u);
}

// Id 297 owns byte 1 of packedOptions[0], so only 0xCC from 0xAABBCCDD lands: 0x11223344 becomes
// 0x1122CC44. Id 298 owns byte 2 and reads 0x00220000.
TEST(DdmAccess, ByteMaskKeepsTheOtherBytes) {
    Records r;
    r.dm.packedOptions[0] = 0x11223344;
    DWORD v = 0xAABBCCDD;
    ASSERT_EQ(r.set(297, D, 4, &v), DDM_OK);
    EXPECT_EQ(r.dm.packedOptions[0], 0x1122CC44u);
    WORD type;
    DWORD size;
    CdmValue out{};
    ASSERT_EQ(r.get(297, &type, &size, &out), DDM_OK);
    EXPECT_EQ(out.dw, 0x0000CC00u); // masked, not shifted
    ASSERT_EQ(r.get(298, &type, &size, &out), DDM_OK);
    EXPECT_EQ(out.dw, 0x00220000u);
}

// cdm_SetValue takes the size before the type and reports success as a bool. A size of 0xFFFFFFFF
// asks it to work out the size itself, while an explicit size is still checked: 4 for a 2-byte
// field fails.
TEST(CdmSetValue, DerivesSizesAndReportsAsBool) {
    Records r;
    WORD w = 0x1001;
    EXPECT_TRUE(cdm_SetValue(1049, nullptr, &r.pd, 0xFFFFFFFFu, W, &w));
    EXPECT_EQ(r.pd.driverVersion, 0x1001);
    EXPECT_FALSE(cdm_SetValue(1049, nullptr, &r.pd, 4, W, &w));
    EXPECT_FALSE(cdm_SetValue(1049, nullptr, &r.pd, 0xFFFFFFFFu, W, nullptr));
    EXPECT_FALSE(cdm_SetValue(1049, &r.dm, nullptr, 2, W, &w));

    // bannerTitle holds 66 bytes, so 32 characters plus terminator fit and 33 are refused.
    std::u16string title(32, u't');
    CdmValue cell{};
    cell.str = title.c_str();
    EXPECT_TRUE(cdm_SetValue(1065, nullptr, &r.pd, 0xFFFFFFFFu, T, &cell));
    EXPECT_EQ(std::u16string(r.pd.bannerTitle), title);
    title.push_back(u't');
    cell.str = title.c_str();
    EXPECT_FALSE(cdm_SetValue(1065, nullptr, &r.pd, 0xFFFFFFFFu, T, &cell));

    // The job-client id is ANSI: its size is measured in bytes.
    std::string client(48, 'c');
    cell.str = client.c_str();
    EXPECT_TRUE(cdm_SetValue(357, &r.dm, nullptr, 0xFFFFFFFFu, T, &cell));
    EXPECT_EQ(std::string(r.dm.jobClientId), client);
    client = "J-1";
    cell.str = client.c_str();
    // A shorter text zero-fills the rest: "J-1" ends at byte 3, and bytes 4 to 48 must be zero.
    EXPECT_TRUE(cdm_SetValue(357, &r.dm, nullptr, 0xFFFFFFFFu, T, &cell));
    EXPECT_EQ(std::string(r.dm.jobClientId), "J-1");
    for (size_t i = 4; i < sizeof r.dm.jobClientId; ++i)
        ASSERT_EQ(r.dm.jobClientId[i], 0);
    client.assign(49, 'c');
    cell.str = client.c_str();
    EXPECT_FALSE(cdm_SetValue(357, &r.dm, nullptr, 0xFFFFFFFFu, T, &cell));
    cell.str = nullptr;
    EXPECT_FALSE(cdm_SetValue(357, &r.dm, nullptr, 0xFFFFFFFFu, T, &cell));
}

} // namespace
