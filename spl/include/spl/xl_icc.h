// ICC colour matching on the spool side: a colour-space-transform block (CST
// block) built from a simulated monitor (white point and gamma) or from a
// user's ICC profile, and the conversion of B, G, R pixels through it into
// sRGB. A block is a 3 x 3 matrix or a 17 x 17 x 17 table behind three tone
// curves. Profiles are outside input: every count, offset and size in one is
// checked against the file before it is used.
#pragma once

#include "win/types.h"

#include <array>
#include <cstddef>

struct XlComContext;

// Modes of a CST block.
constexpr LONG CIL_CST_MATRIX = 0;
constexpr LONG CIL_CST_TABLE = 1;
constexpr LONG CIL_CST_UNUSABLE = -1; // pixels are copied unchanged

// The table: 17 x 17 x 17 nodes of three 16-bit outputs (R, G, B), node
// index ((r x 17 + g) x 17 + b) x 3.
constexpr int CIL_CST_GRID = 17;
constexpr size_t CIL_CST_TABLE_WORDS = CIL_CST_GRID * CIL_CST_GRID * CIL_CST_GRID * 3;
static_assert(CIL_CST_TABLE_WORDS * 2 == 29478);

// One block per use, zero-filled by its owner.
struct CilCstParam {
    WORD trc[3][256];   // R, G, B: 8-bit input -> 16-bit linear value
    LONG matrix[3][3];  // 16.16; rows the outputs R, G, B, columns the inputs
    WORD* table;        // CIL_CST_TABLE_WORDS words from cil_MAlloc, or null
    LONG mode;          // CIL_CST_MATRIX, CIL_CST_TABLE or CIL_CST_UNUSABLE
    LONG corner[8][3];  // matrix outputs at the corners of [0xEFFF, 0xFFFF]^3
    DWORD whiteCorrect; // 1: near-white inputs are blended into white
};

// Results of cil_Create_CST_Param_Prof (and -1 of the other builders).
constexpr int CIL_CST_OK = 0;
constexpr int CIL_CST_NO_BLOCK = -1;
constexpr int CIL_CST_CANNOT_OPEN = -2;
constexpr int CIL_CST_SHORT = -3;
constexpr int CIL_CST_CANNOT_CLOSE = -4;
constexpr int CIL_CST_BAD_SIGNATURE = -5;
constexpr int CIL_CST_BAD_SPACE_OR_CLASS = -6;
constexpr int CIL_CST_BAD_PCS_OR_TAGS = -7;
constexpr int CIL_CST_NO_MEMORY = -8;

// The largest profile we read; real ones are far smaller.
constexpr DWORD CIL_ICC_MAX_BYTES = 64u << 20;

// The white points (Kelvin) and gammas (x 10) the settings index.
extern const WORD wWhitePointTable[3];
extern const WORD wGammaTable[5];

// ---- Building and using a block ---------------------------------------------
// A simulated monitor: white point 5000, 6500 or 9300, gamma x 10 one of
// wGammaTable. 0, or -1 (null block, other values: the block is unusable).
int cil_Create_CST_Param_WpGm(CilCstParam* param, WORD whitePoint, WORD gamma);
// The RGB monitor or scanner profile at the ANSI `path`. 0 or one of the
// CIL_CST_ codes; on any failure the block is unusable.
int cil_Create_CST_Param_Prof(CilCstParam* param, const char* path);
// `count` B, G, R pixels from src into dst (which may be src), still B, G,
// R. A null or unusable block copies.
void cil_CST_Conv_sBGR(const CilCstParam* param, const BYTE* src, BYTE* dst, DWORD count);
// Frees the table: the block is unusable, white correction off. 0, or -1
// for a null block.
int cil_Dispose_CST_Param(CilCstParam* param);

// Zero-filled moveable global memory, locked while in use.
void* cil_MAlloc(size_t bytes);
void cil_MFree(void* p);

// ---- The built-in data ----------------------------------------------------------
struct CilXYZ {
    double X, Y, Z;
};
struct CilXY {
    double x, y;
};
extern const CilXYZ _sRedXYZ, _sGreenXYZ, _sBlueXYZ;
extern const CilXYZ _d50RedXYZ, _d50GreenXYZ, _d50BlueXYZ;
extern const CilXYZ _k9300RedXYZ, _k9300GreenXYZ, _k9300BlueXYZ;
extern const CilXYZ _d50XYZ, _d65XYZ, _k9300XYZ;
extern const double _XYZ2sRGBMatrix[3][3];
extern const CilXY _wtRedxy, _wtGreenxy, _wtBluexy;
// The five gamma curves (1.0, 1.4, 1.8, 2.2, 2.6) and the sRGB encoding of
// a 12-bit linear value, made from their formulas on first use.
using CilTrc = std::array<WORD, 256>;
const CilTrc& _gamma10TRC();
const CilTrc& _gamma14TRC();
const CilTrc& _gamma18TRC();
const CilTrc& _gamma22TRC();
const CilTrc& _gamma26TRC();
const std::array<BYTE, 4096>& _XYZ2sRGBTrc();

// ---- Helpers ----------------------------------------------------------------------
// Reads until `bytes` are in or the file ends; the bytes read.
DWORD huge_read(HANDLE file, void* buffer, DWORD bytes);
// A curve of `count` big-endian entries (for count 1 a u8.8 gamma) into trc.
void TrcTag2Trc(const BYTE* entries, DWORD count, WORD trc[256]);
void Gamma2Lut(double gamma, WORD trc[256]);
// Resamples a table of srcLen entries to n (srcLen, n >= 2); the 16-bit
// table is big-endian as stored, the 8-bit one counts each byte x 256.
void MakeLutfromMft16Table(const BYTE* src, DWORD srcLen, WORD* dst, DWORD n);
void MakeLutfromMft8Table(const BYTE* src, DWORD srcLen, WORD* dst, DWORD n);
// The g^3 x 3 grid at (x, y, z) in 0..1, each output rounded.
void TetraHydraHokanMft16(const BYTE* grid, DWORD g, double x, double y, double z, WORD out[3]);
void TetraHydraHokanMft8(const BYTE* grid, DWORD g, double x, double y, double z, WORD out[3]);

// A lut16 ("mft2") or lut8 ("mft1") tag, its tables located and checked.
struct CilMft {
    DWORD grid;          // grid points per input
    DWORD inLen, outLen; // table lengths
    const BYTE* in[3];   // input tables
    const BYTE* clut;    // grid^3 x 3 entries
    const BYTE* out[3];  // output tables
    bool wide;           // lut16
};
// FALSE when the tag is not 3 in, 3 out, 2..255 grid points and 2..4096
// table entries, or its tables do not fit its `size` bytes.
BOOL Lut16Type2Mft(const BYTE* tag, DWORD size, CilMft* mft);
BOOL Lut8Type2Mft(const BYTE* tag, DWORD size, CilMft* mft);
// The table and the block's curves from a lut; -7 when the white gives no
// finite matrix, -8 out of memory, 0 done.
int MakeRGB2sRGBDlutFromLut16(CilCstParam* param, const CilMft& mft, const CilXYZ& white, bool lab);
int MakeRGB2sRGBDlutFromLut8(CilCstParam* param, const CilMft& mft, const CilXYZ& white, bool lab);
CilXYZ Lab2XYZ(double L, double a, double b);

// 3 x 3 matrices in double precision.
using CilM33 = std::array<std::array<double, 3>, 3>;
double det33(const CilM33& m);
CilM33 yoinshi33(const CilM33& m); // the cofactors
BOOL inv33(const CilM33& m, CilM33* out);
CilM33 mulmat33(const CilM33& a, const CilM33& b);
CilM33 mulcoemat33(const double k[3], const CilM33& m); // row i x k[i]
// XYZ of the white W -> linear sRGB, adapted to D65; FALSE when W gives no
// finite matrix.
BOOL MakeXYZ2sRGBFloatMatrix(const CilXYZ& white, CilM33* out);
// The 16.16 matrices; FALSE (block untouched) when an element is not finite,
// does not fit, or a row of the colorants sums to zero.
BOOL MakeRGB2sRGBMatrix(CilCstParam* param, const CilXYZ colorant[3], const CilXYZ& white);
BOOL MakeRGB2sRGBMatrixNoWhiteCorrection(CilCstParam* param, const CilXYZ primary[3]);

// ---- The job --------------------------------------------------------------------
// The warning that a profile cannot be used; the button pressed.
int Ummb_InvalidProfile(const WCHAR* path);
// ICC matching of width x height B, G, R pixels, rows of bytes / height
// bytes, through the job's image block. 1 converted or nothing to do, 0 when
// the data does not hold the rows.
int ColorConvImage_CST(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes);
