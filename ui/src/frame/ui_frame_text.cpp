// Small text helpers of the row handlers: numbers with decimal places, the
// check of typed text, the OEM form of a text, and the removal of stamp
// list entries.
#include "frame/ui_frame_text.h"
#include "frame/ui_frame.h"

#include "common/cdm_value.h"
#include "common/cmn_wc2mb.h"
#include "common/movemem.h"

#include "win/kernel32.h"

namespace {

// At most 21 characters are needed: a sign, up to 9 whole digits once divided by at least 10, the
// point, 9 places and the terminator.
constexpr int kNumberChars = 24; // 48 bytes
// 10^9 still fits in a DWORD divisor; 10^10 would not.
constexpr int kMaxPlaces = 9;

// Decimal digits of v, at least `width` of them, at out[n...].
void putDecimal(WCHAR* out, int& n, DWORD v, int width) {
    // A DWORD has at most 10 decimal digits, and width is at most kMaxPlaces.
    WCHAR digits[12];
    int d = 0;
    // A do-while loop, so a value of 0 still writes "0".
    do {
        digits[d++] = (WCHAR)(u'0' + v % 10);
        v /= 10;
    } while (v);
    // Pads with leading zeros: v = 5 with width 3 is written as "005".
    while (d < width)
        digits[d++] = u'0';
    while (d)
        out[n++] = digits[--d];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool inSet(const char* set, char c) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

} // namespace

BOOL uiNumtoStr(WCHAR** text, int places, BOOL isSigned, WORD type, const void* value) {
    if (!text || !value || places < 0 || places > kMaxPlaces) return FALSE;
    *text = nullptr;
    if (places > 0 && type == CDM_TYPE_STRING) return FALSE;
    auto* out = (WCHAR*)cMoveMemAlloc(kNumberChars * sizeof(WCHAR));
    if (!out) return FALSE;
    if (places == 0) {
        if (!cdmDmConvertStr(type, value, out, kNumberChars)) {
            cMoveMemFree(out);
            return FALSE;
        }
        *text = out;
        return TRUE;
    }
    // Example: -1234, signed, with 2 places gives magnitude 1234 and divisor 100, so the text is
    // "-12.34". The value 5 with 3 places gives "0.005".
    DWORD v = cdmDmConvertDWORD(type, value);
    bool negative = isSigned && (LONG)v < 0;
    // Unsigned negation, so the magnitude of the most negative LONG, 2147483648, is still exact.
    DWORD magnitude = negative ? 0u - v : v;
    DWORD divisor = 1;
    for (int i = 0; i < places; ++i)
        divisor *= 10;
    int n = 0;
    if (negative) out[n++] = u'-';
    putDecimal(out, n, magnitude / divisor, 1);
    out[n++] = u'.';
    putDecimal(out, n, magnitude % divisor, places);
    out[n] = 0;
    *text = out;
    return TRUE;
}

BOOL uiIsStr(const char* text, char low, char high, const char* allowed, WORD flags, int places) {
    if (!text) return FALSE;
    if (flags & UI_ISSTR_NO_BLANK) {
        const char* p = text;
        while (*p && isBlank(*p))
            ++p;
        if (!*p) return FALSE;
    }
    const char* p = text;
    // UI_ISSTR_SIGN holds two bits, and both must be set for a sign to be skipped.
    if ((flags & UI_ISSTR_SIGN) == UI_ISSTR_SIGN && (*p == '+' || *p == '-')) ++p;
    // This is reached both for an empty text and for a lone sign such as "-".
    if (!*p) return (flags & UI_ISSTR_EMPTY_OK) != 0;
    bool point = false;
    int decimals = 0;
    for (; *p; ++p) {
        if ((flags & UI_ISSTR_DECIMAL) && *p == '.') {
            if (point) return FALSE;
            point = true;
            continue;
        }
        // Only digits after the point are counted: with 2 places, "1.234" is refused at the "4".
        if (point && ++decimals > places) return FALSE;
        // A non-empty allowed set replaces the low..high range entirely.
        bool ok = allowed && *allowed ? inSet(allowed, *p) : (*p >= low && *p <= high);
        if (!ok) return FALSE;
    }
    return TRUE;
}

BOOL uiWideCharToMultiByte(const WCHAR* text, char** ansi) {
    if (!text || !ansi) return FALSE;
    *ansi = nullptr;
    // The first call only measures the length; the buffer below adds one byte for the terminator.
    int bytes = copyWideCharStr2MultiByteStr(CP_OEMCP, text, nullptr, 0);
    if (bytes < 0) return FALSE;
    auto* out = (char*)cMoveMemAlloc((DWORD)bytes + 1);
    if (!out) return FALSE;
    if (bytes > 0 && copyWideCharStr2MultiByteStr(CP_OEMCP, text, out, bytes + 1) != bytes) {
        cMoveMemFree(out);
        return FALSE;
    }
    *ansi = out;
    return TRUE;
}

BOOL uiWMRemoveAtList(StampList* list, int i) {
    if (!list || i < 0) return FALSE;
    StampNode* node = list->head;
    // Steps over i nodes. An index past the last node leaves node null and gives FALSE.
    for (; node && i > 0; --i)
        node = node->next;
    if (!node) return FALSE;
    (node->prev ? node->prev->next : list->head) = node->next;
    (node->next ? node->next->prev : list->tail) = node->prev;
    if (node->record) GlobalFree(node->record);
    GlobalFree(node);
    return TRUE;
}

BOOL uiWMRemoveAllList(StampList* list, int n) {
    if (!list) return FALSE;
    // Always removes the current head. The loop stops once the list is empty, so an n larger than
    // the list still gives TRUE.
    for (int i = 0; i < n && list->head; ++i)
        if (!uiWMRemoveAtList(list, 0)) return FALSE;
    return TRUE;
}
