// Image re-encoding: the held image converted in place, then cut into
// compressed ReadImage bands that replace the renderer's single ReadImage.
#include "spl/xl_image.h"
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_compress.h"
#include "spl/xl_icc.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include "common/cmn_bytes.h"
#include "gdi/dither.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The gray method of the IMAGE record of the devmode.
constexpr DWORD DM_IMAGE_GRAY_METHOD = 1192;
constexpr WORD RENDER_AUTO = 0;
constexpr DWORD JPEG_MIN_BYTES = 3000;
constexpr WORD JPEG_MIN_WIDTH = 8;

// Turns a row of 24-bit pixels round in place.
void swapRow(BYTE* p, WORD width) {
    for (WORD x = 0; x < width; ++x)
        std::swap(p[x * 3], p[x * 3 + 2]);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels a step: three loads, three shuffles each gathering what the
// output vector takes from its neighbours, three stores. No load reads bytes
// that a store just before it wrote, which would stall the store forwarding.
__attribute__((target("ssse3"))) void swapRowShuffle(BYTE* p, WORD width) {
    constexpr char Z = char(0x80); // the shuffle writes zero
    const __m128i aa = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, Z);
    const __m128i ab = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1);
    const __m128i ba = _mm_setr_epi8(Z, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i bb = _mm_setr_epi8(0, Z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, Z, 15);
    const __m128i bc = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, Z);
    const __m128i cb = _mm_setr_epi8(14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
    const __m128i cc = _mm_setr_epi8(Z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const size_t bytes = size_t(width) * 3;
    size_t at = 0;
    for (; at + 48 <= bytes; at += 48) {
        auto* v = reinterpret_cast<__m128i*>(p + at);
        const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1),
                      c = _mm_loadu_si128(v + 2);
        _mm_storeu_si128(v, _mm_or_si128(_mm_shuffle_epi8(a, aa), _mm_shuffle_epi8(b, ab)));
        _mm_storeu_si128(
            v + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ba), _mm_shuffle_epi8(b, bb)),
                                _mm_shuffle_epi8(c, bc)));
        _mm_storeu_si128(v + 2, _mm_or_si128(_mm_shuffle_epi8(b, cb), _mm_shuffle_epi8(c, cc)));
    }
    swapRow(p + at, WORD((bytes - at) / 3));
}

// Sixty-four pixels a step where the vector unit permutes bytes: three
// whole vectors loaded, turned round with four permutes, stored; masked
// stores, slow on some processors, are not used. The rest goes sixteen
// pixels a step.
__attribute__((target("avx512f,avx512bw,avx512vbmi,ssse3"))) void swapRowPermute(BYTE* p,
                                                                                 WORD width) {
    // Output byte j of the 192 comes from byte j / 3 * 3 + 2 - j % 3; each
    // vector takes from two neighbouring ones, the middle one also byte 63
    // of the first.
    static constexpr auto kFrom = [] {
        std::array<std::array<char, 64>, 3> t{};
        for (int j = 0; j < 192; ++j) {
            const int from = j / 3 * 3 + 2 - j % 3;
            t[size_t(j / 64)][size_t(j % 64)] = char(j < 64 ? from : from < 64 ? 0 : from - 64);
        }
        return t;
    }();
    const __m512i from0 = _mm512_loadu_si512(kFrom[0].data());
    const __m512i from1 = _mm512_loadu_si512(kFrom[1].data());
    const __m512i from2 = _mm512_loadu_si512(kFrom[2].data());
    const __m512i last = _mm512_set1_epi8(63);
    const size_t bytes = size_t(width) * 3;
    size_t at = 0;
    for (; at + 192 <= bytes; at += 192) {
        const __m512i a = _mm512_loadu_si512(p + at), b = _mm512_loadu_si512(p + at + 64),
                      c = _mm512_loadu_si512(p + at + 128);
        const __m512i middle = _mm512_maskz_permutex2var_epi8(~0ull, b, from1, c);
        _mm512_storeu_si512(p + at, _mm512_maskz_permutex2var_epi8(~0ull, a, from0, b));
        // Byte 65 of the 192 is byte 63's: lane 1 of the middle vector.
        _mm512_storeu_si512(p + at + 64, _mm512_mask_permutexvar_epi8(middle, 2, last, a));
        _mm512_storeu_si512(p + at + 128, _mm512_maskz_permutex2var_epi8(~0ull, b, from2, c));
    }
    swapRowShuffle(p + at, WORD((bytes - at) / 3));
}

using SwapRow = void (*)(BYTE*, WORD);
SwapRow pickSwapRow() {
    __builtin_cpu_init(); // this may run before the library's own constructors
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        return swapRowPermute;
    return __builtin_cpu_supports("ssse3") ? swapRowShuffle : swapRow;
}
const SwapRow kSwapRow = pickSwapRow();
#else
constexpr void (*kSwapRow)(BYTE*, WORD) = swapRow;
#endif

XLData* typedValue(XLData* list, BYTE id, BYTE tag, DWORD length) {
    XLData* v = list ? SearchAttributeData(list, id) : nullptr;
    return v && v->tag == tag && v->valueLength == length ? v : nullptr;
}

bool isAttrId(const XLData* t, BYTE id) {
    return t->tag == XLT_ATTR_UBYTE && t->rawSize == 2 && t->raw()[1] == id;
}

// The first operator `tag` of the list; null when there is none.
XLData* findOperator(XLData* list, BYTE tag) {
    XLData* t = list;
    if (t) do {
            if (t->tag == tag) return t;
            t = t->next;
        } while (t != list);
    return nullptr;
}

// The value of attribute `id` among the attributes of operator `op`, that
// is, between the operator or data before them and `op` itself.
XLData* attrOf(XLData* list, XLData* op, BYTE id) {
    for (XLData* t = op; t != list;) {
        t = t->prev;
        if (IsOperator(t) || IsEmbedData(t)) break;
        if (isAttrId(t, id)) return t != list && IsDataType(t->prev) ? t->prev : nullptr;
    }
    return nullptr;
}

void failJob(XlComContext* ctx) {
    ctx->alive.store(0);
}

// Row `row` of the working pixels.
inline BYTE* rowAt(const XLImageRecord& rec, DWORD row) {
    return rec.pixels + size_t(rec.srcStride) * row;
}

// What leaves the image as the renderer wrote it still turns a direct
// 24-bit image round: the printer never receives blue first.
void leaveAsWritten(const XLImageRecord& rec, bool direct24) {
    if (!direct24) return;
    for (DWORD row = 0; row < rec.height; ++row)
        kSwapRow(rowAt(rec, row), rec.width);
}

XLData* makeToken(XlComContext* ctx, std::initializer_list<BYTE> raw) {
    const BYTE* p = raw.begin();
    return XLDataMake(ctx, p, DWORD(raw.size()));
}

// TRUE when every token was made; else all are freed.
template <size_t N> bool allMade(XlComContext* ctx, XLData* (&tokens)[N]) {
    for (XLData* t : tokens)
        if (!t) {
            for (XLData* u : tokens)
                XLDataFree(ctx, u);
            return false;
        }
    return true;
}

// The raw band's size and what the rows from `row` on can still add to the
// compressed band at the least (2 bytes a row: a delta-row record's length,
// the shortest run-length packet).
inline DWORD rawBandSize(const XLImageRecord& rec) {
    return DWORD(rec.blockHeight) * (rec.bands.rowBytes + rec.bands.padBytes);
}
inline DWORD leastAfter(const XLImageRecord& rec, DWORD row, DWORD perRow) {
    return (DWORD(rec.blockHeight) - row - 1) * perRow;
}

// The delta-row records of the band's rows [from, to), counted without
// writing them, added to `total`; false as soon as the band can no longer
// be below the raw one (or a row's commands overflow the record's length).
bool countFits(const XLImageRecord& rec, DWORD from, DWORD to, uint64_t& total, DWORD rawBand) {
    for (DWORD r = from; r < to; ++r) {
        const DWORD line = rec.startLine + r;
        const DWORD size = DeltaRowSize(rowAt(rec, line), line ? rowAt(rec, line - 1) : rec.line,
                                        rec.bands.rowBytes);
        if (size > DELTAROW_MAX_LENGTH + 2) return false;
        total += size;
        if (total + leastAfter(rec, r, 2) >= rawBand) return false;
    }
    return true;
}

// Whether the deciding delta-row band can be smaller than the raw one. Its
// first eighth is counted without writing; a band that heads for more than
// the raw band at that rate has the rest counted too, so that one that
// cannot win is given up before any of it is written. The writing that
// follows gives up at the same point otherwise: the band is the same.
bool deltaRowMayWin(const XLImageRecord& rec, DWORD rawBand) {
    const DWORD rows = rec.blockHeight;
    const DWORD head = std::max<DWORD>(1, rows / 8);
    uint64_t total = 0;
    if (!countFits(rec, 0, std::min(head, rows), total, rawBand)) return false;
    const bool looksLarger = total * rows >= uint64_t(rawBand) * head;
    return !looksLarger || countFits(rec, head, rows, total, rawBand);
}

// The band's rows into the raw band and, by mode, into the compressed band.
// Where the raw band is taken whenever the compressed one is not smaller
// (run-length and YCC bands, and the first delta-row band, which decides
// for the image), the compressed band is given up as soon as it can no
// longer be smaller: the same band is chosen, without encoding the rest.
// A deciding delta-row band is counted before it is written
// (deltaRowMayWin).
void buildBand(XLImageRecord& rec) {
    const XLImageBands& b = rec.bands;
    BYTE* rawPos = rec.raw;
    BYTE* compPos = rec.comp;
    rec.compSize = 0;
    rec.compFailed = FALSE;
    const DWORD rawBand = rawBandSize(rec);
    const bool sizeDecides =
        !rec.jpeg &&
        (rec.compressId == DEBUG_DELTAROW_COMPRESS ? rec.bandIndex == 0 : !rec.jpegGivenUp);
    // Rows without pad that follow each other are the raw band as they
    // stand: nothing is copied.
    const bool rowsAreBand = b.padBytes == 0 && rec.srcStride == b.rowBytes;
    rec.rawData = rowsAreBand ? rowAt(rec, rec.startLine) : rec.raw;
    if (sizeDecides && rec.compressId == DEBUG_DELTAROW_COMPRESS && !deltaRowMayWin(rec, rawBand))
        rec.compFailed = TRUE;
    for (DWORD r = 0; r < rec.blockHeight; ++r) {
        const DWORD line = rec.startLine + r;
        const BYTE* row = rowAt(rec, line);
        if (!rowsAreBand) rawPos = MakeXLdata(rawPos, row, b.rowBytes, nullptr, b.padBytes);
        // Once JPEG holds, the switches' form is no longer wanted.
        if (rec.jpeg && rec.bandIndex > 0) continue;
        switch (rec.compressId) {
        case DEBUG_DELTAROW_COMPRESS: {
            if (rec.compFailed) break;
            DWORD limit = DELTAROW_MAX_LENGTH;
            if (sizeDecides) {
                // The record's commands must leave the band below the raw one.
                const uint64_t used = uint64_t(rec.compSize) + 2 + leastAfter(rec, r, 2);
                if (used >= rawBand) {
                    rec.compFailed = TRUE;
                    break;
                }
                limit = DWORD(std::min<uint64_t>(limit, rawBand - used - 1));
            }
            // The printer's seed is the row before, whichever form carried
            // it; the first row's is all zeros.
            const BYTE* seed = line ? rowAt(rec, line - 1) : rec.line;
            if (const DWORD size = DeltaRowCompressWithin(compPos, row, seed, b.rowBytes, limit)) {
                compPos += size;
                rec.compSize += size;
            } else {
                rec.compFailed = TRUE;
            }
            break;
        }
        case EXTRA_RLE_COMPRESS:
            if (rec.compFailed) break;
            compPos = MakeXLdata_Compress(compPos, row, b.rowBytes, rec.padRle, rec.padRleSize,
                                          &rec.compSize);
            if (sizeDecides &&
                uint64_t(rec.compSize) + leastAfter(rec, r, 2 + rec.padRleSize) >= rawBand)
                rec.compFailed = TRUE;
            break;
        case EXTRA_YCRCB_RLE: {
            if (rec.compFailed) break;
            RGB_to_YCC(rec.line, row, rec.width);
            const DWORD n = Run_LengthCompress(compPos, rec.line, DWORD(rec.width) * 3);
            compPos += n;
            rec.compSize += n;
            if (sizeDecides && uint64_t(rec.compSize) + leastAfter(rec, r, 2) >= rawBand)
                rec.compFailed = TRUE;
            break;
        }
        default:
            break;
        }
    }
    rec.rawSize = rowsAreBand ? rawBand : DWORD(rawPos - rec.raw);
}

BYTE modeOf(WORD compressId) {
    switch (compressId) {
    case DEBUG_DELTAROW_COMPRESS:
        return XLIMG_MODE_DELTAROW;
    case EXTRA_RLE_COMPRESS:
        return XLIMG_MODE_RLE;
    case EXTRA_YCRCB_RLE:
        return XLIMG_MODE_YCC;
    default:
        return XLIMG_MODE_NONE;
    }
}

DWORD compCapacity(const XLImageRecord& rec) {
    return rec.compressId == DEBUG_DELTAROW_COMPRESS ? rec.bands.deltaRowBytes
                                                     : rec.bands.compressBytes;
}

void freeBuffers(XlComContext* ctx, XLImageRecord& rec) {
    for (BYTE** p : {&rec.raw, &rec.compBuffer, &rec.jpegData, &rec.line}) {
        XlCom_HeapFree(ctx, *p);
        *p = nullptr;
    }
    rec.comp = nullptr;
    XLDataFree(ctx, rec.compToken);
    rec.compToken = nullptr;
}

// The embedded data's header of a band of more than 255 bytes.
constexpr DWORD kBandHeader = 5;

// The embedded data's header in front of `size` bytes, and its tag.
DWORD bandHeaderSize(DWORD size) {
    return size <= 255 ? 2 : kBandHeader;
}
BYTE embeddedTag(DWORD header) {
    return header == 2 ? XLT_EMBEDDED_BYTE : XLT_EMBEDDED;
}

// The compressed rows of the coming band are written straight into a data
// token of their own where one can be had, so that the band is not copied
// again when it is the one sent; else into the image's band buffer. A token
// the band before did not send serves again.
void startBand(XlComContext* ctx, XLImageRecord& rec) {
    if (!rec.compToken) rec.compToken = XLDataAlloc(ctx, kBandHeader + compCapacity(rec));
    rec.comp = rec.compToken ? rec.compToken->raw() + kBandHeader : rec.compBuffer;
}

BYTE* zeroBlock(XlComContext* ctx, DWORD bytes) {
    return (BYTE*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, bytes);
}

// A band buffer that every band writes before it is read: only the bytes
// written go out, so it is not cleared.
BYTE* bandBlock(XlComContext* ctx, DWORD bytes) {
    return (BYTE*)HeapAlloc(ctx->heap, 0, bytes);
}

// The band layout and its buffers; FALSE (nothing held) when memory runs
// out. A JPEG buffer that cannot be had only switches JPEG off.
bool allocateBands(XlComContext* ctx, XLImageRecord& rec) {
    rec.bpp = GetBPP(&rec);
    SetCompressType(ctx, &rec);
    SetCompressJpeg(ctx, &rec);
    if (rec.jpeg) {
        if (!XLCC_GetImageBands(rec.bpp, rec.width, rec.height, TRUE, &rec.bands)) return false;
        rec.jpegData = zeroBlock(ctx, rec.bands.jpegBytes);
        if (!rec.jpegData) rec.jpeg = FALSE;
    }
    rec.unpadded = rec.jpeg;
    if (!rec.jpeg && !XLCC_GetImageBands(rec.bpp, rec.width, rec.height, FALSE, &rec.bands))
        return false;
    const XLImageBands& b = rec.bands;
    rec.raw = bandBlock(ctx, b.bandBytes);
    bool ok = rec.raw != nullptr;
    if (ok && rec.compressId != 0) {
        rec.compBuffer = bandBlock(ctx, compCapacity(rec));
        rec.comp = rec.compBuffer;
        ok = rec.comp != nullptr;
    }
    if (ok && (rec.compressId == DEBUG_DELTAROW_COMPRESS || rec.compressId == EXTRA_YCRCB_RLE)) {
        rec.line = zeroBlock(ctx, std::max<DWORD>(b.rowBytes, DWORD(rec.width) * 3));
        ok = rec.line != nullptr;
    }
    if (!ok) {
        freeBuffers(ctx, rec);
        return false;
    }
    if (rec.compressId == EXTRA_RLE_COMPRESS) {
        const BYTE zeros[4] = {};
        MakeAddData_Press(&rec.padRleSize, zeros, rec.padRle, b.padBytes);
    }
    return true;
}

bool allGray(const XLImageRecord& rec) {
    for (DWORD row = 0; row < rec.height; ++row)
        if (!FullGrayJudgment(rowAt(rec, row), rec.width)) return false;
    return true;
}

} // namespace

// ---- Attributes of the held list --------------------------------------------------

BOOL GetListValue(XLData* list, BYTE id, BYTE tag, DWORD* value) {
    const DWORD length = tag == XLT_UINT16 ? 2 : 1;
    if ((tag != XLT_UBYTE && tag != XLT_UINT16) || !value) return FALSE;
    XLData* v = typedValue(list, id, tag, length);
    if (!v) return FALSE;
    *value = length == 2 ? cmn_GetLE16(v->value) : v->value[0];
    return TRUE;
}

BOOL GetListValueDither(XLData* list, WORD* width, WORD* height) {
    XLData* v = typedValue(list, XLA_DestinationSize, XLT_UINT16_XY, 4);
    if (!v || !width || !height) return FALSE;
    *width = cmn_GetLE16(v->value);
    *height = cmn_GetLE16(v->value + 2);
    return TRUE;
}

BOOL SetColorSpaceGray(XLData* list) {
    XLData* v = typedValue(list, XLA_ColorSpace, XLT_UBYTE, 1);
    if (!v) return FALSE;
    v->value[0] = XLIMG_SPACE_GRAY;
    return TRUE;
}

BOOL SetBWPalette(XlComContext* ctx, XLData* list) {
    XLData* op = findOperator(list, XLO_SetColorSpace);
    if (!op) return FALSE;
    XLData* tokens[] = {
        makeToken(ctx, {XLT_UBYTE, XLIMG_DEPTH_8BIT}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_PaletteDepth}),
        makeToken(ctx, {XLT_UBYTE_ARRAY, XLT_UINT16, 2, 0, 0, 255}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_PaletteData}),
    };
    if (!allMade(ctx, tokens)) return FALSE;
    for (XLData* t : tokens)
        XLListAddTail(op, t); // each goes just before the operator
    return TRUE;
}

BOOL SetBeginImage(XLData* list, BYTE mapping, BYTE depth) {
    XLData* op = findOperator(list, XLO_BeginImage);
    XLData* m = op ? attrOf(list, op, XLA_ColorMapping) : nullptr;
    XLData* d = op ? attrOf(list, op, XLA_ColorDepth) : nullptr;
    if (!m || !d || m->tag != XLT_UBYTE || d->tag != XLT_UBYTE) return FALSE;
    m->value[0] = mapping;
    d->value[0] = depth;
    return TRUE;
}

void BGRtoRGB(BYTE* pixels, WORD width) {
    kSwapRow(pixels, width);
}

// ---- The image record -----------------------------------------------------------

DWORD GetBPP(const XLImageRecord* rec) {
    if (rec->colorMapping == XLIMG_MAPPING_DIRECT)
        return rec->colorSpace == XLIMG_SPACE_RGB ? 24 : 8;
    switch (rec->colorDepth) {
    case XLIMG_DEPTH_8BIT:
        return 8;
    case XLIMG_DEPTH_4BIT:
        return 4;
    default:
        return 1;
    }
}

void SetCompressType(XlComContext* ctx, XLImageRecord* rec) {
    if (DDMS_GetBool(ctx, DEBUG_DELTAROW_COMPRESS)) {
        rec->compressId = DEBUG_DELTAROW_COMPRESS;
    } else if (DDMS_GetBool(ctx, EXTRA_RLE_COMPRESS)) {
        const bool directRgb =
            rec->colorMapping == XLIMG_MAPPING_DIRECT && rec->colorSpace == XLIMG_SPACE_RGB;
        rec->compressId =
            DDMS_GetBool(ctx, EXTRA_YCRCB_RLE) && directRgb ? EXTRA_YCRCB_RLE : EXTRA_RLE_COMPRESS;
    } else {
        rec->compressId = 0;
    }
}

void SetCompressJpeg(XlComContext* ctx, XLImageRecord* rec) {
    rec->jpeg = rec->colorMapping == XLIMG_MAPPING_DIRECT && rec->colorDepth == XLIMG_DEPTH_8BIT &&
                rec->colorSpace == XLIMG_SPACE_RGB && XlCom_GetWORD(ctx, DDMID_JPEG_QUALITY) != 0 &&
                ULONGLONG(rec->width) * rec->height * 3 > JPEG_MIN_BYTES &&
                rec->width >= JPEG_MIN_WIDTH;
}

// ---- Colour ---------------------------------------------------------------------

int ColorConvImage_LCC(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes) {
    CilLccParam* lcc = ctx->cc.lcc[XLCC_IMAGE];
    if (!(XlCom_GetBOOL(ctx, DDMID_ADJUST_OBJECTS) & XLCC_ADJUST_BIT[XLCC_IMAGE]) || !lcc ||
        width == 0 || height == 0)
        return 1;
    const DWORD stride = bytes / height;
    if (!pixels || ULONGLONG(stride) * height != bytes || stride < ULONGLONG(width) * 3) return 0;
    for (WORD row = 0; row < height; ++row) {
        BYTE* p = pixels + size_t(stride) * row;
        cil_LCC_Conv_sBGR(lcc, p, p, width);
    }
    return 1;
}

BYTE DitherPattern(BYTE threshold, BYTE level) {
    if (level == 0) return 0;
    if (level == 255) return 1;
    return threshold < level ? 1 : 0;
}

int DitherConvert(XlComContext* ctx, LONG x, LONG y, WORD width, WORD height, BYTE* gray) {
    WORD pw = 0, ph = 0;
    const BYTE* tone = nullptr;
    const BYTE* pattern = GetDitherPattern(ctx, &pw, &ph, &tone);
    if (!pattern || !tone || pw == 0 || ph == 0 || !gray) return 0;
    auto phase = [](LONG v, WORD m) { return DWORD(((v % LONG(m)) + LONG(m)) % LONG(m)); };
    const DWORD x0 = phase(x, pw), y0 = phase(y, ph);
    const DWORD rowBytes = (DWORD(width) + 7) / 8;
    // Each packed row starts no later than its gray row, and each byte is
    // written after the eight pixels it holds were read: in place is safe.
    for (DWORD i = 0; i < height; ++i) {
        const BYTE* src = gray + size_t(width) * i;
        BYTE* dst = gray + size_t(rowBytes) * i;
        const BYTE* patternRow = pattern + size_t((y0 + i) % ph) * pw;
        DWORD col = x0;
        BYTE acc = 0;
        for (DWORD j = 0; j < width; ++j) {
            acc = BYTE((acc << 1) | DitherPattern(patternRow[col], tone[src[j]]));
            if (++col == pw) col = 0;
            if ((j & 7) == 7) {
                dst[j >> 3] = acc;
                acc = 0;
            }
        }
        if (width & 7) dst[width >> 3] = BYTE(acc << (8 - (width & 7)));
    }
    return 1;
}

// ---- Bands ----------------------------------------------------------------------

namespace {

// The ReadImage list of a band: its attributes, the operator and `data`,
// the embedded data (null when it could not be had); false, with nothing
// added and `data` freed, when a token cannot be had.
bool addReadImage(XlComContext* ctx, XLData** list, WORD startLine, WORD blockHeight,
                  BYTE compressMode, BYTE padMultiple, XLData* data) {
    XLData* tokens[] = {
        makeToken(ctx, {XLT_UINT16, BYTE(startLine), BYTE(startLine >> 8)}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_StartLine}),
        makeToken(ctx, {XLT_UINT16, BYTE(blockHeight), BYTE(blockHeight >> 8)}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_BlockHeight}),
        makeToken(ctx, {XLT_UBYTE, compressMode}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_CompressMode}),
        makeToken(ctx, {XLT_UBYTE, padMultiple}),
        makeToken(ctx, {XLT_ATTR_UBYTE, XLA_PadBytesMultiple}),
        makeToken(ctx, {XLO_ReadImage}),
        data,
    };
    if (!allMade(ctx, tokens)) return false;
    for (XLData* t : tokens)
        *list = XLListAddTail(*list, t);
    return true;
}

// The embedded data's header in front of its `size` bytes at raw + header.
void setBandHeader(XLData* t, DWORD header, DWORD size) {
    BYTE* raw = t->raw();
    raw[0] = embeddedTag(header);
    for (DWORD i = 0; i < header - 1; ++i)
        raw[1 + i] = BYTE(size >> (8 * i));
    t->tag = raw[0];
    t->rawSize = header + size;
    t->valueLength = size;
    t->value = raw + header;
}

} // namespace

int SetReadImage(XlComContext* ctx, XLData** list, WORD startLine, WORD blockHeight,
                 BYTE compressMode, BYTE padMultiple, DWORD size, const BYTE* data) {
    const DWORD header = bandHeaderSize(size);
    XLData* t = XLDataAlloc(ctx, header + size);
    if (t) {
        if (size) std::memcpy(t->raw() + header, data, size);
        setBandHeader(t, header, size);
    }
    if (!addReadImage(ctx, list, startLine, blockHeight, compressMode, padMultiple, t)) {
        failJob(ctx);
        return 0;
    }
    return 1;
}

int SetReadImageToken(XlComContext* ctx, XLData** list, WORD startLine, WORD blockHeight,
                      BYTE compressMode, BYTE padMultiple, XLData* data, DWORD size) {
    setBandHeader(data, kBandHeader, size);
    if (!addReadImage(ctx, list, startLine, blockHeight, compressMode, padMultiple, data)) {
        failJob(ctx);
        return 0;
    }
    return 1;
}

int OutputReadImage(XlComContext* ctx, XLData** list, XLImageRecord* rec, WORD width) {
    const bool first = rec->bandIndex == 0;
    const BYTE rowPad = rec->unpadded ? XLIMG_PAD_NONE : XLIMG_PAD_ROWS;
    const bool compressed = rec->compressId != 0 && !rec->compFailed;
    auto raw = [&] {
        // A band that is the whole of the renderer's data, converted in
        // place, takes its token over as it stands.
        XLData* whole = rec->data;
        const DWORD header = bandHeaderSize(rec->rawSize);
        if (whole && whole != *list && rec->rawData == whole->value &&
            rec->rawSize == whole->valueLength && whole->rawSize == header + rec->rawSize &&
            whole->tag == embeddedTag(header)) {
            XLListRemove(whole);
            rec->data = nullptr;
            if (!addReadImage(ctx, list, rec->startLine, rec->blockHeight, XLIMG_MODE_NONE, rowPad,
                              whole)) {
                failJob(ctx);
                return 0;
            }
            return 1;
        }
        return SetReadImage(ctx, list, rec->startLine, rec->blockHeight, XLIMG_MODE_NONE, rowPad,
                            rec->rawSize, rec->rawData);
    };
    auto comp = [&] {
        // The rows are in the band's token whenever it has one.
        XLData* data = rec->compToken;
        if (!data || rec->compSize <= 255)
            return SetReadImage(ctx, list, rec->startLine, rec->blockHeight,
                                modeOf(rec->compressId), rowPad, rec->compSize, rec->comp);
        rec->compToken = nullptr;
        return SetReadImageToken(ctx, list, rec->startLine, rec->blockHeight,
                                 modeOf(rec->compressId), rowPad, data, rec->compSize);
    };
    if (rec->jpeg) {
        rec->jpegSize = Write_JPEG_Data(gpfnJVXZJC, rec->jpegData, rec->rawData, rec->blockHeight,
                                        width, XlCom_GetWORD(ctx, DDMID_JPEG_QUALITY));
        const DWORD other = compressed ? rec->compSize : rec->rawSize;
        if (rec->jpegSize != 0 && (!first || rec->jpegSize < other))
            return SetReadImage(ctx, list, rec->startLine, rec->blockHeight, XLIMG_MODE_JPEG,
                                XLIMG_PAD_JPEG, rec->jpegSize, rec->jpegData);
        if (!first) {
            // Half an image re-encoded is no image: the job ends here.
            failJob(ctx);
            return 0;
        }
        rec->jpeg = FALSE;
        rec->jpegGivenUp = TRUE;
        return compressed ? comp() : raw();
    }
    switch (rec->compressId) {
    case DEBUG_DELTAROW_COMPRESS:
        if (first && (!compressed || rec->compSize >= rec->rawSize)) {
            rec->compressId = 0; // delta row is off for the rest of the image
            return raw();
        }
        return compressed ? comp() : raw();
    case EXTRA_RLE_COMPRESS:
    case EXTRA_YCRCB_RLE:
        return rec->jpegGivenUp || (!rec->compFailed && rec->compSize < rec->rawSize) ? comp()
                                                                                      : raw();
    default:
        return raw();
    }
}

void DeleteReadImage(XlComContext* ctx, XLData** list) {
    XLData* op = findOperator(*list, XLO_ReadImage);
    if (!op) return;
    // Its attributes back to the operator before them, and its data.
    XLData* first = op;
    while (first != *list && !IsOperator(first->prev) && !IsEmbedData(first->prev))
        first = first->prev;
    XLData* end = op->next != *list && IsEmbedData(op->next) ? op->next->next : op->next;
    for (XLData* t = first; t != end;) {
        XLData* next = t->next;
        if (t == *list) *list = next == t ? nullptr : next;
        XLDataFree(ctx, t);
        t = next;
        if (!*list) break;
    }
}

// ---- The image ------------------------------------------------------------------

namespace {

enum class Layout { Ok, AsWritten, Failed };

// The image's layout from its held list and the rows its data must hold.
// AsWritten: nothing to work from; Failed: alive cleared.
Layout readLayout(XlComContext* ctx, XLData* list, XLImageRecord& rec) {
    DWORD width = 0, height = 0, depth = 0, mapping = 0, space = 0;
    XLData* readImage = findOperator(list, XLO_ReadImage);
    XLData* data = readImage && readImage->next != list && IsEmbedData(readImage->next)
                       ? readImage->next
                       : nullptr;
    // The renderer sends exactly one ReadImage with the whole image.
    bool second = false;
    for (XLData* t = data ? data->next : list; t != list; t = t->next)
        second = second || t->tag == XLO_ReadImage;
    if (!data || second) {
        failJob(ctx);
        return Layout::Failed;
    }
    if (!GetListValue(list, XLA_SourceWidth, XLT_UINT16, &width) ||
        !GetListValue(list, XLA_SourceHeight, XLT_UINT16, &height) ||
        !GetListValue(list, XLA_ColorDepth, XLT_UBYTE, &depth) ||
        !GetListValue(list, XLA_ColorMapping, XLT_UBYTE, &mapping) ||
        !GetListValue(list, XLA_ColorSpace, XLT_UBYTE, &space) || width == 0 || height == 0)
        return Layout::AsWritten;
    rec.width = WORD(width);
    rec.height = WORD(height);
    rec.colorDepth = BYTE(depth);
    rec.colorSpace = BYTE(space);
    const bool indexed = SearchAttributeData(list, XLA_PaletteData) != nullptr;
    rec.colorMapping = indexed ? XLIMG_MAPPING_INDEXED : XLIMG_MAPPING_DIRECT;
    if ((!indexed && depth != XLIMG_DEPTH_8BIT) || depth > XLIMG_DEPTH_8BIT ||
        (space != XLIMG_SPACE_GRAY && space != XLIMG_SPACE_RGB))
        return Layout::AsWritten;

    // The stream is outside input: the data must hold every row it claims.
    DWORD multiple = XLIMG_PAD_ROWS;
    if (XLData* pad = attrOf(list, readImage, XLA_PadBytesMultiple)) {
        multiple = pad->tag == XLT_UBYTE && pad->valueLength == 1 ? pad->value[0] : 0;
    }
    const ULONGLONG inRowBytes = (ULONGLONG(GetBPP(&rec)) * width + 7) / 8;
    if (multiple == 0) {
        failJob(ctx);
        return Layout::Failed;
    }
    rec.srcStride = DWORD((inRowBytes + multiple - 1) / multiple * multiple);
    if (ULONGLONG(rec.srcStride) * height > data->valueLength) {
        failJob(ctx);
        return Layout::Failed;
    }
    rec.pixels = data->value;
    rec.data = data;
    return Layout::Ok;
}

// Colour adjustment, gray, halftone, output tables, then the bands that
// replace the renderer's ReadImage. A held image of the image link stays
// direct colour: no gray or halftone step.
void encodeImage(XlComContext* ctx, XLData*& list, XLImageRecord& rec, bool linked) {
    const DWORD inBytes = rec.srcStride * rec.height;
    const bool direct24 = GetBPP(&rec) == 24;
    bool gray = false, halftone = false;
    if (direct24) {
        ColorConvImage_LCC(ctx, rec.width, rec.height, rec.pixels, inBytes);
        const WORD render = XlCom_GetWORD(ctx, DDMID_RENDER_MODE);
        if (!linked && render == XLCC_RENDER_GRAY) {
            gray = true;
            WORD dw = 0, dh = 0, pw = 0, ph = 0;
            halftone = DDMS_GetBool(ctx, EXTRA_BW_DITHER) && CheckDitherConvert(&ctx->devmode) &&
                       GetDitherPattern(ctx, &pw, &ph, nullptr) && pw != 0 && ph != 0 &&
                       GetListValueDither(list, &dw, &dh) && dw == rec.width && dh == rec.height;
        } else if (!linked && ctx->cc.grayImage &&
                   (render != RENDER_AUTO || !DDMS_GetBool(ctx, DDMID_NO_AUTO_GRAY)) &&
                   allGray(rec)) {
            gray = true;
        }
    }
    // The layout the bands are cut in.
    if (halftone) {
        rec.colorMapping = XLIMG_MAPPING_INDEXED;
        rec.colorDepth = XLIMG_DEPTH_1BIT;
    } else if (gray) {
        rec.colorSpace = XLIMG_SPACE_GRAY;
    }
    if (!allocateBands(ctx, rec)) {
        leaveAsWritten(rec, direct24);
        return;
    }
    if (halftone && !SetBWPalette(ctx, list)) {
        freeBuffers(ctx, rec);
        leaveAsWritten(rec, true);
        return;
    }

    // Converted in place; gray and halftone rows end up packed at the start.
    if (gray) {
        const WORD method = XlCom_GetDevmodeWord(ctx, DM_IMAGE_GRAY_METHOD);
        const bool blance = XlCom_GetWORD(ctx, DDMID_RENDER_MODE) == XLCC_RENDER_GRAY;
        for (DWORD row = 0; row < rec.height; ++row) {
            BYTE* dst = rec.pixels + size_t(rec.width) * row;
            if (blance)
                ColorToBlanceGray(method, rowAt(rec, row), dst, rec.width, 1);
            else
                MakeGrayFormat(rowAt(rec, row), dst, rec.width);
        }
        rec.srcStride = rec.width;
        SetColorSpaceGray(list);
        if (halftone) {
            DitherConvert(ctx, ctx->cc.cursorX, ctx->cc.cursorY, rec.width, rec.height, rec.pixels);
            rec.srcStride = (DWORD(rec.width) + 7) / 8;
            SetBeginImage(list, XLIMG_MAPPING_INDEXED, XLIMG_DEPTH_1BIT);
        }
    } else if (direct24) {
        const bool tables = DDMS_GetBool(ctx, EXTRA_DLUT_RGB) != 0;
        for (DWORD row = 0; row < rec.height; ++row) {
            BYTE* p = rowAt(rec, row);
            BGRtoRGB(p, rec.width);
            if (tables) RGBtoRGBHost(ctx, p, XLCC_IMAGE, rec.width);
        }
    }

    int ok = 1;
    for (DWORD done = 0; ok && done < rec.height; done += rec.blockHeight, ++rec.bandIndex) {
        rec.startLine = WORD(done);
        rec.blockHeight = WORD(std::min<DWORD>(rec.bands.rowsPerBand, rec.height - done));
        if (rec.compressId != 0 && !(rec.jpeg && rec.bandIndex > 0)) startBand(ctx, rec);
        buildBand(rec);
        ok = OutputReadImage(ctx, &list, &rec, rec.width);
    }
    freeBuffers(ctx, rec);
    if (ok) DeleteReadImage(ctx, &list);
}

} // namespace

int MakeXLImageData(XlComContext* ctx, XLData* endImage) {
    XLData*& list = ctx->cc.held;
    XLImageRecord rec{};
    if (readLayout(ctx, list, rec) != Layout::Ok) return 1;
    if (GetBPP(&rec) == 24) {
        const DWORD inBytes = rec.srcStride * rec.height;
        if (!ColorConvImage_CST(ctx, rec.width, rec.height, rec.pixels, inBytes)) {
            leaveAsWritten(rec, true);
            return 1;
        }
        // Inside an image link the picture waits for the rest of its bands.
        if (ctx->cc.link.open)
            return XLSpl_HoldLinkImage(ctx, rec.width, rec.height, rec.pixels, inBytes, endImage)
                       ? 0
                       : 1;
    }
    encodeImage(ctx, list, rec, false);
    return 1;
}

int XLCC_ReEncodeLinkImage(XlComContext* ctx, XLData** list, BOOL correct) {
    XLImageRecord rec{};
    const Layout layout = readLayout(ctx, *list, rec);
    if (layout != Layout::Ok) return layout == Layout::AsWritten;
    if (correct &&
        !ColorConvImage_TPE(ctx, rec.width, rec.height, rec.pixels, rec.srcStride * rec.height)) {
        failJob(ctx);
        return 0;
    }
    encodeImage(ctx, *list, rec, true);
    return ctx->alive.load() ? 1 : 0;
}

void XLCC_SetCursor(XlComContext* ctx, XLOperator* op) {
    XLData* point = typedValue(op->list, XLA_Point, XLT_SINT16_XY, 4);
    if (!point) return;
    ctx->cc.cursorX = SHORT(cmn_GetLE16(point->value));
    ctx->cc.cursorY = SHORT(cmn_GetLE16(point->value + 2));
}
