// Typed values: the cell, conversions, comparisons and decimal text.
#include "common/cdm_value.h"

#include <cstdio>
#include <cstring>

namespace {

bool isNumber32(WORD type) {
    return type == CDM_TYPE_LONG || type == CDM_TYPE_OFFSET || type == CDM_TYPE_DWORD;
}
bool isNumber16(WORD type) {
    return type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD;
}

size_t wideLength(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

int order(bool less, bool greater) {
    return less ? -1 : (greater ? 1 : 0);
}

} // namespace

BOOL cdmSetData(WORD type, CdmValue* cell, const void* value) {
    if (!cell || !value) return FALSE;
    // Numbers zero the whole cell before copying 4 or 2 bytes, so the unused bytes of the cell are
    // always zero.
    if (isNumber32(type)) {
        *cell = CdmValue{};
        std::memcpy(&cell->dw, value, 4);
    } else if (isNumber16(type)) {
        *cell = CdmValue{};
        std::memcpy(&cell->w, value, 2);
    } else if (type == CDM_TYPE_STRING) {
        // Strings store only the caller's pointer, not a copy, so the text must outlive the cell.
        cell->str = value;
    } else {
        return FALSE;
    }
    return TRUE;
}

const void* cdmSetValueData(WORD type, const CdmValue* cell) {
    if (!cell) return nullptr;
    // For numbers the cell itself is the data. For strings it is the pointer stored by cdmSetData.
    if (isNumber32(type) || isNumber16(type)) return cell;
    if (type == CDM_TYPE_STRING) return cell->str;
    return nullptr;
}

DWORD cdmDmConvertDWORD(WORD type, const void* value) {
    // A null value and an unknown type both give 0, which cannot be told apart from a stored 0.
    if (!value) return 0;
    if (isNumber32(type)) {
        DWORD v;
        std::memcpy(&v, value, 4);
        return v;
    }
    if (type == CDM_TYPE_SHORT) {
        SHORT v;
        std::memcpy(&v, value, 2);
        // SHORT is sign-extended, so -1 becomes 0xFFFFFFFF. WORD below is zero-extended, so 0xFFFF
        // stays 65535.
        return DWORD(LONG(v));
    }
    if (type == CDM_TYPE_WORD) {
        WORD v;
        std::memcpy(&v, value, 2);
        return v;
    }
    return 0;
}

UINT cdmDmConvertUINT(WORD type, const void* value) {
    return cdmDmConvertDWORD(type, value);
}

WORD cdmDmConvertWORD(WORD type, const void* value) {
    return WORD(cdmDmConvertDWORD(type, value));
}

WCHAR* cdmDmConvertStr(WORD type, const void* value, WCHAR* out, size_t capacity) {
    if (!out || capacity == 0) return nullptr;
    out[0] = 0;
    if (!value) return nullptr;
    if (type == CDM_TYPE_STRING) {
        const WCHAR* text = static_cast<const WCHAR*>(value);
        size_t n = wideLength(text);
        // A string is copied only if it fits together with its terminator. Otherwise the result is
        // nullptr and out is left as an empty string.
        if (n + 1 > capacity) return nullptr;
        std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
        return out;
    }
    if (!isNumber32(type) && !isNumber16(type)) return nullptr;
    // Every number prints as a signed 32-bit value, as the 32-bit "%d" and
    // "%ld" did: type 6 is zero-extended first, types 10 and 11 are not.
    char digits[16];
    // For example, a DWORD of 4294967295 prints as "-1". Sixteen bytes hold the longest output,
    // "-2147483648" plus its terminator.
    int n = std::snprintf(digits, sizeof digits, "%d", (int)LONG(cdmDmConvertDWORD(type, value)));
    if (n <= 0 || size_t(n) + 1 > capacity) return nullptr;
    // The loop runs up to and including index n, so the terminator is widened along with the
    // digits.
    for (int i = 0; i <= n; ++i)
        out[i] = WCHAR(digits[i]);
    return out;
}

DWORD cdmSetParamSize(const CdmValue* cell, WORD type, DWORD size) {
    if (isNumber32(type)) return 4;
    if (isNumber16(type)) return 2;
    if (type != CDM_TYPE_STRING) return 0;
    // 0xFFFFFFFF asks for the string to be measured: "ab" gives 6 bytes, terminator included.
    if (size != 0xFFFFFFFFu) return size;
    if (!cell || !cell->str) return 0;
    return DWORD((wideLength(static_cast<const WCHAR*>(cell->str)) + 1) * sizeof(WCHAR));
}

int cdmCompareL(const CdmValue* a, const CdmValue* b) {
    // All comparisons return -1, 0 or 1. A null operand gives 2, which no ordering result can be
    // confused with.
    if (!a || !b) return 2;
    return order(a->l<b->l, a->l> b->l);
}

int cdmCompareUL(const CdmValue* a, const CdmValue* b) {
    if (!a || !b) return 2;
    return order(a->dw<b->dw, a->dw> b->dw);
}

int cdmCompareS(const CdmValue* a, const CdmValue* b) {
    if (!a || !b) return 2;
    return order(a->s<b->s, a->s> b->s);
}

int cdmCompareUS(const CdmValue* a, const CdmValue* b) {
    if (!a || !b) return 2;
    return order(a->w<b->w, a->w> b->w);
}

int cdmCompareStr(const CdmValue* a, const CdmValue* b) {
    if (!a || !b || !a->str || !b->str) return 2;
    const WCHAR* x = static_cast<const WCHAR*>(a->str);
    const WCHAR* y = static_cast<const WCHAR*>(b->str);
    // A string that is a prefix of the other orders first, because its terminator (0) is smaller
    // than any other code unit.
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return order(*x<*y, *x> * y);
}

// LONG and OFFSET compare as signed 32-bit values and DWORD as unsigned; an unknown type gives 2.
int cdmCompare(WORD type, const CdmValue* a, const CdmValue* b) {
    switch (type) {
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
        return cdmCompareL(a, b);
    case CDM_TYPE_DWORD:
        return cdmCompareUL(a, b);
    case CDM_TYPE_SHORT:
        return cdmCompareS(a, b);
    case CDM_TYPE_WORD:
        return cdmCompareUS(a, b);
    case CDM_TYPE_STRING:
        return cdmCompareStr(a, b);
    default:
        return 2;
    }
}

BOOL cAtoDW(const char* text, LONG* out) {
    if (!text || !out) return FALSE;
    bool negative = false;
    // At most one leading sign is accepted. Spaces and other characters anywhere make the text
    // invalid.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    size_t n = 0;
    while (text[n]) {
        // The count is checked as each digit is scanned, so an eleventh digit fails at once.
        if (text[n] < '0' || text[n] > '9' || ++n > 10) return FALSE;
    }
    if (n == 0) return FALSE;
    // The limit depends on the sign only, so an unsigned value above the LONG maximum is accepted
    // and stored wrapped: "3000000000" gives -1294967296.
    if (n == 10 && std::strncmp(text, negative ? "2147483648" : "4294967295", 10) > 0) return FALSE;
    // Unsigned, so that "4294967295" and "-2147483648" wrap as intended
    // instead of overflowing.
    DWORD value = 0, scale = 1;
    // Digits are added from the right. After the last digit the scale can overflow, but it is
    // unsigned and no longer used.
    for (size_t i = n; i-- > 0;) {
        value += DWORD(text[i] - '0') * scale;
        scale *= 10;
    }
    *out = LONG(negative ? 0u - value : value);
    return TRUE;
}
