// The JPEG pass-through: an application's JPEG data goes unchanged into the
// stream as one image, in parts of at most 65280 bytes. Every record of an
// escape's input is checked to lie inside the input before it is read, so
// that nothing but the caller's bytes can reach the stream.
#include "gdi/escape.h"
#include "gdi/imagelink.h"
#include "gdi/job.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_path.h"

#include "common/cmn_bytes.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr ULONG kPartRecordEnd = PESC_JPEG_PART_RECORD_SIZE;
constexpr ULONG kBlitRecordSize = PESC_JPEG_BLIT_RECORD_SIZE;
constexpr ULONG kBihSize = PESC_JPEG_BIH_SIZE;
constexpr ULONG kClipSize = PESC_JPEG_CLIP_SIZE;
constexpr DWORD kBiJpeg = PESC_JPEG_BI_COMPRESSION;
constexpr BYTE kColorSpaceSrgb = 6;
constexpr BYTE kObjectImage = 2;
constexpr BYTE kCompressJpeg = 2;
constexpr BYTE kPadBytes = 3;

bool ok(int r) {
    return r == 0;
}

// The sum is taken in 64 bits so that a large offset plus size cannot wrap around and pass.
bool fits(ULONG offset, ULONG size, ULONG bound) {
    return (uint64_t)offset + size <= bound;
}

// A record at `offset` of `size` bytes: null when the input names none,
// BADSIZE when it does not fit.
LONG record(const void* in, ULONG offset, ULONG size, ULONG bound, const BYTE** out) {
    *out = pescd_CulcBltPtr(in, offset, bound);
    // Offset zero means the input names no record, which is accepted; a nonzero offset that
    // pescd_CulcBltPtr refuses lies past the bound.
    if (!*out) return offset == 0 ? PESC_OK : PESC_BADSIZE;
    return fits(offset, size, bound) ? PESC_OK : PESC_BADSIZE;
}

bool knownRotation(WORD r) {
    return r == 0 || r == 90 || r == 180 || r == 270;
}

// The checks of the blit record every part must pass.
bool blitUsable(const PESCPART& p) {
    if (!p.blit || !p.bih) return false;
    // The two 16-bit fields at 12 and 14 must be zero, the header's width and height must equal
    // the blit's 16-bit ones at 16 and 18, and the header's compression must be JPEG.
    if (cmn_GetLE16(p.blit + 12) != 0 || cmn_GetLE16(p.blit + 14) != 0) return false;
    LONG biWidth = (LONG)cmn_GetLE32(p.bih + 4);
    LONG biHeight = (LONG)cmn_GetLE32(p.bih + 8);
    return biWidth == (LONG)cmn_GetLE16(p.blit + 16) &&
           biHeight == (LONG)cmn_GetLE16(p.blit + 18) && cmn_GetLE32(p.bih + 16) == kBiJpeg;
}

bool firstPart(const PESCPART& p) {
    return p.partOffset == 0 && p.id == 0;
}

// jpegIdCounter is left alone, so the next image still gets a fresh id.
void forget(PXLPDEV pdev) {
    pdev->jpegCurrentId = 0;
    pdev->jpegTotal = 0;
    pdev->jpegReceived = 0;
    pdev->jpegRotation = 0;
}

BOOL writeZeros(PXLENC xl, ULONG n) {
    static const BYTE zeros[1024] = {};
    while (n) {
        ULONG k = std::min<ULONG>(n, sizeof zeros);
        if (!ok(xl_embeddeddata_data(xl, zeros, k))) return FALSE;
        n -= k;
    }
    return TRUE;
}

BOOL endImage(PXLPDEV pdev, WORD rotation) {
    // The page rotation is sent after the image only when the part was rotated; the image itself
    // was begun under 360 minus that rotation.
    return ok(xl_endimage(&pdev->xl)) &&
           (rotation == 0 || ok(xl_setpagerotation(&pdev->xl, rotation)));
}

} // namespace

const BYTE* pescd_CulcBltPtr(const void* input, ULONG offset, ULONG total) {
    // A total of zero means no bound; an offset equal to the total is still accepted.
    if (!input || offset == 0 || (total != 0 && total < offset)) return nullptr;
    return static_cast<const BYTE*>(input) + offset;
}

// The part is zeroed first so that a failed read leaves nothing usable. Layout: bound at 0 (zero
// means cjIn), blit offset at 4, total at 8, part offset at 12, part size at 16, id at 20,
// rotation at 22, clip offset at 32.
LONG pesc_ReadPart(ULONG cjIn, const void* pvIn, PESCPART* part) {
    *part = PESCPART{};
    if (!pvIn || cjIn < kPartRecordEnd) return PESC_BADSIZE;
    const BYTE* in = static_cast<const BYTE*>(pvIn);
    ULONG bound = cmn_GetLE32(in);
    if (bound == 0) bound = cjIn;
    if (bound > cjIn || bound < kPartRecordEnd) return PESC_BADSIZE;
    PESCPART p{};
    p.bound = bound;
    p.jpegTotal = cmn_GetLE32(in + 8);
    p.partOffset = cmn_GetLE32(in + 12);
    p.partSize = cmn_GetLE32(in + 16);
    p.id = cmn_GetLE16(in + 20);
    p.rotation = cmn_GetLE16(in + 22);
    // The size is capped before it serves as a record size for the JPEG data.
    if (p.partSize > PESC_JPEG_PART_MAX) return PESC_BADSIZE;
    if (record(in, cmn_GetLE32(in + 4), kBlitRecordSize, bound, &p.blit) != PESC_OK ||
        record(in, cmn_GetLE32(in + 32), kClipSize, bound, &p.clip) != PESC_OK)
        return PESC_BADSIZE;
    // The header and data offsets are read from inside the blit record, so they are taken only
    // after the blit record is known to fit.
    if (p.blit) {
        if (record(in, cmn_GetLE32(p.blit + 24), kBihSize, bound, &p.bih) != PESC_OK ||
            record(in, cmn_GetLE32(p.blit + 20), p.partSize, bound, &p.jpeg) != PESC_OK)
            return PESC_BADSIZE;
    }
    *part = p;
    return PESC_OK;
}

BOOL jpeg_GetNextFFOffset(const BYTE* data, ULONG length, ULONG* offset) {
    for (ULONG i = *offset; i + 1 < length; ++i) {
        // 0xFF followed by 0x00 is a stuffed data byte, not a marker, and is skipped.
        if (data[i] == 0xFF && data[i + 1] != 0x00) {
            *offset = i;
            return TRUE;
        }
    }
    return FALSE;
}

// The big-endian segment length at offset+2 counts itself but not the two marker bytes: a marker
// at 20 with length 16 moves the offset to 38. Lengths below 2 and segments running past the end
// are refused.
BOOL jpeg_AddCurrentOffset(const BYTE* data, ULONG length, ULONG* offset) {
    if ((uint64_t)*offset + 4 > length) return FALSE;
    ULONG segment = ((ULONG)data[*offset + 2] << 8) | data[*offset + 3];
    if (segment < 2) return FALSE;
    uint64_t next = (uint64_t)*offset + 2 + segment;
    if (next > length) return FALSE;
    *offset = (ULONG)next;
    return TRUE;
}

BOOL jpeg_GetParam(const BYTE* data, BYTE* components, ULONG length) {
    if (!data || length < 2 || data[0] != 0xFF || data[1] != 0xD8) return FALSE;
    ULONG at = 2;
    // The walk starts after SOI and stops at the first frame header, which is the only place the
    // component count is read from.
    while (at + 1 < length) {
        if (data[at] != 0xFF) {
            if (!jpeg_GetNextFFOffset(data, length, &at)) return FALSE;
            continue;
        }
        BYTE marker = data[at + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9) return FALSE; // SOI again, or EOI
        // Restart markers carry no length, so only their two bytes are stepped over.
        if (marker >= 0xD0 && marker <= 0xD7) {
            at += 2;
            continue;
        }
        // C4, C8 and CC share the SOF range but are not frame headers.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length, precision, height and width, then the component count.
            if ((uint64_t)at + 10 > length) return FALSE;
            ULONG segment = ((ULONG)data[at + 2] << 8) | data[at + 3];
            // Offset 9 is marker 2, length 2, precision 1, height 2 and width 2 bytes on; a length
            // below 8 cannot hold the count.
            if (segment < 8) return FALSE;
            *components = data[at + 9];
            return TRUE;
        }
        if (!jpeg_AddCurrentOffset(data, length, &at)) return FALSE;
    }
    return FALSE;
}

// Only a well-formed first part with a known rotation is examined; more than one component counts
// as colour.
BOOL IsColorJpeg(ULONG cjIn, const void* pvIn) {
    PESCPART p;
    if (pesc_ReadPart(cjIn, pvIn, &p) != PESC_OK || !blitUsable(p) || !firstPart(p) ||
        !knownRotation(p.rotation))
        return FALSE;
    BYTE components = 0;
    return jpeg_GetParam(p.jpeg, &components, p.jpeg ? p.partSize : 0) && components > 1;
}

BOOL pesc_FinishImage(PXLPDEV pdev) {
    if (!pdev || pdev->jpegCurrentId == 0) return TRUE;
    // The state is forgotten before writing, so it is cleared even when a write fails; zeros fill
    // the bytes still missing so that the data matches the total declared in the image header.
    const ULONG missing = pdev->jpegTotal - pdev->jpegReceived;
    const WORD rotation = pdev->jpegRotation;
    forget(pdev);
    return writeZeros(&pdev->xl, missing) && endImage(pdev, rotation);
}

LONG pesc_imageContinue(PXLPDEV pdev, ULONG partOffset, ULONG partSize, WORD id, ULONG total,
                        WORD rotation, BOOL* complete) {
    *complete = FALSE;
    if (pdev->jpegCurrentId == 0) {
        // An image can only be opened by a first part whose total is within the cap; any other
        // part is refused with no image open.
        if (partOffset != 0 || id != 0 || total > PESC_JPEG_TOTAL_MAX) {
            forget(pdev);
            return PESC_BADSIZE;
        }
        // The counter wraps from PESC_JPEG_ID_MAX back to 1 and never yields 0, which marks that
        // no image is open.
        pdev->jpegIdCounter =
            pdev->jpegIdCounter >= PESC_JPEG_ID_MAX ? 1 : (WORD)(pdev->jpegIdCounter + 1);
        pdev->jpegCurrentId = pdev->jpegIdCounter;
        pdev->jpegTotal = total;
        pdev->jpegReceived = 0;
        pdev->jpegRotation = rotation;
    } else if (id != pdev->jpegCurrentId) {
        // The open image is given up; the stream stays whole.
        (void)pesc_FinishImage(pdev);
        return PESC_BADSIZE;
    }
    // Parts must arrive in order with no gap or overlap: each must start where the bytes received
    // so far end.
    if (partOffset != pdev->jpegReceived) return PESC_BADSIZE;
    if ((uint64_t)pdev->jpegReceived + partSize > pdev->jpegTotal) {
        // A first part that does not fit its own total never opened anything.
        if (pdev->jpegReceived == 0) forget(pdev);
        return PESC_BADSIZE;
    }
    pdev->jpegReceived += partSize;
    const WORD current = pdev->jpegCurrentId;
    // The id is returned even for the last part, after the state is cleared.
    if (pdev->jpegReceived == pdev->jpegTotal) {
        *complete = TRUE;
        forget(pdev);
    }
    return current;
}

BOOL setclipobj(PXLPDEV pdev, const PESCPART* part) {
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    if (part->clip) {
        const BYTE* c = part->clip;
        // Four signed 16-bit values: left, top, right, bottom.
        clip.rclBounds = RECTL{(SHORT)cmn_GetLE16(c), (SHORT)cmn_GetLE16(c + 2),
                               (SHORT)cmn_GetLE16(c + 4), (SHORT)cmn_GetLE16(c + 6)};
    } else {
        // With no clip record the bounds are the whole form, its size turned into pixels at the
        // device's x resolution.
        LONG res = DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
        const XLFORM& f = pdev->curForm;
        clip.rclBounds =
            RECTL{0, 0, PSRealToPixel(f.right - f.left, res), PSRealToPixel(f.top - f.bottom, res)};
    }
    return bDoClipObj(pdev, &clip, nullptr);
}

BOOL pesc_sendPartialImage(PXLPDEV pdev, const PESCPART* part, BOOL first, BOOL complete) {
    if (!blitUsable(*part) || !knownRotation(part->rotation)) return FALSE;
    if (part->partSize && !part->jpeg) return FALSE;
    PXLENC xl = &pdev->xl;
    const BYTE* b = part->blit;
    const WORD rotation = part->rotation;
    // Only the first part sets up clip, modes, cursor, colour space and image headers; later parts
    // send data alone.
    if (first) {
        BYTE components = 0;
        if (!jpeg_GetParam(part->jpeg, &components, part->partSize)) return FALSE;
        const LONG x = (SHORT)cmn_GetLE16(b + 4), y = (SHORT)cmn_GetLE16(b + 6);
        const LONG w = cmn_GetLE16(b + 8), h = cmn_GetLE16(b + 10);
        LONG cx = x, cy = y;
        // The cursor is moved into the rotated page, e.g. rotation 180 with x 10, y 20, w 100, h
        // 50 gives cx -110, cy -70.
        switch (rotation) {
        case 90:
            cx = y, cy = -x - h;
            break;
        case 180:
            cx = -x - w, cy = -y - h;
            break;
        case 270:
            cx = -y - w, cy = x;
            break;
        default:
            break;
        }
        // The rop3 is bits 16 to 23 of the 32-bit value at 28.
        const BYTE rop3 = (BYTE)(cmn_GetLE32(b + 28) >> 16);
        // The colour space goes right before the image that uses it: the
        // spool side takes nothing else between the two.
        if (!setclipobj(pdev, part) || !ok(xl_setfillmode(xl, 1)) ||
            !ok(xl_setpainttxmode(xl, 0)) || !ok(xl_setsourcetxmode(xl, 0)) ||
            !ok(xl_setrop(xl, rop3)) ||
            (rotation != 0 && !ok(xl_setpagerotation(xl, 360 - rotation))) ||
            !ok(xl_setcursor(xl, cx, cy)) ||
            !ok(xl_setcolorspace_simple(
                xl, kObjectImage, components == 1 ? (BYTE)XL_COLORSPACE_GRAY : kColorSpaceSrgb)) ||
            !ok(xl_beginimage(xl, XL_COLORMAPPING_DIRECT, XL_COLORDEPTH_8, cmn_GetLE16(b + 16),
                              cmn_GetLE16(b + 18), (WORD)w, (WORD)h)) ||
            !ok(xl_readimage_hdr(xl, 0, cmn_GetLE16(b + 18), kCompressJpeg, kPadBytes,
                                 part->jpegTotal)))
            return FALSE;
    }
    if (part->partSize && !ok(xl_embeddeddata_data(xl, part->jpeg, part->partSize))) return FALSE;
    return !complete || endImage(pdev, rotation);
}

LONG pesc_ctlfc_DirectBlt(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                          BOOL query) {
    (void)cjOut, (void)pvOut;
    if (query) return pescd_QueryFunction(pdev);
    if (!pdev || !pvIn) return PESC_MISSING;
    if (pescd_QueryFunction(pdev) != 1) return PESC_OFF;
    PESCPART part;
    if (LONG r = pesc_ReadPart(cjIn, pvIn, &part); r != PESC_OK) return r;
    // What can be refused without writing is refused before the sequence
    // moves on, so that a bad part leaves the image as it was.
    const BOOL first = firstPart(part);
    BYTE components = 0;
    if (!blitUsable(part) || !knownRotation(part.rotation) || (part.partSize && !part.jpeg) ||
        (first && !jpeg_GetParam(part.jpeg, &components, part.partSize)))
        return PESC_MISSING;
    // An image belongs inside a page.
    if (!(pdev->xl.flStatus & XLPDEV_PAGE_OPEN)) return PESC_NOTNOW;

    WORD rotation = part.rotation;
    // A later part of an open image takes the rotation stored when the image opened, not its own.
    if (!first && pdev->jpegCurrentId) rotation = pdev->jpegRotation;
    BOOL complete = FALSE;
    LONG id = pesc_imageContinue(pdev, part.partOffset, part.partSize, part.id, part.jpegTotal,
                                 part.rotation, &complete);
    if (id < 0) return id;
    if (first) {
        // Before a new image any open image link is closed, and an undecided colour state is
        // marked when the JPEG has colour components.
        if (!SendMergeImage(pdev) ||
            (XlColorUndecided(pdev) && IsColorJpeg(cjIn, pvIn) && !XlMarkColorSeen(pdev))) {
            forget(pdev);
            return PESC_MISSING;
        }
    }
    part.rotation = rotation;
    if (!pesc_sendPartialImage(pdev, &part, first, complete)) {
        // A part that failed to send clears the sequence, so the next part must open a new image.
        forget(pdev);
        return PESC_MISSING;
    }
    return id;
}
