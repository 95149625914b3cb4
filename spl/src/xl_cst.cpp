// The colour-space-transform block: the built-in primaries, white points and
// curves, the matrices, the simulated monitor and the conversion of pixels
// into sRGB. Reading profiles is in xl_iccprof.cpp.
#include "spl/xl_icc.h"

#include "win/kernel32.h"

#include <cmath>
#include <cstring>

// cil_Create_CST_Param_WpGm accepts exactly these values; gamma is in tenths, so 22 selects the
// 2.2 curve.
const WORD wWhitePointTable[3] = {5000, 6500, 9300};
const WORD wGammaTable[5] = {10, 14, 18, 22, 26};

// XYZ of the primaries used for 6500; the Y values add up to 1.
const CilXYZ _sRedXYZ = {0.4124, 0.2126, 0.0193};
const CilXYZ _sGreenXYZ = {0.3576, 0.7152, 0.1192};
const CilXYZ _sBlueXYZ = {0.1805, 0.0722, 0.9505};
const CilXYZ _d50RedXYZ = {0.4333, 0.2178, 0.0147};
const CilXYZ _d50GreenXYZ = {0.3961, 0.7125, 0.0911};
const CilXYZ _d50BlueXYZ = {0.1349, 0.0697, 0.7236};
const CilXYZ _k9300RedXYZ = {0.3918, 0.2074, 0.0249};
const CilXYZ _k9300GreenXYZ = {0.3208, 0.7177, 0.1534};
const CilXYZ _k9300BlueXYZ = {0.2368, 0.0749, 1.2275};
// White points with Y normalised to 1.
const CilXYZ _d50XYZ = {0.9642, 1, 0.8294};
const CilXYZ _d65XYZ = {0.9504, 1, 1.0889};
const CilXYZ _k9300XYZ = {0.9494, 1, 1.4057};
// Last stage of both matrix builders, taking XYZ to linear sRGB.
const double _XYZ2sRGBMatrix[3][3] = {
    {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
// Chromaticities that MakeXYZ2sRGBFloatMatrix turns into the columns (x, y, 1 - x - y) of its
// matrix C.
const CilXY _wtRedxy = {0.7465, 0.2535};
const CilXY _wtGreenxy = {-5.9428, 6.914};
const CilXY _wtBluexy = {0.1748, 0.0044};

namespace {

// 256 entries of round(65535 x (i / 255)^g); e.g. g 2.2 and i 128 give about 14387.
CilTrc gammaCurve(double g) {
    CilTrc t{};
    for (int i = 0; i < 256; ++i)
        t[i] = (WORD)std::floor(65535.0 * std::pow(i / 255.0, g) + 0.5);
    return t;
}

// Maps a 12-bit linear value to an 8-bit value through the sRGB encoding curve; e.g. i 2048 gives
// 0.7354 x 255, rounded to 188.
std::array<BYTE, 4096> makeSrgbTrc() {
    std::array<BYTE, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
        const double v = i / 4095.0;
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        t[i] = (BYTE)std::floor(255.0 * e + 0.5);
    }
    return t;
}

// v x 65536 truncated, when that is a 32-bit number.
bool fixed16(double v, LONG* out) {
    // Truncates toward zero, so 1.5 gives 98304 and -0.00001 gives 0.
    const double x = v * 65536.0;
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false; // NaN fails too
    *out = (LONG)x;
    return true;
}

bool finite33(const CilM33& m) {
    for (const auto& row : m)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// All nine values are converted before anything is written, so param->matrix stays unchanged if
// one of them does not fit.
bool storeMatrix(CilCstParam* param, const CilM33& m) {
    LONG fixed[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!fixed16(m[r][c], &fixed[r][c])) return false;
    std::memcpy(param->matrix, fixed, sizeof fixed);
    return true;
}

CilM33 xyz2srgb() {
    CilM33 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = _XYZ2sRGBMatrix[r][c];
    return m;
}

// The primaries (or colorants) as the columns of a matrix.
CilM33 columns(const CilXYZ p[3]) {
    CilM33 m;
    for (int c = 0; c < 3; ++c) {
        m[0][c] = p[c].X;
        m[1][c] = p[c].Y;
        m[2][c] = p[c].Z;
    }
    return m;
}

// Output k of the matrix for 16-bit inputs, before the final shift; the
// products are summed in 64 bits.
inline long long matrixSum(const LONG m[3], long long vr, long long vg, long long vb) {
    // The shift leaves 14 fraction bits: a coefficient of 1.0 (65536) becomes 16384, and with
    // input 0xFFFF the sum >> 14 is 65535 while >> 18 is 4095.
    return (long long)(m[0] >> 2) * vr + (long long)(m[1] >> 2) * vg + (long long)(m[2] >> 2) * vb;
}

// Tetrahedral interpolation in a cube whose corner c (bit 2 red, bit 1
// green, bit 0 blue set: the upper neighbour) has value at(c); fractions in
// 4096ths. The weights add up to 4096.
template <class At> long long tetra(At at, long long fr, long long fg, long long fb) {
    constexpr long long U = 4096;
    if (fr >= fg) {
        if (fg >= fb) return (U - fr) * at(0) + (fr - fg) * at(4) + (fg - fb) * at(6) + fb * at(7);
        if (fr >= fb) return (U - fr) * at(0) + (fr - fb) * at(4) + (fb - fg) * at(5) + fg * at(7);
        return (U - fb) * at(0) + (fb - fr) * at(1) + (fr - fg) * at(5) + fg * at(7);
    }
    if (fr >= fb) return (U - fg) * at(0) + (fg - fr) * at(2) + (fr - fb) * at(6) + fb * at(7);
    if (fg >= fb) return (U - fg) * at(0) + (fg - fb) * at(2) + (fb - fr) * at(3) + fr * at(7);
    return (U - fb) * at(0) + (fb - fg) * at(1) + (fg - fr) * at(3) + fr * at(7);
}

// Clamps to the index range of the 4096-entry sRGB table.
inline long long limit4095(long long v) {
    return v < 0 ? 0 : v > 4095 ? 4095 : v;
}

} // namespace

// Each table is built on its first call and shared after that.
const CilTrc& _gamma10TRC() {
    static const CilTrc t = gammaCurve(1.0);
    return t;
}
const CilTrc& _gamma14TRC() {
    static const CilTrc t = gammaCurve(1.4);
    return t;
}
const CilTrc& _gamma18TRC() {
    static const CilTrc t = gammaCurve(1.8);
    return t;
}
const CilTrc& _gamma22TRC() {
    static const CilTrc t = gammaCurve(2.2);
    return t;
}
const CilTrc& _gamma26TRC() {
    static const CilTrc t = gammaCurve(2.6);
    return t;
}
const std::array<BYTE, 4096>& _XYZ2sRGBTrc() {
    static const std::array<BYTE, 4096> t = makeSrgbTrc();
    return t;
}

// Returns zeroed, locked, movable global memory. A request of 0 bytes gets 1 byte, so success is
// never null; if locking fails the handle is freed and null is returned. Release the memory with
// cil_MFree.
void* cil_MAlloc(size_t bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes ? bytes : 1);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

// Null, or a pointer with no global handle, is ignored; otherwise the memory is unlocked and then
// freed.
void cil_MFree(void* p) {
    if (!p) return;
    HGLOBAL h = GlobalHandle(p);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

// ---- 3 x 3 matrices -----------------------------------------------------------------

double det33(const CilM33& m) {
    // Cofactor expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

CilM33 yoinshi33(const CilM33& m) {
    CilM33 c;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // E.g. r 0 and k 1 give m[1][2]m[2][0] - m[1][0]m[2][2], which already is the signed
            // cofactor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            // Cyclic minors carry their own sign.
            c[r][k] = m[r1][k1] * m[r2][k2] - m[r1][k2] * m[r2][k1];
        }
    return c;
}

// Returns FALSE for a zero or non-finite determinant or a non-finite inverse, and then leaves *out
// untouched.
BOOL inv33(const CilM33& m, CilM33* out) {
    const double d = det33(m);
    if (d == 0 || !std::isfinite(d)) return FALSE;
    const CilM33 c = yoinshi33(m);
    CilM33 r;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[i][k] = c[k][i] / d; // the transposed cofactors
    if (!finite33(r)) return FALSE;
    *out = r;
    return TRUE;
}

CilM33 mulmat33(const CilM33& a, const CilM33& b) {
    CilM33 r;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[i][k] = a[i][0] * b[0][k] + a[i][1] * b[1][k] + a[i][2] * b[2][k];
    return r;
}

// diag(k) x m: row i is scaled by k[i].
CilM33 mulcoemat33(const double k[3], const CilM33& m) {
    CilM33 r;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            r[i][c] = k[i] * m[i][c];
    return r;
}

// Builds xyz2srgb x C x diag(s) x C^-1, where the columns of C come from the stored chromaticities
// and s rescales each channel from the chromaticity of w to the fixed reference (xd, yd). A
// singular C or any non-finite result returns FALSE; a w that sums to 0 gives NaN and so also
// fails.
BOOL MakeXYZ2sRGBFloatMatrix(const CilXYZ& w, CilM33* out) {
    const CilXY p[3] = {_wtRedxy, _wtGreenxy, _wtBluexy};
    CilM33 c;
    for (int k = 0; k < 3; ++k) {
        c[0][k] = p[k].x;
        c[1][k] = p[k].y;
        c[2][k] = 1 - p[k].x - p[k].y;
    }
    CilM33 ci;
    if (!inv33(c, &ci)) return FALSE;
    const double sum = w.X + w.Y + w.Z;
    const double xs = w.X / sum, ys = w.Y / sum;
    const double xd = 0.3127035830618893, yd = 0.32902313032606192;
    double s[3];
    for (int k = 0; k < 3; ++k) {
        // base + dx x + dy y is row k of C^-1 applied to (x, y, 1 - x - y).
        const double base = ci[k][2], dx = ci[k][0] - ci[k][2], dy = ci[k][1] - ci[k][2];
        s[k] = ys * (base + dx * xd + dy * yd) / (base + dx * xs + dy * ys) / yd;
    }
    const CilM33 r = mulmat33(xyz2srgb(), mulmat33(c, mulcoemat33(s, ci)));
    if (!finite33(r)) return FALSE;
    *out = r;
    return TRUE;
}

// Returns FALSE when a row sum is zero or non-finite, when the white matrix fails, or when the
// product does not fit 16.16.
BOOL MakeRGB2sRGBMatrix(CilCstParam* param, const CilXYZ colorant[3], const CilXYZ& white) {
    CilM33 p = columns(colorant);
    const double w[3] = {white.X, white.Y, white.Z};
    double k[3];
    for (int r = 0; r < 3; ++r) {
        const double sum = p[r][0] + p[r][1] + p[r][2];
        if (sum == 0 || !std::isfinite(sum)) return FALSE;
        k[r] = w[r] / sum;
    }
    p = mulcoemat33(k, p); // now P x (1, 1, 1) = the white
    CilM33 a;
    if (!MakeXYZ2sRGBFloatMatrix(white, &a)) return FALSE;
    return storeMatrix(param, mulmat33(a, p)) ? TRUE : FALSE;
}

BOOL MakeRGB2sRGBMatrixNoWhiteCorrection(CilCstParam* param, const CilXYZ primary[3]) {
    return storeMatrix(param, mulmat33(xyz2srgb(), columns(primary))) ? TRUE : FALSE;
}

// ---- The simulated monitor --------------------------------------------------------------

int cil_Create_CST_Param_WpGm(CilCstParam* param, WORD whitePoint, WORD gamma) {
    // Marking the block unusable first makes a block rejected for its gamma or white point pass
    // pixels through unchanged in cil_CST_Conv_sBGR.
    if (!param) return CIL_CST_NO_BLOCK;
    param->mode = CIL_CST_UNUSABLE;
    param->whiteCorrect = 0;
    const CilTrc* curve = nullptr;
    switch (gamma) {
    case 10:
        curve = &_gamma10TRC();
        break;
    case 14:
        curve = &_gamma14TRC();
        break;
    case 18:
        curve = &_gamma18TRC();
        break;
    case 22:
        curve = &_gamma22TRC();
        break;
    case 26:
        curve = &_gamma26TRC();
        break;
    default:
        return CIL_CST_NO_BLOCK;
    }
    CilXYZ primaries[3];
    DWORD whiteCorrect;
    switch (whitePoint) {
    case 5000:
        primaries[0] = _d50RedXYZ, primaries[1] = _d50GreenXYZ, primaries[2] = _d50BlueXYZ;
        whiteCorrect = 1;
        break;
    case 6500:
        primaries[0] = _sRedXYZ, primaries[1] = _sGreenXYZ, primaries[2] = _sBlueXYZ;
        whiteCorrect = 0;
        break;
    case 9300:
        primaries[0] = _k9300RedXYZ, primaries[1] = _k9300GreenXYZ, primaries[2] = _k9300BlueXYZ;
        whiteCorrect = 1;
        break;
    default:
        return CIL_CST_NO_BLOCK;
    }
    // All three channels share one curve.
    for (int ch = 0; ch < 3; ++ch)
        std::memcpy(param->trc[ch], curve->data(), sizeof param->trc[ch]);
    // The built-in primaries always give a matrix that fits.
    MakeRGB2sRGBMatrixNoWhiteCorrection(param, primaries);
    // Fills the corners of the top cube, 0xEFFF to 0xFFFF per channel, in 16 bits from the matrix
    // (>> 14). Corner 7 is pinned to 0xFFFF so that full white stays full white.
    if (whiteCorrect) {
        for (int c = 0; c < 8; ++c) {
            const long long vr = c & 4 ? 0xFFFF : 0xEFFF, vg = c & 2 ? 0xFFFF : 0xEFFF,
                            vb = c & 1 ? 0xFFFF : 0xEFFF;
            for (int k = 0; k < 3; ++k)
                param->corner[c][k] =
                    c == 7 ? 0xFFFF : (LONG)(matrixSum(param->matrix[k], vr, vg, vb) >> 14);
        }
    }
    param->whiteCorrect = whiteCorrect;
    param->mode = CIL_CST_MATRIX;
    return CIL_CST_OK;
}

// ---- Converting ---------------------------------------------------------------------------

void cil_CST_Conv_sBGR(const CilCstParam* param, const BYTE* src, BYTE* dst, DWORD count) {
    // With no usable block the pixels are only moved; memmove allows src and dst to overlap.
    if (!src || !dst) return;
    if (!param || (param->mode != CIL_CST_MATRIX && param->mode != CIL_CST_TABLE) ||
        (param->mode == CIL_CST_TABLE && !param->table)) {
        if (src != dst) std::memmove(dst, src, (size_t)count * 3);
        return;
    }
    const BYTE* trc = _XYZ2sRGBTrc().data();
    const bool table = param->mode == CIL_CST_TABLE;
    const bool white = !table && param->whiteCorrect;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* s = src + (size_t)i * 3;
        // Source pixels are BGR, so s[2] is red and goes through trc[0].
        const long long vr = param->trc[0][s[2]], vg = param->trc[1][s[1]],
                        vb = param->trc[2][s[0]];
        long long out[3];
        if (table) {
            // The top 4 bits of each 16-bit value pick the cell and the low 12 bits the position;
            // e.g. 0x8123 gives cell 8 and fraction 291. Cell 15 reads index 16, so the grid needs
            // at least 17 points.
            const long long fr = vr & 0xFFF, fg = vg & 0xFFF, fb = vb & 0xFFF;
            const size_t r0 = (size_t)(vr >> 12), g0 = (size_t)(vg >> 12), b0 = (size_t)(vb >> 12);
            const WORD* t = param->table;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int c) -> long long {
                    const size_t r = r0 + ((c >> 2) & 1), g = g0 + ((c >> 1) & 1), b = b0 + (c & 1);
                    return t[((r * CIL_CST_GRID + g) * CIL_CST_GRID + b) * 3 + k];
                };
                // 16-bit corners times 4096, shifted by 16, give 12 bits; e.g. all corners 65535
                // give 4095.
                out[k] = tetra(at, fr, fg, fb) >> 16;
            }
        } else if (white && vr > 0xEFFF && vg > 0xEFFF && vb > 0xEFFF) {
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int c) -> long long { return param->corner[c][k]; };
                out[k] = tetra(at, vr & 0xFFF, vg & 0xFFF, vb & 0xFFF) >> 16;
            }
        } else {
            for (int k = 0; k < 3; ++k)
                out[k] = matrixSum(param->matrix[k], vr, vg, vb) >> 18;
        }
        BYTE* d = dst + (size_t)i * 3;
        // The output is written back in BGR order.
        d[0] = trc[limit4095(out[2])];
        d[1] = trc[limit4095(out[1])];
        d[2] = trc[limit4095(out[0])];
    }
}

// Frees only the table; the block itself stays with the caller. The block is marked unusable, so
// later conversions pass pixels through unchanged.
int cil_Dispose_CST_Param(CilCstParam* param) {
    if (!param) return CIL_CST_NO_BLOCK;
    cil_MFree(param->table);
    param->table = nullptr;
    param->mode = CIL_CST_UNUSABLE;
    param->whiteCorrect = 0;
    return CIL_CST_OK;
}
