// Reading a user's ICC profile (version 2 header and tag table, big-endian)
// into a CST block: tone curves and colorants for the matrix form, a lut16
// or lut8 A2B0 tag resampled into the 17 x 17 x 17 table for scanners. The
// profile comes from outside and is parsed in the spooler's process: only a
// regular file of at most CIL_ICC_MAX_BYTES is read, whole, and nothing in
// it is used before its place is checked against the bytes read.
#include "spl/xl_icc.h"

#include "common/cmn_colour.h"

#include "win/kernel32.h"

#include <cmath>
#include <cstring>

namespace {

// Packs the four characters big-endian, first one in the top byte, so a signature compares
// directly with what be32 reads from the file; the fifth array slot holds the literal's
// terminating null and is ignored.
constexpr DWORD sig(const char (&s)[5]) {
    return ((DWORD)(BYTE)s[0] << 24) | ((DWORD)(BYTE)s[1] << 16) | ((DWORD)(BYTE)s[2] << 8) |
           (DWORD)(BYTE)s[3];
}

// Copied through memcpy so the tag data needs no alignment, then byte-reversed to read the
// profile's big-endian order.
DWORD be32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return ReverseEndian32(v);
}

WORD be16(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return ReverseEndian16(v);
}

// loadProfile rejects any file shorter than this, which keeps checkHeader's offsets and readTags'
// count at byte 128 inside the bytes read.
constexpr DWORD kHeadBytes = 132; // the 128-byte header and the tag count
// One tag-table entry: signature, offset and size, four bytes each.
constexpr DWORD kTagEntry = 12;
constexpr size_t kMaxPathChars = 1024;
// huge_read asks ReadFile for at most this many bytes per call.
constexpr DWORD kReadPiece = 1u << 20;

// Owns the bytes of a profile.
struct Bytes {
    // Freed when the caller's scope ends, so every early return of cil_Create_CST_Param_Prof
    // releases the profile bytes.
    BYTE* p = nullptr;
    ~Bytes() { cil_MFree(p); }
};

// Reads the whole profile. 0, or the code of the failure.
int loadProfile(const char* path, Bytes* bytes, DWORD* size, bool* closed) {
    // The path comes from the ANSI code page into a fixed buffer; an empty path, or one that does
    // not fit 1024 wide characters, fails as CANNOT_OPEN.
    WCHAR wide[kMaxPathChars];
    if (!path || !*path || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kMaxPathChars) <= 0)
        return CIL_CST_CANNOT_OPEN;
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CIL_CST_CANNOT_OPEN;
    // A device or a pipe could keep the parser thread waiting for ever, and
    // no real profile is anywhere near the ceiling.
    DWORD high = 0;
    // The size is only asked for disk files; a nonzero high word means 4 GiB or more and is
    // rejected with the rest.
    const DWORD low = GetFileType(file) == FILE_TYPE_DISK ? GetFileSize(file, &high) : 0;
    if (GetFileType(file) != FILE_TYPE_DISK || low == INVALID_FILE_SIZE || high != 0 ||
        low > CIL_ICC_MAX_BYTES) {
        CloseHandle(file);
        return CIL_CST_CANNOT_OPEN;
    }
    // The buffer is the file's full size, but huge_read can stop early, so every later check uses
    // the count actually read, not `low`.
    bytes->p = (BYTE*)cil_MAlloc(low);
    if (!bytes->p) {
        CloseHandle(file);
        return CIL_CST_NO_MEMORY;
    }
    *size = huge_read(file, bytes->p, low);
    *closed = CloseHandle(file) != FALSE;
    // A close failure is not an error here; the caller reports it only once everything else has
    // succeeded.
    return *size < kHeadBytes ? CIL_CST_SHORT : CIL_CST_OK;
}

// Accepts an RGB profile whose class is monitor with an XYZ connection space, or scanner with XYZ
// or Lab; a monitor with Lab fails as BAD_SPACE_OR_CLASS.
int checkHeader(const BYTE* h) {
    if (be32(h + 36) != sig("acsp")) return CIL_CST_BAD_SIGNATURE;
    if (be32(h + 16) != sig("RGB ")) return CIL_CST_BAD_SPACE_OR_CLASS;
    const DWORD pcs = be32(h + 20);
    if (pcs != sig("XYZ ") && pcs != sig("Lab ")) return CIL_CST_BAD_PCS_OR_TAGS;
    const DWORD cls = be32(h + 12);
    if (!(cls == sig("mntr") && pcs == sig("XYZ ")) && cls != sig("scnr"))
        return CIL_CST_BAD_SPACE_OR_CLASS;
    return CIL_CST_OK;
}

// The cast to LONG keeps the sign: 0x00010000 gives 1.0 and 0xFFFF0000 gives -1.0.
double s15Fixed16(const BYTE* p) {
    return (LONG)be32(p) / 65536.0;
}

// Everything a profile's tags gave.
struct Found {
    // Points into the profile bytes, so it is only valid while they are held; a later A2B0 tag
    // overwrites an earlier one, as do repeated curves and colorants.
    const BYTE* a2b0 = nullptr;
    DWORD a2b0Size = 0, a2b0Type = 0;
    bool trc[3] = {};
    bool xyz[3] = {};
    bool wtpt = false;
    CilXYZ colorant[3] = {};
    CilXYZ white = {};
};

int readTags(CilCstParam* param, const BYTE* file, DWORD size, Found* f) {
    const DWORD count = be32(file + 128);
    // size is at least 132 here, so the subtraction cannot wrap; a 156-byte file allows two
    // entries at most.
    if (count > (size - kHeadBytes) / kTagEntry) return CIL_CST_SHORT;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* e = file + kHeadBytes + (size_t)i * kTagEntry;
        const DWORD name = be32(e), at = be32(e + 4), bytes = be32(e + 8);
        // Summed in 64 bits so a huge offset plus size cannot wrap round to pass.
        if ((ULONGLONG)at + bytes > size) return CIL_CST_SHORT;
        const BYTE* tag = file + at;
        const DWORD curves[3] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
        const DWORD colorants[3] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
        if (name == sig("A2B0")) {
            if (bytes < 4) return CIL_CST_BAD_PCS_OR_TAGS;
            const DWORD type = be32(tag);
            // An A2B0 of any other type is skipped, not an error, leaving the matrix form as the
            // only path.
            if (type == sig("mft2") || type == sig("mft1")) {
                f->a2b0 = tag;
                f->a2b0Size = bytes;
                f->a2b0Type = type;
            }
            continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
            if (name == curves[ch]) {
                if (bytes < 12) return CIL_CST_BAD_PCS_OR_TAGS;
                const DWORD n = be32(tag + 8);
                // Entries start at byte 12, two bytes each; the 64-bit product keeps a huge count
                // from wrapping past the check.
                if (12 + 2 * (ULONGLONG)n > bytes) return CIL_CST_BAD_PCS_OR_TAGS;
                // Written into param straight away; on the table path buildTable later overwrites
                // these with the A2B0 input curves.
                TrcTag2Trc(tag + 12, n, param->trc[ch]);
                f->trc[ch] = true;
            }
            // wtpt is only tested when ch is 0, so the white point is read once per tag; an XYZ
            // value takes three s15Fixed16 numbers at bytes 8, 12 and 16.
            if (name == colorants[ch] || (ch == 0 && name == sig("wtpt"))) {
                if (bytes < 20) return CIL_CST_BAD_PCS_OR_TAGS;
                const CilXYZ v = {s15Fixed16(tag + 8), s15Fixed16(tag + 12), s15Fixed16(tag + 16)};
                if (name == sig("wtpt")) {
                    f->white = v;
                    f->wtpt = true;
                } else {
                    f->colorant[ch] = v;
                    f->xyz[ch] = true;
                }
            }
        }
    }
    return CIL_CST_OK;
}

int buildFromTags(CilCstParam* param, const BYTE* head, const Found& f) {
    const bool scanner = be32(head + 12) == sig("scnr");
    const bool lab = be32(head + 20) == sig("Lab ");
    // Only a scanner profile with both a usable lut A2B0 and a white point gets the table;
    // anything else, even a monitor with an A2B0, must carry all three curves and colorants and a
    // white point for the matrix.
    if (f.a2b0 && f.wtpt && scanner) {
        CilMft mft;
        const bool wide = f.a2b0Type == sig("mft2");
        if (!(wide ? Lut16Type2Mft(f.a2b0, f.a2b0Size, &mft)
                   : Lut8Type2Mft(f.a2b0, f.a2b0Size, &mft)))
            return CIL_CST_BAD_PCS_OR_TAGS;
        // On a failure after this the table stays in param; the caller disposes param whenever the
        // result is not OK.
        param->table = (WORD*)cil_MAlloc(CIL_CST_TABLE_WORDS * sizeof(WORD));
        if (!param->table) return CIL_CST_NO_MEMORY;
        const int rc = wide ? MakeRGB2sRGBDlutFromLut16(param, mft, f.white, lab)
                            : MakeRGB2sRGBDlutFromLut8(param, mft, f.white, lab);
        if (rc != CIL_CST_OK) return rc;
        param->whiteCorrect = 0;
        param->mode = CIL_CST_TABLE;
        return CIL_CST_OK;
    }
    for (int ch = 0; ch < 3; ++ch)
        if (!f.trc[ch] || !f.xyz[ch]) return CIL_CST_BAD_PCS_OR_TAGS;
    if (!f.wtpt || !MakeRGB2sRGBMatrix(param, f.colorant, f.white)) return CIL_CST_BAD_PCS_OR_TAGS;
    param->whiteCorrect = 0;
    param->mode = CIL_CST_MATRIX;
    return CIL_CST_OK;
}

// Linear between the neighbours of position i x (srcLen - 1) / (n - 1),
// the first and last entries kept.
template <class Entry> void resample(Entry entry, DWORD srcLen, WORD* dst, DWORD n) {
    // With srcLen equal to n, pos is exactly i, so the entries come out unchanged. With srcLen 4
    // and n 256, i 128 gives pos 1.506 and mixes entries 1 and 2.
    dst[0] = (WORD)entry(0);
    dst[n - 1] = (WORD)entry(srcLen - 1);
    for (DWORD i = 1; i + 1 < n; ++i) {
        const double pos = (double)i * (srcLen - 1) / (n - 1);
        const DWORD j = (DWORD)pos;
        // Guards the last position, where j can already be the final entry.
        const double a = entry(j), b = entry(j + 1 < srcLen ? j + 1 : j);
        dst[i] = (WORD)(a + (b - a) * (pos - j));
    }
}

// The grid value of node (r, g, b), output k.
template <class Node>
void tetraGrid(Node node, DWORD g, double x, double y, double z, WORD out[3]) {
    // Positions are clamped to the grid, so an input outside [0, 1] takes the edge nodes.
    const double pos[3] = {x * (g - 1), y * (g - 1), z * (g - 1)};
    DWORD lo[3], hi[3];
    double fr[3];
    for (int d = 0; d < 3; ++d) {
        double p = pos[d] < 0 ? 0 : pos[d] > g - 1 ? g - 1 : pos[d];
        lo[d] = (DWORD)p;
        if (lo[d] > g - 1) lo[d] = g - 1;
        fr[d] = p - lo[d];
        // Bit 4 of a corner number picks the high node along x, bit 2 along y, bit 1 along z.
        hi[d] = lo[d] + 1 < g ? lo[d] + 1 : lo[d]; // the upper edge: the node itself
    }
    auto at = [&](int c, int k) {
        return node(c & 4 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 1 ? hi[2] : lo[2], k);
    };
    const double a = fr[0], b = fr[1], c = fr[2];
    for (int k = 0; k < 3; ++k) {
        double v;
        // The branch is the tetrahedron that the fraction order selects; its four weights add up
        // to 1. With fractions 0.5, 0.25 and 0, corners 0, 4 and 6 take 0.5, 0.25 and 0.25.
        if (a >= b && b >= c)
            v = (1 - a) * at(0, k) + (a - b) * at(4, k) + (b - c) * at(6, k) + c * at(7, k);
        else if (a >= c && c >= b)
            v = (1 - a) * at(0, k) + (a - c) * at(4, k) + (c - b) * at(5, k) + b * at(7, k);
        else if (c >= a && a >= b)
            v = (1 - c) * at(0, k) + (c - a) * at(1, k) + (a - b) * at(5, k) + b * at(7, k);
        else if (b >= a && a >= c)
            v = (1 - b) * at(0, k) + (b - a) * at(2, k) + (a - c) * at(6, k) + c * at(7, k);
        else if (b >= c && c >= a)
            v = (1 - b) * at(0, k) + (b - c) * at(2, k) + (c - a) * at(3, k) + a * at(7, k);
        else
            v = (1 - c) * at(0, k) + (c - b) * at(1, k) + (b - a) * at(3, k) + a * at(7, k);
        // Rounded half up, then clamped; NaN fails `v > 0` and becomes 0.
        v = std::floor(v + 0.5);
        out[k] = (WORD)(!(v > 0) ? 0 : v > 65535 ? 65535 : v);
    }
}

// Input curves go to param's 256-entry curves, output curves to 4096 entries each, so an
// interpolated 16-bit value divided by 16 indexes them.
int buildTable(CilCstParam* param, const CilMft& mft, const CilXYZ& white, bool lab) {
    constexpr DWORD kOut = 4096;
    for (int ch = 0; ch < 3; ++ch) {
        if (mft.wide)
            MakeLutfromMft16Table(mft.in[ch], mft.inLen, param->trc[ch], 256);
        else
            MakeLutfromMft8Table(mft.in[ch], mft.inLen, param->trc[ch], 256);
    }
    WORD* outCurve = (WORD*)cil_MAlloc(3 * kOut * sizeof(WORD));
    if (!outCurve) return CIL_CST_NO_MEMORY;
    for (int ch = 0; ch < 3; ++ch) {
        if (mft.wide)
            MakeLutfromMft16Table(mft.out[ch], mft.outLen, outCurve + ch * kOut, kOut);
        else
            MakeLutfromMft8Table(mft.out[ch], mft.outLen, outCurve + ch * kOut, kOut);
    }
    CilM33 a;
    // A failed matrix still frees the output curves before returning.
    if (!MakeXYZ2sRGBFloatMatrix(white, &a)) {
        cil_MFree(outCurve);
        return CIL_CST_BAD_PCS_OR_TAGS;
    }
    WORD* node = param->table;
    // Blue varies fastest and each node takes three words; with the 17-node grid, index 16 maps to
    // the input 1.0.
    for (int r = 0; r < CIL_CST_GRID; ++r)
        for (int g = 0; g < CIL_CST_GRID; ++g)
            for (int b = 0; b < CIL_CST_GRID; ++b, node += 3) {
                WORD v[3];
                if (mft.wide)
                    TetraHydraHokanMft16(mft.clut, mft.grid, r / 16.0, g / 16.0, b / 16.0, v);
                else
                    TetraHydraHokanMft8(mft.clut, mft.grid, r / 16.0, g / 16.0, b / 16.0, v);
                double c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = outCurve[k * kOut + v[k] / 16];
                // Lab L is 0 to 65280 for 0 to 100, a and b are offset by 128 after dividing by
                // 256; XYZ takes 32768 as 1.0.
                CilXYZ xyz = lab ? Lab2XYZ(c[0] * 100 / 65280, c[1] / 256 - 128, c[2] / 256 - 128)
                                 : CilXYZ{c[0] / 32768, c[1] / 32768, c[2] / 32768};
                // Rescaled from the D50 white of the connection space to the profile's white
                // point; Y needs no divisor, D50's Y being 1.
                xyz = {xyz.X * white.X / 0.9642, xyz.Y * white.Y, xyz.Z * white.Z / 0.8294};
                for (int k = 0; k < 3; ++k) {
                    const double o = (a[k][0] * xyz.X + a[k][1] * xyz.Y + a[k][2] * xyz.Z) * 65535;
                    // Clamped before it becomes an integer; NaN counts as 0.
                    node[k] = o > 65535 ? 65535 : o > 0 ? (WORD)o : 0;
                }
            }
    cil_MFree(outCurve);
    return CIL_CST_OK;
}

} // namespace

// Stops at a failed call or a zero-byte read, which is end of file, and returns the bytes got so
// far.
DWORD huge_read(HANDLE file, void* buffer, DWORD bytes) {
    DWORD done = 0;
    while (done < bytes) {
        const DWORD want = bytes - done < kReadPiece ? bytes - done : kReadPiece;
        DWORD got = 0;
        if (!ReadFile(file, (BYTE*)buffer + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

// With gamma 2.2, entry 128 is about 0.22 of full scale, close to 14,400.
void Gamma2Lut(double gamma, WORD trc[256]) {
    for (int i = 0; i < 256; ++i) {
        double v = std::pow(i / 255.0, gamma);
        v = v > 1 ? 1 : v > 0 ? v : 0; // NaN counts as 0
        trc[i] = (WORD)(65535 * v);
    }
}

void TrcTag2Trc(const BYTE* entries, DWORD count, WORD trc[256]) {
    // No entries means identity: i times 257 takes 255 to 65535.
    if (count == 0) {
        for (int i = 0; i < 256; ++i)
            trc[i] = (WORD)(i * 257);
    } else if (count == 1) {
        // One entry is a gamma in eight-bit fixed point: 563 reads as about 2.2.
        Gamma2Lut(be16(entries) / 256.0, trc);
    } else {
        // 256 entries come out as they are.
        MakeLutfromMft16Table(entries, count, trc, 256);
    }
}

void MakeLutfromMft16Table(const BYTE* src, DWORD srcLen, WORD* dst, DWORD n) {
    resample([src](DWORD i) { return (double)be16(src + 2 * (size_t)i); }, srcLen, dst, n);
}

void MakeLutfromMft8Table(const BYTE* src, DWORD srcLen, WORD* dst, DWORD n) {
    // Eight-bit entries scaled by 256, so 255 becomes 65280, the same scale as a 16-bit table.
    resample([src](DWORD i) { return src[i] * 256.0; }, srcLen, dst, n);
}

void TetraHydraHokanMft16(const BYTE* grid, DWORD g, double x, double y, double z, WORD out[3]) {
    tetraGrid(
        [grid, g](DWORD r, DWORD gg, DWORD b, int k) {
            // Red is the outermost grid index and blue the innermost, three outputs of two bytes
            // each; Lut16Type2Mft has checked the grid fits the tag.
            return (double)be16(grid + (((size_t)r * g + gg) * g + b) * 6 + 2 * k);
        },
        g, x, y, z, out);
}

void TetraHydraHokanMft8(const BYTE* grid, DWORD g, double x, double y, double z, WORD out[3]) {
    tetraGrid([grid, g](DWORD r, DWORD gg, DWORD b,
                        int k) { return grid[(((size_t)r * g + gg) * g + b) * 3 + k] * 256.0; },
              g, x, y, z, out);
}

BOOL Lut16Type2Mft(const BYTE* tag, DWORD size, CilMft* mft) {
    // Only three input and three output channels are taken; the matrix at bytes 12 to 47 is not
    // read, and entry counts come from bytes 48 and 50.
    if (size < 52 || tag[8] != 3 || tag[9] != 3) return FALSE;
    const DWORD g = tag[10], in = be16(tag + 48), out = be16(tag + 50);
    if (g < 2 || in < 2 || in > 4096 || out < 2 || out > 4096) return FALSE;
    const ULONGLONG grid = (ULONGLONG)g * g * g * 3 * 2;
    // Head, three input tables, the grid and three output tables, all summed in 64 bits against
    // the tag's size.
    if (52 + 3ull * in * 2 + grid + 3ull * out * 2 > size) return FALSE;
    mft->grid = g;
    mft->inLen = in;
    mft->outLen = out;
    mft->wide = true;
    const BYTE* p = tag + 52;
    for (int ch = 0; ch < 3; ++ch, p += in * 2)
        mft->in[ch] = p;
    mft->clut = p;
    p += grid;
    for (int ch = 0; ch < 3; ++ch, p += out * 2)
        mft->out[ch] = p;
    return TRUE;
}

BOOL Lut8Type2Mft(const BYTE* tag, DWORD size, CilMft* mft) {
    if (size < 48 || tag[8] != 3 || tag[9] != 3) return FALSE;
    const DWORD g = tag[10];
    if (g < 2) return FALSE;
    const ULONGLONG grid = (ULONGLONG)g * g * g * 3;
    // Lut8 tables always hold 256 one-byte entries after a 48-byte head.
    if (48 + 3ull * 256 + grid + 3ull * 256 > size) return FALSE;
    mft->grid = g;
    mft->inLen = 256;
    mft->outLen = 256;
    mft->wide = false;
    const BYTE* p = tag + 48;
    for (int ch = 0; ch < 3; ++ch, p += 256)
        mft->in[ch] = p;
    mft->clut = p;
    p += grid;
    for (int ch = 0; ch < 3; ++ch, p += 256)
        mft->out[ch] = p;
    return TRUE;
}

int MakeRGB2sRGBDlutFromLut16(CilCstParam* param, const CilMft& mft, const CilXYZ& white,
                              bool lab) {
    // Fails when the parsed lut's width does not match this builder.
    return mft.wide ? buildTable(param, mft, white, lab) : CIL_CST_BAD_PCS_OR_TAGS;
}

int MakeRGB2sRGBDlutFromLut8(CilCstParam* param, const CilMft& mft, const CilXYZ& white, bool lab) {
    return mft.wide ? CIL_CST_BAD_PCS_OR_TAGS : buildTable(param, mft, white, lab);
}

CilXYZ Lab2XYZ(double L, double a, double b) {
    // Below L 8 the linear part of the CIE inverse is used.
    const double py = L < 8 ? 7.787 * L / 903.3 + 16.0 / 116 : (L + 16) / 116;
    const double px = py + a / 500, pz = py - b / 200;
    auto f = [](double p) {
        return p > 0.206893 ? p * p * p : (p - 16.0 / 116) * 0.1284191601386927;
    };
    return {0.9642 * f(px), L < 8 ? L / 903.3 : py * py * py, 0.8294 * f(pz)};
}

int cil_Create_CST_Param_Prof(CilCstParam* param, const char* path) {
    if (!param) return CIL_CST_NO_BLOCK;
    // Disposed first, so a failure never leaves an earlier block in place.
    cil_Dispose_CST_Param(param); // unusable until it is built
    Bytes bytes;
    DWORD size = 0;
    bool closed = true;
    int rc = loadProfile(path, &bytes, &size, &closed);
    if (rc == CIL_CST_OK) rc = checkHeader(bytes.p);
    Found found;
    if (rc == CIL_CST_OK) rc = readTags(param, bytes.p, size, &found);
    if (rc == CIL_CST_OK) rc = buildFromTags(param, bytes.p, found);
    // A failed close only counts once parsing and building have succeeded.
    if (rc == CIL_CST_OK && !closed) rc = CIL_CST_CANNOT_CLOSE;
    if (rc != CIL_CST_OK) cil_Dispose_CST_Param(param);
    return rc;
}
