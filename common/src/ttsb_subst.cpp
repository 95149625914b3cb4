// The TrueType substitution table: lookup, change, the model's default and
// the printer's current table. Built into every deliverable.
#include "common/ttsb_subst.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/pd_printerdata.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// Size of the first Builder buffer; each later growth adds at least kGrowBytes.
constexpr size_t kFirstBytes = 1279;
constexpr size_t kGrowBytes = 1280;

size_t chars(const WCHAR* s) {
    return cmn_WcsLen(s);
}

// Appends {face, font} to a growing table, keeping room for the final
// empty string.
struct Builder {
    BYTE* buffer = nullptr;
    size_t capacity = 0;
    // used counts only the bytes of whole pairs; append always reserves one more WCHAR, and the
    // zero-filled allocation leaves it zero for the closing empty string.
    size_t used = 0;

    bool start() {
        buffer = (BYTE*)cmn_AllocZero(kFirstBytes);
        capacity = buffer ? kFirstBytes : 0;
        return buffer != nullptr;
    }
    bool append(const WCHAR* face, const WCHAR* font) {
        // Byte sizes of both strings with their terminators; need adds one WCHAR for the table's
        // closing empty string.
        size_t a = (chars(face) + 1) * sizeof(WCHAR), b = (chars(font) + 1) * sizeof(WCHAR);
        size_t need = a + b + sizeof(WCHAR);
        if (capacity - used < need) {
            // Grows by the shortfall or by kGrowBytes, whichever is larger: with capacity 1279,
            // used 1270 and need 20 the shortfall is 11 and the new capacity 1279 + 1280 = 2559.
            size_t grow = need - (capacity - used);
            size_t bigger = capacity + (grow > kGrowBytes ? grow : kGrowBytes);
            BYTE* next = (BYTE*)cmn_AllocZero(bigger);
            // On failure the old buffer stays with the Builder and its destructor frees it.
            if (!next) return false;
            std::memcpy(next, buffer, used);
            cmn_Free(buffer);
            buffer = next;
            capacity = bigger;
        }
        std::memcpy(buffer + used, face, a);
        std::memcpy(buffer + used + a, font, b);
        used += a + b;
        return true;
    }
    WCHAR* finish() {
        // The zero-filled tail already holds the empty string.
        WCHAR* t = (WCHAR*)buffer;
        // Hands the buffer to the caller, who frees it with ttsb_FreeTrueTypeSubstTable; clearing
        // the member keeps the destructor from freeing it.
        buffer = nullptr;
        return t;
    }
    // Frees a table left unfinished, as when a build stops part way.
    ~Builder() {
        if (buffer) cmn_Free(buffer);
    }
};

// Adds the pairs of one item of the substitution setting; false on failure.
bool addItem(DddHandle* ddd, const DddOptionItem* item, Builder& out) {
    if (item->refCategory == 0) return true; // an item without a font
    WORD category = 0;
    void* font = nullptr;
    // Fetches the font record the item refers to; it is released with ddd_Free below on every path
    // after this.
    if (ddma_GetRefDataX(0, ddd->main, ddd->linked, item, &category, &font) != DDD_OK) return false;
    bool ok = true;
    const WCHAR* display = ddd_GetNameFromData(font);
    if (!display) ok = false;
    // Each substitute face name of the font, counted from 1 until DDD_NOTFOUND, becomes a pair
    // mapping that face to the font's display name; any other status, a null face or a failed
    // append stops the loop with false.
    for (WORD m = 1; ok; ++m) {
        const WCHAR* face = nullptr;
        WORD st = ddd_GetSubstFontName(font, m, &face);
        if (st == DDD_NOTFOUND) break;
        ok = st == DDD_OK && face && out.append(face, display);
        // Stops at the largest WORD so m cannot wrap back to 0.
        if (m == 0xFFFF) break;
    }
    ddd_Free(&font, DDD_CAT_ANY);
    return ok;
}

} // namespace

// Walks pairs until the empty face; the size includes the closing empty string. For the WCHARs a,
// 0, b, 0, 0 the pointer stops at index 4, giving 5 WCHARs or 10 bytes. A null table gives 0.
size_t ttsb_TableBytes(const WCHAR* table) {
    if (!table) return 0;
    const WCHAR* p = table;
    while (*p) {
        p += chars(p) + 1; // face
        p += chars(p) + 1; // printer font
    }
    return (size_t)(p - table + 1) * sizeof(WCHAR);
}

// Accepts only an even byte count holding whole pairs whose closing empty string is the last
// WCHAR; data after it, a missing terminator or an odd length fail. For a, 0, b, 0, 0 the loop
// ends at i = 4 = n - 1.
bool ttsb_IsWellFormed(const void* data, size_t bytes) {
    if (!data || bytes < sizeof(WCHAR) || bytes % sizeof(WCHAR)) return false;
    size_t n = bytes / sizeof(WCHAR);
    // Reads through memcpy so the data need not be aligned for WCHAR.
    auto at = [data](size_t i) {
        WCHAR c;
        std::memcpy(&c, (const BYTE*)data + i * sizeof(WCHAR), sizeof c);
        return c;
    };
    size_t i = 0;
    while (i < n && at(i) != 0) {
        for (int s = 0; s < 2; ++s) { // face, then printer font
            while (i < n && at(i) != 0) ++i;
            // A string runs off the end of the data without its terminator.
            if (i == n) return false;
            ++i;
        }
    }
    return i == n - 1;
}

// Returns a pointer into table at the printer font of the first face that matches exactly, case
// included; null when none matches or either argument is null.
const WCHAR* ttsb_FindTrueTypeSubstTable(const WCHAR* table, const WCHAR* face) {
    if (!table || !face) return nullptr;
    for (const WCHAR* p = table; *p;) {
        const WCHAR* font = p + chars(p) + 1;
        bool same = true;
        for (const WCHAR *a = p, *b = face;; ++a, ++b) {
            if (*a != *b) {
                same = false;
                break;
            }
            if (!*a) break;
        }
        if (same) return font;
        p = font + chars(font) + 1;
    }
    return nullptr;
}

// Returns a new table and never changes the input: with font the face's pair is replaced in place
// or appended at the end; without font the pair is removed, or the table copied unchanged when
// absent. A null or empty face gives null; a null table counts as empty.
WCHAR* ttsb_ModifyTrueTypeSubstTable(const WCHAR* table, const WCHAR* face, const WCHAR* font) {
    if (!face || !*face) return nullptr;
    static const WCHAR kEmpty[1] = {0};
    if (!table) table = kEmpty;
    const WCHAR* found = ttsb_FindTrueTypeSubstTable(table, face);
    size_t oldBytes = ttsb_TableBytes(table);
    size_t faceBytes = (chars(face) + 1) * sizeof(WCHAR);
    size_t fontBytes = font ? (chars(font) + 1) * sizeof(WCHAR) : 0;
    size_t bytes = oldBytes;
    if (found) {
        size_t oldFont = (chars(found) + 1) * sizeof(WCHAR);
        // Replacing font b of face a with cd in the 10-byte table above gives 10 - 4 + 6 = 12
        // bytes.
        bytes = font ? oldBytes - oldFont + fontBytes : oldBytes - oldFont - faceBytes;
    } else if (font) {
        bytes = oldBytes + faceBytes + fontBytes;
    }
    // The zero fill supplies the closing empty string, which the copies below do not always write.
    BYTE* out = (BYTE*)cmn_AllocZero(bytes);
    if (!out) return nullptr;
    const BYTE* src = (const BYTE*)table;
    if (found) {
        // The face string sits just before found, so the pair starts faceBytes earlier.
        const BYTE* pairAt = (const BYTE*)found - faceBytes;
        const BYTE* after = (const BYTE*)(found + chars(found) + 1);
        size_t head = (size_t)(pairAt - src);
        std::memcpy(out, src, head);
        size_t at = head;
        if (font) {
            std::memcpy(out + at, face, faceBytes);
            std::memcpy(out + at + faceBytes, font, fontBytes);
            at += faceBytes + fontBytes;
        }
        // Copies the pairs after the old one together with the closing empty string.
        std::memcpy(out + at, after, oldBytes - (size_t)(after - src));
    } else {
        // Everything but the closing empty string; a new pair goes after it and the zero-filled
        // tail closes the table.
        size_t pairs = oldBytes - sizeof(WCHAR);
        std::memcpy(out, src, pairs);
        if (font) {
            std::memcpy(out + pairs, face, faceBytes);
            std::memcpy(out + pairs + faceBytes, font, fontBytes);
        }
    }
    return (WCHAR*)out;
}

void ttsb_FreeTrueTypeSubstTable(WCHAR* table) {
    cmn_Free(table);
}

// Builds the model's table from the items of the font substitution setting, counted from 1 until
// DDD_NOTFOUND. An item of a category other than document or device item, a failed fetch or a
// failed append gives null, and the Builder frees the partial table.
WCHAR* ttsb_DefaultTrueTypeSubstTable(DddHandle* ddd) {
    if (!ddd) return nullptr;
    Builder out;
    if (!out.start()) return nullptr;
    for (WORD n = 1;; ++n) {
        WORD category = 0;
        void* item = nullptr;
        WORD st = ddma_GetItemDataX(0, ddd->main, ddd->linked, DDMID_FONTSUBST, n, &category, &item);
        if (st == DDD_NOTFOUND) break;
        if (st != DDD_OK) return nullptr;
        bool ok = category == DDD_CAT_DOCITEM || category == DDD_CAT_DEVITEM;
        if (ok) ok = addItem(ddd, (const DddOptionItem*)item, out);
        ddd_Free(&item, DDD_CAT_ANY);
        if (!ok) return nullptr;
        if (n == 0xFFFF) break;
    }
    return out.finish();
}

// Prefers the table stored in the printer's registry data when it is well formed; otherwise builds
// the model's default from its data file, opened through the device in kernel mode and through the
// printer handle otherwise. The caller frees the result.
WCHAR* ttsb_CurrentTrueTypeSubstTable(HANDLE printer, DWORD reserved, HDEV__* device) {
    (void)reserved;
    if (!printer) return nullptr;
    DWORD length = 0;
    void* stored = nullptr;
    if (jvGetPrinterDataFromRegistry(printer, &length, PD_REG_FONTSUBTABLE, &stored, PD_READ_ALLOC,
                                     0)) {
        if (ttsb_IsWellFormed(stored, length)) return (WCHAR*)stored;
        cmn_Free(stored);
    }
#ifdef QOVA_KERNEL_MODE
    if (!device) return nullptr;
    DddHandle* ddd = cddd_Open(device, nullptr);
#else
    (void)device;
    DddHandle* ddd = cddd_Open(printer, nullptr);
#endif
    if (!ddd) return nullptr;
    WCHAR* table = ttsb_DefaultTrueTypeSubstTable(ddd);
    cddd_Close(ddd);
    return table;
}
