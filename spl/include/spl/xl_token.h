// The PCL XL token reader of the spool side: the tag table, the token
// records and their pool, the circular token lists, the grouping of tokens
// into operator lists and the dispatch of each list through the stages.
//
// The spooled stream is outside input: every length is checked against what
// the stream and a fixed cap allow before anything is allocated or read.
#pragma once

#include "gdi/xl_tags.h"
#include "win/types.h"

struct XlComContext;

// Kinds of the tag table.
enum : LONG {
    XLK_INVALID = 0,
    XLK_OPERATOR = 1,
    XLK_DATA = 2,
    XLK_ARRAY = 3,
    XLK_ATTRIBUTE = 4,
    XLK_EMBED = 5,
};

// One row per tag byte: {kind, element size in bytes, element count}; arrays
// count -1, reserved value types size 0 (the tag byte alone).
struct XlParseRow {
    LONG kind;
    LONG size;
    LONG count;
};
extern const XlParseRow _XLParseTable[256];

// Tag, attribute and operator values are the renderer's own (gdi/xl_tags.h):
// both ends of the stream speak from one table.

// Largest token the reader accepts (raw bytes). A whole uncompressed page
// image of a large sheet stays below it; a length beyond it is taken as a
// corrupt stream rather than an allocation attempt.
constexpr ULONGLONG XL_TOKEN_MAX_SIZE = 0x40000000;

// One token. The raw bytes, tag first, follow the record in the same block,
// so a token never moves while it is in a list and is written out unchanged.
struct XLData {
    XLData* next;
    XLData* prev;
    LONG slot;     // pool slot 0..15, or -1 for a block of its own
    DWORD rawSize; // bytes of the token as it stands in the stream
    BYTE tag;
    DWORD valueLength; // bytes of the value or embedded data; 0 for operators
    BYTE* value;       // raw() + rawSize - valueLength
    BYTE* raw() { return reinterpret_cast<BYTE*>(this + 1); }
    const BYTE* raw() const { return reinterpret_cast<const BYTE*>(this + 1); }
};

// Most tokens are a few bytes: these slots keep them out of the allocator.
constexpr DWORD XL_POOL_SLOTS = 16;
constexpr DWORD XL_POOL_SLOT_SIZE = 256;
struct XlTokenPool {
    alignas(16) BYTE slot[XL_POOL_SLOTS][XL_POOL_SLOT_SIZE];
    DWORD inUse[XL_POOL_SLOTS];
    DWORD count;
    DWORD usedMask; // bit i set while slot i is in use
};
static_assert(XL_POOL_SLOTS <= 32, "the in-use mask is one word");

// The token reader's share of the job context, zero-filled with it.
struct XlReaderState {
    XlTokenPool pool;
    DWORD baseTick; // tick of the last unlabelled time stamp
};

// One operator list on its way through the stages.
struct XLOperator {
    XLData* list; // first token; null once a stage has taken the tokens
    BYTE tag;     // operator tag the stages dispatch on
    BYTE tag2;    // the list's own operator when the colour stage joined a
                  // held SetColorSpace in front of it; 0 on entry
};

// ---- Tokens -----------------------------------------------------------------
inline LONG XlTagKind(BYTE tag) {
    return _XLParseTable[tag].kind;
}
inline bool IsOperator(const XLData* t) {
    return XlTagKind(t->tag) == XLK_OPERATOR;
}
inline bool IsDataType(const XLData* t) {
    LONG k = XlTagKind(t->tag);
    return k == XLK_DATA || k == XLK_ARRAY;
}
inline bool IsAttribute(const XLData* t) {
    return XlTagKind(t->tag) == XLK_ATTRIBUTE;
}
inline bool IsEmbedData(const XLData* t) {
    return XlTagKind(t->tag) == XLK_EMBED;
}

// A token of rawSize raw bytes, not cleared, alone in its list; null when out
// of memory.
XLData* XLDataAlloc(XlComContext* ctx, DWORD rawSize);
// A token from its raw bytes (tag first), with value length and pointer set
// from the table; null when out of memory or the bytes are no whole token.
XLData* XLDataMake(XlComContext* ctx, const BYTE* raw, DWORD rawSize);
// Unlinks and frees a token; returns the next token of its list, null when
// it was alone. Null is allowed.
XLData* XLDataFree(XlComContext* ctx, XLData* t);
XLData* XLDataCopy(XlComContext* ctx, const XLData* t);
bool XLDataIsEqual(const XLData* a, const XLData* b);

// ---- Circular lists ---------------------------------------------------------
void XLListInit(XLData* t);
// Returns the list, or the item when the list was empty.
XLData* XLListAddTail(XLData* list, XLData* item);
// Splices the second list behind the first; returns the joined list.
XLData* XLListAddTailList(XLData* list, XLData* second);
bool XLListIsAlone(const XLData* t);
// Unlinks a token; returns the next one, or null when it was alone.
XLData* XLListRemove(XLData* t);

XLData* XLDataListAddTail(XLData* list, XLData* item);
XLData* XLDataListAddTailList(XLData* list, XLData* second);
void XLDataListFree(XlComContext* ctx, XLData* list);
// A copy of the whole list; null (nothing left allocated) when out of memory.
XLData* XLDataListCopy(XlComContext* ctx, const XLData* list);
// Same length and every pair equal.
bool XLDataListIsEqual(const XLData* a, const XLData* b);
DWORD XLDataListCount(const XLData* list);

// ---- Searches (each walks the list once from its first token) ---------------
// The one-byte attribute-id token for id; two-byte ids are never matched.
XLData* SearchAttribute(XLData* list, BYTE id);
// The first one-byte attribute-id token for a or for b.
XLData* SearchEitherAttribute(XLData* list, BYTE a, BYTE b);
// The value of that attribute: the data token just before its id; null when
// the attribute is missing or nothing of a data type stands before it.
XLData* SearchAttributeData(XLData* list, BYTE id);
XLData* SearchTag(XLData* list, BYTE tag);
XLData* SearchEmbedData(XLData* list);
XLData* SearchOperator(XLData* list);

// ---- Reading ----------------------------------------------------------------
// The next token; null at the end of input (alive unchanged) or on a
// malformed stream or out of memory (alive cleared).
XLData* ParseTag(XlComContext* ctx);
// Reads an array's length: its type byte and value. 1, or 0 with alive
// cleared. *raw receives the type byte and the length bytes as read,
// *rawSize their number.
int GetDataArrayLen(XlComContext* ctx, ULONGLONG* length, BYTE* lengthType, BYTE raw[5],
                    DWORD* rawSize);

// ---- Dispatch ---------------------------------------------------------------
// Sends one list through the stages and writes or frees it. Returns 0.
int ParseOperator(XlComContext* ctx, BYTE opTag, XLData* list);
// Executes one private command; may replace op->list (a time stamp becomes a
// Comment).
void ParseJVNTKMUMComm(XlComContext* ctx, XLOperator* op);
// Writes every token's raw bytes and frees them.
void OutputOperator(XlComContext* ctx, XLData* list);
// The list through the graphics-state filter: what it keeps is written, the
// rest freed; op->list is null afterwards.
void WriteOperator(XlComContext* ctx, XLOperator* op);
void FreeOperator(XlComContext* ctx, XLData* list);

// How the parser thread treats what it reads.
enum XlParseMode {
    XLPARSE_FULL = 0,      // group and dispatch every list through the stages
    XLPARSE_LISTS_OUT = 3, // group and write every list unchanged
    XLPARSE_LISTS_DROP = 4,
    XLPARSE_TOKENS_OUT = 5, // write every token unchanged as it is read
    XLPARSE_TOKENS_DROP = 6,
};
// Reads the stream to its end (or the first failure) in the given mode.
// Returns 1 when the stream ended normally, 0 when the job failed.
int XlParseStream(XlComContext* ctx, int mode);
