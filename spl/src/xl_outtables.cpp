// The output tables of host colour correction: PTRC pre-tables (a gamma per
// object type), DLUT tables (from table files in the driver directory, else
// from the device data) and the special colours of the devmode.
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/textconv.h"

#include "win/kernel32.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD DM_COLOR_CORRECTION = 1104; // 2: corrected on the host
// Byte offset of the ROP protection word that CheckBiLevel consults when the DDMID_ROP_PROTECT
// setting reads 0.
constexpr DWORD DM_ROP_PROTECTION = 1106;
// Imaging mode word; only the value 1 makes CheckBiLevel consider bi-level.
constexpr DWORD DM_IMAGING_MODE = 1124;
constexpr DWORD DM_SPECIAL_COUNT = 1194;
// Start of the special colour entries, each XLCC_SPECIAL_BYTES long. The static_assert below keeps
// the largest list inside the devmode.
constexpr DWORD DM_SPECIAL_LIST = 1196;
// PTRC value and DLUT number of each object index.
constexpr DWORD DM_PTRC[XLCC_OBJECTS] = {1144, 1162, 1180};
// In the same object order as DM_PTRC. Each pair sits 4 bytes apart (1144/1148), matching the PTRC
// and DLUT fields of the per-object records the job header prints.
constexpr DWORD DM_DLUT_NUMBER[XLCC_OBJECTS] = {1148, 1166, 1184};

// Message id of the base name of the table files.
constexpr WORD MSG_DLUT_BASE_NAME = 1200;
// DLUT number n is read from device binary data id 1100+n.
constexpr WORD BIN_DLUT_FIRST = 1100;
constexpr WORD CORRECTION_HOST = 2;
// This value leaves the object without a pre-table; MakePTRCTable divides by 100, so 100 would be
// gamma 1.0.
constexpr WORD PTRC_NONE = 100;
// Added to every DLUT number in bi-level mode: number 5 becomes table 105.
constexpr DWORD BILEVEL_OFFSET = 100;
constexpr size_t kPathChars = 256;

// The special colours of the devmode, at most as many as the table holds.
SHORT specialCount(XlComContext* ctx) {
    // Read as signed, so a word above 0x7FFF is negative and clamps to 0; counts above
    // XLCC_SPECIAL_MAX clamp to the maximum.
    SHORT n = (SHORT)XlCom_GetDevmodeWord(ctx, DM_SPECIAL_COUNT);
    return n < 0 ? 0 : n > XLCC_SPECIAL_MAX ? XLCC_SPECIAL_MAX : n;
}
const BYTE* specialList(XlComContext* ctx) {
    // Points into the devmode itself, so it is valid only while ctx->devmode is.
    return reinterpret_cast<const BYTE*>(&ctx->devmode) + DM_SPECIAL_LIST;
}
static_assert(DM_SPECIAL_LIST + XLCC_SPECIAL_MAX * XLCC_SPECIAL_BYTES <= VRM_DEVMODE_SIZE);

// "%s00%d.dlt" below 10, "%s0%d.dlt" below 100, "%s%d.dlt" above.
void tableFileName(const WCHAR* base, DWORD number, WCHAR* out, size_t capacity) {
    char digits[16];
    // Example: base "abc" with number 7 gives "abc007.dlt", with 105 gives "abc105.dlt", and with
    // 1234 gives "abc1234.dlt".
    std::snprintf(digits, sizeof digits, "%03lu.dlt", (unsigned long)number);
    size_t n = cmn_WcsLen(base, capacity);
    size_t d = std::strlen(digits);
    // The terminator needs one more slot, so n+d equal to capacity is already too long. The empty
    // name makes loadTable skip the file and use the device data.
    if (n + d >= capacity) {
        out[0] = u'\0';
        return;
    }
    std::memcpy(out, base, n * sizeof(WCHAR));
    // i runs up to d inclusive so the terminator is copied too.
    for (size_t i = 0; i <= d; ++i)
        out[n + i] = (WCHAR)(unsigned char)digits[i];
}

// The whole table from a file, or null when it cannot be opened or read in
// full.
WORD* readTableFile(XlComContext* ctx, const WCHAR* path, DWORD size) {
    // Short reads are repeated until size bytes arrive. A zero-byte read (end of file), a failed
    // read or a failed allocation ends the loop, and the partial table is released rather than
    // returned.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto* table = (BYTE*)HeapAlloc(ctx->heap, 0, size);
    DWORD got = 0;
    while (table && got < size) {
        DWORD n = 0;
        if (!ReadFile(file, table + got, size - got, &n, nullptr) || n == 0) break;
        got += n;
    }
    CloseHandle(file);
    if (got < size) {
        XlCom_HeapFree(ctx, table);
        return nullptr;
    }
    return reinterpret_cast<WORD*>(table);
}

// The table file in the driver directory is tried first, then the device data. Numbers above
// 0xFFFF-1100 = 64435 cannot form a binary id without wrapping, so they give null.
WORD* loadTable(XlComContext* ctx, const WCHAR* base, DWORD number, DWORD size) {
    if (base) {
        WCHAR name[kPathChars], path[kPathChars];
        tableFileName(base, number, name, kPathChars);
        if (name[0] && XLCC_DriverFilePath(ctx, name, path, kPathChars))
            if (WORD* table = readTableFile(ctx, path, size)) return table;
    }
    return number <= 0xFFFFu - BIN_DLUT_FIRST ? GetDLUTData(ctx, (WORD)number) : nullptr;
}

} // namespace

// Rebuilds each object's 256-entry gamma table from its PTRC value/100. Example: 220 is gamma 2.2,
// and input 128 gives 255*0.502^2.2, about 55.97, stored as 55. One failed allocation makes the
// result 0, but the other objects are still built.
int MakePTRCTable(XlComContext* ctx) {
    XlColourState& cc = ctx->cc;
    int ok = 1;
    for (int i = 0; i < XLCC_OBJECTS; ++i) {
        XlCom_HeapFree(ctx, cc.ptrc[i]);
        cc.ptrc[i] = nullptr;
        WORD g = XlCom_GetDevmodeWord(ctx, DM_PTRC[i]);
        if (g == PTRC_NONE) continue;
        auto* table = (BYTE*)HeapAlloc(ctx->heap, 0, 256);
        if (!table) {
            ok = 0;
            continue;
        }
        const double gamma = g / 100.0;
        for (int v = 0; v < 256; ++v) {
            double e = 255.0 * std::pow(v / 255.0, gamma);
            // Clamped, then truncated rather than rounded. A value of 0 is gamma 0, and pow(x, 0)
            // is 1 even for x = 0, so every entry becomes 255.
            table[v] = e <= 0 ? 0 : e >= 255 ? 255 : (BYTE)e;
        }
        cc.ptrc[i] = table;
    }
    return ok;
}

// The caller owns the returned text and frees it with cmn_Free.
WCHAR* GetDLUTFileName(XlComContext* ctx) {
    return XLCC_GetMessage(ctx, MSG_DLUT_BASE_NAME);
}

// Copies exactly XLCC_DLUT_BYTES into a table owned by the context heap. Shorter data gives null,
// and the raw data is freed in either case.
WORD* GetDLUTData(XlComContext* ctx, WORD number) {
    DddHandle* ddd = cddd_Open(ctx->printer);
    if (!ddd) return nullptr;
    void* data = nullptr;
    DWORD size = 0;
    WORD* table = nullptr;
    if (ddd_GetBinaryData(ddd->main, ddd->linked, (WORD)(BIN_DLUT_FIRST + number), &data, &size) ==
            0 &&
        data && size >= XLCC_DLUT_BYTES) {
        table = (WORD*)HeapAlloc(ctx->heap, 0, XLCC_DLUT_BYTES);
        if (table) std::memcpy(table, data, XLCC_DLUT_BYTES);
    }
    if (data) cmn_Free(data);
    cddd_Close(ddd);
    return table;
}

// Bi-level only in imaging mode 1, and then only when the ROP protection setting is 2, or is 0
// with the devmode word also 0.
BOOL CheckBiLevel(const VrmDevmode* devmode) {
    if (!devmode || XLGetDevmodeWord(devmode, DM_IMAGING_MODE) != 1) return FALSE;
    const WORD protection = XLGetWORD(devmode, nullptr, DDMID_ROP_PROTECT);
    return protection == 2 ||
           (protection == 0 && XLGetDevmodeWord(devmode, DM_ROP_PROTECTION) == 0);
}

// All numbers are computed first so duplicates are found among the final, offset values. Missing
// tables stay null, and the result is 1 regardless.
int ReadDLUTTable(XlComContext* ctx, DWORD size) {
    XlColourState& cc = ctx->cc;
    WCHAR* base = GetDLUTFileName(ctx);
    const DWORD bilevel = CheckBiLevel(&ctx->devmode) ? BILEVEL_OFFSET : 0;
    DWORD number[XLCC_OBJECTS];
    for (int i = 0; i < XLCC_OBJECTS; ++i)
        number[i] = XlCom_GetDevmodeWord(ctx, DM_DLUT_NUMBER[i]) + bilevel;
    for (int i = 0; i < XLCC_OBJECTS; ++i) {
        // Equal numbers share the earlier object's table.
        int same = -1;
        for (int j = 0; j < i && same < 0; ++j)
            if (number[j] == number[i]) same = j;
        // A shared pointer, so FreeRGBtoRGB must free each distinct pointer only once.
        cc.dlut[i] = same >= 0 ? cc.dlut[same] : loadTable(ctx, base, number[i], size);
    }
    if (base) cmn_Free(base);
    return 1;
}

int SetDLUT(XlComContext* ctx) {
    XlColourState& cc = ctx->cc;
    // MMX is used only when the extra setting does not forbid it and both CPU probes exist and
    // report support.
    cc.mmx = !DDMS_GetBool(ctx, EXTRA_DLUT_MMX) && gpfnIsSupportCPUID && gpfnIsSupportCPUID() &&
             gpfnIsSupportMMX && gpfnIsSupportMMX();
    ReadDLUTTable(ctx, XLCC_DLUT_BYTES);
    cc.tablesSettled = TRUE;
    return 1;
}

void FreeRGBtoRGB(XlComContext* ctx) {
    XlColourState& cc = ctx->cc;
    for (int i = 0; i < XLCC_OBJECTS; ++i) {
        bool shared = false;
        // A pointer already seen at an earlier index was freed there. Two null entries also
        // compare equal, which only skips a null.
        for (int j = 0; j < i; ++j)
            shared = shared || cc.dlut[j] == cc.dlut[i];
        if (!shared) XlCom_HeapFree(ctx, cc.dlut[i]);
        XlCom_HeapFree(ctx, cc.ptrc[i]);
    }
    // Cleared in a second pass because the check above compares against earlier entries, which
    // must still hold their pointers.
    for (int i = 0; i < XLCC_OBJECTS; ++i)
        cc.dlut[i] = nullptr, cc.ptrc[i] = nullptr;
    cc.tablesSettled = FALSE;
}

// Marks the tables settled even when none were built, so RGBtoRGBHost does not rebuild them on
// every call. Tables exist only with the extra DLUT RGB setting and host correction, and fast CMS
// skips the DLUTs.
void XLCC_SettleTables(XlComContext* ctx) {
    FreeRGBtoRGB(ctx);
    if (DDMS_GetBool(ctx, EXTRA_DLUT_RGB) &&
        XlCom_GetDevmodeWord(ctx, DM_COLOR_CORRECTION) == CORRECTION_HOST) {
        MakePTRCTable(ctx);
        if (!DDMS_GetBool(ctx, DDMID_FAST_CMS)) SetDLUT(ctx);
    }
    ctx->cc.tablesSettled = TRUE;
}

void PTRC_SolidColor(BYTE* pixels, DWORD count, const BYTE* preTable, SHORT nSpecial,
                     const BYTE* special, int index) {
    // Example: index 1 tests bit 2 of byte 7 of each special entry.
    const BYTE mask = (BYTE)(1u << index);
    for (DWORD i = 0; i < count; ++i) {
        BYTE* p = pixels + (size_t)i * 3;
        // White is never changed, and black is left alone except for the image object.
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0 && index != XLCC_IMAGE) continue;
        const BYTE* match = nullptr;
        // The loop does not stop at the first hit, so the last matching entry wins. Bytes 0-2 hold
        // the colour matched and bytes 3-5 its replacement.
        for (SHORT s = 0; s < nSpecial; ++s) {
            const BYTE* e = special + (size_t)s * XLCC_SPECIAL_BYTES;
            if ((e[7] & mask) && std::memcmp(e, p, 3) == 0) match = e;
        }
        if (match) {
            std::memcpy(p, match + 3, 3);
        } else if (preTable) {
            for (int c = 0; c < 3; ++c)
                p[c] = preTable[p[c]];
        }
    }
}

void RGBtoRGBHost(XlComContext* ctx, BYTE* pixels, int index, DWORD count) {
    XlColourState& cc = ctx->cc;
    if (index < 0 || index >= XLCC_OBJECTS || !pixels) return;
    // Settled lazily on the first band that needs host correction.
    if (!cc.tablesSettled && XlCom_GetDevmodeWord(ctx, DM_COLOR_CORRECTION) == CORRECTION_HOST)
        XLCC_SettleTables(ctx);
    const SHORT nSpecial = specialCount(ctx);
    if (cc.dlut[index]) {
        PFN_DLUTFunc fn = cc.mmx ? gpfnDLUTFuncMMX : gpfnDLUTFunc;
        if (fn)
            fn(pixels, count, cc.dlut[index], nSpecial, specialList(ctx), cc.ptrc[index],
               (SHORT)index);
    } else if (cc.ptrc[index] || nSpecial > 0) {
        PTRC_SolidColor(pixels, count, cc.ptrc[index], nSpecial, specialList(ctx), index);
    }
}
