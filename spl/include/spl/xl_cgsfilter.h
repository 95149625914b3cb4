// The graphics-state filter: the spool side's copy of the printer's graphics
// state, through which every operator list passes before it is written, so
// that state operators repeating the state in force are dropped.
#pragma once

#include "spl/xl_token.h"

// A cached attribute value. length is the number of bytes cached; a value is
// the same only when its length and bytes match, so XLCGS_UNKNOWN (a length
// no value has) means "not known, write the next one".
constexpr WORD XLCGS_UNKNOWN = 0xFFFF;
template <WORD N> struct XlCgsEntry {
    WORD length;
    BYTE bytes[N];
};

enum : DWORD {
    XLCGS_CLIP_PAGE = 0, // no clip
    XLCGS_CLIP_RECT = 1,
    XLCGS_CLIP_PATH = 2,
};

// Lives in the job context, zero-filled with it. Until the first initcgs
// (and again after a PopGS) the state is not known and every list is written.
struct XlCgsCache {
    DWORD known;
    XlCgsEntry<1> colorSpace;
    XlCgsEntry<1> paletteDepth;
    XlCgsEntry<768> palette; // length 0: no palette in force
    XLData* brushList;       // the last SetColorSpace + SetBrushSource written
    XLData* penList;
    XlCgsEntry<1> fillMode;
    XlCgsEntry<2> miterInt;  // MiterLength as uint16
    XlCgsEntry<4> miterReal; // MiterLength as real32
    XlCgsEntry<1> lineCap;
    XlCgsEntry<1> lineJoin;
    XlCgsEntry<40> dash; // length 0: solid line
    XlCgsEntry<2> dashOffset;
    XlCgsEntry<2> penWidth;
    DWORD clipState;
    XlCgsEntry<1> clipMode;
    XlCgsEntry<1> clipRegion;
    XlCgsEntry<8> clipBox;
    XlCgsEntry<1> paintTxMode;
    XlCgsEntry<1> sourceTxMode;
    XlCgsEntry<1> rop;
    DWORD defaultCtm; // 1 while the page default transform is in force
};

// Results of comparing one attribute with its cache.
enum : int {
    XLCGS_SAME = 1,
    XLCGS_CHANGED = 2,    // stored
    XLCGS_MISSING = 3,    // no such attribute
    XLCGS_WRONG = 4,      // another type, or longer than the room
    XLCGS_UNCACHEABLE = 5 // shorter than the room
};
// Compares the value of attribute id (of type tag) with cache[0..cachedLength)
// and stores it when its length equals the room; *storedLength is the length
// stored, or -1 when nothing was.
int SetCgsData(XLData* list, BYTE id, BYTE tag, BYTE* cache, LONG cachedLength, LONG room,
               LONG* storedLength);

// Non-zero: write the list (possibly shortened); 0: drop it.
int IsNewXLCGSAttr(XlComContext* ctx, XLOperator* op);
// Resets the cache to the printer's state at a fresh graphics state.
int InitXLCGS(XlComContext* ctx);
// Frees the cached brush and pen lists.
void ExitXLCGS(XlComContext* ctx);
