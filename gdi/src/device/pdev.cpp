// The life of an XLPDEV: built for a printer DC, completed, given a surface,
// carried over on ResetDC and freed again.
#include "gdi/xlpdev.h"
#include "gdi/devfont.h"
#include "gdi/imagelink.h"
#include "gdi/xl_path.h"
#include "gdi/xlfont_cache.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"
#include "common/cdm_merge.h"
#include "common/cdm_userpaper.h"
#include "common/cmn_platform.h"
#include "common/ddd.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"

#include "win/spooltypes.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

// Without a range for the user-defined paper only this size passes.
constexpr WORD USER_FALLBACK_WIDTH = USER_PAPER_FALLBACK_WIDTH;
constexpr WORD USER_FALLBACK_LENGTH = USER_PAPER_FALLBACK_LENGTH;
// Passed as the merge selector to cdm_ModifyDevmode for both DEVMODE merges.
constexpr WORD MERGE_ALL = 15;
// The drawing calls the engine routes to this driver for the surface made in DrvEnableSurface.
constexpr ULONG SURFACE_HOOKS = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;

BOOL writeToSpooler(void* context, const void* bytes, DWORD length, DWORD* written) {
    // The context is the printer handle that DrvEnablePDEV stores as the buffer's write context.
    return EngWritePrinter((HANDLE)context, (LPVOID)bytes, length, written);
}

// Copies at most capacity - 1 characters and always terminates; a null input gives an empty
// string.
void copyBounded(WCHAR* out, size_t capacity, const WCHAR* in) {
    size_t n = 0;
    if (in)
        while (n + 1 < capacity && in[n])
            ++n;
    if (n) std::memcpy(out, in, n * sizeof(WCHAR));
    out[n] = 0;
}

void setFace(LOGFONTW* lf, const WCHAR* face) {
    // A face longer than LF_FACESIZE - 1 characters is cut.
    copyBounded(lf->lfFaceName, LF_FACESIZE, face);
}

void freePaper(DddPaper** paper) {
    if (*paper) {
        void* p = *paper;
        ddd_Free(&p, DDD_CAT_PAPER);
        *paper = nullptr;
    }
}

// Everything DrvDisablePDEV releases; also the way out of a failed enable.
void destroyPdev(PXLPDEV pdev) {
    // Releases everything that lives outside the heap first. FreePdevMemory destroys the heap, and
    // the record with it, so it must come last.
    DisableMergeImage(pdev);
    if (pdev->palette) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    psinitbuf(&pdev->xl);
    FreePdevMemory(pdev);
}

// The printer's level-2 information: names into the record, and a heap copy
// of its default DEVMODE when it has a whole one inside what the spooler
// returned. The copy is the caller's (HEAPFREE).
DEVMODEW* readPrinterInfo(PXLPDEV pdev) {
    DWORD needed = 0;
    // The first call, with no buffer, only reports the needed size. Anything smaller than the
    // fixed structure means no information, and the names stay as the zeroed heap left them.
    EngGetPrinter(pdev->printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return nullptr;
    auto* buf = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, needed, XL_POOL_TAG);
    if (!buf) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY); // not the size call's error
        return nullptr;
    }
    DEVMODEW* copy = nullptr;
    DWORD got = 0;
    if (EngGetPrinter(pdev->printer, 2, buf, needed, &got)) {
        auto* info = (PRINTER_INFO_2W*)buf;
        copyBounded(pdev->portName, XLPDEV_NAME_CHARS, info->pPortName);
        copyBounded(pdev->printerName, XLPDEV_NAME_CHARS, info->pPrinterName);
        const BYTE* dm = (const BYTE*)info->pDevMode;
        const BYTE* end = buf + needed;
        constexpr size_t minSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
        // The DEVMODE pointer must lie inside the returned buffer and leave room for at least the
        // fields up to dmFields.
        if (dm && dm >= buf && (size_t)(end - dm) >= minSize) {
            WORD size, extra;
            std::memcpy(&size, dm + offsetof(DEVMODEW, dmSize), 2);
            std::memcpy(&extra, dm + offsetof(DEVMODEW, dmDriverExtra), 2);
            // The public size plus the driver extra must also fit before the buffer's end. For
            // example, dmSize 220 with 1000 extra bytes needs 1220 bytes from `dm`.
            size_t total = (size_t)size + extra;
            if (size >= minSize && total <= (size_t)(end - dm)) {
                // At least the public part, so that readers of the copy
                // never run past it.
                size_t alloc = total < sizeof(DEVMODEW) ? sizeof(DEVMODEW) : total;
                copy = (DEVMODEW*)HEAPALLOC(pdev->heap, alloc);
                if (copy) std::memcpy(copy, dm, total);
            }
        }
    }
    // The names and the DEVMODE have been copied out, so the spooler buffer can go.
    EngFreeMem(buf);
    return copy;
}

} // namespace

BOOL bValidatePDEV(const void* p) {
    if (!p) return FALSE;
    auto* pdev = (const XLPDEV*)p;
    // Both ends must carry the magic. FreePdevMemory zeroes them, so a handle to a freed record
    // fails here.
    return std::memcmp(pdev->headMagic, XLPDEV_MAGIC, 4) == 0 &&
           std::memcmp(pdev->tailMagic, XLPDEV_MAGIC, 4) == 0;
}

void FreePdevMemory(PXLPDEV pdev) {
    if (!pdev) return;
    if (pdev->driverModule) EngFreeModule(pdev->driverModule);
    pdev->driverModule = nullptr;
    ttsb_FreeTrueTypeSubstTable(pdev->ttSubstTable);
    pdev->ttSubstTable = nullptr;
    FreeDitherPattern(pdev);
    HEAPFREE(pdev->heap, pdev->printerData);
    pdev->printerData = nullptr;
    // The files are closed only when both file records were allocated.
    if (pdev->dddMain && pdev->dddLinked) ddd_CloseFile(pdev->dddMain, pdev->dddLinked);
    freePaper(&pdev->outForm.paper);
    freePaper(&pdev->bannerForm.paper);
    xlfont_FreeCache(pdev);
    // A job that never reached its end leaves its font-stream cache here.
    fts_release(pdev->fontStreamCache);
    pdev->fontStreamCache = nullptr;
    // The record lives in its own heap: nothing may touch it after this.
    std::memset(pdev->headMagic, 0, sizeof pdev->headMagic);
    std::memset(pdev->tailMagic, 0, sizeof pdev->tailMagic);
    HEAPDESTROY(pdev->heap);
}

BOOL FillPsDevData(PXLPDEV pdev, const DEVMODEW* appDevmode, const WCHAR* deviceName,
                   const DEVMODEW* printerDevmode) {
    pdev->xl.flStatus = 0;
    std::memcpy(pdev->headMagic, XLPDEV_MAGIC, 4);
    std::memcpy(pdev->tailMagic, XLPDEV_MAGIC, 4);
    // Allocated from the device heap, so HEAPDESTROY also frees it if a later step fails.
    pdev->printerData = (PrinterDataBlock*)HEAPALLOC(pdev->heap, sizeof(PrinterDataBlock));
    if (!pdev->printerData) return FALSE;

    // Works on copies of the two file records. The handle is freed after the loop on every path,
    // and `break` is the only way out early.
    DddHandle* ddd = cddd_ConvertHandle(pdev->dddMain, pdev->dddLinked);
    if (!ddd) return FALSE;
    BOOL ok = FALSE;
    do {
        // The renderer reads no preset files: the built-in document type.
        if (!cdm_SetDefaultDevmode(ddd, &pdev->devmode, pdev->printerData, deviceName, FALSE) ||
            !pd_GetPrinterData(pdev->printer, pdev->printerData, ddd))
            break;
        // The printer's DEVMODE is merged first and the application's second, so where both set a
        // field, the application's value wins.
        if (printerDevmode && !cdm_ModifyDevmode(ddd, &pdev->devmode, printerDevmode,
                                                 pdev->printerData, pdev->printer, MERGE_ALL))
            break;
        if (appDevmode && !cdm_ModifyDevmode(ddd, &pdev->devmode, appDevmode, pdev->printerData,
                                             pdev->printer, MERGE_ALL))
            break;

        // With the output paper "same as document", the document's width and length must fall
        // inside the user-defined paper's range. Otherwise the output paper becomes A4.
        if (DDMS_GetWord(pdev, DDMID_OUTPUT_PAPER) == PAPER_SAME_AS_DOCUMENT) {
            LONG w = DDMS_GetShort(pdev, DDMID_PAPER_WIDTH),
                 l = DDMS_GetShort(pdev, DDMID_PAPER_LENGTH);
            WORD id = CDM_USER_PAPER_FIRST_ID, type = CDM_TYPE_WORD;
            WORD minW, minL, maxW, maxL;
            bool fits;
            // When the range cannot be read, only the fallback size counts as fitting.
            if (cdddGetPaperSize(ddd, DDMID_PAPER, &id, &minW, &minL, &maxW, &maxL, &type, nullptr))
                fits = w >= minW && w <= maxW && l >= minL && l <= maxL;
            else
                fits = w == USER_FALLBACK_WIDTH && l == USER_FALLBACK_LENGTH;
            if (!fits && DDMS_SetWord(pdev, DDMID_OUTPUT_PAPER, PAPER_A4) != DDM_OK) break;
        }

        // Forms are computed only once the DEVMODE is settled, and they read it.
        if (!SetFormMetrics(pdev)) break;
        // No page has been started yet, and the first sheet is number 1.
        pdev->logicalPage = 0;
        pdev->physicalPage = 1;
        pdev->copyCount = DDMS_GetShort(pdev, DDMID_COPIES);

        // No table only means no substitution.
        pdev->ttSubstTable = ttsb_CurrentTrueTypeSubstTable(pdev->printer, 0, pdev->engineDevice);
        if (!pdev->ttSubstTable) pdev->ttSubstTable = ttsb_DefaultTrueTypeSubstTable(ddd);

        // Integer arithmetic: 600 dpi at scale 50 gives 600 * 50 / 100 = 300.
        pdev->logicalResolution =
            DDMS_GetShort(pdev, DDMID_X_RESOLUTION) * DDMS_GetShort(pdev, DDMID_SCALE) / 100;
        ok = TRUE;
    } while (false);
    cddd_HandleFree(ddd);
    return ok;
}

BOOL FillPsDevCaps(PXLPDEV pdev, ULONG bytes, ULONG* out) {
    if (!pdev || !out) return FALSE;
    // The current form, already rotated for landscape by SetFormMetrics.
    const XLFORM& f = pdev->curForm;
    LONG res = DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
    LONG scale = DDMS_GetShort(pdev, DDMID_SCALE);
    // The field check keeps the scale positive; never divide by a broken one.
    if (scale <= 0) scale = 100;
    // Imageable width and height in PSReal.
    PSReal iw = f.right - f.left, ih = f.top - f.bottom;

    GDIINFO gi{};
    gi.ulVersion = 0x400;
    gi.ulTechnology = 2; // raster printer
    // Negated, so the engine reads these sizes as micrometres. A lower scale enlarges them: 200000
    // µm at scale 50 gives -400000.
    gi.ulHorzSize = (ULONG)(LONG) - ((long long)PSRealToMicron(iw) * 100 / scale);
    gi.ulVertSize = (ULONG)(LONG) - ((long long)PSRealToMicron(ih) * 100 / scale);
    gi.ulHorzRes = (ULONG)PSRealToPixel(iw, res);
    gi.ulVertRes = (ULONG)PSRealToPixel(ih, res);
    if (DDMS_GetUlong(pdev, DDMID_MONOCHROME_DEVICE)) {
        gi.cBitsPixel = 1;
        gi.cPlanes = 1;
        gi.ulNumColors = 2;
    } else {
        gi.cBitsPixel = 24;
        gi.cPlanes = 1;
        gi.ulNumColors = 0xFFFFFF;
    }
    gi.flRaster = 0;
    gi.ulLogPixelsX = gi.ulLogPixelsY = (ULONG)pdev->logicalResolution;
    gi.flTextCaps = 0x19F7;
    gi.ulAspectX = gi.ulAspectY = (ULONG)res;
    // Multiplying by 1414 / 1000 approximates √2 for the diagonal: 600 gives 848.
    gi.ulAspectXY = (ULONG)(res * 1414 / 1000);
    gi.xStyleStep = gi.yStyleStep = 1;
    // For example, 600 dpi gives a style-step denominator of 24.
    gi.denStyleStep = res / 25;
    gi.ptlPhysOffset.x = PSRealToPixel(f.left, res);
    // Measured down from the top edge, because form coordinates run upward: height 297 mm with its
    // top at 292 mm gives a 5 mm offset.
    gi.ptlPhysOffset.y = PSRealToPixel(f.height - f.top, res);
    gi.szlPhysSize.cx = PSRealToPixel(f.width, res);
    gi.szlPhysSize.cy = PSRealToPixel(f.height, res);

    COLORINFO& ci = gi.ciDevice;
    ci.Red = {6380, 3350, 0};
    ci.Green = {2345, 6075, 0};
    ci.Blue = {1410, 932, 0};
    ci.Cyan = {2000, 2450, 0};
    ci.Magenta = {5210, 2100, 0};
    ci.Yellow = {4750, 5100, 0};
    ci.AlignmentWhite = {3127, 3290, 0};
    ci.RedGamma = ci.GreenGamma = ci.BlueGamma = 12500;
    ci.MagentaInCyanDye = 585;
    ci.YellowInCyanDye = 120;
    ci.CyanInMagentaDye = 0;
    ci.YellowInMagentaDye = 0;
    ci.CyanInYellowDye = 0;
    ci.MagentaInYellowDye = 10000;
    gi.ulDevicePelsDPI = 0;
    gi.ulPrimaryOrder = 0;
    // The x resolution is used for both directions; 600 dpi gives 7.
    gi.ulHTPatternSize = PickDefaultHTPatSize((ULONG)res, (ULONG)res, FALSE);
    // 2 only when the colour field is 2 and the render mode is not 1; otherwise 0.
    gi.ulHTOutputFormat =
        DDMS_GetShort(pdev, DDMID_COLOR) == 2 && DDMS_GetWord(pdev, DDMID_RENDER_MODE) != 1 ? 2 : 0;
    gi.flHTFlags = 2;

    // Never copies more than the caller's `bytes`, nor more than the structure itself.
    std::memcpy(out, &gi, bytes < sizeof gi ? bytes : sizeof gi);
    return TRUE;
}

namespace {

// A printer-data value of at most `bytes`; TRUE when it was read.
bool printerValue(HANDLE printer, const char16_t* name, void* data, DWORD bytes) {
    // The name is copied into a zeroed, writable 64-character buffer for the call. It must stay
    // under 64 characters to remain terminated. Only a zero status counts as read.
    DWORD type = 0, needed = 0;
    std::u16string_view n(name);
    WCHAR copy[64] = {};
    std::memcpy(copy, n.data(), n.size() * sizeof(WCHAR));
    return EngGetPrinterData(printer, copy, &type, (LPBYTE)data, bytes, &needed) == 0;
}

} // namespace

BOOL FillPsDevInfo(PXLPDEV pdev, ULONG bytes, DEVINFO* out) {
    if (!pdev || !out) return FALSE;
    LONG res = DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
    DEVINFO di{};
    di.flGraphicsCaps = 0x11F | (DDMS_GetUlong(pdev, DDMID_GRAPHICS_CAPS) == 0 ? 0x2000 : 0);

    LOGFONTW& lf = di.lfDefaultFont;
    // A 10-point height in device pixels, rounded by adding half of 72: (10 * 600 + 36) / 72 = 83.
    // The minus sign makes it a character height.
    lf.lfHeight = -(10 * res + 36) / 72;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    WCHAR* face = nullptr;
    // The face comes from message 4500, the charset from 4501 and the pitch and family from 4502.
    // Missing values, and numbers over 0xFF, fall back to the defaults shown.
    if (ddd_GetMessage(pdev->dddMain, pdev->dddLinked, 4500, &face) == DDD_OK && face && *face)
        setFace(&lf, face);
    else
        setFace(&lf, u"Arial");
    cmn_Free(face);
    WORD v = 0;
    lf.lfCharSet =
        ddd_GetWordMessage(pdev->dddMain, pdev->dddLinked, 4501, &v) == DDD_OK && v <= 0xFF
            ? (BYTE)v
            : 128;
    v = 0;
    lf.lfPitchAndFamily =
        ddd_GetWordMessage(pdev->dddMain, pdev->dddLinked, 4502, &v) == DDD_OK && v <= 0xFF
            ? (BYTE)v
            : 34;

    DWORD charset = 0, pitch = 0, point = 0;
    BYTE name[64 + sizeof(WCHAR)] = {};
    // All four printer-data values must be read for any of them to replace the device-data font.
    if (printerValue(pdev->printer, u"DefaultFontCharSet", &charset, sizeof charset) &&
        printerValue(pdev->printer, u"DefaultFontPitchAndFamily", &pitch, sizeof pitch) &&
        printerValue(pdev->printer, u"DefaultFontFaceName", name, 64) &&
        printerValue(pdev->printer, u"DefaultFontPoint", &point, sizeof point)) {
        lf.lfCharSet = (BYTE)charset;
        lf.lfPitchAndFamily = (BYTE)pitch;
        // 64 bytes are 32 characters; the 33rd element keeps the face terminated.
        WCHAR text[33] = {};
        std::memcpy(text, name, 64);
        setFace(&lf, text);
    }

    // The ANSI variable and fixed fonts keep the default font's height and weight, but take
    // charset 0 and fixed faces.
    di.lfAnsiVarFont = lf;
    di.lfAnsiVarFont.lfCharSet = 0;
    di.lfAnsiVarFont.lfPitchAndFamily = 34;
    setFace(&di.lfAnsiVarFont, u"Arial");
    di.lfAnsiFixFont = lf;
    di.lfAnsiFixFont.lfCharSet = 0;
    di.lfAnsiFixFont.lfPitchAndFamily = 49;
    setFace(&di.lfAnsiFixFont, u"Courier New");
    di.cFonts = 0;
    di.iDitherFormat = BMF_24BPP;
    di.cxDither = di.cyDither = 0;

    // Blue in the low byte: the engine hands every colour over as B, G, R.
    if (pdev->palette) EngDeletePalette(pdev->palette);
    // Any palette from an earlier call has been deleted, so the record holds only one.
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!pdev->palette) return FALSE;
    di.hpalDefault = pdev->palette;

    std::memcpy(out, &di, bytes < sizeof di ? bytes : sizeof di);
    return TRUE;
}

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                                HANDLE hDriver) {
    (void)pwszLogAddress;
    // Setup order: heap, record, driver module, device data, output buffer and fonts, DEVMODE and
    // forms, caps and info, merge image. Failures before FillPsDevData use FreePdevMemory; later
    // ones use destroyPdev, which also releases the palette and the merge image.
    if (!pdevcaps || !pdi || !hdev || !hDriver) return nullptr;

    PDEVHEAP heap = HEAPCREATE();
    if (!heap) return nullptr;
    // The record lives inside its own heap, so destroying the heap frees it.
    auto* pdev = (PXLPDEV)HEAPALLOC(heap, sizeof(XLPDEV));
    if (!pdev) {
        HEAPDESTROY(heap);
        return nullptr;
    }
    pdev->heap = heap;
    pdev->printer = hDriver;
    pdev->engineDevice = hdev;
    pdev->xl.pfnWritePrinter = writeToSpooler;
    pdev->xl.writeContext = hDriver;

    pdev->driverModule = EngLoadModule(EngGetDriverName(hdev));
    if (!pdev->driverModule) {
        FreePdevMemory(pdev);
        return nullptr;
    }

    // One device at a time opens the device data.
    if (hDddSemaphore) EngAcquireSemaphore(hDddSemaphore);
    // Both file records come from the heap. If either allocation fails, the open is skipped with
    // DDD_NOMEMORY.
    pdev->dddMain = (DddFile*)HEAPALLOC(heap, sizeof(DddFile));
    pdev->dddLinked = (DddFile*)HEAPALLOC(heap, sizeof(DddFile));
    WORD st = DDD_NOMEMORY;
    if (pdev->dddMain && pdev->dddLinked)
        st = ddd_OpenFile(EngGetPrinterDataFileName(hdev), 0, pdev->dddMain, pdev->dddLinked);
    if (hDddSemaphore) EngReleaseSemaphore(hDddSemaphore);
    if (st != DDD_OK) {
        FreePdevMemory(pdev);
        return nullptr;
    }

    psinitbuf(&pdev->xl);
    XlInitCgs(pdev);
    EnablePDEVDeviceFonts(pdev);

    DEVMODEW* printerDevmode = readPrinterInfo(pdev);
    BOOL filled = FillPsDevData(pdev, pdm, pwszDeviceName, printerDevmode);
    // The printer's DEVMODE copy is needed only for the merge and is freed right after it.
    HEAPFREE(heap, printerDevmode);
    if (!filled || !FillPsDevCaps(pdev, cjCaps, pdevcaps) || !FillPsDevInfo(pdev, cjDevInfo, pdi)) {
        destroyPdev(pdev);
        return nullptr;
    }
    // The driver supplies no pattern surfaces, so every slot is nulled.
    if (phsurfPatterns && cPat) std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
    if (!EnableMergeImage(pdev)) {
        destroyPdev(pdev);
        return nullptr;
    }
    return (DHPDEV)pdev;
}

extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    ((PXLPDEV)dhpdev)->engineDevice = hdev;
}

namespace {

// Copies one field of the DEVMODE from another record through the field model.
bool copyField(PXLPDEV to, const VrmDevmode* from, DDMID id) {
    CdmValue cell{};
    WORD type = 0;
    DWORD size = 0;
    // Reads from the given DEVMODE alone, with no printer-data block.
    if (ddm_GetValue(id, from, nullptr, &type, &size, &cell) != DDM_OK) return false;
    // Numbers sit in the cell's low bytes; a string is the cell's pointer.
    return ddm_SetValue(id, &to->devmode, to->printerData, type, size, &cell) == DDM_OK;
}

} // namespace

extern "C" BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    if (!bValidatePDEV(dhpdevOld) || !bValidatePDEV(dhpdevNew)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* old = (PXLPDEV)dhpdevOld;
    auto* nw = (PXLPDEV)dhpdevNew;
    // Outside a document nothing carries over and the new record stands as built.
    if (!(old->xl.flStatus & XLPDEV_IN_DOCUMENT)) return TRUE;

    // What can fail comes first, so that a refused reset leaves the old
    // record whole for the DC that keeps it.
    int flushed = psflush(&old->xl);
    // A failed flush, or earlier output failure, marks the new record as failed too and refuses
    // the reset.
    if (!flushed || (old->xl.flStatus & XLPDEV_OUTPUT_FAILED)) {
        nw->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
        return FALSE;
    }
    WCHAR* docName = nullptr;
    if (old->docName) {
        size_t n = 0;
        while (old->docName[n])
            ++n;
        // The heap zeroes its blocks, so copying `n` characters into n + 1 leaves the terminator
        // in place.
        docName = (WCHAR*)HEAPALLOC(nw->heap, (n + 1) * sizeof(WCHAR));
        if (!docName) return FALSE;
        std::memcpy(docName, old->docName, n * sizeof(WCHAR));
    }
    ULONG* pageInfo = nullptr;
    if (old->pageInfo && old->pageInfoCapacity) {
        // Capacity times the words per entry times the size of a ULONG.
        size_t bytes = (size_t)old->pageInfoCapacity * XL_PAGEINFO_ENTRY_WORDS * sizeof(ULONG);
        pageInfo = (ULONG*)HEAPALLOC(nw->heap, bytes);
        if (!pageInfo) {
            HEAPFREE(nw->heap, docName);
            return FALSE;
        }
        std::memcpy(pageInfo, old->pageInfo, bytes);
    }

    nw->logicalPage = old->logicalPage;
    if (old->logicalPage != 0) {
        // Pages have been started: the job goes on with its own settings and
        // takes only the paper the application asked for now.
        bool trayChanged = !SameDevmodeTray(nw, old);
        bool formChanged = !SameDevmodeForm(nw, old);
        // The DEVMODE just asked for is kept aside. The old DEVMODE takes its place, and only
        // orientation, paper and form name are taken back from the new one.
        VrmDevmode asked = nw->devmode;
        nw->devmode = old->devmode;
        for (DDMID id : {DDMID_ORIENTATION, DDMID_PAPER_SIZE, DDMID_PAPER_LENGTH, DDMID_PAPER_WIDTH,
                         DDMID_FORM_NAME})
            copyField(nw, &asked, id);
        WORD layout = DDMS_GetWord(old, DDMID_LAYOUT);
        // A changed form or tray is honoured only with no N-up and a layout other than 1 or 4.
        bool layoutAllows = DDMS_GetWord(old, DDMID_NUP) == 0 && layout != 1 && layout != 4;
        bool formHonoured = formChanged && layoutAllows &&
                            DDMS_GetWord(old, DDMID_OUTPUT_PAPER) == PAPER_SAME_AS_DOCUMENT;
        // The new record takes the old output form and its paper item. The old pointer is cleared
        // so that releasing the old record does not free the item.
        if (!formHonoured) {
            freePaper(&nw->outForm.paper);
            nw->outForm = old->outForm;
            old->outForm.paper = nullptr;
        }
        bool trayHonoured = trayChanged && layoutAllows;
        if (trayHonoured) {
            copyField(nw, &asked, DDMID_DEFAULT_SOURCE);
            copyField(nw, &asked, DDMID_INPUT_TRAY);
        }
        // The sheet count continues only when neither the paper nor the tray is being changed.
        if (!formHonoured && !trayHonoured) nw->physicalPage = old->physicalPage;
        // Duplex always stays as the job began.
        copyField(nw, &old->devmode, DDMID_DUPLEX);
    }

    nw->xl.flStatus |=
        XLPDEV_FROM_RESET | (old->xl.flStatus & (XLPDEV_IN_DOCUMENT | XLPDEV_SESSION_STARTED));
    nw->sheetOrientation = old->sheetOrientation;
    // Moved, not shared: the old pointer is cleared so that FreePdevMemory on the old record does
    // not release the cache.
    nw->fontStreamCache = old->fontStreamCache;
    old->fontStreamCache = nullptr;
    nw->directBlit = old->directBlit;
    nw->jpegIdCounter = old->jpegIdCounter;
    nw->jpegCurrentId = old->jpegCurrentId;
    nw->jpegTotal = old->jpegTotal;
    nw->jpegReceived = old->jpegReceived;
    nw->jpegRotation = old->jpegRotation;
    nw->watermarkMode = old->watermarkMode;
    nw->copyCount = old->copyCount;
    nw->pageColorEscape = old->pageColorEscape;
    nw->pageColorCode = old->pageColorCode;
    HEAPFREE(nw->heap, nw->docName);
    nw->docName = docName;
    std::memcpy(nw->portName, old->portName, sizeof nw->portName);
    std::memcpy(nw->printerName, old->printerName, sizeof nw->printerName);
    nw->dlFontCount = old->dlFontCount;
    nw->dlFontBytes = old->dlFontBytes;
    // The download list moves to the new record in the same way, and the old record's counts are
    // zeroed with it.
    nw->dlFontList = old->dlFontList;
    nw->dlFontLimit = old->dlFontLimit;
    old->dlFontList = nullptr;
    old->dlFontCount = 0;
    old->dlFontBytes = 0;
    freePaper(&nw->bannerForm.paper);
    nw->bannerForm = old->bannerForm;
    old->bannerForm.paper = nullptr;
    // The new record's own page information is freed in favour of the copy made above.
    HEAPFREE(nw->heap, nw->pageInfo);
    nw->pageInfo = pageInfo;
    nw->pageInfoCapacity = pageInfo ? old->pageInfoCapacity : 0;
    nw->bookletPageCount = old->bookletPageCount;
    nw->colorSeen = old->colorSeen;
    nw->pageColorMode = old->pageColorMode;
    nw->curPageCtm = old->curPageCtm;
    nw->xl.cgs = old->xl.cgs;
    return TRUE;
}

extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pdev = (PXLPDEV)dhpdev;
    LONG res = DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
    const XLFORM& f = pdev->curForm;
    // The surface covers the imageable area of the current form at the x resolution.
    SIZEL size{PSRealToPixel(f.right - f.left, res), PSRealToPixel(f.top - f.bottom, res)};
    HSURF surface = EngCreateDeviceSurface((DHSURF)pdev, size, BMF_24BPP);
    if (!surface) return nullptr;
    // The surface is deleted again when it cannot be tied to the device with its hooks.
    if (!EngAssociateSurface(surface, pdev->engineDevice, SURFACE_HOOKS)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    auto* pdev = (PXLPDEV)dhpdev;
    if (pdev->surface) EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // Releases everything, the record included; the handle must not be used again.
    destroyPdev((PXLPDEV)dhpdev);
}
