// Printer-resident fonts: the process-wide glyph sets and the per-device
// tables built from the device data's font records. The printer's fonts
// are not offered to the engine (no font is registered), so the queries in
// devfont_query.cpp answer as for an empty table; the tables still hold a
// DEVFONTINFO for every font record, which text output substitutes for
// TrueType faces.
#include "gdi/devfont.h"
#include "gdi/xfm.h"
#include "gdi/xlpdev.h"

#include "common/cmn_bytes.h"
#include "common/ddd_query.h"

#include "win/win32k.h"

#include <cstddef>
#include <cstring>

// Created once by EnableDriverDeviceFonts and held by DrvQueryFontTree around GetVRMGlyphSet, so
// that the one-time fill of a row's glyph set happens under it; when creation failed, the handle
// stays null and the query goes on without it.
HSEMAPHORE hGlyphSetSemaphore = nullptr;
// The fallback glyph set for 256 codes starting at 0, built once by ComputePsGlyphSet.
// GetVRMGlyphSet returns it for every face whose charset is not SJIS_CHARSET and whenever no row
// matches.
FD_GLYPHSET* gpGlyphSet = nullptr;
// The one row: resource 6 of kind 17 (a row of kind 12 would serve too).
GLYPHSETROW gpGlyphSetArray[XL_GLYPHSET_ROWS] = {{XL_SJIS_GLYPHSET_ID, 17, nullptr}};

namespace {

// Only faces whose IFIMETRICS charset equals this value get the glyph set built from the driver
// resource.
constexpr BYTE SJIS_CHARSET = 128;
// Image layout: a 16-byte header of four LE32 words (end of the run array, accelerator flags,
// glyph count, run count), then 8-byte runs (LE16 first code, LE16 glyph count), then one LE32
// handle per glyph.
constexpr ULONG IMAGE_HEADER = 16, IMAGE_RUN = 8, IMAGE_HANDLE = 4;

// The IFIMETRICS sits loIFIMetrics bytes past the start of the NTFM block.
const IFIMETRICS* ifiOf(const NTFM* ntfm) {
    return (const IFIMETRICS*)((const BYTE*)ntfm + ntfm->loIFIMetrics);
}

} // namespace

// ---- Glyph sets --------------------------------------------------------------------

BOOL ComputePsGlyphSet() {
    // Computed on the first call only; a failure leaves the pointer null, so a later call tries
    // again.
    if (!gpGlyphSet) gpGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return gpGlyphSet != nullptr;
}

// Process-wide setup. Its result depends only on whether the fallback glyph set exists.
BOOL EnableDriverDeviceFonts() {
    // A failed semaphore goes unnoticed: the glyph set decides.
    if (!hGlyphSetSemaphore) hGlyphSetSemaphore = EngCreateSemaphore();
    return ComputePsGlyphSet();
}

// Checks the resource image and then copies it into a new FD_GLYPHSET from EngAllocMem. The result
// is kept in its row in gpGlyphSetArray. It returns null for any image whose sizes do not agree.
FD_GLYPHSET* GlyphSetFromImage(const BYTE* image, ULONG size) {
    if (!image || size < IMAGE_HEADER) return nullptr;
    const ULONG glyphs = cmn_GetLE32(image + 8), runs = cmn_GetLE32(image + 12);
    // Computed in 64 bits so that no count can wrap. Example: runs = 2 gives runsEnd = 16 + 16 =
    // 32, so the first header word must be 32; with 5 glyphs the image must be exactly 32 + 20 =
    // 52 bytes.
    const unsigned long long runsEnd = IMAGE_HEADER + (unsigned long long)IMAGE_RUN * runs;
    if (runs == 0 || cmn_GetLE32(image) != runsEnd ||
        runsEnd + (unsigned long long)IMAGE_HANDLE * glyphs != size)
        return nullptr;
    unsigned long long sum = 0;
    // The run counts must add up to the glyph count, so that each run's phg slice ends inside the
    // handle array.
    for (ULONG i = 0; i < runs; ++i)
        sum += cmn_GetLE16(image + IMAGE_HEADER + IMAGE_RUN * i + 2);
    if (sum != glyphs) return nullptr;

    // The fixed part plus the WCRUN array. The handles follow it directly, and cjThis covers only
    // this head.
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + (size_t)runs * sizeof(WCRUN);
    const size_t bytes = head + (size_t)glyphs * sizeof(HGLYPH);
    // The allocation size is passed as a ULONG, so a larger total is refused.
    if (bytes > 0xFFFFFFFFu) return nullptr;
    auto* gs = (FD_GLYPHSET*)EngAllocMem(FL_ZERO_MEMORY, (ULONG)bytes, XL_POOL_TAG);
    if (!gs) return nullptr;
    auto* handles = (HGLYPH*)((BYTE*)gs + head);
    gs->cjThis = (ULONG)head;
    gs->flAccel = cmn_GetLE32(image + 4);
    gs->cGlyphsSupported = glyphs;
    gs->cRuns = runs;
    ULONG at = 0;
    for (ULONG i = 0; i < runs; ++i) {
        const BYTE* run = image + IMAGE_HEADER + IMAGE_RUN * i;
        gs->awcrun[i].wcLow = cmn_GetLE16(run);
        gs->awcrun[i].cGlyphs = cmn_GetLE16(run + 2);
        // Each run points at its own slice of the handle array. Example: counts 3 and 2 give phg =
        // handles + 0 and handles + 3.
        gs->awcrun[i].phg = handles + at;
        at += gs->awcrun[i].cGlyphs;
    }
    for (ULONG g = 0; g < glyphs; ++g)
        handles[g] = cmn_GetLE32(image + runsEnd + IMAGE_HANDLE * g);
    return gs;
}

// iFace is 1-based into ntfmTable. DrvQueryFontTree calls this under the semaphore, because the
// row's glyph set is filled on first use.
FD_GLYPHSET* GetVRMGlyphSet(XLPDEV* pdev, ULONG iFace) {
    if (!pdev || !pdev->ntfmTable || iFace < 1 || iFace > pdev->regDevFontCount) return nullptr;
    const NTFM* ntfm = pdev->ntfmTable[iFace - 1];
    // A missing NTFM or a face that is not SJIS_CHARSET gets the shared fallback set.
    if (!ntfm || ifiOf(ntfm)->jWinCharSet != SJIS_CHARSET) return gpGlyphSet;
    GLYPHSETROW* row = nullptr;
    // The first row with the SJIS resource id and a kind of 12 or 17 is taken.
    for (GLYPHSETROW& r : gpGlyphSetArray)
        if (r.resourceId == XL_SJIS_GLYPHSET_ID && (r.kind == 12 || r.kind == 17)) {
            row = &r;
            break;
        }
    if (!row) return gpGlyphSet;
    // Already built for an earlier device or face.
    if (row->glyphSet) return row->glyphSet;
    ULONG size = 0;
    // A missing resource gives a null image. GlyphSetFromImage then returns null, the row stays
    // empty, the call returns null rather than the fallback, and the next call tries again.
    auto* image = (const BYTE*)EngFindResource(pdev->driverModule, row->resourceId,
                                               XL_GLYPHSET_RESOURCE_TYPE, &size);
    // Shared by every device for the life of the process.
    row->glyphSet = GlyphSetFromImage(image, size);
    return row->glyphSet;
}

// ---- Device-font tables --------------------------------------------------------------

BOOL GetXFMnum(XLPDEV* pdev, ULONG* count) {
    // Counts the font records numbered 1 upward (source 0) until DDD_NOTFOUND, at most 0xFFFF of
    // them. Each record is fetched and freed. It is TRUE only when at least one record exists, so
    // a device without font records fails EnablePDEVDeviceFonts.
    if (!count) return FALSE;
    *count = 0;
    if (!pdev) return FALSE;
    for (ULONG n = 1; n <= 0xFFFF; ++n) {
        void* rec = nullptr;
        WORD st =
            ddd_GetDataByIndexX(0, pdev->dddMain, pdev->dddLinked, DDD_CAT_FONT, (WORD)n, &rec);
        // The one normal way to end the count.
        if (st == DDD_NOTFOUND) break;
        // A read that ran out of memory is no end of the records.
        if ((st != DDD_OK && st != DDD_ERROR) || !rec) {
            if (rec) ddd_Free(&rec, DDD_CAT_ANY);
            *count = 0;
            return FALSE;
        }
        // A result of 1 from ddd_Free is taken as failure and drops the whole count.
        if (ddd_Free(&rec, DDD_CAT_FONT) == 1) {
            *count = 0;
            return FALSE;
        }
        ++*count;
    }
    return *count != 0;
}

// Returns FALSE for every input, so GetRegistXFMnum puts no record into the registered list and
// regDevFontCount ends at 0.
BOOL isRegistDeviceName(const WCHAR* faceList, const BYTE* xfm, const WCHAR* name,
                        BYTE scratch[80]) {
    (void)faceList;
    (void)xfm;
    (void)name;
    (void)scratch;
    return FALSE;
}

// Fills both arrays with 1-based record numbers (source 1), each ended by 0. Each array needs
// capacity + 1 entries. It is TRUE only when the walk reached DDD_NOTFOUND. Any earlier stop gives
// FALSE, and both lists are still terminated.
BOOL GetRegistXFMnum(XLPDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* records,
                     ULONG* recordCount, ULONG capacity) {
    if (!pdev || !registered || !registeredCount || !records || !recordCount) return FALSE;
    *registeredCount = *recordCount = 0;
    // The face list may be null. It is freed at the end with EngFreeMem, which matches its
    // EngAllocMem in GetSystemTrueTypeFontList.
    WCHAR* faceList = GetSystemTrueTypeFontList(pdev->engineDevice);
    BYTE scratch[80];
    BOOL ok = FALSE;
    for (ULONG n = 1; n <= 0xFFFF; ++n) {
        void* rec = nullptr;
        WORD st =
            ddd_GetDataByIndexX(1, pdev->dddMain, pdev->dddLinked, DDD_CAT_FONT, (WORD)n, &rec);
        // The normal end of the records and the only path that returns TRUE.
        if (st == DDD_NOTFOUND) {
            ok = TRUE;
            break;
        }
        if ((st != DDD_OK && st != DDD_ERROR) || !rec) {
            if (rec) ddd_Free(&rec, DDD_CAT_ANY);
            break;
        }
        // The file gave more records than were counted: no room for them.
        if (*recordCount >= capacity) {
            ddd_Free(&rec, DDD_CAT_FONT);
            break;
        }
        if (isRegistDeviceName(faceList, ddd_GetXFMData(rec), ddd_GetNameFromData(rec), scratch))
            registered[(*registeredCount)++] = (WORD)n;
        records[(*recordCount)++] = (WORD)n;
        // A failed free ends the walk with ok still FALSE.
        if (ddd_Free(&rec, DDD_CAT_FONT) == 1) break;
    }
    // Numbering starts at 1, so 0 never occurs as a record number and can mark the end of each
    // list.
    registered[*registeredCount] = 0;
    records[*recordCount] = 0;
    if (faceList) EngFreeMem(faceList);
    return ok;
}

// Reads one record (source 1) and hands the caller a copy of its XFM block, which the caller frees
// with EngFreeMem. Also returns the record's name, symbol set and coverage. On any failure *xfm
// stays null and *size stays 0.
BOOL GetXFM(XLPDEV* pdev, BYTE** xfm, ULONG* size, WORD record, CHAR xlName[18], WORD* symbolSet,
            WORD* coverage) {
    if (!pdev || !xfm || !size || !xlName || !symbolSet || !coverage) return FALSE;
    *xfm = nullptr;
    *size = 0;
    void* rec = nullptr;
    WORD st = ddd_GetDataByIndexX(1, pdev->dddMain, pdev->dddLinked, DDD_CAT_FONT, record, &rec);
    // Unlike the counting walks, only DDD_OK is accepted here.
    if (st != DDD_OK || !rec) {
        if (rec) ddd_Free(&rec, DDD_CAT_ANY);
        return FALSE;
    }
    const ULONG bytes = ddd_GetXFMSize(rec);
    const BYTE* data = ddd_GetXFMData(rec);
    // A block without its header or its face name is not read at all.
    BYTE* copy = nullptr;
    // The copy is made only when the face-name offset lies inside the block. Otherwise copy stays
    // null and the record is refused.
    if (xfm_FaceNameInBlock(data, bytes))
        copy = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, bytes, XL_POOL_TAG);
    if (!copy) {
        ddd_Free(&rec, DDD_CAT_FONT);
        return FALSE;
    }
    std::memcpy(copy, data, bytes);
    const auto* font = (const DddFont*)rec;
    ULONG n = font->xlName ? font->xlNameLength : 0;
    // Capped one byte short of the buffer and zero-filled first, so the name is always terminated.
    // Example: a 20-byte name keeps its first XL_DEVFONT_XLNAME_SIZE - 1 bytes.
    if (n > XL_DEVFONT_XLNAME_SIZE - 1) n = XL_DEVFONT_XLNAME_SIZE - 1;
    std::memset(xlName, 0, XL_DEVFONT_XLNAME_SIZE);
    if (n) std::memcpy(xlName, font->xlName, n);
    *symbolSet = font->value1 ? font->value1 : XL_DEVFONT_DEFAULT_SYMBOLSET;
    *coverage = font->value2;
    // If ddd_Free fails, the copy is freed and nothing is handed out.
    if (ddd_Free(&rec, DDD_CAT_FONT) == 1) {
        EngFreeMem(copy);
        return FALSE;
    }
    *xfm = copy;
    *size = bytes;
    return TRUE;
}

// Builds a DEVFONTINFO on the device heap from an XFM copy: the converted face name, the name and
// codes from GetXFM, and the charset byte of the block. FreeDeviceFontTables frees both
// allocations.
DEVFONTINFO* GetDevfontInfo(XLPDEV* pdev, const BYTE* xfm, ULONG size, const CHAR* xlName,
                            WORD symbolSet, WORD coverage) {
    if (!pdev || !xlName || !xfm_FaceNameInBlock(xfm, size)) return nullptr;
    WCHAR face[XFM_NAME_CHARS];
    LONG chars = xfm_GetFaceName(xfm, size, face);
    // -1 only when the pool had no conversion buffer. An empty name gives 0 and is accepted.
    if (chars < 0) return nullptr;
    auto* info = (DEVFONTINFO*)HEAPALLOC(pdev->heap, sizeof(DEVFONTINFO));
    if (!info) return nullptr;
    // Room for the converted characters plus one more unit.
    info->faceName = (WCHAR*)HEAPALLOC(pdev->heap, 2 * ((size_t)chars + 1));
    if (!info->faceName) {
        HEAPFREE(pdev->heap, info);
        return nullptr;
    }
    std::memcpy(info->faceName, face, (size_t)chars * sizeof(WCHAR));
    // Copies the fixed length whatever the name's end; GetXFM zero-filled the source.
    std::memcpy(info->xlName, xlName, XL_DEVFONT_XLNAME_SIZE - 1);
    info->xlName[XL_DEVFONT_XLNAME_SIZE - 1] = 0;
    info->symbolSet = symbolSet;
    info->coverage = coverage;
    info->charset = xfm[XFM_CHARSET];
    return info;
}

// Two passes in list order: NTFMs for the registered records into ntfmTable, then DEVFONTINFOs for
// all records into devFonts. It stops at the first failure with earlier slots filled, and
// EnablePDEVDeviceFonts then frees everything.
BOOL EnumXFM2NTFM_DEVFONTINFO(XLPDEV* pdev, const WORD* registered, const WORD* records) {
    if (!pdev || !registered || !records) return FALSE;
    CHAR xlName[XL_DEVFONT_XLNAME_SIZE];
    WORD symbolSet = 0, coverage = 0;
    BYTE* xfm = nullptr;
    ULONG size = 0;
    for (ULONG i = 0; registered[i]; ++i) {
        // Guards against a list longer than the table sized from the counts.
        if (!pdev->ntfmTable || i >= pdev->regDevFontCount) return FALSE;
        if (!GetXFM(pdev, &xfm, &size, registered[i], xlName, &symbolSet, &coverage)) return FALSE;
        pdev->ntfmTable[i] = pntfmConvertXfmToNtm(pdev, xfm, size);
        // The NTFM keeps its own copy of the XFM block, so the GetXFM copy is freed straight after
        // conversion.
        EngFreeMem(xfm);
        if (!pdev->ntfmTable[i]) return FALSE;
    }
    for (ULONG i = 0; records[i]; ++i) {
        if (!pdev->devFonts || i >= pdev->devFontCount) return FALSE;
        if (!GetXFM(pdev, &xfm, &size, records[i], xlName, &symbolSet, &coverage)) return FALSE;
        pdev->devFonts[i] = GetDevfontInfo(pdev, xfm, size, xlName, symbolSet, coverage);
        EngFreeMem(xfm);
        if (!pdev->devFonts[i]) return FALSE;
    }
    return TRUE;
}

// Frees each entry, then the arrays and the record list, and resets the pointers and counts, so a
// second call frees nothing again.
void FreeDeviceFontTables(XLPDEV* pdev) {
    if (!pdev) return;
    if (pdev->ntfmTable) {
        for (ULONG i = 0; i < pdev->regDevFontCount; ++i)
            HEAPFREE(pdev->heap, pdev->ntfmTable[i]);
        HEAPFREE(pdev->heap, pdev->ntfmTable);
    }
    if (pdev->devFonts) {
        for (ULONG i = 0; i < pdev->devFontCount; ++i)
            if (pdev->devFonts[i]) {
                HEAPFREE(pdev->heap, pdev->devFonts[i]->faceName);
                HEAPFREE(pdev->heap, pdev->devFonts[i]);
            }
        HEAPFREE(pdev->heap, pdev->devFonts);
    }
    HEAPFREE(pdev->heap, pdev->devFontRecords);
    pdev->ntfmTable = nullptr;
    pdev->devFonts = nullptr;
    pdev->devFontRecords = nullptr;
    pdev->regDevFontCount = 0;
    pdev->devFontCount = 0;
}

// Order: count the records, allocate both number lists with count + 1 entries, collect record
// numbers, size the two tables from the collected counts, then fill them. Any failure frees all
// the device's tables.
BOOL EnablePDEVDeviceFonts(XLPDEV* pdev) {
    if (!pdev) return FALSE;
    pdev->regDevFontCount = 0;
    ULONG count = 0;
    if (!GetXFMnum(pdev, &count)) {
        FreeDeviceFontTables(pdev);
        return FALSE;
    }
    auto* registered = (WORD*)HEAPALLOC(pdev->heap, (count + 1) * sizeof(WORD));
    pdev->devFontRecords = (WORD*)HEAPALLOC(pdev->heap, (count + 1) * sizeof(WORD));
    BOOL ok = FALSE;
    // The one-pass loop lets each failed step break to the shared cleanup.
    do {
        if (!registered || !pdev->devFontRecords) break;
        ULONG regCount = 0, recCount = 0;
        if (!GetRegistXFMnum(pdev, registered, &regCount, pdev->devFontRecords, &recCount, count))
            break;
        pdev->regDevFontCount = regCount;
        pdev->devFontCount = recCount;
        // With no registered record, no NTFM table is made and the font queries reject every face.
        if (regCount) {
            pdev->ntfmTable = (NTFM**)HEAPALLOC(pdev->heap, regCount * sizeof(NTFM*));
            if (!pdev->ntfmTable) break;
        }
        if (recCount) {
            pdev->devFonts = (DEVFONTINFO**)HEAPALLOC(pdev->heap, recCount * sizeof(DEVFONTINFO*));
            if (!pdev->devFonts) break;
        }
        ok = EnumXFM2NTFM_DEVFONTINFO(pdev, registered, pdev->devFontRecords);
    } while (false);
    // The registered list is needed only while building; devFontRecords stays on the device.
    HEAPFREE(pdev->heap, registered);
    if (!ok) FreeDeviceFontTables(pdev);
    return ok;
}
