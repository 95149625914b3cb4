// The value layers of the encoder: raw bytes, tagged values in the smallest
// form, arrays with their counts, attribute ids and embedded data.
#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"

#include "common/cmn_bytes.h"

#include <cstring>

namespace {

// The largest element count a single array header can state: the top of its 16-bit count form.
constexpr ULONG kMaxArray = 0xFFFF;

// Turns xlwrite's nonzero-on-success into this layer's convention of 0 for success and -1 for
// failure.
inline int ok(int accepted) {
    return accepted ? 0 : -1;
}

// Takes the single-precision value out of the FLOATOBJ and copies its four bytes unchanged into an
// integer, so the float's bit pattern is what gets written.
inline DWORD floatBits(const FLOATOBJ* v) {
    FLOATL f = FLOATOBJ_GetFloat(v);
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The element count that follows an array's type tag.
int arrayCount(PXLENC pdev, ULONG count) {
    if (count > kMaxArray) return -1; // callers split longer arrays
    // Counts below 256 take the ubyte form (2 bytes), and larger ones the uint16 form (3 bytes).
    // For example, 200 becomes XLT_UBYTE,200, while 300 becomes XLT_UINT16 followed by 300 in
    // cmn_PutLE16's byte order.
    if (count < 256) {
        BYTE b[2] = {XLT_UBYTE, (BYTE)count};
        return ok(xlwrite(pdev, b, 2));
    }
    BYTE b[3] = {XLT_UINT16};
    cmn_PutLE16(b + 1, (WORD)count);
    return ok(xlwrite(pdev, b, 3));
}

int arrayHdr(PXLENC pdev, BYTE type, ULONG count) {
    // Checked before the tag, so an oversized count writes nothing at all.
    if (count > kMaxArray) return -1;
    if (xl_tag(pdev, type)) return -1;
    return arrayCount(pdev, count);
}

} // namespace

// ---- Raw bytes ----------------------------------------------------------------

int xl_tag(PXLENC pdev, BYTE tag) {
    return ok(xlwrite(pdev, &tag, 1));
}
// Untagged operand bodies. Multi-byte values go through cmn_PutLE16 and cmn_PutLE32, so the byte
// order does not follow the host's.
int xlputubyte(PXLENC pdev, BYTE v) {
    return ok(xlwrite(pdev, &v, 1));
}
int xlputuint16(PXLENC pdev, WORD v) {
    BYTE b[2];
    cmn_PutLE16(b, v);
    return ok(xlwrite(pdev, b, 2));
}
int xlputsint16(PXLENC pdev, SHORT v) {
    // Written as its 16-bit two's complement pattern, so -1 becomes the same bytes as 0xFFFF.
    return xlputuint16(pdev, (WORD)v);
}
int xlputuint32(PXLENC pdev, DWORD v) {
    BYTE b[4];
    cmn_PutLE32(b, v);
    return ok(xlwrite(pdev, b, 4));
}
int xlputreal32(PXLENC pdev, const FLOATOBJ* v) {
    return xlputuint32(pdev, floatBits(v));
}
int xlputbulkdata(PXLENC pdev, const void* bytes, ULONG length) {
    return ok(xlwrite(pdev, bytes, length));
}

// ---- Tagged values --------------------------------------------------------------
// Each value is gathered first and written with one call: the same bytes as
// tag and body written apart, with a single pass through the buffer.

int xl_data_ubyte(PXLENC pdev, BYTE v) {
    // Tag byte first, then the body. Both are one buffer, so a failure never leaves a tag without
    // its body from a separate call.
    BYTE b[2] = {XLT_UBYTE, v};
    return ok(xlwrite(pdev, b, 2));
}
int xl_data_uint16(PXLENC pdev, WORD v) {
    BYTE b[3] = {XLT_UINT16};
    cmn_PutLE16(b + 1, v);
    return ok(xlwrite(pdev, b, 3));
}
int xl_data_uint32(PXLENC pdev, DWORD v) {
    BYTE b[5] = {XLT_UINT32};
    cmn_PutLE32(b + 1, v);
    return ok(xlwrite(pdev, b, 5));
}
int xl_data_sint16(PXLENC pdev, SHORT v) {
    BYTE b[3] = {XLT_SINT16};
    cmn_PutLE16(b + 1, (WORD)v);
    return ok(xlwrite(pdev, b, 3));
}
int xl_data_real32(PXLENC pdev, const FLOATOBJ* v) {
    BYTE b[5] = {XLT_REAL32};
    cmn_PutLE32(b + 1, floatBits(v));
    return ok(xlwrite(pdev, b, 5));
}
// Pairs are written x then y. Boxes below are written x1, y1, x2, y2.
int xl_data_ubyte_xy(PXLENC pdev, BYTE x, BYTE y) {
    BYTE b[3] = {XLT_UBYTE_XY, x, y};
    return ok(xlwrite(pdev, b, 3));
}
int xl_data_uint16_xy(PXLENC pdev, WORD x, WORD y) {
    BYTE b[5] = {XLT_UINT16_XY};
    cmn_PutLE16(b + 1, x);
    cmn_PutLE16(b + 3, y);
    return ok(xlwrite(pdev, b, 5));
}
int xl_data_sint16_xy(PXLENC pdev, SHORT x, SHORT y) {
    BYTE b[5] = {XLT_SINT16_XY};
    cmn_PutLE16(b + 1, (WORD)x);
    cmn_PutLE16(b + 3, (WORD)y);
    return ok(xlwrite(pdev, b, 5));
}
int xl_data_real32_xy(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y) {
    BYTE b[9] = {XLT_REAL32_XY};
    cmn_PutLE32(b + 1, floatBits(x));
    cmn_PutLE32(b + 5, floatBits(y));
    return ok(xlwrite(pdev, b, 9));
}
int xl_data_ubyte_box(PXLENC pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2) {
    BYTE b[5] = {XLT_UBYTE_BOX, x1, y1, x2, y2};
    return ok(xlwrite(pdev, b, 5));
}
int xl_data_sint16_box(PXLENC pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
    BYTE b[9] = {XLT_SINT16_BOX};
    cmn_PutLE16(b + 1, (WORD)x1);
    cmn_PutLE16(b + 3, (WORD)y1);
    cmn_PutLE16(b + 5, (WORD)x2);
    cmn_PutLE16(b + 7, (WORD)y2);
    return ok(xlwrite(pdev, b, 9));
}

namespace {
inline bool inByte(LONG v) {
    return v >= 0 && v <= 255;
}
inline bool inS16(LONG v) {
    return v >= -32768 && v <= 32767;
}
} // namespace

// Picks the smallest pair form. Both values in 0..255 give the ubyte pair (3 bytes); otherwise
// both must fit -32768..32767 for the sint16 pair (5 bytes). For example, (10,300) and (-1,5) both
// become sint16, and (10,40000) writes nothing and returns -1.
int xl_data_s16or8_xy(PXLENC pdev, LONG x, LONG y) {
    if (inByte(x) && inByte(y)) return xl_data_ubyte_xy(pdev, (BYTE)x, (BYTE)y);
    if (!inS16(x) || !inS16(y)) return -1; // would wrap: the caller converts first
    return xl_data_sint16_xy(pdev, (SHORT)x, (SHORT)y);
}

int xl_data_s16or8_box(PXLENC pdev, LONG x1, LONG y1, LONG x2, LONG y2) {
    // The ubyte box needs all four values in 0..255. One value outside that range sends all four
    // as sint16.
    if (inByte(x1) && inByte(y1) && inByte(x2) && inByte(y2))
        return xl_data_ubyte_box(pdev, (BYTE)x1, (BYTE)y1, (BYTE)x2, (BYTE)y2);
    if (!inS16(x1) || !inS16(y1) || !inS16(x2) || !inS16(y2)) return -1;
    return xl_data_sint16_box(pdev, (SHORT)x1, (SHORT)y1, (SHORT)x2, (SHORT)y2);
}

// ---- Arrays ---------------------------------------------------------------------

int xl_data_ubyte_array_hdr(PXLENC pdev, ULONG count) {
    return arrayHdr(pdev, XLT_UBYTE_ARRAY, count);
}
int xl_data_uint16_array_hdr(PXLENC pdev, ULONG count) {
    return arrayHdr(pdev, XLT_UINT16_ARRAY, count);
}
int xl_data_sint16_array_hdr(PXLENC pdev, ULONG count) {
    return arrayHdr(pdev, XLT_SINT16_ARRAY, count);
}

// Only the bytes: the header comes from xl_data_ubyte_array_hdr.
int xl_data_ubyte_array_data(PXLENC pdev, const BYTE* values, ULONG count) {
    return ok(xlwrite(pdev, values, count));
}

// count is in 16-bit elements, two bytes each. Source elements are read with memcpy, so the source
// need not be aligned. The 512-byte chunk holds 256 elements, so 600 elements go out as 256, 256
// and 88.
int xl_data_sint16_array_data(PXLENC pdev, const void* values16, ULONG count) {
    // A null source is accepted only with a count of 0, which writes nothing.
    if (count && !values16) return -1;
    const BYTE* src = static_cast<const BYTE*>(values16);
    // Through a small staging block so that the order on the wire never
    // depends on the host's.
    BYTE chunk[512];
    while (count) {
        ULONG n = count < sizeof chunk / 2 ? count : (ULONG)(sizeof chunk / 2);
        for (ULONG i = 0; i < n; ++i) {
            WORD v;
            std::memcpy(&v, src + 2 * i, 2);
            cmn_PutLE16(chunk + 2 * i, v);
        }
        // Stops at the first failed write. Chunks already sent stay in the stream.
        if (!xlwrite(pdev, chunk, 2 * n)) return -1;
        src += 2 * n;
        count -= n;
    }
    return 0;
}

int xl_data_ubyte_array(PXLENC pdev, const BYTE* values, ULONG count) {
    if (xl_data_ubyte_array_hdr(pdev, count)) return -1;
    return xl_data_ubyte_array_data(pdev, values, count);
}
int xl_data_uint16_array(PXLENC pdev, const WORD* values, ULONG count) {
    if (xl_data_uint16_array_hdr(pdev, count)) return -1;
    // Unsigned values share the 16-bit writer, because it moves bit patterns without interpreting
    // their sign.
    return xl_data_sint16_array_data(pdev, values, count);
}
int xl_data_sint16_array(PXLENC pdev, const SHORT* values, ULONG count) {
    if (xl_data_sint16_array_hdr(pdev, count)) return -1;
    return xl_data_sint16_array_data(pdev, values, count);
}

// ---- Attributes and embedded data -------------------------------------------------

int xl_attribute(PXLENC pdev, WORD id) {
    // Ids below 256 take the one-byte attribute form. Others take the two-byte form.
    if (id < 256) {
        BYTE b[2] = {XLT_ATTR_UBYTE, (BYTE)id};
        return ok(xlwrite(pdev, b, 2));
    }
    BYTE b[3] = {XLT_ATTR_UINT16};
    cmn_PutLE16(b + 1, id);
    return ok(xlwrite(pdev, b, 3));
}

int xl_embeddeddata_hdr(PXLENC pdev, ULONG length) {
    // Lengths below 256 take a one-byte length. Others take a four-byte length, so no embedded
    // block is limited to 16 bits.
    if (length < 256) {
        BYTE b[2] = {XLT_EMBEDDED_BYTE, (BYTE)length};
        return ok(xlwrite(pdev, b, 2));
    }
    BYTE b[5] = {XLT_EMBEDDED};
    cmn_PutLE32(b + 1, length);
    return ok(xlwrite(pdev, b, 5));
}

int xl_embeddeddata_data(PXLENC pdev, const void* bytes, ULONG length) {
    return ok(xlwrite(pdev, bytes, length));
}

int xl_embeddeddata(PXLENC pdev, const void* bytes, ULONG length) {
    if (xl_embeddeddata_hdr(pdev, length)) return -1;
    return xl_embeddeddata_data(pdev, bytes, length);
}

int xl_readrastpattern_data(PXLENC pdev, const void* bytes, ULONG length) {
    // Raster pattern bodies are plain embedded data. Their header is written by readRaster in the
    // operator writers.
    return xl_embeddeddata_data(pdev, bytes, length);
}
