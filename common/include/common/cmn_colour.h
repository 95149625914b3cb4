// Colour helpers shared by the user interface and the spool side: a quick
// test of a user's ICC profile, the per-object colour adjustment ("LCC") and
// flat gray. Pixels are 3 bytes in B, G, R order. User-mode builds only.
#pragma once

#include "win/types.h"

// Results of cil_Check_ICC_Prof.
#define CIL_ICC_OK 0
#define CIL_ICC_NO_PATH (-1)
#define CIL_ICC_CANNOT_OPEN (-2)
#define CIL_ICC_TOO_SHORT (-3)
#define CIL_ICC_CANNOT_CLOSE (-4)
#define CIL_ICC_BAD_SIGNATURE (-5)
#define CIL_ICC_BAD_SPACE_OR_CLASS (-6)
#define CIL_ICC_BAD_PCS (-7)

// The colour adjustment: 16.16 fixed-point coefficients, rows for the output
// channels R, G, B, columns for the inputs R, G, B; then the R, G, B offsets
// (16.16 as well). Owned by the caller.
struct CilLccParam {
    LONG matrix[3][3];
    LONG offset[3];
};
static_assert(sizeof(CilLccParam) == 48, "nine coefficients and three offsets");

// ICC profiles store their numbers big-endian: these swap a value read
// from one into the host's order (and back).
DWORD ReverseEndian32(DWORD v);
WORD ReverseEndian16(WORD v);

// 0 when the profile at the ANSI `path` is an RGB monitor or scanner profile
// with an XYZ or Lab connection space; else one of the CIL_ICC_ codes. Only the
// 128-byte header and the tag count are read.
int cil_Check_ICC_Prof(const char* path);

// Builds the adjustment from brightness, chroma and contrast (each limited to
// -100..100) and the red, green and blue balances. 0, or -1 for a null block.
int cil_Create_LCC_Param_sBGR(CilLccParam* param, short brightness, short chroma, short contrast,
                              short red, short green, short blue);

// Applies `param` to `count` pixels; a null block copies them. Source and
// destination may be the same buffer. Null buffers: nothing happens.
void cil_LCC_Conv_sBGR(const CilLccParam* param, const BYTE* src, BYTE* dst, DWORD count);

// The colour adjustment of gray bytes: out = in x gain + offset, both 16.16.
// Owned by the caller.
struct CilLccGrayParam {
    LONG k;
    LONG offset;
};
static_assert(sizeof(CilLccGrayParam) == 8, "two words");

// Builds the gray adjustment from brightness and contrast (each limited to
// -100..100). 0, or -1 for a null block.
int cil_Create_LCC_Param_sGray(CilLccGrayParam* param, short brightness, short contrast);

// Applies `param` to `count` gray bytes; a null block copies them. Source and
// destination may be the same buffer. Null buffers: nothing happens.
void cil_LCC_Conv_sGray(const CilLccGrayParam* param, const BYTE* src, BYTE* dst, DWORD count);

// Every pixel of `pixelSize` bytes that is not all 255 becomes all 0. The
// destination may be the source.
void cil_ColorToBlack(const BYTE* src, BYTE* dst, WORD width, WORD height, WORD pixelSize);

// width x height pixels to one gray byte each. The destination may be the
// source itself (the gray bytes then fill its start).
void cil_ColorToFlatGray(const BYTE* src, BYTE* dst, WORD width, WORD height);
