// The renderer's private commands: executed here and never written to the
// printer. A time stamp comes back as an ordinary PCL XL Comment.
#include "spl/xlcom.h"
#include "spl/xl_cgsfilter.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"

#include "common/cmn_bytes.h"
#include "common/devmode.h"
#include "win/kernel32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bytes of the document name kept from senddocname: 259 characters.
constexpr DWORD DOCNAME_MAX_BYTES = 518;
// A Comment's text is a ubyte_array with a uint16 length.
constexpr size_t COMMENT_MAX = 0xFFFF;

DWORD argument(const XLData* data) {
    if (!data || data->valueLength != 4) return 0;
    return cmn_GetLE32(data->value);
}

void sendDevmode(XlComContext* ctx, const XLData* data) {
    if (!data) return;
    if (data->valueLength == VRM_DEVMODE_SIZE) {
        VrmDevmode* dm = XlCom_GetVrmDevmode(ctx);
        std::memcpy(dm, data->value, VRM_DEVMODE_SIZE);
        cdm_SanitizeDevmode(dm);
        XLCC_SettingsChanged(ctx);
    }
    XLCC_SettleTables(ctx);
}

void sendDocName(XlComContext* ctx, const XLData* data) {
    if (!data) return;
    DWORD n = data->valueLength < DOCNAME_MAX_BYTES ? data->valueLength : DOCNAME_MAX_BYTES;
    BYTE* name = reinterpret_cast<BYTE*>(XlCom_GetDocName(ctx));
    std::memcpy(name, data->value, n);
    name[n] = 0;
    name[n + 1] = 0;
}

// The three tokens of a Comment: the text, CommentData, the operator.
XLData* makeComment(XlComContext* ctx, const std::string& text) {
    size_t n = text.size() < COMMENT_MAX ? text.size() : COMMENT_MAX;
    std::string raw;
    raw.reserve(n + 4);
    raw += (char)XLT_UBYTE_ARRAY;
    raw += (char)XLT_UINT16;
    raw += (char)(n & 0xFF);
    raw += (char)(n >> 8);
    raw.append(text, 0, n);
    const BYTE attr[2] = {XLT_ATTR_UBYTE, XLA_CommentData};
    const BYTE opByte = XLO_Comment;
    XLData* value = XLDataMake(ctx, reinterpret_cast<const BYTE*>(raw.data()), (DWORD)raw.size());
    XLData* id = XLDataMake(ctx, attr, 2);
    XLData* op = XLDataMake(ctx, &opByte, 1);
    if (!value || !id || !op) {
        XLDataFree(ctx, value);
        XLDataFree(ctx, id);
        XLDataFree(ctx, op);
        return nullptr;
    }
    return XLListAddTail(XLListAddTail(value, id), op);
}

void timeStamp(XlComContext* ctx, XLOperator* op, const XLData* data) {
    XlReaderState* rs = &ctx->reader;
    DWORD tick = GetTickCount();
    char head[64];
    std::string text;
    if (data && data->valueLength > 0) {
        std::snprintf(head, sizeof head, "[%lums]", (unsigned long)(DWORD)(tick - rs->baseTick));
        text = head;
        text.append(reinterpret_cast<const char*>(data->value),
                    data->valueLength < COMMENT_MAX ? data->valueLength : COMMENT_MAX);
    } else {
        SYSTEMTIME st{};
        GetLocalTime(&st);
        std::snprintf(head, sizeof head, "[%04d/%02d/%02d,%02d:%02d:%02d]", st.wYear, st.wMonth,
                      st.wDay, st.wHour, st.wMinute, st.wSecond);
        text = head;
        rs->baseTick = tick;
    }
    XLData* comment = makeComment(ctx, text);
    if (!comment) {
        ctx->alive.store(0);
        return;
    }
    FreeOperator(ctx, op->list);
    op->list = comment;
    op->tag = XLO_Comment;
}

// Commands that change the settings, the graphics state the filter knows
// or where output goes end an open image link first, so that its images
// go out as they would have at their place.
bool endsImageLink(BYTE code) {
    switch (code) {
    case XL_NT_SENDDOCNAME:
    case XL_NT_STARTIMAGELINK: // ends the link itself
    case XL_NT_ENDIMAGELINK:
    case XL_NT_TIMESTAMP: // a Comment, held in its place
        return false;
    default:
        return code <= XL_NT_PAGESTART;
    }
}

} // namespace

void ParseJVNTKMUMComm(XlComContext* ctx, XLOperator* op) {
    XLData* list = op->list;
    XLData* code = SearchAttributeData(list, XLA_KMUMCommCode);
    if (!code || code->tag != XLT_UBYTE || code->valueLength != 1) return;
    // Data belongs to the command only when it follows the operator directly.
    XLData* last = list->prev;
    const XLData* data = IsEmbedData(last) && IsOperator(last->prev) ? last : nullptr;
    if (endsImageLink(code->value[0])) XLSpl_FlushImageLink(ctx);
    switch (code->value[0]) {
    case XL_NT_SENDDEVMODE:
        sendDevmode(ctx, data);
        break;
    case XL_NT_SENDDOCNAME:
        sendDocName(ctx, data);
        break;
    case XL_NT_STARTIMAGELINK:
        XLSpl_StartImageLink(ctx);
        break;
    case XL_NT_ENDIMAGELINK:
        XLSpl_EndImageLink(ctx, op);
        break;
    case XL_NT_STARTSPOOLRENSHA:
        XLSpl_StartSpoolRensha(ctx);
        break;
    case XL_NT_ENDSPOOLRENSHA:
        XLSpl_EndSpoolRensha(ctx);
        break;
    case XL_NT_OUTPUTRENSHA:
        XLSpl_OutputRensha(ctx);
        break;
    case XL_NT_CLOSERENSHA:
        XLSpl_CloseRensha(ctx);
        break;
    case XL_NT_TIMESTAMP:
        if (!DDMS_GetBool(ctx, EXTRA_NO_XL_COMMENT)) timeStamp(ctx, op, data);
        break;
    case XL_NT_OPENTMPBUF:
        XLSpl_OpenTmpBuf(ctx);
        break;
    case XL_NT_STARTSPOOLTMPBUF:
        XLSpl_StartSpoolTmpBuf(ctx, argument(data));
        break;
    case XL_NT_ENDSPOOLTMPBUF:
        XLSpl_EndSpoolTmpBuf(ctx);
        break;
    case XL_NT_OUTPUTTMPBUF:
        XLSpl_OutputTmpBuf(ctx, argument(data));
        break;
    case XL_NT_CLOSETMPBUF:
        XLSpl_CloseTmpBuf(ctx);
        break;
    case XL_NT_INITCGS:
        InitXLCGS(ctx);
        break;
    case XL_NT_PAGESTART:
        XLSpl_PageStart(ctx, argument(data));
        break;
    default:
        break; // codes above 15 do nothing
    }
}
