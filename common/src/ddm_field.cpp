// The DDMID table and field access. The table is built at compile time in id
// order; a direct index turns an id into its row, since every caller goes
// through here for every setting it reads.
#include "common/ddm_field.h"
#include "common/cmn_bytes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Picks which block a field lives in, and so which base pointer its offset counts from.
enum Record : BYTE { kDevmode, kPrinterData };

// Each kind decides how a row is read and written, as plain bytes, text, masked bits or a combined
// value.
enum Kind : BYTE {
    kPlain,      // 2 or 4 bytes, read and written whole
    kString,     // UTF-16 text of fixed capacity (bytes, terminator included)
    kAnsi,       // ANSI text of fixed capacity
    kBit,        // one bit of a 32-bit word, as 0 or 1
    kByteMask,   // one byte of a 32-bit word, masked, not shifted
    kResolution, // 14: dmPrintQuality (high half) and dmYResolution (low half)
    kCollate,    // 18: dmCollate as a Boolean
};

// One row of the table. width is the byte count of plain values and the capacity of texts. It is 4
// for the masked kinds, because those work on a 32-bit word. mask is used only by kBit and
// kByteMask.
struct Field {
    WORD id;
    Record rec;
    Kind kind;
    WORD offset;
    WORD width; // bytes; the capacity for texts
    WORD type;
    DWORD mask;
};

// Short aliases for the CDM types, used only to keep the table below compact.
constexpr WORD kL = CDM_TYPE_LONG, kS = CDM_TYPE_SHORT, kW = CDM_TYPE_WORD, kO = CDM_TYPE_OFFSET,
               kD = CDM_TYPE_DWORD, kT = CDM_TYPE_STRING;

// The fields that span or reinterpret DEVMODE members locate them through offsetof rather than
// fixed numbers.
constexpr WORD kPrintQualityAt = offsetof(VrmPublicDevmode, dmPrintQuality);
constexpr WORD kYResolutionAt = offsetof(VrmPublicDevmode, dmYResolution);
constexpr WORD kCollateAt = offsetof(VrmPublicDevmode, dmCollate);

// A fixed array filled in call order, with n counting the rows added. The builders below only
// append, so rows must be added in ascending id order.
struct Table {
    std::array<Field, DDM_FIELD_COUNT> f{};
    int n = 0;

    constexpr void add(Field x) { f[n++] = x; }
    // A number of the DEVMODE; type 5, 6 are 2 bytes wide, the others 4.
    constexpr void dm(WORD id, WORD at, WORD type) {
        // kS and kW rows are 2 bytes wide, and every other plain type is 4.
        add({id, kDevmode, kPlain, at, WORD(type == kS || type == kW ? 2 : 4), type, 0});
    }
    constexpr void pd(WORD id, WORD at, WORD type) {
        add({id, kPrinterData, kPlain, at, WORD(type == kS || type == kW ? 2 : 4), type, 0});
    }
    constexpr void text(WORD id, Record rec, WORD at, WORD capacity) {
        add({id, rec, kString, at, capacity, kT, 0});
    }
    // One row per id, each masking its own bit of the same word. For example, bits(448, 479, ...,
    // 0) gives ids 448 to 479 the bits 0 to 31.
    constexpr void bits(WORD first, WORD last, Record rec, WORD at, int firstBit) {
        for (int id = first; id <= last; ++id)
            add({WORD(id), rec, kBit, at, 4, kL, DWORD(1) << (firstBit + id - first)});
    }
    // Three ids for the low three bytes of one word, with masks 0xFF, 0xFF00 and 0xFF0000. For
    // example, 296, 297 and 298 share offset 444.
    constexpr void bytes(WORD first, WORD at) {
        for (int i = 0; i < 3; ++i)
            add({WORD(first + i), kDevmode, kByteMask, at, 4, kD, DWORD(0xFF) << (8 * i)});
    }
    // Consecutive ids of one type at consecutive offsets.
    constexpr void run(WORD first, WORD last, Record rec, WORD at, WORD type, WORD step) {
        // For example, run(2, 5, kDevmode, 64, kW, 2) places ids 2, 3, 4 and 5 at 64, 66, 68 and
        // 70.
        for (int id = first; id <= last; ++id) {
            WORD where = WORD(at + (id - first) * step);
            if (rec == kDevmode)
                dm(WORD(id), where, type);
            else
                pd(WORD(id), where, type);
        }
    }
};

// The call order below must keep ids ascending, because tableIsSound refuses any step back.
constexpr Table buildTable() {
    Table t;
    // Public part.
    t.text(1, kDevmode, 0, 64);
    t.run(2, 5, kDevmode, 64, kW, 2);
    t.dm(6, 72, kD);
    t.run(7, 13, kDevmode, 76, kS, 2);
    // Id 14 reads two shorts as one DWORD, while ids 20 and 21 reach the same two members one at a
    // time.
    t.add({14, kDevmode, kResolution, kPrintQualityAt, 4, kD, 0});
    t.dm(15, 92, kS);
    t.dm(16, 94, kS);
    t.dm(17, 98, kS);
    t.add({18, kDevmode, kCollate, kCollateAt, 4, kL, 0});
    t.text(19, kDevmode, 102, 64);
    t.dm(20, kPrintQualityAt, kS);
    t.dm(21, kYResolutionAt, kS);
    t.run(22, 25, kDevmode, 188, kD, 4);
    // Private settings.
    t.dm(257, 222, kW);
    t.text(258, kDevmode, 224, 64);
    t.dm(259, 296, kL);
    t.dm(260, 292, kL);
    t.dm(261, 300, kW);
    t.dm(262, 304, kL);
    t.run(263, 265, kDevmode, 316, kW, 2);
    t.dm(266, 324, kL);
    t.run(267, 270, kDevmode, 328, kW, 2);
    t.dm(271, 348, kL);
    t.dm(272, 370, kW);
    t.dm(273, 352, kL);
    t.dm(274, 358, kW);
    t.dm(275, 368, kW);
    t.dm(276, 372, kW);
    t.dm(277, 374, kW);
    t.dm(278, 380, kW);
    t.dm(279, 384, kD);
    // Per-object adjustments: three values after each group's record id.
    t.run(281, 283, kDevmode, 390, kS, 2);
    t.dm(284, 388, kS);
    t.run(285, 287, kDevmode, 398, kS, 2);
    t.dm(288, 396, kS);
    t.run(289, 291, kDevmode, 406, kS, 2);
    t.dm(292, 404, kS);
    t.dm(294, 440, kW);
    t.dm(295, 436, kL);
    // Four groups of three byte fields, one word each, at 444, 448, 452 and 456.
    t.bytes(296, 444);
    t.bytes(299, 448);
    t.bytes(302, 452);
    t.bytes(305, 456);
    t.run(308, 310, kDevmode, 460, kW, 2);
    t.dm(311, 724, kL);
    t.dm(312, 988, kL);
    t.dm(313, 992, kL);
    t.text(314, kDevmode, 728, 258);
    t.text(315, kDevmode, 466, 258);
    t.run(316, 321, kDevmode, 996, kL, 4);
    t.dm(322, 1020, kW);
    t.run(323, 326, kDevmode, 1024, kL, 4);
    t.dm(328, 1040, kL);
    t.dm(329, 1044, kW);
    t.dm(330, 376, kL);
    t.dm(331, 2008, kL);
    t.dm(332, 308, kW);
    t.dm(333, 1380, kW);
    t.dm(334, 312, kL);
    t.dm(335, 1382, kW);
    t.dm(336, 220, kW);
    t.dm(337, 1048, kL);
    t.run(341, 345, kDevmode, 1052, kW, 2);
    t.dm(352, 1062, kW);
    t.dm(353, 362, kW);
    t.dm(354, 364, kL);
    t.dm(355, 1674, kW);
    t.dm(356, 1978, kW);
    t.add({357, kDevmode, kAnsi, 2016, 49, kT, 0});
    t.text(358, kDevmode, 1386, 130);
    t.dm(359, 1516, kL);
    t.text(360, kDevmode, 1520, 128);
    t.dm(361, 1648, kW);
    t.dm(362, 1650, kW);
    t.dm(363, 1656, kS);
    t.dm(364, 1658, kO);
    t.dm(365, 1662, kO);
    t.dm(366, 1384, kW);
    t.dm(367, 1670, kL);
    t.dm(369, 1652, kD);
    t.dm(370, 1684, kD);
    t.dm(371, 1676, kL);
    t.text(372, kDevmode, 1690, 130);
    t.dm(373, 1820, kL);
    t.text(374, kDevmode, 1824, 128);
    t.dm(375, 1952, kW);
    t.dm(376, 1954, kW);
    t.dm(377, 1960, kS);
    t.dm(378, 1962, kO);
    t.dm(379, 1966, kO);
    t.dm(380, 1956, kD);
    t.dm(381, 1980, kL);
    t.dm(382, 344, kW);
    t.dm(383, 1974, kL);
    t.run(384, 386, kDevmode, 414, kS, 2);
    t.dm(387, 412, kS);
    t.run(388, 390, kDevmode, 422, kS, 2);
    t.dm(391, 420, kS);
    t.run(392, 394, kDevmode, 430, kS, 2);
    t.dm(395, 428, kS);
    t.dm(396, 356, kW);
    t.dm(397, 360, kW);
    t.dm(398, 336, kD);
    t.dm(399, 340, kD);
    t.dm(400, 1680, kD);
    t.dm(401, 1984, kD);
    t.dm(402, 1988, kD);
    t.dm(403, 1688, kW);
    t.dm(404, 1666, kL);
    t.dm(405, 1970, kL);
    t.dm(416, 1064, kW);
    t.dm(417, 1068, kL);
    t.dm(418, 1072, kW);
    t.dm(419, 1076, kL);
    t.dm(420, 1080, kW);
    t.dm(421, 1084, kL);
    t.dm(422, 1088, kL);
    t.dm(423, 1092, kW);
    // Engine switches and the third flag word.
    t.bits(448, 479, kDevmode, 2000, 0);
    t.bits(480, 511, kDevmode, 2004, 0);
    t.bits(512, 543, kDevmode, 1996, 0);
    t.dm(544, 1992, kW);
    // Printer data: installed options (801 is bit 30, 800 bit 31).
    t.bits(769, 798, kPrinterData, 8, 0);
    t.bits(800, 800, kPrinterData, 8, 31);
    t.bits(801, 801, kPrinterData, 8, 30);
    t.pd(1025, 980, kL);
    t.text(1027, kPrinterData, 20, 66);
    t.pd(1028, 880, kL);
    t.run(1029, 1032, kPrinterData, 884, kW, 2);
    t.run(1033, 1042, kPrinterData, 984, kW, 2);
    // Five 30-byte texts: id 1043 at 1004, up to id 1047 at 1124.
    for (int i = 0; i < 5; ++i)
        t.text(WORD(1043 + i), kPrinterData, WORD(1004 + 30 * i), 30);
    t.pd(1048, 0, kW);
    t.pd(1049, 4, kW);
    t.pd(1051, 16, kW);
    t.pd(1059, 2, kW);
    t.pd(1061, 892, kW);
    t.pd(1063, 900, kW);
    t.text(1065, kPrinterData, 902, 66);
    t.pd(1066, 968, kL);
    t.pd(1067, 18, kW);
    t.text(1068, kPrinterData, 554, 66);
    t.pd(1069, 972, kW);
    t.pd(1070, 974, kW);
    t.pd(1073, 976, kW);
    // Ids 1082 to 1091 are DWORDs at 1156 to 1192, and id 1092 follows at 1196.
    t.run(1082, 1091, kPrinterData, 1156, kD, 4);
    t.pd(1092, 1196, kW);
    return t;
}

// Built at compile time, so any builder step that fails makes the program fail to build.
constexpr Table kTable = buildTable();
static_assert(kTable.n == DDM_FIELD_COUNT, "every stored field has one row");

// The highest id. It sizes the direct index and must equal the id of the last row.
constexpr WORD kLastId = 1092;

// The compile-time check of the table: ids strictly ascending, and each field ending inside its
// record. The resolution field ends after dmYResolution and the collate field after its 2 bytes,
// not at offset plus width. UTF-16 texts must have even offsets and widths.
constexpr bool tableIsSound() {
    for (int i = 0; i < kTable.n; ++i) {
        const Field& f = kTable.f[i];
        if (i > 0 && f.id <= kTable.f[i - 1].id) return false;
        DWORD end = DWORD(f.offset) + f.width;
        if (f.kind == kResolution) end = kYResolutionAt + 2;
        if (f.kind == kCollate) end = kCollateAt + 2;
        if (end > (f.rec == kDevmode ? sizeof(VrmDevmode) : sizeof(PrinterDataBlock))) return false;
        // Texts are read as UTF-16 in place, so they start on even offsets.
        if (f.kind == kString && (f.offset % 2 || f.width % 2)) return false;
    }
    // The last row must carry kLastId, so that kIndex covers every id in the table.
    return kTable.f[kTable.n - 1].id == kLastId;
}
static_assert(tableIsSound(), "ids ascending, every field inside its record");

// Gaps hold -1. For example, id 26 has no row, so findField returns null and the callers report
// DDM_ERR_ID.
constexpr std::array<int16_t, kLastId + 1> buildIndex() {
    std::array<int16_t, kLastId + 1> index{};
    for (auto& slot : index)
        slot = -1;
    for (int i = 0; i < kTable.n; ++i)
        index[kTable.f[i].id] = int16_t(i);
    return index;
}
constexpr std::array<int16_t, kLastId + 1> kIndex = buildIndex();

// Ids above kLastId are refused before the array is indexed.
const Field* findField(DDMID id) {
    if (id > kLastId) return nullptr;
    int i = kIndex[id];
    return i < 0 ? nullptr : &kTable.f[i];
}

// Characters before the terminator, looking at no more than `limit` characters
// of `unit` bytes each; `limit` when none is found.
size_t boundedLength(const BYTE* text, size_t unit, size_t limit) {
    // Scans at most limit characters, so a text without its terminator never leads the scan beyond
    // limit units.
    size_t n = 0;
    if (unit == 1) {
        while (n < limit && text[n])
            ++n;
    } else {
        // A UTF-16 character ends the text only when both of its bytes are zero.
        while (n < limit && (text[2 * n] | text[2 * n + 1]))
            ++n;
    }
    return n;
}

size_t charUnit(const Field& f) {
    return f.kind == kAnsi ? 1 : 2;
}

const BYTE* recordOf(const Field& f, const VrmDevmode* dm, const PrinterDataBlock* pd) {
    return f.rec == kDevmode ? reinterpret_cast<const BYTE*>(dm)
                             : reinterpret_cast<const BYTE*>(pd);
}

// The record an id needs; ids outside the table count as DEVMODE ids.
bool recordMissing(const Field* f, const void* dm, const void* pd) {
    // For table rows, only the record the row lives in is required. For example, a printer-data id
    // with a null DEVMODE still passes.
    return (f && f->rec == kPrinterData) ? pd == nullptr : dm == nullptr;
}

// For each text field of the record, the last character unit is zeroed. For example, id 1 clears
// bytes 62 and 63, and the ANSI id 357 clears byte 2064.
void forceTerminators(BYTE* base, Record rec) {
    for (int i = 0; i < kTable.n; ++i) {
        const Field& f = kTable.f[i];
        if (f.rec != rec || (f.kind != kString && f.kind != kAnsi)) continue;
        std::memset(base + f.offset + f.width - charUnit(f), 0, charUnit(f));
    }
}

} // namespace

WORD ddm_GetValue(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                  WORD* type, DWORD* size, void* value) {
    const Field* f = findField(id);
    // Pointers are checked before the id, so an unknown id with a null DEVMODE reports
    // DDM_ERR_POINTER, not DDM_ERR_ID.
    if (recordMissing(f, devmode, printerData) || !type || !size || !value) return DDM_ERR_POINTER;
    if (!f) return DDM_ERR_ID;

    const BYTE* base = recordOf(*f, devmode, printerData);
    const BYTE* at = base + f->offset;
    DWORD bytes = f->width;
    switch (f->kind) {
    case kPlain:
        std::memcpy(value, at, f->width);
        break;
    case kString:
    case kAnsi: {
        const void* text = at;
        // For texts, value receives a pointer into the record itself rather than a copy, so it
        // stays valid only as long as the record does.
        std::memcpy(value, &text, sizeof text);
        // A field without a terminator (not sanitized) reports its whole width.
        size_t unit = charUnit(*f);
        size_t n = boundedLength(at, unit, f->width / unit);
        // The size counts the terminator. For example, "AB" in a 64-byte UTF-16 field gives
        // (2+1)*2 = 6.
        bytes = DWORD(n < f->width / unit ? (n + 1) * unit : f->width);
        break;
    }
    case kBit: {
        // A bit is reported as 0 or 1, whatever its position.
        DWORD v = (cmn_GetLE32(at) & f->mask) ? 1 : 0;
        std::memcpy(value, &v, 4);
        break;
    }
    case kByteMask: {
        // A byte field keeps its place in the word. For example, mask 0xFF00 over 0x00123456 gives
        // 0x3400, not 0x34.
        DWORD v = cmn_GetLE32(at) & f->mask;
        std::memcpy(value, &v, 4);
        break;
    }
    case kResolution: {
        // Print quality goes in the high half and Y resolution in the low half. For example, 300
        // and 600 give 0x012C0258.
        DWORD v =
            (DWORD(cmn_GetLE16(base + kPrintQualityAt)) << 16) | cmn_GetLE16(base + kYResolutionAt);
        std::memcpy(value, &v, 4);
        break;
    }
    case kCollate: {
        // Only a stored 1 reads as 1. Any other value, negative ones included, reads as 0.
        LONG v = SHORT(cmn_GetLE16(at)) == 1 ? 1 : 0;
        std::memcpy(value, &v, 4);
        break;
    }
    }
    *type = f->type;
    *size = bytes;
    return DDM_OK;
}

WORD ddm_SetValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type,
                  DWORD size, const void* value) {
    const Field* f = findField(id);
    // LONG(size) <= 0 refuses both 0 and sizes of 0x80000000 or more.
    if (recordMissing(f, devmode, printerData) || !value || LONG(size) <= 0) return DDM_ERR_POINTER;
    if (!f) return DDM_ERR_ID;
    // The caller's type must match the row exactly. No conversion is made between types.
    if (type != f->type) return DDM_ERR_TYPE;

    BYTE* base = const_cast<BYTE*>(recordOf(*f, devmode, printerData));
    BYTE* at = base + f->offset;
    switch (f->kind) {
    case kPlain:
        // Plain values must come with exactly the field's width.
        if (size != f->width) return DDM_ERR_SIZE;
        std::memcpy(at, value, f->width);
        break;
    case kString:
    case kAnsi: {
        // size is only checked against the capacity. The bytes written come from measuring the
        // text itself.
        if (size > f->width) return DDM_ERR_LENGTH;
        const void* text = nullptr;
        std::memcpy(&text, value, sizeof text);
        if (!text) return DDM_ERR_POINTER;
        size_t unit = charUnit(*f);
        size_t room = f->width / unit;
        // Looks at no more characters than the field could take.
        size_t n = boundedLength(static_cast<const BYTE*>(text), unit, room);
        // There must be room for the terminator. For example, a 64-byte UTF-16 field takes at most
        // 31 characters, and 32 are refused.
        if (n + 1 > room) return DDM_ERR_LENGTH;
        // The text may lie inside this very record.
        std::memmove(at, text, n * unit);
        // The rest of the field is zeroed, so the terminator is written and no trace of a longer
        // old text remains.
        std::memset(at + n * unit, 0, f->width - n * unit);
        break;
    }
    case kBit: {
        BYTE low;
        // Only the first byte of value is looked at, and any nonzero byte sets the bit.
        std::memcpy(&low, value, 1);
        DWORD w = cmn_GetLE32(at);
        cmn_PutLE32(at, low ? (w | f->mask) : (w & ~f->mask));
        break;
    }
    case kByteMask: {
        if (size != 4) return DDM_ERR_SIZE;
        DWORD v;
        std::memcpy(&v, value, 4);
        // Bytes of v outside the mask are dropped. The other bytes of the word keep their old
        // values.
        cmn_PutLE32(at, (cmn_GetLE32(at) & ~f->mask) | (v & f->mask));
        break;
    }
    case kResolution: {
        DWORD v;
        std::memcpy(&v, value, 4);
        // This splits the value the same way ddm_GetValue joins it, with the high half going to
        // dmPrintQuality.
        cmn_PutLE16(base + kPrintQualityAt, WORD(v >> 16));
        cmn_PutLE16(base + kYResolutionAt, WORD(v));
        break;
    }
    case kCollate: {
        LONG v;
        std::memcpy(&v, value, 4);
        // Only 1 is stored as 1. Any other value stores 0.
        cmn_PutLE16(at, v == 1 ? 1 : 0);
        break;
    }
    }
    return DDM_OK;
}

BOOL cdm_SetValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD size,
                  WORD type, const void* value) {
    if (!value) return FALSE;
    // 0xFFFFFFFF asks for the size to be worked out here. Any other size goes to ddm_SetValue
    // unchanged.
    if (size == 0xFFFFFFFFu) {
        const Field* f = findField(id);
        if (type == CDM_TYPE_STRING && f && (f->kind == kString || f->kind == kAnsi)) {
            // Measured in the field's own characters (the job-client id is ANSI)
            // and never further than one past what the field could hold.
            const void* text = nullptr;
            std::memcpy(&text, value, sizeof text);
            size_t unit = charUnit(*f);
            // For example, "AB" into a UTF-16 field gives (2+1)*2 = 6. A null text gives size 0,
            // which ddm_SetValue refuses.
            size = text
                       ? DWORD((boundedLength(static_cast<const BYTE*>(text), unit, f->width) + 1) *
                               unit)
                       : 0;
        } else {
            // Other types go to cdmSetParamSize, which receives the value only for strings.
            size = cdmSetParamSize(type == CDM_TYPE_STRING ? static_cast<const CdmValue*>(value)
                                                           : nullptr,
                                   type, size);
        }
    }
    return ddm_SetValue(id, devmode, printerData, type, size, value) == DDM_OK;
}

void cdm_SanitizeDevmode(VrmDevmode* devmode) {
    // Forcing the terminators makes every text field of the record end within its capacity.
    if (devmode) forceTerminators(reinterpret_cast<BYTE*>(devmode), kDevmode);
}

void cdm_SanitizePrinterData(PrinterDataBlock* printerData) {
    if (printerData) forceTerminators(reinterpret_cast<BYTE*>(printerData), kPrinterData);
}

BOOL ddm_ReadNumber(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                    DWORD* value, DWORD* width) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    // Text fields are refused, so the value is always a number passed through cdmDmConvertDWORD.
    if (!value || ddm_GetValue(id, devmode, printerData, &type, &size, &cell) != DDM_OK ||
        type == CDM_TYPE_STRING)
        return FALSE;
    *value = cdmDmConvertDWORD(type, cdmSetValueData(type, &cell));
    // width receives the size ddm_GetValue reported, 2 or 4 for plain fields and 4 for the masked
    // and combined kinds.
    if (width) *width = size;
    return TRUE;
}

DWORD ddm_GetNumber(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData) {
    DWORD v = 0;
    // A failed read and a stored 0 both give 0.
    return ddm_ReadNumber(id, devmode, printerData, &v) ? v : 0;
}

DWORD ddm_GetNumberOfWidth(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                           DWORD width) {
    DWORD v = 0, w = 0;
    // A value of the wrong width gives 0, the same as a failed read.
    return ddm_ReadNumber(id, devmode, printerData, &v, &w) && w == width ? v : 0;
}

BOOL ddm_GetBool(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData) {
    return ddm_GetNumber(id, devmode, printerData) != 0;
}

const void* ddm_GetText(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                        DWORD* size) {
    WORD type = 0;
    DWORD bytes = 0;
    CdmValue cell{};
    // Only string fields are answered. Number ids give null.
    if (ddm_GetValue(id, devmode, printerData, &type, &bytes, &cell) != DDM_OK ||
        type != CDM_TYPE_STRING)
        return nullptr;
    if (size) *size = bytes;
    // The pointer leads into the record itself, so it stays valid only while that record is
    // neither freed nor rewritten.
    return cell.str;
}
