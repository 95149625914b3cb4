// Tag table, token records, the token pool, circular lists and the reading
// of one token from the spooled stream.
#include "spl/xlcom.h"
#include "spl/xl_token.h"

#include "win/kernel32.h"

#include "common/cmn_bytes.h"

#include <cmath>
#include <cstring>

namespace {

constexpr XlParseRow row(LONG kind, LONG size = 0, LONG count = 0) {
    return {kind, size, count};
}

struct ParseTable {
    XlParseRow rows[256];
    constexpr ParseTable() : rows{} {
        for (int t = 0x41; t <= 0xB9; ++t)
            rows[t] = row(XLK_OPERATOR);
        rows[0xFF] = row(XLK_OPERATOR);
        // Reserved value types: the tag byte alone.
        rows[0xC6] = rows[0xC7] = rows[0xCE] = rows[0xCF] = row(XLK_DATA);
        for (int t = 0xD6; t <= 0xDF; ++t)
            rows[t] = row(XLK_DATA);
        for (int t = 0xE6; t <= 0xEF; ++t)
            rows[t] = row(XLK_DATA);
        const LONG sizes[6] = {1, 2, 4, 2, 4, 4}; // ubyte uint16 uint32 sint16 sint32 real32
        for (int i = 0; i < 6; ++i) {
            rows[0xC0 + i] = row(XLK_DATA, sizes[i], 1);
            rows[0xD0 + i] = row(XLK_DATA, sizes[i], 2);
            rows[0xE0 + i] = row(XLK_DATA, sizes[i], 4);
            rows[0xC8 + i] = row(XLK_ARRAY, sizes[i], -1);
        }
        rows[0xF8] = row(XLK_ATTRIBUTE, 1, 1);
        rows[0xF9] = row(XLK_ATTRIBUTE, 2, 1);
        rows[0xFB] = row(XLK_EMBED, 1, 1);
        rows[0xFA] = row(XLK_EMBED, 4, 1);
    }
};
constexpr ParseTable kTable;

} // namespace

const XlParseRow _XLParseTable[256] = {
#define R(i) kTable.rows[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i)                                                                                     \
    R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

// ---- Tokens -----------------------------------------------------------------

XLData* XLDataAlloc(XlComContext* ctx, DWORD rawSize) {
    XlTokenPool& pool = ctx->reader.pool;
    XLData* t = nullptr;
    LONG slot = -1;
    if (sizeof(XLData) + (ULONGLONG)rawSize <= XL_POOL_SLOT_SIZE && pool.count < XL_POOL_SLOTS) {
        // The first free slot: the lowest clear bit of the in-use mask.
        const DWORD i = (DWORD)__builtin_ctz(~pool.usedMask);
        pool.usedMask |= 1u << i;
        pool.inUse[i] = 1;
        ++pool.count;
        slot = (LONG)i;
        t = reinterpret_cast<XLData*>(pool.slot[i]);
    }
    if (!t) {
        // Not cleared: like a pool slot, the raw bytes are the caller's to
        // fill, and a token's data (an image band) can be large.
        t = static_cast<XLData*>(GlobalAlloc(GMEM_FIXED, sizeof(XLData) + (SIZE_T)rawSize));
        if (!t) return nullptr;
    }
    t->slot = slot;
    t->rawSize = rawSize;
    t->tag = 0;
    t->valueLength = 0;
    t->value = t->raw() + rawSize;
    XLListInit(t);
    return t;
}

namespace {

// The token's block back to the pool or the heap, the token out of no list.
inline void release(XlComContext* ctx, XLData* t) {
    if (t->slot >= 0 && t->slot < (LONG)XL_POOL_SLOTS) {
        XlTokenPool& pool = ctx->reader.pool;
        pool.usedMask &= ~(1u << t->slot);
        pool.inUse[t->slot] = 0;
        --pool.count;
    } else {
        GlobalFree(t);
    }
}

} // namespace

XLData* XLDataFree(XlComContext* ctx, XLData* t) {
    if (!t) return nullptr;
    XLData* next = XLListRemove(t);
    release(ctx, t);
    return next;
}

XLData* XLDataMake(XlComContext* ctx, const BYTE* raw, DWORD rawSize) {
    if (!raw || rawSize == 0) return nullptr;
    const XlParseRow& r = _XLParseTable[raw[0]];
    ULONGLONG header = 1, valueLength = 0;
    switch (r.kind) {
    case XLK_OPERATOR:
        break;
    case XLK_DATA:
    case XLK_ATTRIBUTE:
        valueLength = (ULONGLONG)r.size * (ULONGLONG)r.count;
        break;
    case XLK_ARRAY: {
        if (rawSize < 2) return nullptr;
        const XlParseRow& lr = _XLParseTable[raw[1]];
        if (lr.kind != XLK_DATA || lr.count != 1 || lr.size == 0 || raw[1] == XLT_REAL32)
            return nullptr;
        header = 2 + (ULONGLONG)lr.size;
        if (rawSize < header) return nullptr;
        valueLength = (ULONGLONG)cmn_GetLE(raw + 2, (DWORD)lr.size) * (ULONGLONG)r.size;
        break;
    }
    case XLK_EMBED:
        header = 1 + (ULONGLONG)r.size;
        if (rawSize < header) return nullptr;
        valueLength = cmn_GetLE(raw + 1, (DWORD)r.size);
        break;
    default:
        return nullptr;
    }
    if (header + valueLength != rawSize) return nullptr;
    XLData* t = XLDataAlloc(ctx, rawSize);
    if (!t) return nullptr;
    std::memcpy(t->raw(), raw, rawSize);
    t->tag = raw[0];
    t->valueLength = (DWORD)valueLength;
    t->value = t->raw() + rawSize - t->valueLength;
    return t;
}

XLData* XLDataCopy(XlComContext* ctx, const XLData* t) {
    if (!t) return nullptr;
    XLData* c = XLDataAlloc(ctx, t->rawSize);
    if (!c) return nullptr;
    std::memcpy(c->raw(), t->raw(), t->rawSize);
    c->tag = t->tag;
    c->valueLength = t->valueLength;
    c->value = c->raw() + c->rawSize - c->valueLength;
    return c;
}

bool XLDataIsEqual(const XLData* a, const XLData* b) {
    if (!a || !b) return a == b;
    if (a->rawSize != b->rawSize || a->tag != b->tag || a->valueLength != b->valueLength)
        return false;
    // Most values are a few bytes: compared here rather than by a call.
    if (a->valueLength <= 8) {
        for (DWORD i = 0; i < a->valueLength; ++i)
            if (a->value[i] != b->value[i]) return false;
        return true;
    }
    return std::memcmp(a->value, b->value, a->valueLength) == 0;
}

// ---- Circular lists ---------------------------------------------------------

void XLListInit(XLData* t) {
    t->next = t->prev = t;
}

XLData* XLListAddTail(XLData* list, XLData* item) {
    if (!item) return list;
    if (!list) return item;
    return XLListAddTailList(list, item);
}

XLData* XLListAddTailList(XLData* list, XLData* second) {
    if (!second) return list;
    if (!list) return second;
    XLData* lastA = list->prev;
    XLData* lastB = second->prev;
    lastA->next = second;
    second->prev = lastA;
    lastB->next = list;
    list->prev = lastB;
    return list;
}

bool XLListIsAlone(const XLData* t) {
    return t->next == t;
}

XLData* XLListRemove(XLData* t) {
    if (XLListIsAlone(t)) return nullptr;
    XLData* next = t->next;
    t->prev->next = t->next;
    t->next->prev = t->prev;
    XLListInit(t);
    return next;
}

XLData* XLDataListAddTail(XLData* list, XLData* item) {
    return XLListAddTail(list, item);
}

XLData* XLDataListAddTailList(XLData* list, XLData* second) {
    return XLListAddTailList(list, second);
}

void XLDataListFree(XlComContext* ctx, XLData* list) {
    if (!list) return;
    // The whole list goes: its tokens are not unlinked one by one.
    XLData* t = list;
    do {
        XLData* next = t->next;
        release(ctx, t);
        t = next;
    } while (t != list);
}

XLData* XLDataListCopy(XlComContext* ctx, const XLData* list) {
    if (!list) return nullptr;
    XLData* copy = nullptr;
    const XLData* t = list;
    do {
        XLData* c = XLDataCopy(ctx, t);
        if (!c) {
            XLDataListFree(ctx, copy);
            return nullptr;
        }
        copy = XLListAddTail(copy, c);
        t = t->next;
    } while (t != list);
    return copy;
}

bool XLDataListIsEqual(const XLData* a, const XLData* b) {
    if (!a || !b) return a == b;
    const XLData* x = a;
    const XLData* y = b;
    do {
        if (!XLDataIsEqual(x, y)) return false;
        x = x->next;
        y = y->next;
    } while (x != a && y != b);
    return x == a && y == b;
}

DWORD XLDataListCount(const XLData* list) {
    if (!list) return 0;
    DWORD n = 0;
    const XLData* t = list;
    do {
        ++n;
        t = t->next;
    } while (t != list);
    return n;
}

// ---- Searches ---------------------------------------------------------------

namespace {
template <typename Pred> XLData* findFirst(XLData* list, Pred pred) {
    if (!list) return nullptr;
    XLData* t = list;
    do {
        if (pred(t)) return t;
        t = t->next;
    } while (t != list);
    return nullptr;
}

bool isAttributeId(const XLData* t, BYTE id) {
    return t->tag == XLT_ATTR_UBYTE && t->rawSize == 2 && t->raw()[1] == id;
}
} // namespace

XLData* SearchAttribute(XLData* list, BYTE id) {
    return findFirst(list, [id](XLData* t) { return isAttributeId(t, id); });
}

XLData* SearchEitherAttribute(XLData* list, BYTE a, BYTE b) {
    return findFirst(list,
                     [a, b](XLData* t) { return isAttributeId(t, a) || isAttributeId(t, b); });
}

XLData* SearchAttributeData(XLData* list, BYTE id) {
    XLData* attr = SearchAttribute(list, id);
    // An id at the head has no value in front of it: its prev is the list's
    // last token, which belongs to nobody's attribute.
    if (!attr || attr == list) return nullptr;
    XLData* value = attr->prev;
    return IsDataType(value) ? value : nullptr;
}

XLData* SearchTag(XLData* list, BYTE tag) {
    return findFirst(list, [tag](XLData* t) { return t->tag == tag; });
}

XLData* SearchEmbedData(XLData* list) {
    return findFirst(list, [](XLData* t) { return IsEmbedData(t); });
}

XLData* SearchOperator(XLData* list) {
    return findFirst(list, [](XLData* t) { return IsOperator(t); });
}

// ---- Reading ----------------------------------------------------------------

int GetDataArrayLen(XlComContext* ctx, ULONGLONG* length, BYTE* lengthType, BYTE raw[5],
                    DWORD* rawSize) {
    BYTE type = 0;
    if (XlCom_ReadInput(ctx, &type, 1) != 1) {
        ctx->alive.store(0);
        return 0;
    }
    const XlParseRow& r = _XLParseTable[type];
    if (r.kind != XLK_DATA || r.count != 1 || r.size == 0) {
        ctx->alive.store(0);
        return 0;
    }
    raw[0] = type;
    if (XlCom_ReadInput(ctx, raw + 1, (DWORD)r.size) != (DWORD)r.size) {
        ctx->alive.store(0);
        return 0;
    }
    DWORD bits = cmn_GetLE(raw + 1, (DWORD)r.size);
    ULONGLONG n = 0;
    switch (type) {
    case XLT_SINT16:
        if ((SHORT)(WORD)bits < 0) {
            ctx->alive.store(0);
            return 0;
        }
        n = (WORD)bits;
        break;
    case XLT_SINT32:
        if ((LONG)bits < 0) {
            ctx->alive.store(0);
            return 0;
        }
        n = bits;
        break;
    case XLT_REAL32: {
        // A count given as a real must be a whole number; its bit pattern is
        // no count at all.
        float f;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f) || f < 0 || f != std::floor(f) || f > 4294967295.0f) {
            ctx->alive.store(0);
            return 0;
        }
        n = (ULONGLONG)f;
        break;
    }
    default:
        n = bits;
        break;
    }
    *length = n;
    *lengthType = type;
    *rawSize = 1 + (DWORD)r.size;
    return 1;
}

namespace {

// The kinds whose tokens have a size fixed by the tag: operators, values
// and attribute ids.
constexpr DWORD kFixedKinds = (1u << XLK_OPERATOR) | (1u << XLK_DATA) | (1u << XLK_ATTRIBUTE);

// A token of `rawSize` bytes, `headSize` of them before its value, taken
// from the held buffer, which holds all of it and more.
inline __attribute__((always_inline)) XLData* takeHeld(XlComContext* ctx, DWORD rawSize,
                                                       DWORD headSize) {
    XLData* t = XLDataAlloc(ctx, rawSize);
    if (!t) {
        ctx->alive.store(0);
        return nullptr;
    }
    const size_t held = size_t(ctx->readEnd - ctx->readPos);
    if (t->slot >= 0 && rawSize <= 32 && held >= 32) {
        // A pool slot has room for 32 bytes, and the buffer holds them: a
        // copy of fixed size, past the token's end.
        static_assert(XL_POOL_SLOT_SIZE >= sizeof(XLData) + 32);
        std::memcpy(t->raw(), ctx->readPos, 32);
    } else {
        std::memcpy(t->raw(), ctx->readPos, rawSize);
    }
    t->tag = ctx->readPos[0];
    ctx->readPos += rawSize;
    t->valueLength = rawSize - headSize;
    t->value = t->raw() + headSize;
    return t;
}

} // namespace

XLData* ParseTag(XlComContext* ctx) {
    // A token whose size its first bytes tell is taken straight from the
    // held buffer when it holds the whole token and more, as XlCom_ReadInput
    // would take it: operators, values and attribute ids, and arrays of a
    // small length given as a ubyte or uint16.
    const size_t held = size_t(ctx->readEnd - ctx->readPos);
    if (held > 1 && ctx->alive.load(std::memory_order_relaxed) &&
        !(ctx->flags.load(std::memory_order_relaxed) & XLCOM_FLAG_ABORT)) {
        const BYTE* p = ctx->readPos;
        const XlParseRow& r = _XLParseTable[p[0]];
        if ((1u << r.kind) & kFixedKinds) {
            const DWORD rawSize = 1 + DWORD(r.size * r.count); // at most 17
            if (held > rawSize) return takeHeld(ctx, rawSize, 1);
        } else if (r.kind == XLK_ARRAY && held > 4 && (p[1] == XLT_UBYTE || p[1] == XLT_UINT16)) {
            const DWORD lengthSize = p[1] == XLT_UBYTE ? 1 : 2;
            const DWORD count = p[1] == XLT_UBYTE ? p[2] : DWORD(p[2] | p[3] << 8);
            const DWORD headSize = 2 + lengthSize;
            const DWORD rawSize = headSize + count * DWORD(r.size); // under 2^19
            if (held > rawSize) return takeHeld(ctx, rawSize, headSize);
        }
    }
    BYTE head[8];
    if (XlCom_ReadInput(ctx, head, 1) != 1) return nullptr; // the end of input
    const BYTE tag = head[0];
    const XlParseRow& r = _XLParseTable[tag];
    DWORD headSize = 1;
    ULONGLONG valueLength = 0;
    switch (r.kind) {
    case XLK_OPERATOR:
        break;
    case XLK_DATA:
        valueLength = (ULONGLONG)r.size * (ULONGLONG)r.count;
        break;
    case XLK_ARRAY: {
        ULONGLONG count = 0;
        BYTE type = 0;
        DWORD lenRaw = 0;
        if (!GetDataArrayLen(ctx, &count, &type, head + 1, &lenRaw)) return nullptr;
        headSize += lenRaw;
        valueLength = count * (ULONGLONG)r.size;
        break;
    }
    case XLK_ATTRIBUTE:
        valueLength = (ULONGLONG)r.size; // read below as the token's value
        break;
    case XLK_EMBED:
        if (XlCom_ReadInput(ctx, head + 1, (DWORD)r.size) != (DWORD)r.size) {
            ctx->alive.store(0);
            return nullptr;
        }
        headSize += (DWORD)r.size;
        valueLength = cmn_GetLE(head + 1, (DWORD)r.size);
        break;
    default:
        ctx->alive.store(0);
        return nullptr;
    }
    const ULONGLONG rawSize = headSize + valueLength;
    if (rawSize > XL_TOKEN_MAX_SIZE) {
        ctx->alive.store(0);
        return nullptr;
    }
    XLData* t = XLDataAlloc(ctx, (DWORD)rawSize);
    if (!t) {
        ctx->alive.store(0);
        return nullptr;
    }
    t->tag = tag;
    t->valueLength = (DWORD)valueLength;
    t->value = t->raw() + headSize;
    std::memcpy(t->raw(), head, headSize);
    if (valueLength && XlCom_ReadInput(ctx, t->value, (DWORD)valueLength) != (DWORD)valueLength) {
        XLDataFree(ctx, t);
        ctx->alive.store(0);
        return nullptr;
    }
    return t;
}
