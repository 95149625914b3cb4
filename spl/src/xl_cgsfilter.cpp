// The graphics-state filter. Every doubt (a missing, wrongly typed or
// uncacheable value) counts as a change: the operator is written and the
// cached value forgotten, so a stale entry never drops a later operator.
#include "spl/xlcom.h"
#include "spl/xl_cgsfilter.h"

#include "gdi/xl_tags.h"

#include <cstring>

namespace {

// Marks the group of an image-link list for the colour-space comparison.
constexpr BYTE TAG2_LINK_GROUP = 0xB0;

// SetCgsData against an entry: a changed value is stored, anything that was
// not stored leaves the entry unknown.
template <WORD N> int compare(XLData* list, BYTE id, BYTE tag, XlCgsEntry<N>& e) {
    LONG stored = -1;
    int r = SetCgsData(list, id, tag, e.bytes, e.length, N, &stored);
    if (r == XLCGS_CHANGED)
        e.length = (WORD)stored;
    else if (r != XLCGS_SAME)
        e.length = XLCGS_UNKNOWN;
    return r;
}

template <WORD N> void setEntry(XlCgsEntry<N>& e, const void* bytes) {
    std::memcpy(e.bytes, bytes, N);
    e.length = N;
}

void forgetLists(XlComContext* ctx, XlCgsCache* c) {
    XLDataListFree(ctx, c->brushList);
    XLDataListFree(ctx, c->penList);
    c->brushList = c->penList = nullptr;
}

// Written unless the one attribute is the same.
int unlessSame(XLData* list, BYTE id, BYTE tag, XlCgsEntry<1>& e) {
    return compare(list, id, tag, e) != XLCGS_SAME;
}

// ---- Handlers ---------------------------------------------------------------

int XlCgs_BeginPage(XlCgsCache*, XLOperator*) {
    return 1;
}

int XlCgs_SetPathToClip(XlCgsCache* c, XLOperator*) {
    c->clipState = XLCGS_CLIP_PATH;
    return 1;
}

int XlCgs_EndPage(XlComContext* ctx, XlCgsCache* c, XLOperator*) {
    forgetLists(ctx, c);
    return 1;
}

int XlCgs_SetClipIntersect(XlCgsCache* c, XLOperator* op) {
    c->clipState = XLCGS_CLIP_PATH;
    compare(op->list, XLA_ClipRegion, XLT_UBYTE, c->clipRegion);
    return 1;
}

int XlCgs_SetClipRectangle(XlCgsCache* c, XLOperator* op) {
    bool wasRect = c->clipState == XLCGS_CLIP_RECT;
    int region = compare(op->list, XLA_ClipRegion, XLT_UBYTE, c->clipRegion);
    int box = compare(op->list, XLA_BoundingBox, XLT_SINT16_BOX, c->clipBox);
    c->clipState = XLCGS_CLIP_RECT;
    return !(wasRect && region == XLCGS_SAME && box == XLCGS_SAME);
}

int XlCgs_SetClipToPage(XlCgsCache* c, XLOperator*) {
    if (c->clipState == XLCGS_CLIP_PAGE) return 0;
    c->clipState = XLCGS_CLIP_PAGE;
    return 1;
}

int XlCgs_SetFillMode(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_FillMode, XLT_UBYTE, c->fillMode);
}
int XlCgs_SetLineCap(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_LineCapStyle, XLT_UBYTE, c->lineCap);
}
int XlCgs_SetLineJoin(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_LineJoinStyle, XLT_UBYTE, c->lineJoin);
}
int XlCgs_SetPaintTxMode(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_TxMode, XLT_UBYTE, c->paintTxMode);
}
int XlCgs_SetSourceTxMode(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_TxMode, XLT_UBYTE, c->sourceTxMode);
}
int XlCgs_SetRop(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_ROP3, XLT_UBYTE, c->rop);
}
int XlCgs_SetClipMode(XlCgsCache* c, XLOperator* op) {
    return unlessSame(op->list, XLA_ClipMode, XLT_UBYTE, c->clipMode);
}
int XlCgs_SetPenWidth(XlCgsCache* c, XLOperator* op) {
    return compare(op->list, XLA_PenWidth, XLT_UINT16, c->penWidth) != XLCGS_SAME;
}

int XlCgs_SetMiterLimit(XlCgsCache* c, XLOperator* op) {
    XLData* v = SearchAttributeData(op->list, XLA_MiterLength);
    if (v && v->tag == XLT_UINT16) {
        if (compare(op->list, XLA_MiterLength, XLT_UINT16, c->miterInt) == XLCGS_SAME) return 0;
        c->miterReal.length = XLCGS_UNKNOWN;
    } else if (v && v->tag == XLT_REAL32) {
        if (compare(op->list, XLA_MiterLength, XLT_REAL32, c->miterReal) == XLCGS_SAME) return 0;
        c->miterInt.length = XLCGS_UNKNOWN;
    } else {
        c->miterInt.length = c->miterReal.length = XLCGS_UNKNOWN;
    }
    return 1;
}

int XlCgs_SetLineDash(XlCgsCache* c, XLOperator* op) {
    if (SearchAttribute(op->list, XLA_SolidLine)) {
        if (c->dash.length == 0) return 0;
        c->dash.length = 0;
        return 1;
    }
    int dash = compare(op->list, XLA_LineDashStyle, XLT_UINT16_ARRAY, c->dash);
    int offset;
    if (SearchAttribute(op->list, XLA_DashOffset)) {
        offset = compare(op->list, XLA_DashOffset, XLT_UINT16, c->dashOffset);
    } else {
        // Without an offset the printer starts the dash at 0.
        static const BYTE zero[2] = {0, 0};
        offset = c->dashOffset.length == 2 && std::memcmp(c->dashOffset.bytes, zero, 2) == 0
                     ? XLCGS_SAME
                     : XLCGS_CHANGED;
        setEntry(c->dashOffset, zero);
    }
    return !(dash == XLCGS_SAME && offset == XLCGS_SAME);
}

int XlCgs_SetPageDefaultCTM(XlCgsCache* c, XLOperator*) {
    if (c->defaultCtm == 1) return 0;
    c->defaultCtm = 1;
    c->clipBox.length = XLCGS_UNKNOWN; // the same box now lies elsewhere
    return 1;
}

int XlCgs_SetPageScale(XlCgsCache* c, XLOperator*) {
    c->defaultCtm = 0;
    c->clipBox.length = XLCGS_UNKNOWN;
    return 1;
}

// The colour space and palette of a SetColorSpace list: 1 changed (stored),
// 0 the same as in force.
int colorSpaceChanged(XlCgsCache* c, XLData* list) {
    int space = compare(list, XLA_ColorSpace, XLT_UBYTE, c->colorSpace);
    bool hasPalette = SearchEitherAttribute(list, XLA_PaletteDepth, XLA_PaletteData) != nullptr;
    if (!hasPalette) {
        // Dropping it would leave the printer's palette in force.
        bool paletteInForce = c->palette.length != 0;
        c->palette.length = 0;
        c->paletteDepth.length = XLCGS_UNKNOWN;
        return space != XLCGS_SAME || paletteInForce;
    }
    int depth = compare(list, XLA_PaletteDepth, XLT_UBYTE, c->paletteDepth);
    int palette = compare(list, XLA_PaletteData, XLT_UBYTE_ARRAY, c->palette);
    return !(space == XLCGS_SAME && depth == XLCGS_SAME && palette == XLCGS_SAME);
}

// Splits the list behind its first SetColorSpace: *rest gets what follows.
XLData* splitColorSpace(XLData* list, XLData** rest) {
    *rest = nullptr;
    XLData* t = list;
    do {
        if (t->tag == XLO_SetColorSpace) break;
        t = t->next;
    } while (t != list);
    if (t->tag != XLO_SetColorSpace || t->next == list) return list;
    XLData* second = t->next;
    XLData* last = list->prev;
    t->next = list;
    list->prev = t;
    second->prev = last;
    last->next = second;
    *rest = second;
    return list;
}

// A list against the cached one in a single walk: the same; copied over the
// cached one in the blocks it holds, from the first token that differs on,
// when both have the same number of tokens of the same sizes, as one brush
// after another mostly has; or neither, with nothing copied.
enum class Cached { Same, CopiedOver, Differs };
Cached compareOrCopy(XLData* cached, const XLData* list) {
    const XLData* from = list;
    XLData* to = cached;
    const XLData* firstFrom = nullptr;
    XLData* firstTo = nullptr;
    do {
        if (to->rawSize != from->rawSize) return Cached::Differs;
        if (!firstFrom && !XLDataIsEqual(to, from)) {
            firstFrom = from;
            firstTo = to;
        }
        from = from->next;
        to = to->next;
    } while (from != list && to != cached);
    if (from != list || to != cached) return Cached::Differs;
    if (!firstFrom) return Cached::Same;
    // The tokens before the first difference are the same to the byte.
    for (from = firstFrom, to = firstTo; from != list; from = from->next, to = to->next) {
        // Pool slots have room for 32 bytes each: small tokens are copied
        // with one move of fixed size.
        if (to->slot >= 0 && from->slot >= 0 && from->rawSize <= 32)
            std::memcpy(to->raw(), from->raw(), 32);
        else
            std::memcpy(to->raw(), from->raw(), from->rawSize);
        to->tag = from->tag;
        to->valueLength = from->valueLength;
        to->value = to->raw() + to->rawSize - to->valueLength;
    }
    return Cached::CopiedOver;
}

int XlCgs_SetColorSpace(XlComContext* ctx, XlCgsCache* c, XLOperator* op) {
    XLData** cached = nullptr;
    if (op->tag2 == XLO_SetBrushSource) cached = &c->brushList;
    if (op->tag2 == XLO_SetPenSource) cached = &c->penList;
    if (cached) {
        const Cached was = *cached ? compareOrCopy(*cached, op->list) : Cached::Differs;
        if (was == Cached::Same) return 0;
        if (was == Cached::Differs) {
            XLDataListFree(ctx, *cached);
            *cached = XLDataListCopy(ctx, op->list); // null when out of memory: nothing cached
        }
    }

    XLData* rest = nullptr;
    XLData* head = splitColorSpace(op->list, &rest);
    bool changed;
    if (op->tag2 != XLO_SetColorSpace && op->tag2 != TAG2_LINK_GROUP && rest &&
        SearchEitherAttribute(rest, XLA_NullBrush, XLA_NullPen))
        changed = false; // nothing is painted in that colour space
    else
        changed = colorSpaceChanged(c, head) != 0;

    if (changed || !rest) {
        op->list = XLListAddTailList(head, rest);
        return changed ? 1 : 0;
    }
    XLDataListFree(ctx, head);
    op->list = rest;
    return 1;
}

// Operators that leave the printer's cursor where it is (images are drawn
// at the cursor and do not move it).
bool keepsCursor(BYTE tag) {
    switch (tag) {
    case XLO_SetColorSpace:
    case XLO_SetBrushSource:
    case XLO_SetPenSource:
    case XLO_SetROP:
    case XLO_SetPaintTxMode:
    case XLO_SetSourceTxMode:
    case XLO_BeginImage:
    case XLO_ReadImage:
    case XLO_EndImage:
    case XLO_Comment:
        return true;
    default:
        return false;
    }
}

// The bytes of a SetCursor group, kept to find the same position again.
struct CursorBytes {
    static constexpr DWORD ROOM = 32;
    BYTE bytes[ROOM];
    DWORD size = 0; // 0: no position known
    bool same(const XLData* group) const {
        DWORD at = 0;
        const XLData* t = group;
        do {
            if (at + t->rawSize > size || std::memcmp(bytes + at, t->raw(), t->rawSize) != 0)
                return false;
            at += t->rawSize;
            t = t->next;
        } while (t != group);
        return at == size;
    }
    void keep(const XLData* group) {
        size = 0;
        const XLData* t = group;
        do {
            if (size + t->rawSize > ROOM) {
                size = 0;
                return;
            }
            std::memcpy(bytes + size, t->raw(), t->rawSize);
            size += t->rawSize;
            t = t->next;
        } while (t != group);
    }
};

// An image-link list: each group (an operator with its attributes and the
// data right behind it) is judged on its own; repeats are dropped, the rest
// is written. A SetCursor to the position the cursor already has is a
// repeat too.
int XlCgs_SetCursorLink(XlComContext* ctx, XLOperator* op) {
    XLData* kept = nullptr;
    XLData* list = op->list;
    CursorBytes cursor;
    while (list) {
        XLData* t = list;
        while (!IsOperator(t) && t->next != list)
            t = t->next;
        if (!IsOperator(t)) {
            XLDataListFree(ctx, list); // attributes without an operator
            break;
        }
        XLData* end = t;
        if (end->next != list && IsEmbedData(end->next)) end = end->next;
        XLData* rest = nullptr;
        if (end->next != list) {
            rest = end->next;
            XLData* last = list->prev;
            end->next = list;
            list->prev = end;
            rest->prev = last;
            last->next = rest;
        }
        XLOperator group{list, t->tag, TAG2_LINK_GROUP};
        bool repeat = false;
        if (t->tag == XLO_SetCursor) {
            repeat = cursor.size != 0 && cursor.same(list);
            if (!repeat) cursor.keep(list);
        } else if (!keepsCursor(t->tag)) {
            cursor.size = 0;
        }
        if (!repeat && IsNewXLCGSAttr(ctx, &group))
            kept = XLListAddTailList(kept, group.list);
        else
            XLDataListFree(ctx, group.list);
        list = rest;
    }
    op->list = kept;
    return kept != nullptr;
}

} // namespace

int SetCgsData(XLData* list, BYTE id, BYTE tag, BYTE* cache, LONG cachedLength, LONG room,
               LONG* storedLength) {
    *storedLength = -1;
    XLData* v = SearchAttributeData(list, id);
    if (!v) return XLCGS_MISSING;
    if (v->tag != tag || v->valueLength > (DWORD)room) return XLCGS_WRONG;
    if ((LONG)v->valueLength == cachedLength && std::memcmp(v->value, cache, v->valueLength) == 0)
        return XLCGS_SAME;
    if ((LONG)v->valueLength == room) {
        std::memcpy(cache, v->value, v->valueLength);
        *storedLength = (LONG)v->valueLength;
        return XLCGS_CHANGED;
    }
    return XLCGS_UNCACHEABLE;
}

int InitXLCGS(XlComContext* ctx) {
    XlCgsCache* c = &ctx->cgs;
    XLData* brush = c->brushList;
    XLData* pen = c->penList;
    std::memset(c, 0, sizeof *c);
    c->brushList = brush; // the brush and pen live until EndPage
    c->penList = pen;
    c->known = 1;
    const BYTE rgb = 2, zero8 = 0, rop = 252;
    const BYTE zero16[2] = {0, 0}, ten16[2] = {10, 0}, one16[2] = {1, 0};
    const float tenReal = 10.0f;
    const BYTE box[8] = {};
    setEntry(c->colorSpace, &rgb);
    setEntry(c->paletteDepth, &zero8);
    c->palette.length = 0;
    setEntry(c->fillMode, &zero8);
    setEntry(c->miterInt, ten16);
    setEntry(c->miterReal, &tenReal);
    setEntry(c->lineCap, &zero8);
    setEntry(c->lineJoin, &zero8);
    c->dash.length = 0;
    setEntry(c->dashOffset, zero16);
    setEntry(c->penWidth, one16);
    c->clipState = XLCGS_CLIP_PAGE;
    setEntry(c->clipMode, &zero8);
    setEntry(c->clipRegion, &zero8);
    setEntry(c->clipBox, box);
    setEntry(c->paintTxMode, &zero8);
    setEntry(c->sourceTxMode, &zero8);
    setEntry(c->rop, &rop);
    c->defaultCtm = 1;
    return 1;
}

void ExitXLCGS(XlComContext* ctx) {
    forgetLists(ctx, &ctx->cgs);
}

int IsNewXLCGSAttr(XlComContext* ctx, XLOperator* op) {
    if (!op->list) return 0;
    XlCgsCache* c = &ctx->cgs;
    switch (op->tag) {
    case XLO_KMUMComm:
        return 0; // never reaches the printer
    case XLO_EndPage:
        return XlCgs_EndPage(ctx, c, op);
    case XLO_PopGS:
        // The printer goes back to a state the cache did not follow.
        forgetLists(ctx, c);
        c->known = 0;
        return 1;
    case XLO_SetBrushSource:
        // A brush set without its colour space is not the cached one.
        XLDataListFree(ctx, c->brushList);
        c->brushList = nullptr;
        return 1;
    case XLO_SetPenSource:
        XLDataListFree(ctx, c->penList);
        c->penList = nullptr;
        return 1;
    case XLO_SetCursor:
        if (op->tag2 == XLO_EndImage) return XlCgs_SetCursorLink(ctx, op);
        return 1;
    default:
        break;
    }
    if (!c->known) return 1;
    switch (op->tag) {
    case XLO_BeginPage:
        return XlCgs_BeginPage(c, op);
    case XLO_SetPathToClip:
        return XlCgs_SetPathToClip(c, op);
    case XLO_SetClipReplace:
    case XLO_SetClipIntersect:
        return XlCgs_SetClipIntersect(c, op);
    case XLO_SetClipRectangle:
        return XlCgs_SetClipRectangle(c, op);
    case XLO_SetClipToPage:
        return XlCgs_SetClipToPage(c, op);
    case XLO_SetColorSpace:
        return XlCgs_SetColorSpace(ctx, c, op);
    case XLO_SetFillMode:
        return XlCgs_SetFillMode(c, op);
    case XLO_SetLineDash:
        return XlCgs_SetLineDash(c, op);
    case XLO_SetLineCap:
        return XlCgs_SetLineCap(c, op);
    case XLO_SetLineJoin:
        return XlCgs_SetLineJoin(c, op);
    case XLO_SetMiterLimit:
        return XlCgs_SetMiterLimit(c, op);
    case XLO_SetPageDefaultCTM:
        return XlCgs_SetPageDefaultCTM(c, op);
    case XLO_SetPageOrigin:
    case XLO_SetPageRotation:
    case XLO_SetPageScale:
        return XlCgs_SetPageScale(c, op);
    case XLO_SetPaintTxMode:
        return XlCgs_SetPaintTxMode(c, op);
    case XLO_SetPenWidth:
        return XlCgs_SetPenWidth(c, op);
    case XLO_SetROP:
        return XlCgs_SetRop(c, op);
    case XLO_SetSourceTxMode:
        return XlCgs_SetSourceTxMode(c, op);
    case XLO_SetClipMode:
        return XlCgs_SetClipMode(c, op);
    default:
        return 1;
    }
}
