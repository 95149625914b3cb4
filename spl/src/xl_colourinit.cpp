// Setting the colour stage up at BeginSession and tearing it down at
// EndSession: the photo-correction engine of the job, the ICC blocks and the
// per-object colour-adjustment blocks.
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_icc.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include "common/cmn_platform.h"
#include "common/cmn_wc2mb.h"
#include "common/ddm_field.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr WORD MSG_PHOTO_ENGINE = 3000;
constexpr size_t kEnginePathChars = 260;

// The first DDMID of each of the six adjustment groups (brightness, chroma,
// contrast, red, green, blue); in each group text, graphics, image, common.
constexpr DDMID kGroup[6] = {DDMID_BRIGHTNESS_FIRST, DDMID_CHROMA_FIRST, DDMID_CONTRAST_FIRST,
                             DDMID_RED_FIRST,        DDMID_GREEN_FIRST,  DDMID_BLUE_FIRST};
constexpr int kCommon = 3;

template <class T> void freeBlock(XlComContext* ctx, T*& block) {
    XlCom_HeapFree(ctx, block);
    block = nullptr;
}

void freeAdjustments(XlComContext* ctx) {
    for (int i = 0; i < XLCC_OBJECTS; ++i) {
        freeBlock(ctx, ctx->cc.lcc[i]);
        freeBlock(ctx, ctx->cc.lccGray[i]);
    }
}

void freeCst(XlComContext* ctx) {
    for (CilCstParam*& block : ctx->cc.cst) {
        cil_Dispose_CST_Param(block);
        freeBlock(ctx, block);
    }
}

void freeEngine(XlComContext* ctx) {
    if (ctx->cc.tpe && gpfnTPE_FreeTPE32) gpfnTPE_FreeTPE32(ctx->cc.tpe);
    ctx->cc.tpe = nullptr;
}

bool loadEngine(XlComContext* ctx) {
    WCHAR* name = XLCC_GetMessage(ctx, MSG_PHOTO_ENGINE);
    WCHAR path[kEnginePathChars];
    bool found = name && XLCC_DriverFilePath(ctx, name, path, kEnginePathChars);
    if (name) cmn_Free(name);
    if (!found || !gpfnTPE_LoadTPE32) return false;
    ctx->cc.tpe = gpfnTPE_LoadTPE32(path);
    return ctx->cc.tpe != nullptr;
}

bool makeAdjustments(XlComContext* ctx) {
    XlColourState& cc = ctx->cc;
    const DWORD objects = XlCom_GetBOOL(ctx, DDMID_ADJUST_OBJECTS);
    const bool own = XlCom_GetBOOL(ctx, DDMID_ADJUST_EACH_OBJECT) != 0;
    for (int i = 0; i < XLCC_OBJECTS; ++i) {
        if (!(objects & XLCC_ADJUST_BIT[i])) continue;
        short v[6];
        for (int g = 0; g < 6; ++g)
            v[g] = XlCom_GetSHORT(ctx, (DDMID)(kGroup[g] + (own ? i : kCommon)));
        cc.lcc[i] = (CilLccParam*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(CilLccParam));
        if (!cc.lcc[i]) return false;
        cil_Create_LCC_Param_sBGR(cc.lcc[i], v[0], v[1], v[2], v[3], v[4], v[5]);
        if (i == XLCC_IMAGE) continue;
        cc.lccGray[i] =
            (CilLccGrayParam*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(CilLccGrayParam));
        if (!cc.lccGray[i]) return false;
        cil_Create_LCC_Param_sGray(cc.lccGray[i], v[0], v[2]);
    }
    return true;
}

// A profile path field of the devmode copy, read bounded to the field and
// terminated; FALSE when it cannot be read.
constexpr size_t kPathChars = 129; // the field's 258 bytes
bool profilePath(XlComContext* ctx, DDMID id, WCHAR (&path)[kPathChars + 1]) {
    DWORD size = 0;
    std::memset(path, 0, sizeof path);
    const void* text = ddm_GetText(id, &ctx->devmode, nullptr, &size);
    if (!text) return false;
    std::memcpy(path, text, size < kPathChars * 2 ? size : kPathChars * 2);
    return true;
}

// Builds `block` from the profile at `path`. A path that does not fit the
// ANSI conversion is refused whole: a cut one names some other file.
bool buildFromProfile(CilCstParam* block, const WCHAR* path) {
    constexpr int kAnsiBytes = 129;
    const int need = copyWideCharStr2MultiByteStr(CP_ACP, path, nullptr, 0);
    if (need <= 0 || need >= kAnsiBytes) return false;
    char ansi[kAnsiBytes];
    if (copyWideCharStr2MultiByteStr(CP_ACP, path, ansi, kAnsiBytes) != need) return false;
    // A character the code page lacks would be dropped or replaced: only a
    // path that converts back to itself names the file the user chose.
    WCHAR back[kAnsiBytes + 1];
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, kAnsiBytes + 1);
    if (chars <= 0 || std::u16string_view(back) != std::u16string_view(path)) return false;
    return cil_Create_CST_Param_Prof(block, ansi) == CIL_CST_OK;
}

CilCstParam* newCst(XlComContext* ctx) {
    return (CilCstParam*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(CilCstParam));
}

// ICC matching switched off for the rest of the job.
void matchingOff(XlComContext* ctx) {
    const WORD off = 0;
    ddm_SetValue(DDMID_ICC_MATCHING, &ctx->devmode, nullptr, CDM_TYPE_WORD, sizeof off, &off);
    XLCC_SettingsChanged(ctx);
}

// The block of one profile; on failure the user is asked: OK prints without
// matching, anything else fails the job. 1 built, 0 fail the job, -1
// matching is now off.
int profileBlock(XlComContext* ctx, int which, DDMID pathId) {
    CilCstParam*& block = ctx->cc.cst[which];
    block = newCst(ctx);
    if (!block) return 0;
    WCHAR path[kPathChars + 1];
    const bool read = profilePath(ctx, pathId, path);
    if (read && buildFromProfile(block, path)) return 1;
    if (Ummb_InvalidProfile(path) != IDOK) return 0;
    matchingOff(ctx);
    return -1;
}

bool makeCst(XlComContext* ctx) {
    switch (XlCom_GetWORD(ctx, DDMID_ICC_MATCHING)) {
    case 1: {
        const WORD wp = XlCom_GetWORD(ctx, DDMID_WHITE_POINT), gm = XlCom_GetWORD(ctx, DDMID_GAMMA);
        if (wp >= std::size(wWhitePointTable) || gm >= std::size(wGammaTable)) return false;
        for (CilCstParam*& block : ctx->cc.cst) {
            if (!(block = newCst(ctx))) return false;
            cil_Create_CST_Param_WpGm(block, wWhitePointTable[wp], wGammaTable[gm]);
        }
        return true;
    }
    case 2: {
        const bool monitor = XlCom_GetBOOL(ctx, DDMID_MONITOR_PROFILE_VALID) != 0;
        if (monitor) {
            const int rc = profileBlock(ctx, XLCC_CST_COLOUR, DDMID_MONITOR_PROFILE);
            if (rc <= 0) return rc < 0;
        }
        const bool same = XlCom_GetBOOL(ctx, DDMID_IMAGE_PROFILE_SAME) != 0;
        if (same ? !monitor : XlCom_GetBOOL(ctx, DDMID_IMAGE_PROFILE_VALID) == 0) return true;
        if (same) {
            WCHAR path[kPathChars + 1];
            profilePath(ctx, DDMID_MONITOR_PROFILE, path);
            CdmValue v{};
            v.str = path;
            ddm_SetValue(DDMID_IMAGE_PROFILE, &ctx->devmode, nullptr, CDM_TYPE_STRING,
                         kPathChars * 2, &v);
        }
        return profileBlock(ctx, XLCC_CST_IMAGE, DDMID_IMAGE_PROFILE) != 0;
    }
    default:
        return true;
    }
}

} // namespace

int Ummb_InvalidProfile(const WCHAR* path) {
    WCHAR text[1024];
    wsprintfW(text,
              u"The selected ICC Profile cannot be used. \n\n\t%s\n\nDocuments will be printed "
              u"without color correction.",
              path);
    return MessageBoxW(nullptr, text, u"Warning",
                       MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

int InitXLCC(XlComContext* ctx) {
    // A second session starts over.
    XLCC_SettingsChanged(ctx);
    freeEngine(ctx);
    freeCst(ctx);
    freeAdjustments(ctx);
    if (XlCom_GetWORD(ctx, DDMID_PHOTO_CORRECTION) != 0 && !loadEngine(ctx)) return 0;
    if (ctx->cc.held) return 0;
    if (XlCom_GetWORD(ctx, DDMID_GRAY_NO_MATCHING) == 1 &&
        XlCom_GetWORD(ctx, DDMID_RENDER_MODE) == XLCC_RENDER_GRAY)
        return 1;
    if (!makeCst(ctx)) return 0;
    return makeAdjustments(ctx) ? 1 : 0;
}

int ExitXLCC(XlComContext* ctx) {
    XLSpl_FreeImageLink(ctx);
    freeEngine(ctx);
    XLDataListFree(ctx, ctx->cc.held);
    ctx->cc.held = nullptr;
    freeCst(ctx);
    freeAdjustments(ctx);
    return 1;
}
