// Run-length rows (CompressMode 1) and the raw rows beside them.
#include "spl/xl_compress.h"

#include <cstring>

namespace {
// Longest packet: a literal of 127 bytes has header 126, and a repeat of 127 has header 1-127,
// which is 0x82.
constexpr DWORD kMaxPacket = 127;

// With a null out nothing is written, so a call only measures the compressed size.
inline void put(BYTE*& out, BYTE b) {
    if (out) *out++ = b;
}
} // namespace

// Returns the compressed byte count, and a non-null out must hold that many. Example: A B C C
// gives header 1, A, B, then header 0xFF, C, which is 5 bytes.
DWORD Run_LengthCompress(BYTE* out, const BYTE* bytes, DWORD n) {
    if (!bytes) return 0;
    DWORD size = 0;
    DWORD i = 0;
    while (i < n) {
        if (i + 1 == n) {
            // A lone last byte.
            put(out, 0x00);
            put(out, bytes[i]);
            size += 2;
            ++i;
        } else if (bytes[i] == bytes[i + 1]) {
            DWORD run = 2;
            while (run < kMaxPacket && i + run < n && bytes[i + run] == bytes[i])
                ++run;
            put(out, BYTE(1 - int(run)));
            put(out, bytes[i]);
            size += 2;
            i += run;
        } else {
            // A literal ends before a pair of equal bytes, which starts a repeat.
            DWORD len = 1;
            // Here bytes[i] differs from bytes[i+1], so len reaches 2 before any step back, and a
            // literal is never empty.
            while (len < kMaxPacket && i + len < n) {
                if (bytes[i + len] == bytes[i + len - 1]) {
                    --len;
                    break;
                }
                ++len;
            }
            put(out, BYTE(len - 1));
            if (out) {
                std::memcpy(out, bytes + i, len);
                out += len;
            }
            size += 1 + len;
            i += len;
        }
    }
    return size;
}

void MakeAddData_Press(DWORD* outSize, const BYTE* pad, BYTE* out, DWORD padLen) {
    if (!outSize) return;
    *outSize = (pad && padLen) ? Run_LengthCompress(out, pad, padLen) : 0;
}

// pos must hold rowBytes+padLen; a null pad pads with zeros.
BYTE* MakeXLdata(BYTE* pos, const BYTE* row, DWORD rowBytes, const BYTE* pad, DWORD padLen) {
    std::memcpy(pos, row, rowBytes);
    pos += rowBytes;
    if (pad)
        std::memcpy(pos, pad, padLen);
    else
        std::memset(pos, 0, padLen);
    return pos + padLen;
}

BYTE* MakeXLdata_Compress(BYTE* pos, const BYTE* row, DWORD rowBytes, const BYTE* padRle,
                          DWORD padRleSize, DWORD* compSize) {
    const DWORD n = Run_LengthCompress(pos, row, rowBytes);
    pos += n;
    if (padRle && padRleSize) {
        std::memcpy(pos, padRle, padRleSize);
        pos += padRleSize;
    }
    // compSize is added to, never set, so the caller starts it at zero.
    if (compSize) *compSize += n + (padRle ? padRleSize : 0);
    return pos;
}
