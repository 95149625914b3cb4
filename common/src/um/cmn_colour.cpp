/*
 * Validates ICC profile headers, builds and applies fixed-point brightness, contrast and chroma
 * adjustments for 24-bit B, G, R pixels and 8-bit gray bytes, and reduces colour images to gray or
 * black and white. Each cil_Create_LCC_Param_* call clamps its settings to -100..100 and fills a
 * 16.16 fixed-point block. The matching cil_LCC_Conv_* call rescales those coefficients once and
 * then maps every pixel with integer arithmetic, so a block must be created before it is used. A
 * null block makes a conversion a plain copy. Header fields are byte-swapped into the order sig
 * builds from four characters, so the two compare directly.
 */
#include "common/cmn_colour.h"

#include "win/kernel32.h"

#include <cstring>

// Swaps all four bytes, so 0x11223344 becomes 0x44332211.
DWORD ReverseEndian32(DWORD v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

WORD ReverseEndian16(WORD v) {
    // 0x1234 becomes 0x3412; the WORD cast drops the bits shifted out above bit 15.
    return (WORD)((v >> 8) | (v << 8));
}

namespace {

// memcpy avoids an unaligned read of the header bytes; the swap then puts the field's first byte
// in the high bits, as sig does.
DWORD headerField(const BYTE* header, size_t offset) {
    DWORD v;
    std::memcpy(&v, header + offset, sizeof v);
    return ReverseEndian32(v);
}

// Packs four characters with the first in the high byte; the fifth array element is the literal's
// terminator and is ignored.
constexpr DWORD sig(const char (&s)[5]) {
    return ((DWORD)(BYTE)s[0] << 24) | ((DWORD)(BYTE)s[1] << 16) | ((DWORD)(BYTE)s[2] << 8) |
           (DWORD)(BYTE)s[3];
}

constexpr size_t kIccHeadBytes = 132; // the 128-byte header and the tag count
constexpr size_t kClassAt = 12;
constexpr size_t kSpaceAt = 16;
constexpr size_t kPcsAt = 20;
constexpr size_t kSignatureAt = 36;

// Longest ANSI path we try to open; anything longer cannot name a profile.
constexpr int kMaxPathChars = 1024;

// Checks run in a fixed order (signature, colour space, PCS, class), so a file with several faults
// reports the first one met. Only RGB monitor or scanner profiles pass.
int checkHeader(const BYTE* h) {
    if (headerField(h, kSignatureAt) != sig("acsp")) return CIL_ICC_BAD_SIGNATURE;
    if (headerField(h, kSpaceAt) != sig("RGB ")) return CIL_ICC_BAD_SPACE_OR_CLASS;
    DWORD pcs = headerField(h, kPcsAt);
    if (pcs != sig("XYZ ") && pcs != sig("Lab ")) return CIL_ICC_BAD_PCS;
    DWORD cls = headerField(h, kClassAt);
    if (cls != sig("mntr") && cls != sig("scnr")) return CIL_ICC_BAD_SPACE_OR_CLASS;
    return CIL_ICC_OK;
}

short limit100(short v) {
    // -150 gives -100; 37 stays 37.
    return v <= -100 ? (short)-100 : v >= 100 ? (short)100 : v;
}

LONG fixed16(double v) {
    // 1.5 gives 98304; -0.3 gives -19660, not -19661.
    return (LONG)(v * 65536.0); // truncates toward zero
}

BYTE clamp255(long long v) {
    return v < 0 ? 0 : v > 255 ? 255 : (BYTE)v;
}

} // namespace

// Returns CIL_ICC_OK only when 132 bytes were read and passed checkHeader. A path whose wide form,
// terminator included, exceeds 1024 characters makes the conversion fail and counts as unopenable.
int cil_Check_ICC_Prof(const char* path) {
    if (!path) return CIL_ICC_NO_PATH;
    WCHAR wide[kMaxPathChars];
    if (!*path || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kMaxPathChars) <= 0)
        return CIL_ICC_CANNOT_OPEN;
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CIL_ICC_CANNOT_OPEN;

    BYTE head[kIccHeadBytes];
    size_t got = 0;
    // ReadFile may return fewer bytes than asked, so reading repeats until the header is full, the
    // file ends (n == 0) or a read fails.
    while (got < sizeof head) {
        DWORD n = 0;
        if (!ReadFile(file, head + got, (DWORD)(sizeof head - got), &n, nullptr) || n == 0) break;
        got += n;
    }
    int rc = got < sizeof head ? CIL_ICC_TOO_SHORT : checkHeader(head);
    // A close failure is reported only when no earlier check failed.
    if (!CloseHandle(file) && rc == CIL_ICC_OK) rc = CIL_ICC_CANNOT_CLOSE;
    return rc;
}

int cil_Create_LCC_Param_sBGR(CilLccParam* param, short brightness, short chroma, short contrast,
                              short red, short green, short blue) {
    if (!param) return -1;
    // Each output channel is k times the weighted luminance plus s times that channel's own
    // difference from it. Every row sums to k, so a neutral pixel v maps to k*v plus the offset,
    // and chroma alone never tints gray.
    const short a = limit100(brightness);
    const short b = limit100(chroma);
    const short c = limit100(contrast);

    // Contrast scales the luminance part, chroma the colour difference.
    const double k = 1.0 + 0.003 * c;
    // Chroma 100 doubles the colour difference (s = 2), and -100 halves it (s = 0.5); negative
    // values use half the slope.
    const double s = b >= 0 ? 1.0 + 0.01 * b : 1.0 + 0.005 * b;
    const double m[3][3] = {
        {0.3 * k + 0.7 * s, 0.59 * k - 0.59 * s, 0.11 * k - 0.11 * s},
        {0.3 * k - 0.3 * s, 0.59 * k + 0.41 * s, 0.11 * k - 0.11 * s},
        {0.3 * k - 0.3 * s, 0.59 * k - 0.59 * s, 0.11 * k + 0.89 * s},
    };
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            param->matrix[r][col] = fixed16(m[r][col]);

    // The offset keeps white fixed under contrast. Contrast 100 gives k = 1.3 and o = -76.5, so
    // gray 255 stays 255 while gray 0 falls to -76.5 and clamps to 0. Brightness and each channel
    // add half a level per unit, at most 50.
    const double o = (1.0 - k) * 255.0 + 0.5 * a;
    param->offset[0] = fixed16(o + 0.5 * red);
    param->offset[1] = fixed16(o + 0.5 * green);
    param->offset[2] = fixed16(o + 0.5 * blue);
    return 0;
}

// count is in three-byte pixels stored B, G, R. src and dst may be the same buffer, because each
// pixel is read in full before its bytes are written.
void cil_LCC_Conv_sBGR(const CilLccParam* param, const BYTE* src, BYTE* dst, DWORD count) {
    if (!src || !dst) return;
    if (!param) {
        if (src != dst) std::memmove(dst, src, (size_t)count * 3);
        return;
    }
    // Right shifts of negative values are arithmetic: the coefficients, the
    // sum and the offsets all round toward minus infinity.
    long long q[3][3];
    long long off[3];
    for (int r = 0; r < 3; r++) {
        for (int col = 0; col < 3; col++)
            q[r][col] = (long long)(param->matrix[r][col] >> 2);
        off[r] = (long long)(param->offset[r] >> 16);
    }
    for (DWORD i = 0; i < count; i++) {
        const BYTE* p = src + (size_t)i * 3;
        // Multiplying by 257 stretches 0..255 to 0..65535, so with 2^14-scaled coefficients the >>
        // 22 yields levels. For example, coefficient 1.0 (16384) on 255 gives 65535*16384 >> 22 =
        // 255.
        const long long b16 = (long long)p[0] * 257;
        const long long g16 = (long long)p[1] * 257;
        const long long r16 = (long long)p[2] * 257;
        BYTE out[3]; // R, G, B
        for (int r = 0; r < 3; r++)
            out[r] = clamp255(((q[r][0] * r16 + q[r][1] * g16 + q[r][2] * b16) >> 22) + off[r]);
        BYTE* d = dst + (size_t)i * 3;
        d[0] = out[2];
        d[1] = out[1];
        d[2] = out[0];
    }
}

// Writes width*height gray bytes from three-byte B, G, R pixels. The weights 85, 86 and 85 sum to
// 256, so white (255, 255, 255) yields exactly 255.
void cil_ColorToFlatGray(const BYTE* src, BYTE* dst, WORD width, WORD height) {
    if (!src || !dst) return;
    const size_t n = (size_t)width * height;
    // Forward order keeps this right in place: pixel i is read before gray
    // byte i, which never lies beyond it, is written.
    for (size_t i = 0; i < n; i++) {
        const BYTE b = src[i * 3];
        const BYTE g = src[i * 3 + 1];
        const BYTE r = src[i * 3 + 2];
        dst[i] = (b == g && g == r) ? r : (BYTE)(((unsigned)(r + b) * 85 + (unsigned)g * 86) >> 8);
    }
}

int cil_Create_LCC_Param_sGray(CilLccGrayParam* param, short brightness, short contrast) {
    if (!param) return -1;
    // Uses the same contrast and brightness rule as the colour block: contrast 100 keeps 255 at
    // 255 and pushes 0 below zero.
    const double g = 1.0 + 0.003 * limit100(contrast);
    param->k = fixed16(g);
    param->offset = fixed16((1.0 - g) * 255.0 + 0.5 * limit100(brightness));
    return 0;
}

void cil_LCC_Conv_sGray(const CilLccGrayParam* param, const BYTE* src, BYTE* dst, DWORD count) {
    if (!src || !dst) return;
    if (!param) {
        if (src != dst) std::memmove(dst, src, count);
        return;
    }
    // The same arithmetic shifts as the colour form.
    const long long k = (long long)(param->k >> 2);
    const long long off = (long long)(param->offset >> 16);
    for (DWORD i = 0; i < count; i++)
        dst[i] = clamp255((((long long)src[i] * 257 * k) >> 22) + off);
}

// A pixel of pixelSize bytes becomes all 255 only when every byte is 255, and all 0 otherwise.
// Working in place is possible because each pixel is read before it is overwritten.
void cil_ColorToBlack(const BYTE* src, BYTE* dst, WORD width, WORD height, WORD pixelSize) {
    if (!src || !dst || pixelSize == 0) return;
    const size_t n = (size_t)width * height;
    for (size_t i = 0; i < n; i++) {
        const BYTE* p = src + i * pixelSize;
        bool white = true;
        for (WORD c = 0; c < pixelSize; c++)
            white = white && p[c] == 255;
        std::memset(dst + i * pixelSize, white ? 255 : 0, pixelSize);
    }
}
