// DrvEscape: the standard escapes, the watermark printer's three and the
// private set. Sizes and buffers are the application's; each answer reads
// only what cjIn gives and writes only what cjOut allows.
#include "gdi/ddi.h"
#include "gdi/escape.h"

#include "common/cmn_bytes.h"
#include "common/ddd_query.h"

#include <algorithm>
#include <cstring>

// Rows are found by id through capRow, and the gate's GETCAPS copies one row to the caller. The
// table is shared by the whole process. When EXTRA_COLOR_JUDGMENT is off, any gate call clears
// kCapColorControl in the gate row, and nothing here sets it back, so every later record reads the
// cleared flag.
PESCCAP pescCaps[PESC_CAP_ROWS] = {
    {0x1101, PESC_PRIVATEGATE, 7, 0xFF00, 0xFF00},
    {0x1102, PESC_DIRECTBLT, 16, 0, 0},
    {0x1103, PESC_SETPAGECOLORMODE, 31, 0, 0},
    {0x1104, PESC_LAYOUT, 783, 0, 0},
    {0x1105, 4213, 783, 11, 0},
    {0x1106, 4215, 0, 0, 0},
    {0x1107, 4215, 0, 0, 0},
};

namespace {

// The flag of the gate's row that says page-colour control is there.
constexpr ULONG kCapColorControl = 4;
constexpr WORD kGateRow = 0x1101;
constexpr char kTechnology[5] = {'K', 'P', 'R', '5', '\0'};

// Searches the rows in order and returns the first one with a matching id. It returns nullptr when
// no row matches, and the GETCAPS case turns that into PESC_UNKNOWN.
PESCCAP* capRow(WORD id) {
    for (PESCCAP& row : pescCaps)
        if (row.id == id) return &row;
    return nullptr;
}

// The cast keeps the bit pattern, so a negative status reaches the engine as its two's-complement
// value; for example, -1 becomes 0xFFFFFFFF.
ULONG answer(LONG r) {
    return (ULONG)r;
}

// The requested count is clamped to [1, maximum]. With a maximum of 99, a request of 0 stores 1
// and a request of 500 stores 99. The stored value is written back only when the caller gives at
// least four bytes. startSession later passes copyCount to DDMID_COPIES.
LONG setCopyCount(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
    if (!pvIn || cjIn < 4) return PESC_MISSING;
    const ULONG maximum = ddd_GetMaxCopies(pdev->dddMain);
    if (maximum == 0) return PESC_MISSING;
    const ULONG copies = std::max<ULONG>(1, std::min<ULONG>(cmn_GetLE32(pvIn), maximum));
    pdev->copyCount = (LONG)copies;
    if (pvOut && cjOut >= 4) cmn_PutLE32(pvOut, copies);
    return PESC_OK;
}

// The whole VrmDevmode is copied or nothing is; a smaller buffer gets no partial copy.
LONG getDevmode(PXLPDEV pdev, ULONG cjOut, void* pvOut) {
    if (!pvOut || cjOut < sizeof(VrmDevmode)) return PESC_BADSIZE;
    std::memcpy(pvOut, &pdev->devmode, sizeof(VrmDevmode));
    return PESC_OK;
}

// logicalPage is 0 before the first DrvStartPage and counts up by one for each page that call
// opens, so the answer is 1 during the first page.
LONG getPageNumber(PXLPDEV pdev, ULONG cjOut, void* pvOut) {
    if (!pvOut || cjOut < 4) return PESC_BADSIZE;
    cmn_PutLE32(pvOut, (DWORD)pdev->logicalPage);
    return PESC_OK;
}

// The old mode is written out before the input replaces it, so one call can both set a new mode
// and return the previous one. Either buffer may be missing, and the call still reports success.
LONG watermarkMode(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
    if (pvOut && cjOut >= 4) cmn_PutLE32(pvOut, pdev->watermarkMode);
    if (pvIn && cjIn >= 4) pdev->watermarkMode = cmn_GetLE32(pvIn);
    return PESC_OK;
}

using Handler = LONG (*)(PXLPDEV, ULONG, const void*, ULONG, void*, BOOL);

// The gate has no entry here because DrvEscape answers it before this lookup.
Handler privateHandler(ULONG escape) {
    switch (escape) {
    case PESC_DIRECTBLT:
        return pesc_ctlfc_DirectBlt;
    case PESC_SETPAGECOLORMODE:
        return pesc_ctlfc_SetPageColorMode;
    case PESC_LAYOUT:
        return pesc_ctlfc_Layout;
    default:
        return nullptr;
    }
}

} // namespace

// Apart from the two single escapes, every code from ESCAPE_GETDEVMODE through
// ESCAPE_WATERMARKMODE counts as supported.
BOOL isSupported(ULONG escape) {
    return escape == XL_ESC_QUERYESCSUPPORT || escape == XL_ESC_SETCOPYCOUNT ||
           escape == XL_ESC_GETTECHNOLOGY ||
           (escape >= ESCAPE_GETDEVMODE && escape <= ESCAPE_WATERMARKMODE);
}

LONG pescd_QueryFunction(const XLPDEV* pdev) {
    if (!pdev) return PESC_MISSING;
    // A passed-through JPEG reaches the printer as it is and prints in its
    // own colours: while the job prints in gray scale the application must
    // draw the picture as any other image.
    return pdev->directBlit && DDMS_GetWord(pdev, DDMID_RENDER_MODE) != 1 ? 1 : 0;
}

// A query answers 1 without looking at the record. Otherwise the input must be exactly
// PESC_GATE_INPUT_SIZE bytes and must begin with that same size. The word at offset 4 picks the
// command, and for GETCAPS the word at offset 6 names the row.
LONG pesc_ctlfc_PrivateGate(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                            BOOL query) {
    if (query) return 1;
    if (!pdev || !pvIn) return PESC_MISSING;
    if (!DDMS_GetBool(pdev, EXTRA_COLOR_JUDGMENT)) capRow(kGateRow)->flags &= ~kCapColorControl;
    if (cjIn != PESC_GATE_INPUT_SIZE || cmn_GetLE32(pvIn) != PESC_GATE_INPUT_SIZE)
        return PESC_BADSIZE;
    const BYTE* in = static_cast<const BYTE*>(pvIn);
    switch (cmn_GetLE16(in + 4)) {
    case PESC_GATE_ENABLE:
        pdev->directBlit = 1;
        return PESC_OK;
    case PESC_GATE_DISABLE:
        pdev->directBlit = 0;
        return PESC_OK;
    case PESC_GATE_GETCAPS: {
        if (!pvOut || cjOut == 0) return PESC_MISSING;
        // If the output buffer is larger than PESC_GATE_CAPS_SIZE, the caller must already have
        // put that size in its first four bytes. The fields written below end at offset 18.
        if (cjOut < PESC_GATE_CAPS_SIZE ||
            (cjOut != PESC_GATE_CAPS_SIZE && cmn_GetLE32(pvOut) != PESC_GATE_CAPS_SIZE))
            return PESC_BADSIZE;
        const PESCCAP* row = capRow(cmn_GetLE16(in + 6));
        if (!row) return PESC_UNKNOWN;
        BYTE* out = static_cast<BYTE*>(pvOut);
        cmn_PutLE32(out, PESC_GATE_CAPS_SIZE);
        cmn_PutLE16(out + 4, row->escape);
        cmn_PutLE32(out + 6, row->flags);
        cmn_PutLE32(out + 10, row->third);
        cmn_PutLE32(out + 14, row->fourth);
        return PESC_OK;
    }
    case PESC_GATE_SIGNATURE:
        if (!pvOut || cjOut == 0) return PESC_MISSING;
        if (cjOut < sizeof PESC_DRIVER_SIGNATURE) return PESC_BADSIZE;
        std::memcpy(pvOut, PESC_DRIVER_SIGNATURE, sizeof PESC_DRIVER_SIGNATURE);
        return PESC_OK;
    default:
        return PESC_UNKNOWN;
    }
}

// A missing record or input gives PESC_MISSING, and a disabled EXTRA_COLOR_JUDGMENT gives PESC_OFF
// before the code is read. TAKE and RELEASE are refused between DrvStartDoc and DrvEndDoc. The
// other codes need a prior TAKE and store 1 for mono, 2 for colour and 0 for the rest of the
// range.
LONG pesc_ctlfc_SetPageColorMode(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut,
                                 void* pvOut, BOOL query) {
    (void)cjOut, (void)pvOut;
    if (query) return pescd_QueryFunction(pdev);
    if (!pdev || !pvIn || cjIn < 2) return PESC_MISSING;
    if (!DDMS_GetBool(pdev, EXTRA_COLOR_JUDGMENT)) return PESC_OFF;
    const WORD code = cmn_GetLE16(pvIn);
    if (code < PESC_PCM_TAKE || code > PESC_PCM_AUTO) return PESC_UNKNOWN;
    const bool inDocument = (pdev->xl.flStatus & XLPDEV_IN_DOCUMENT) != 0;
    switch (code) {
    case PESC_PCM_TAKE:
    case PESC_PCM_RELEASE:
        if (inDocument) return PESC_NOTNOW;
        pdev->pageColorEscape = code == PESC_PCM_TAKE;
        pdev->pageColorCode = 0;
        return PESC_OK;
    default:
        if (!pdev->pageColorEscape) return PESC_NOTNOW;
        pdev->pageColorCode = code == PESC_PCM_MONO ? 1 : code == PESC_PCM_COLOR ? 2 : 0;
        return PESC_OK;
    }
}

// Any non-query call with a record succeeds and changes nothing.
LONG pesc_ctlfc_Layout(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                       BOOL query) {
    (void)cjIn, (void)pvIn, (void)cjOut, (void)pvOut;
    if (query) return pescd_QueryFunction(pdev);
    return pdev ? PESC_OK : PESC_MISSING;
}

// For a query, the escape being asked about is the first 16-bit word of pvIn, and the call may go
// on without a valid record. The gate is tried first, then the private handlers, then the standard
// set.
extern "C" ULONG DrvEscape(SURFOBJ* so, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                           PVOID pvOut) {
    if (!so) return 0;
    const bool query = iEsc == XL_ESC_QUERYESCSUPPORT;
    PXLPDEV pdev = bValidatePDEV(so->dhpdev) ? (PXLPDEV)so->dhpdev : nullptr;
    ULONG escape = iEsc;
    if (query) {
        if (!pvIn || cjIn < 2) return 0;
        escape = cmn_GetLE16(pvIn);
    } else if (!pdev) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    if (escape == PESC_PRIVATEGATE)
        return answer(pesc_ctlfc_PrivateGate(pdev, cjIn, pvIn, cjOut, pvOut, query));
    if (Handler h = privateHandler(escape)) {
        // A query about the private set needs a record to answer from.
        if (query && !pdev) return 0;
        return answer(h(pdev, cjIn, pvIn, cjOut, pvOut, query));
    }
    if (query) {
        // What the watermark printer and applications have always been told.
        if (escape == XL_ESC_GETTECHNOLOGY) return PESC_PRIVATEGATE;
        if (escape == XL_ESC_SETCOPYCOUNT) return answer(XL_ESC_COPYCOUNT_SUPPORTED);
        return isSupported(escape) ? 1 : 0;
    }
    if (!isSupported(escape)) return 0;
    // The five bytes copied include the terminating zero. Success is reported as 1 and not as a
    // PESC status.
    if (escape == XL_ESC_GETTECHNOLOGY) {
        if (!pvOut || cjOut < sizeof kTechnology) {
            EngSetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::memcpy(pvOut, kTechnology, sizeof kTechnology);
        return 1;
    }
    switch (escape) {
    case XL_ESC_SETCOPYCOUNT:
        return answer(setCopyCount(pdev, cjIn, pvIn, cjOut, pvOut));
    case ESCAPE_GETDEVMODE:
        return answer(getDevmode(pdev, cjOut, pvOut));
    case ESCAPE_GETPAGENUMBER:
        return answer(getPageNumber(pdev, cjOut, pvOut));
    case ESCAPE_WATERMARKMODE:
        return answer(watermarkMode(pdev, cjIn, pvIn, cjOut, pvOut));
    default:
        return 0;
    }
}
