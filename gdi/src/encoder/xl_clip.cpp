// The printer's clip region: what was sent last, the copy of the last clip
// path, and the decision what a drawing call must send.
#include "gdi/xl_path.h"

#include "win/win32k.h"

#include <cstdint>
#include <cstring>

namespace {

// Frees the heap copy of the last clip path and clears its size and batch count together, so the
// three fields never describe a block that is gone.
void dropCopy(PXLPDEV pdev) {
    HEAPFREE(pdev->heap, pdev->clipPath);
    pdev->clipPath = nullptr;
    pdev->clipPathSize = 0;
    pdev->clipPathBatches = 0;
}

// The printer's clip is no longer known: the next decision starts anew.
BOOL clipLost(PXLPDEV pdev) {
    dropCopy(pdev);
    pdev->clipState = XL_CLIP_RESET;
    // Returning FALSE lets each caller report a failed write and forget the clip in one step, as
    // in "return clipLost(pdev)".
    return FALSE;
}

// Leaves the printer at page clip. SetClipToPage is written only when the recorded state is not
// already page. A failed write makes the state unknown again through clipLost.
BOOL toPage(PXLPDEV pdev) {
    if (pdev->clipState == XL_CLIP_PAGE) return TRUE;
    if (xl_setcliptopage(&pdev->xl)) return clipLost(pdev);
    pdev->clipState = XL_CLIP_PAGE;
    return TRUE;
}

// True when rectangle b lies wholly inside clip, with shared edges counting as inside. For
// example, clip (0,0,100,100) holds (10,10,100,50) but not (10,10,101,50).
bool holds(const RECTL& clip, const RECTL& b) {
    return clip.left <= b.left && clip.top <= b.top && clip.right >= b.right &&
           clip.bottom >= b.bottom;
}

// Sends a complex clip path unless DoCacheClipPath finds that the printer already holds it.
// FROM_COPY draws from the flat PATHDATA block in pdev->clipPath. FROM_PATH, used when no copy
// could be kept, enumerates the GDI path directly.
BOOL sendClipPath(PXLPDEV pdev, PATHOBJ* clipPath) {
    const int cached = DoCacheClipPath(pdev, clipPath);
    // SAME is only returned while clipState is XL_CLIP_PATH, so the printer's clip already matches
    // and nothing is written.
    if (cached == XL_CLIPCACHE_SAME) return TRUE;
    if (cached == XL_CLIPCACHE_FAILED) return clipLost(pdev);
    const BOOL sent =
        cached == XL_CLIPCACHE_FROM_COPY
            ? DrvCommonPath(pdev, nullptr, reinterpret_cast<const PATHDATA*>(pdev->clipPath),
                            pdev->clipPathBatches, nullptr, XL_PATH_CLIP)
            : DrvCommonPath(pdev, clipPath, nullptr, 0, nullptr, XL_PATH_CLIP);
    // The path alone does not clip. Clip mode 1 and SetClipReplace with 0 must follow it. If any
    // of the three writes fails, the printer's clip is unknown and the state is reset.
    if (!sent || xl_setclipmode(&pdev->xl, 1) || xl_setclipreplace(&pdev->xl, 0))
        return clipLost(pdev);
    pdev->clipState = XL_CLIP_PATH;
    return TRUE;
}

} // namespace

// Resets the encoder-level graphics state and forgets every clip record. As a result, the next
// bDoClipObj begins with its own SetClipToPage.
void XlInitCgs(PXLPDEV pdev) {
    XlInitCgs(&pdev->xl);
    dropCopy(pdev);
    pdev->clipState = XL_CLIP_RESET;
    pdev->clipRect = RECTL{};
}

// The logical page's own SetClipToPage, behind its transform. What was
// cached before belongs to the last page, and the page's first drawing still
// begins with SetClipToPage of its own: the state is reset, not "page".
BOOL XlSetClipToPage(PXLPDEV pdev) {
    // On a failed write, clipLost drops the copy. On success the copy is dropped here, because it
    // described the previous page's clip.
    if (xl_setcliptopage(&pdev->xl)) return clipLost(pdev);
    dropCopy(pdev);
    pdev->clipState = XL_CLIP_RESET;
    return TRUE;
}

// Brings the printer's clip in line with a GDI CLIPOBJ before drawing, sending as little as
// possible. It returns FALSE on a failed write, on an unhandled complexity, or when no clip path
// can be had.
BOOL bDoClipObj(PXLPDEV pdev, CLIPOBJ* clip, const RECTL* bounds) {
    // After a reset, SetClipToPage is written first whatever the clip is. This makes the printer's
    // clip known before any cached state is compared against it.
    if (pdev->clipState == XL_CLIP_RESET) {
        if (xl_setcliptopage(&pdev->xl)) return clipLost(pdev);
        pdev->clipState = XL_CLIP_PAGE;
    }
    // No clip object, or a trivial one, means the whole page.
    if (!clip || clip->iDComplexity == DC_TRIVIAL) return toPage(pdev);
    if (clip->iDComplexity == DC_RECT) {
        // If the rectangle contains the whole of bounds, it cuts nothing, so page clip serves and
        // no rectangle is sent.
        if (bounds && holds(clip->rclBounds, *bounds)) return toPage(pdev);
        RECTL r;
        const RECTL& c = clip->rclBounds;
        // The bounds are converted by VRM_WinRect2DevRectLONG. The converted rectangle is what is
        // compared, sent and cached.
        VRM_WinRect2DevRectLONG(&r, c.left, c.top, c.right, c.bottom, 0);
        // A rectangle is skipped only while the printer is known to hold a rectangle clip. After a
        // page or path clip, even an identical rectangle must be sent again.
        if (pdev->clipState == XL_CLIP_RECT && std::memcmp(&r, &pdev->clipRect, sizeof r) == 0)
            return TRUE;
        if (xl_setcliprectangle(&pdev->xl, 0, r.left, r.top, r.right, r.bottom))
            return clipLost(pdev);
        pdev->clipRect = r;
        pdev->clipState = XL_CLIP_RECT;
        return TRUE;
    }
    // Any other complexity is refused without writing anything or changing the state.
    if (clip->iDComplexity != DC_COMPLEX) return FALSE;
    // The path from CLIPOBJ_ppoGetPath is deleted after sending, whether the send worked or not.
    PATHOBJ* clipPath = CLIPOBJ_ppoGetPath(clip);
    if (!clipPath) return FALSE;
    const BOOL ok = sendClipPath(pdev, clipPath);
    EngDeletePath(clipPath);
    return ok;
}

// Decides how a clip path must be sent and keeps pdev->clipPath as a flat copy of the last path
// sent. It returns SAME when the path equals the copy and the printer holds a path clip. It
// returns FROM_COPY when the copy was filled and should be sent, FROM_PATH when memory ran short,
// and FAILED when the path is empty, too large, or does not enumerate as sized.
int DoCacheClipPath(PXLPDEV pdev, PATHOBJ* clipPath) {
    ULONG batches = 0;
    const ULONG size = GetPathDataSize(clipPath, &batches);
    // A size of 0 covers a null path, one with no non-empty batches, and one whose flat size
    // exceeds 32 bits.
    if (size == 0) return XL_CLIPCACHE_FAILED;
    // Comparing is only worthwhile when the printer holds a path clip and the copy has the same
    // size and batch count. Otherwise the copy is rebuilt below.
    if (pdev->clipState == XL_CLIP_PATH && pdev->clipPath && size == pdev->clipPathSize &&
        batches == pdev->clipPathBatches) {
        // The candidate is scratch memory from EngAllocMem and is freed before returning. The kept
        // copy lives on pdev->heap.
        auto* candidate = static_cast<BYTE*>(EngAllocMem(0, size, XL_POOL_TAG));
        if (!candidate) {
            // Without scratch memory the copy can be neither checked nor updated. It is dropped
            // and the path is sent straight from GDI.
            dropCopy(pdev);
            return XL_CLIPCACHE_FROM_PATH;
        }
        // The answer stays FAILED when EnumPathData does not fill the candidate exactly.
        // sendClipPath then turns it into clipLost.
        int answer = XL_CLIPCACHE_FAILED;
        if (EnumPathData(candidate, clipPath, size, batches)) {
            if (PathDataCmp(pdev->clipPath, candidate, batches, size) == 0) {
                answer = XL_CLIPCACHE_SAME;
            } else {
                // Size and batch count match, so the candidate overwrites the existing block in
                // place. PathDataCpy repoints the records at the copy's own points.
                PathDataCpy(pdev->clipPath, candidate, batches, size);
                answer = XL_CLIPCACHE_FROM_COPY;
            }
        }
        EngFreeMem(candidate);
        return answer;
    }
    dropCopy(pdev);
    auto* copy = static_cast<BYTE*>(HEAPALLOC(pdev->heap, size));
    // Allocation failure leaves nothing cached, and the path is sent directly.
    if (!copy) return XL_CLIPCACHE_FROM_PATH;
    if (!EnumPathData(copy, clipPath, size, batches)) {
        HEAPFREE(pdev->heap, copy);
        return XL_CLIPCACHE_FAILED;
    }
    pdev->clipPath = copy;
    pdev->clipPathSize = size;
    pdev->clipPathBatches = batches;
    return XL_CLIPCACHE_FROM_COPY;
}

// ---- Path copies ---------------------------------------------------------------------

ULONG GetPathDataSize(PATHOBJ* path, ULONG* batches) {
    // Sizes a flat copy in one full enumeration: one PATHDATA per non-empty batch, followed by all
    // points. For example, batches of 3 and 5 points need 2*sizeof(PATHDATA) + 8*sizeof(POINTFIX).
    // On 0 the batch count is also 0.
    if (batches) *batches = 0;
    if (!path) return 0;
    uint64_t records = 0, points = 0;
    PATHDATA pd;
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
        more = PATHOBJ_bEnum(path, &pd);
        // In a do-while, continue jumps to the condition, so an empty last batch still ends the
        // loop. The totals are 64-bit so the product below cannot wrap before the 32-bit check.
        if (pd.count == 0) continue;
        ++records;
        points += pd.count;
    } while (more);
    const uint64_t size = records * sizeof(PATHDATA) + points * sizeof(POINTFIX);
    if (records == 0 || size > UINT32_MAX) return 0;
    if (batches) *batches = (ULONG)records;
    return (ULONG)size;
}

// Fills block with batches records followed by their points, each pptfx pointing into the block
// itself. It succeeds only when the path yields exactly the batch and point counts it was sized
// for, so a path that changed since GetPathDataSize is rejected.
BOOL EnumPathData(BYTE* block, PATHOBJ* path, ULONG size, ULONG batches) {
    if (!block || !path || size == 0 || batches == 0) return FALSE;
    const uint64_t head = (uint64_t)batches * sizeof(PATHDATA);
    if (head > size) return FALSE;
    // Zeroed first so that bytes the loop does not write are still defined.
    std::memset(block, 0, size);
    auto* records = reinterpret_cast<PATHDATA*>(block);
    auto* points = reinterpret_cast<POINTFIX*>(block + head);
    // room counts the whole POINTFIX slots after the records.
    uint64_t room = (size - head) / sizeof(POINTFIX), used = 0;
    ULONG n = 0;
    PATHDATA pd;
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
        more = PATHOBJ_bEnum(path, &pd);
        if (pd.count == 0) continue;
        // Checked before writing, so a path with more batches or points than sized fails instead
        // of writing past the block.
        if (n == batches || pd.count > room - used) return FALSE;
        records[n].flags = pd.flags;
        records[n].count = pd.count;
        records[n].pptfx = points + used;
        std::memcpy(points + used, pd.pptfx, (size_t)pd.count * sizeof(POINTFIX));
        used += pd.count;
        ++n;
    } while (more);
    return n == batches && used == room;
}

// Returns 0 when both blocks describe the same path. Records are compared by flags and count only,
// because their pptfx pointers always differ between two blocks. The points are then compared byte
// for byte.
int PathDataCmp(const BYTE* copy, const BYTE* candidate, ULONG batches, ULONG size) {
    const auto* a = reinterpret_cast<const PATHDATA*>(copy);
    const auto* b = reinterpret_cast<const PATHDATA*>(candidate);
    for (ULONG i = 0; i < batches; ++i)
        if (a[i].flags != b[i].flags || a[i].count != b[i].count) return 1;
    const size_t head = (size_t)batches * sizeof(PATHDATA);
    return std::memcmp(copy + head, candidate + head, size - head) == 0 ? 0 : 1;
}

// After the memcpy, the records' pptfx still point into candidate. The loop repoints them into
// copy. For example, counts 3 and 5 put record 0 at the first point and record 1 three points
// later.
void PathDataCpy(BYTE* copy, const BYTE* candidate, ULONG batches, ULONG size) {
    std::memcpy(copy, candidate, size);
    auto* records = reinterpret_cast<PATHDATA*>(copy);
    auto* points = reinterpret_cast<POINTFIX*>(copy + (size_t)batches * sizeof(PATHDATA));
    for (ULONG i = 0; i < batches; ++i) {
        records[i].pptfx = points;
        points += records[i].count;
    }
}
