// Setting the colour stage up at BeginSession and tearing it down at
// EndSession: the photo-correction engine of the job and the per-object
// colour-adjustment blocks.
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include "common/cmn_platform.h"

#include "win/kernel32.h"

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

} // namespace

int InitXLCC(XlComContext* ctx) {
    // A second session starts over.
    XLCC_SettingsChanged(ctx);
    freeEngine(ctx);
    freeAdjustments(ctx);
    if (XlCom_GetWORD(ctx, DDMID_PHOTO_CORRECTION) != 0 && !loadEngine(ctx)) return 0;
    if (ctx->cc.held) return 0;
    if (XlCom_GetWORD(ctx, DDMID_GRAY_NO_MATCHING) == 1 &&
        XlCom_GetWORD(ctx, DDMID_RENDER_MODE) == XLCC_RENDER_GRAY)
        return 1;
    // TODO(seam): the ICC parameter blocks for colours and images; ICC
    // matching is not built yet, so none is made.
    return makeAdjustments(ctx) ? 1 : 0;
}

int ExitXLCC(XlComContext* ctx) {
    freeEngine(ctx);
    XLDataListFree(ctx, ctx->cc.held);
    ctx->cc.held = nullptr;
    freeAdjustments(ctx);
    return 1;
}
