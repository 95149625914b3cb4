// Module resources. A module (a shared library of the system, or a resource
// library) carries its strings and data resources in one table that it
// exports under QOVA_RESOURCE_TABLE_SYMBOL; the module functions find it
// through the loader, so only a module's own table is ever seen. Kernel-mode
// code may include this header to define its table.
//
// A module defines its table once, with constexpr arrays so that mistakes are
// caught when it is built:
//
//   constexpr QOVA_STRING_RES kStrings[] = {{265, u"Warning"}, {397, u"..."}};
//   alignas(8) constexpr BYTE kStamp[] = {...};
//   constexpr QOVA_DATA_RES kData[] = {
//       {QOVA_RES_NAMED(u"RCWM"), QOVA_RES_ID(256), kStamp, sizeof kStamp},
//       {QOVA_RES_ID(260), QOVA_RES_ID(6), kGlyphs, sizeof kGlyphs},
//   };
//   QOVA_DEFINE_RESOURCES(kStrings, kData);      // or QOVA_DEFINE_STRINGS(kStrings),
//                                                // QOVA_DEFINE_DATA(kData)
//
// String ids must ascend without repeats (the lookup halves the table); a data
// resource's type and name may each be a number or a name, and no two entries
// may share both. Names compare without regard to ASCII case, as Windows
// compares resource names; the "#5000" form of a name means the number 5000.
#pragma once

#include "win/types.h"

#define QOVA_RESOURCE_TABLE_SYMBOL "QovaResourceTable"
#define QOVA_RESOURCE_MAGIC 0x53455251u // "QRES"
#define QOVA_RESOURCE_VERSION 1u

// A resource type or name: a number when `name` is null, else the name.
struct QOVA_RES_KEY {
    const WCHAR* name;
    WORD id;
};
#define QOVA_RES_ID(n)                                                                             \
    QOVA_RES_KEY {                                                                                 \
        nullptr, (WORD)(n)                                                                         \
    }
#define QOVA_RES_NAMED(s)                                                                          \
    QOVA_RES_KEY {                                                                                 \
        s, 0                                                                                       \
    }

struct QOVA_STRING_RES {
    WORD id;
    const WCHAR* text; // NUL-terminated
};

struct QOVA_DATA_RES {
    QOVA_RES_KEY type;
    QOVA_RES_KEY name;
    const void* data;
    DWORD size;
};

struct QOVA_RESOURCE_TABLE {
    DWORD magic;
    DWORD version;
    const QOVA_STRING_RES* strings;
    DWORD stringCount;
    const QOVA_DATA_RES* data;
    DWORD dataCount;
};

// Windows' way of passing a number where a resource name is expected.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

namespace qova_res {

constexpr WCHAR foldAscii(WCHAR c) {
    return (c >= u'a' && c <= u'z') ? (WCHAR)(c - u'a' + u'A') : c;
}

constexpr bool sameName(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (foldAscii(*a) != foldAscii(*b)) return false;
        if (!*a) return true;
    }
}

// "#123" names the number 123; anything else after '#' names nothing.
constexpr bool hashNumber(const WCHAR* s, WORD& out) {
    if (!s || s[0] != u'#' || !s[1]) return false;
    DWORD v = 0;
    for (const WCHAR* p = s + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9') return false;
        v = v * 10 + (DWORD)(*p - u'0');
        if (v > 0xFFFF) return false;
    }
    out = (WORD)v;
    return true;
}

constexpr bool sameKey(const QOVA_RES_KEY& a, const QOVA_RES_KEY& b) {
    if (!a.name && !b.name) return a.id == b.id;
    WORD na = a.id, nb = b.id;
    bool numA = !a.name || hashNumber(a.name, na);
    bool numB = !b.name || hashNumber(b.name, nb);
    if (numA || numB) return numA && numB && na == nb;
    return sameName(a.name, b.name);
}

// A key as the caller of FindResourceW gives it: MAKEINTRESOURCE or a name.
inline QOVA_RES_KEY keyOf(const WCHAR* p) {
    if (IS_INTRESOURCE(p)) return QOVA_RES_KEY{nullptr, (WORD)(ULONG_PTR)p};
    return QOVA_RES_KEY{p, 0};
}

template <class T, size_t N> constexpr DWORD countOf(const T (&)[N]) {
    return (DWORD)N;
}

template <size_t N> constexpr bool stringsWellFormed(const QOVA_STRING_RES (&s)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (!s[i].text) return false;
        if (i > 0 && s[i - 1].id >= s[i].id) return false;
    }
    return true;
}

template <size_t N> constexpr bool dataWellFormed(const QOVA_DATA_RES (&d)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (!d[i].data) return false;
        if (d[i].type.name && !*d[i].type.name) return false;
        if (d[i].name.name && !*d[i].name.name) return false;
        for (size_t j = 0; j < i; ++j)
            // Names first: they tell most entries apart, which keeps the
            // check within the compiler's budget for constant evaluation.
            if (sameKey(d[i].name, d[j].name) && sameKey(d[i].type, d[j].type)) return false;
    }
    return true;
}

inline const QOVA_STRING_RES* findString(const QOVA_RESOURCE_TABLE* t, WORD id) {
    if (!t || !t->strings) return nullptr;
    DWORD lo = 0, hi = t->stringCount;
    while (lo < hi) {
        DWORD mid = lo + (hi - lo) / 2;
        if (t->strings[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < t->stringCount && t->strings[lo].id == id ? &t->strings[lo] : nullptr;
}

// Finds a data resource; `typeKnown` tells whether any entry has the type, so
// that the caller can report a missing type apart from a missing name.
inline const QOVA_DATA_RES* findData(const QOVA_RESOURCE_TABLE* t, const QOVA_RES_KEY& type,
                                     const QOVA_RES_KEY& name, bool* typeKnown) {
    if (typeKnown) *typeKnown = false;
    if (!t || !t->data) return nullptr;
    for (DWORD i = 0; i < t->dataCount; ++i) {
        if (!sameKey(t->data[i].type, type)) continue;
        if (typeKnown) *typeKnown = true;
        if (sameKey(t->data[i].name, name)) return &t->data[i];
    }
    return nullptr;
}

inline bool validTable(const QOVA_RESOURCE_TABLE* t) {
    return t && t->magic == QOVA_RESOURCE_MAGIC && t->version == QOVA_RESOURCE_VERSION;
}

} // namespace qova_res

#define QOVA_DEFINE_RESOURCE_TABLE_(strings, stringCount, data, dataCount)                         \
    QOVA_API const QOVA_RESOURCE_TABLE QovaResourceTable;                                          \
    const QOVA_RESOURCE_TABLE QovaResourceTable = {                                                \
        QOVA_RESOURCE_MAGIC, QOVA_RESOURCE_VERSION, strings, stringCount, data, dataCount}

#define QOVA_DEFINE_RESOURCES(strings, data)                                                       \
    static_assert(qova_res::stringsWellFormed(strings),                                            \
                  "string ids must ascend without repeats and every text be set");                 \
    static_assert(qova_res::dataWellFormed(data),                                                  \
                  "data resources need data, non-empty names and distinct type and name");         \
    QOVA_DEFINE_RESOURCE_TABLE_(strings, qova_res::countOf(strings), data, qova_res::countOf(data))

#define QOVA_DEFINE_STRINGS(strings)                                                               \
    static_assert(qova_res::stringsWellFormed(strings),                                            \
                  "string ids must ascend without repeats and every text be set");                 \
    QOVA_DEFINE_RESOURCE_TABLE_(strings, qova_res::countOf(strings), nullptr, 0)

#define QOVA_DEFINE_DATA(data)                                                                     \
    static_assert(qova_res::dataWellFormed(data),                                                  \
                  "data resources need data, non-empty names and distinct type and name");         \
    QOVA_DEFINE_RESOURCE_TABLE_(nullptr, 0, data, qova_res::countOf(data))
