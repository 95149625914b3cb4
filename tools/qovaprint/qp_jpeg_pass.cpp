/*
 * Sends a JPEG file unchanged to the printer through private escapes. It checks that the place and
 * size fit the record fields, queries and enables the private gate, then queries the direct-blit
 * escape. The file then goes in parts, each wrapped in its own buffer of part record, blit record
 * and bitmap header. The gate is disabled again once it has been enabled, whether the parts went
 * through or not. Each part carries the id that the escape returned for the part before.
 */
#include "qp_jpeg_pass.h"

#include "gdi/escape_codes.h"

#include "common/cmn_bytes.h"

#include <algorithm>
#include <vector>

namespace qp {
namespace {

// The input of each part: its record, the blit record, the bitmap header,
// then the part's bytes.
constexpr ULONG kBlit = PESC_JPEG_PART_RECORD_SIZE + 4;
constexpr ULONG kBih = kBlit + PESC_JPEG_BLIT_RECORD_SIZE;
constexpr ULONG kData = kBih + PESC_JPEG_BIH_SIZE;
constexpr DWORD kSrcCopy = 0x00CC0020;

bool queried(HDC dc, ULONG escape) {
    BYTE in[4];
    // The escape number to ask about goes in as four little-endian bytes; a positive answer means
    // the driver supports it.
    cmn_PutLE32(in, escape);
    return ExtEscape(dc, (int)XL_ESC_QUERYESCSUPPORT, sizeof in, (LPCSTR)in, 0, nullptr) > 0;
}

bool gate(HDC dc, WORD function) {
    BYTE in[PESC_GATE_INPUT_SIZE] = {};
    // The gate input starts with its own size, followed by the gate function.
    cmn_PutLE32(in, PESC_GATE_INPUT_SIZE);
    cmn_PutLE16(in + 4, function);
    return ExtEscape(dc, (int)PESC_PRIVATEGATE, sizeof in, (LPCSTR)in, 0, nullptr) == PESC_OK;
}

std::vector<BYTE> partInput(const PassPlace& p, ULONG total, ULONG offset, const BYTE* data,
                            ULONG size, WORD id) {
    // Zero-filled, so every record byte not set below stays zero.
    std::vector<BYTE> b(kData + size, 0);
    BYTE* in = b.data();
    cmn_PutLE32(in + 4, kBlit);
    cmn_PutLE32(in + 8, total);
    cmn_PutLE32(in + 12, offset);
    cmn_PutLE32(in + 16, size);
    cmn_PutLE16(in + 20, id);
    BYTE* blit = in + kBlit;
    // Coordinates go in as signed 16-bit values and sizes as unsigned 16-bit values; fitsRecord
    // has already checked both ranges.
    cmn_PutLE16(blit + 4, (WORD)(SHORT)p.x);
    cmn_PutLE16(blit + 6, (WORD)(SHORT)p.y);
    cmn_PutLE16(blit + 8, (WORD)p.width);
    cmn_PutLE16(blit + 10, (WORD)p.height);
    cmn_PutLE16(blit + 16, (WORD)p.jpegWidth);
    cmn_PutLE16(blit + 18, (WORD)p.jpegHeight);
    cmn_PutLE32(blit + 20, kData);
    cmn_PutLE32(blit + 24, kBih);
    cmn_PutLE32(blit + 28, kSrcCopy);
    BYTE* bih = in + kBih;
    cmn_PutLE32(bih, PESC_JPEG_BIH_SIZE);
    cmn_PutLE32(bih + 4, (DWORD)p.jpegWidth);
    cmn_PutLE32(bih + 8, (DWORD)p.jpegHeight);
    cmn_PutLE16(bih + 12, 1);
    cmn_PutLE16(bih + 14, 24);
    cmn_PutLE32(bih + 16, PESC_JPEG_BI_COMPRESSION);
    // Every part's bitmap header gives the size of the whole file, not of this part, as do the
    // total at +8 and the offset at +12.
    cmn_PutLE32(bih + 20, total);
    std::copy(data, data + size, in + kData);
    return b;
}

bool fitsRecord(const PassPlace& p, size_t bytes) {
    auto word = [](int v) { return v > 0 && v <= 0xFFFF; };
    auto shortValue = [](int v) { return v >= -0x8000 && v <= 0x7FFF; };
    return word(p.width) && word(p.height) && word(p.jpegWidth) && word(p.jpegHeight) &&
           shortValue(p.x) && shortValue(p.y) && bytes > 0 && bytes <= 0xFFFFFFFFu - kData;
}

} // namespace

PassResult passJpeg(HDC dc, std::string_view jpeg, const PassPlace& place, std::string& error) {
    if (!fitsRecord(place, jpeg.size())) {
        error = "its size or place does not fit the escape's records";
        return PassResult::kRefused;
    }
    if (!queried(dc, PESC_PRIVATEGATE)) {
        error = "the printer offers no private escapes";
        return PassResult::kRefused;
    }
    if (!gate(dc, PESC_GATE_ENABLE)) {
        error = "the printer's escapes are switched off";
        return PassResult::kRefused;
    }
    PassResult result = PassResult::kRefused;
    // The gate is open from here on, so every path below falls through to the disable call rather
    // than returning.
    if (!queried(dc, PESC_DIRECTBLT)) {
        error = "the printer offers no JPEG pass-through for this job";
    } else {
        const BYTE* data = reinterpret_cast<const BYTE*>(jpeg.data());
        const ULONG total = (ULONG)jpeg.size();
        WORD id = 0;
        result = PassResult::kSent;
        for (ULONG at = 0; at < total;) {
            // Every part but the last is PESC_JPEG_PART_MAX bytes; the last carries whatever
            // remains.
            const ULONG size = std::min(PESC_JPEG_PART_MAX, total - at);
            const std::vector<BYTE> in = partInput(place, total, at, data + at, size, id);
            const int answer =
                ExtEscape(dc, (int)PESC_DIRECTBLT, (int)in.size(), (LPCSTR)in.data(), 0, nullptr);
            if (answer <= 0) {
                // A first part that is refused has written nothing.
                result = at == 0 ? PassResult::kRefused : PassResult::kFailed;
                error = std::string(at ? "the printer refused part of the JPEG"
                                       : "the printer refused the JPEG") +
                        " (answer " + std::to_string(answer) + ")";
                break;
            }
            // The escape's positive answer is the id the next part carries; the first part goes
            // with 0.
            id = (WORD)answer;
            at += size;
        }
    }
    // Its answer is ignored: the result already says how the JPEG went.
    gate(dc, PESC_GATE_DISABLE);
    return result;
}

} // namespace qp
