// Engine colour translations: from a source bitmap's colours or indexes to
// the device colours of the target's palette.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <atomic>

namespace {

// Registry record of one colour translation. A fixed form, a table and a callback are the three
// ways it can produce a colour, and a callback takes priority over the other two.
struct Xlate {
    XLATEOBJ xo{};
    ULONG form = 0; // STANDIN_XLATE_*, or 0 for a table or a function
    std::vector<ULONG> table;
    STANDIN_XLATE_FN fn = nullptr;
    void* context = nullptr;
};

eng::Registry<Xlate>& xlates() {
    static auto* r = new eng::Registry<Xlate>;
    return *r;
}

// Starts at 1 and is atomic, so translations created on different threads still get distinct iUniq
// values.
std::atomic<ULONG> g_uniq{1};

XLATEOBJ* add(Xlate* x, FLONG fl, USHORT src) {
    x->xo.iUniq = g_uniq++;
    x->xo.flXlate = fl;
    x->xo.iSrcType = src;
    // Every translation made here targets PAL_BGR, whatever its source type.
    x->xo.iDstType = PAL_BGR;
    xlates().add(x);
    return &x->xo;
}

// A 5- or 6-bit channel widened to 8 bits, its top bits repeated below.
ULONG widen(ULONG v, int bits) {
    // The shift right is 2 for five bits and 4 for six. For example, 31 at five bits becomes 248|7
    // = 255, and 16 becomes 128|4 = 132.
    return (v << (8 - bits)) | (v >> (2 * bits - 8));
}

} // namespace

namespace eng {

bool isXlate(const XLATEOBJ* pxlo) {
    return xlates().find(pxlo) != nullptr;
}

} // namespace eng

QOVA_API XLATEOBJ* Standin_XlateCreate(ULONG form) {
    FLONG fl = 0;
    USHORT src = PAL_BGR;
    switch (form) {
    // Only the trivial form carries XO_TRIVIAL. Identity is left without flags because it still
    // clears the top byte.
    case STANDIN_XLATE_TRIVIAL:
        fl = XO_TRIVIAL;
        break;
    case STANDIN_XLATE_IDENTITY:
        break;
    case STANDIN_XLATE_BYTESWAP:
        src = PAL_RGB;
        break;
    case STANDIN_XLATE_565:
    case STANDIN_XLATE_555:
        src = PAL_BITFIELDS;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* x = new Xlate;
    x->form = form;
    return add(x, fl, src);
}

QOVA_API XLATEOBJ* Standin_XlateCreateTable(const ULONG* entries, ULONG count) {
    // No indexed source has more than 256 colours.
    if (!entries || count == 0 || count > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* x = new Xlate;
    x->table.assign(entries, entries + count);
    x->xo.cEntries = count;
    // pulXlate points into the vector's storage, so the table must not be reassigned while the
    // object lives.
    x->xo.pulXlate = x->table.data();
    return add(x, XO_TABLE, PAL_INDEXED);
}

QOVA_API XLATEOBJ* Standin_XlateCreateFunction(STANDIN_XLATE_FN fn, void* context, FLONG flXlate) {
    // A callback translation has no table behind pulXlate, so XO_TABLE is refused. Its source type
    // is left at 0.
    if (!fn || (flXlate & XO_TABLE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* x = new Xlate;
    x->fn = fn;
    x->context = context;
    return add(x, flXlate, 0);
}

QOVA_API BOOL Standin_XlateDelete(XLATEOBJ* pxlo) {
    Xlate* x = xlates().find(pxlo);
    if (!x || !xlates().remove(x)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    delete x;
    return TRUE;
}

QOVA_API long Standin_EngLiveXlates(void) {
    return xlates().size();
}

QOVA_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG c) {
    Xlate* x = xlates().find(pxlo);
    if (!x) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (x->fn) return x->fn(x->context, c);
    switch (x->form) {
    case STANDIN_XLATE_TRIVIAL:
        return c;
    case STANDIN_XLATE_IDENTITY:
        return c & 0x00FFFFFF;
    case STANDIN_XLATE_BYTESWAP:
        // Swaps the red and blue bytes and drops the top byte: 0x12345678 becomes 0x785634.
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    case STANDIN_XLATE_565:
        // Bits 11 to 15 are red, 5 to 10 green and 0 to 4 blue, and each is widened to 8 bits. For
        // example, 0xF800 becomes 0xFF0000.
        return widen(c >> 11 & 31, 5) << 16 | widen(c >> 5 & 63, 6) << 8 | widen(c & 31, 5);
    case STANDIN_XLATE_555:
        return widen(c >> 10 & 31, 5) << 16 | widen(c >> 5 & 31, 5) << 8 | widen(c & 31, 5);
    default:
        // Table translations have form 0 and end up here. An index past the table gives 0 rather
        // than failing.
        return c < x->table.size() ? x->table[c] : 0;
    }
}
