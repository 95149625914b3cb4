// The field callbacks: defaults, checks and value lists of the rows that do
// not simply follow a device-data option. Every text a callback hands out is
// a new moveable block of the caller's, so two printers' defaults built at
// the same time never share a buffer.
#include "common/cdm_apply.h"
#include "common/cdm_fields.h"
#include "common/cdm_userpaper.h"
#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/dtf_presets.h"
#include "common/ddd_query.h"
#include "common/movemem.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// Answers the field table's requests: a default, a check of the field's current value, a list
// description, or one list item chosen by `index`. All answers travel in CdmFuncRequest. The
// helpers at the top fill its value, type and size, giving text a block of exactly its length plus
// terminator. Defaults come from fixed numbers, device-data options, messages, preset files or
// other table rows. A request kind a callback does not handle returns FALSE.
constexpr WORD kDefaultPaperId = 9; // A4, when the device data names no default paper
// These message numbers are passed to ddd_GetMessage for the user-name and host-name defaults.
constexpr WORD kUserNameMessage = 4000;
constexpr WORD kHostNameMessage = 4001;
// Holds 600 in both 16-bit halves, 0x02580258, in the same form cdmResolutionDT builds from a
// device default.
constexpr DWORD kDefaultResolution = 600u * 65537u;
constexpr UINT kAdjustObjectNames = 60; // resource strings 60, 61, 62

// Longest texts, in characters without the NUL, of the string fields.
constexpr int kNameChars = 31;      // 1, 19, 258
constexpr int kWmTextChars = 64;    // 358, 372
constexpr int kFaceChars = 63;      // 360, 374
constexpr int kJobInfoChars = 32;   // 1027, 1065, 1068
constexpr int kUserPaperChars = 14; // 1043..1047

// The value is cleared first, so the unused bytes of a 16-bit number stay zero. The size comes
// from the same routine the defaults path uses.
BOOL giveNumber(CdmFuncRequest* r, WORD type, DWORD v) {
    r->value = {};
    if (type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD)
        r->value.w = WORD(v);
    else
        r->value.dw = v;
    r->type = type;
    r->size = cdmSetParamSize(&r->value, type, 0xFFFFFFFFu);
    return TRUE;
}

// A new block with at most `maxChars` characters of `text` (null: empty),
// cut at a character boundary.
BOOL giveText(CdmFuncRequest* r, const WCHAR* text, int maxChars) {
    // Scanning stops after maxChars + 1 units, so n > maxChars means the text must be cut.
    size_t n = text ? cmn_WcsLen(text, size_t(maxChars) + 1) : 0;
    if (n > size_t(maxChars)) {
        n = size_t(maxChars);
        // A high surrogate left last is dropped so a pair is never split. With maxChars 3, "ab"
        // followed by a pair gives n = 4, then 3, then 2.
        if (n && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    }
    // Null or empty text still gets a 2-byte block holding only the terminator.
    auto* block = static_cast<WCHAR*>(cMoveMemAlloc(DWORD((n + 1) * sizeof(WCHAR))));
    if (!block) return FALSE;
    if (n) std::memcpy(block, text, n * sizeof(WCHAR));
    block[n] = 0;
    r->value = {};
    r->value.str = block;
    r->type = CDM_TYPE_STRING;
    r->size = DWORD((n + 1) * sizeof(WCHAR));
    return TRUE;
}

// Only the selection method and item count are set here; each item is fetched later by index.
BOOL giveList(CdmFuncRequest* r, WORD method, WORD count) {
    r->method = method;
    r->count = count;
    return TRUE;
}

// The number a check request carries, widened as its type says.
DWORD checked(const CdmFuncRequest* r) {
    // The stored value is widened to 32 bits, so SHORT, WORD and DWORD fields compare alike.
    return cdmDmConvertDWORD(r->type, cdmSetValueData(r->type, &r->value));
}

// Text input lists: minimum, maximum length, the text.
BOOL textItem(CdmFuncRequest* r, WORD maxChars, const WCHAR* text) {
    switch (r->index) {
    case 0:
        return giveNumber(r, CDM_TYPE_WORD, 0);
    case 1:
        return giveNumber(r, CDM_TYPE_WORD, maxChars);
    case 2:
        // The default text is cut to the same maximum that item 1 reports.
        return giveText(r, text, maxChars);
    }
    return FALSE;
}

// A number-only field: its default and nothing else.
BOOL fixedNumber(WORD request, CdmFuncRequest* r, WORD type, DWORD v) {
    // Check and list requests fail, so any value stored in such a field fails its check.
    return request == CDM_REQ_DEFAULT ? giveNumber(r, type, v) : FALSE;
}

BOOL equalsOnly(WORD request, CdmFuncRequest* r, WORD type, DWORD v) {
    if (request == CDM_REQ_DEFAULT) return giveNumber(r, type, v);
    // A check passes only on an exact match after widening.
    if (request == CDM_REQ_CHECK) return checked(r) == v;
    return FALSE;
}

// The device-data default of an option as a 32-bit number. FALSE with
// `none` set when the device data has none; FALSE alone on a failure.
BOOL deviceDefault(DddHandle* h, DDMID id, DWORD* out, bool* none) {
    CdmValue v{};
    WORD type = 0, err = 0;
    *none = false;
    if (!cdddGetDefaultDataInfo(h, id, &v, &type, &err)) {
        *none = err == CDM_DEF_NONE;
        return FALSE;
    }
    *out = cdmDmConvertDWORD(type, cdmSetValueData(type, &v));
    cdddGetDefaultDataFree(&v, type);
    return TRUE;
}

// Width and length of the device's default paper for the user-defined sizes.
BOOL defaultUserPaper(DddHandle* h, WORD* width, WORD* length) {
    CdmValue v{};
    WORD type = 0, err = 0;
    BOOL got = cdddGetDefaultDataInfo(h, DDMID_PAPER_SIZE, &v, &type, &err);
    // Only a missing paper default falls back to kDefaultPaperId; any other error fails.
    if (!got && err != CDM_DEF_NONE) return FALSE;
    WORD fallback = kDefaultPaperId;
    const void* value = got ? cdmSetValueData(type, &v) : &fallback;
    WORD paperType = got ? type : CDM_TYPE_WORD;
    BOOL ok = value && cdddGetPaperSize(h, DDMID_PAPER_SIZE, value, width, length, nullptr, nullptr,
                                        &paperType, &err);
    // Only a value produced by the device data is given back to it.
    if (got) cdddGetDefaultDataFree(&v, type);
    return ok;
}

// The default of another row of the table, as a number.
BOOL tableDefault(DddHandle* h, PrinterDataBlock* pd, DDMID id, DWORD* out, bool* none) {
    *none = false;
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) return FALSE;
    CdmValue v{};
    WORD type = 0, status = 0;
    DWORD size = 0;
    // This goes through cdmGetDefaultDataInfo, so the other row's own callback runs. No device
    // name is passed.
    if (!cdmGetDefaultDataInfo(h, pd, nullptr, row, &v, &type, &size, &status)) {
        *none = status == CDM_DEF_NONE;
        return FALSE;
    }
    *out = cdmDmConvertDWORD(type, cdmSetValueData(type, &v));
    cdmGetDefaultDataFree(row, &v, type);
    return TRUE;
}

BOOL messageDefault(DddHandle* h, WORD message, CdmFuncRequest* r, int maxChars) {
    WCHAR* text = nullptr;
    // A failed message lookup gives an empty text, so only a failed allocation makes the default
    // fail.
    if (!h || ddd_GetMessage(h->main, h->linked, message, &text) != DDD_OK) text = nullptr;
    BOOL ok = giveText(r, text, maxChars);
    if (text) cmn_Free(text);
    return ok;
}

// The number of document-type presets of the model: 0 when option 333 has no
// name, and always in the renderer's build, which reads no preset files.
WORD presetCount(DddHandle* h) {
#ifdef QOVA_KERNEL_MODE
    (void)h;
    return 0;
#else
    WCHAR* prefix = nullptr;
    if (!h || ddma_GetNameFromDDD(h->main, h->linked, DDMID_DOC_TYPE, nullptr, &prefix) != DDD_OK ||
        !prefix)
        return 0;
#ifndef QOVA_KERNEL_MODE
    WCHAR dir[512];
    int n = cmn_GetDriverDirectory(dir, 512) ? LoadDocTypeListV3(dir, prefix, nullptr, 0) : 0;
#else
    int n = 0; // the renderer reads no preset files
#endif
    cmn_Free(prefix);
    // A negative count gives 0, and more than 65535 presets, say 70000, is capped at 65535.
    return n > 0 ? WORD(n > 0xFFFF ? 0xFFFF : n) : 0;
#endif
}

} // namespace

BOOL cdmDeviceName(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    // The name comes from the request; a null name gives an empty text.
    return giveText(r, r->deviceName, kNameChars);
}

BOOL cdmSpecVersion(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && equalsOnly(request, r, CDM_TYPE_WORD, VRM_SPEC_VERSION);
}

BOOL cdmDriverVersion(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && equalsOnly(request, r, CDM_TYPE_WORD, VRM_DRIVER_VERSION);
}

// The default is the public size, but a check also accepts the full size with the private part.
BOOL cdmDevmodeSize(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    if (request == CDM_REQ_DEFAULT) return giveNumber(r, CDM_TYPE_WORD, VRM_PUBLIC_SIZE);
    if (request == CDM_REQ_CHECK) {
        DWORD v = checked(r);
        return v == VRM_PUBLIC_SIZE || v == VRM_DEVMODE_SIZE;
    }
    return FALSE;
}

BOOL cdmDriverExtra(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && equalsOnly(request, r, CDM_TYPE_WORD, VRM_EXTRA_SIZE);
}

BOOL cdmFields(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, cdmGetFields(h, 1));
}

BOOL cdmPaperLength(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    WORD width = 0, length = 0, err = 0;
    // The length comes from the device's default paper; a failed lookup fails the default.
    if (!cdddGetDefaultPaperSize(h, DDMID_PAPER_SIZE, &width, &length, &err)) return FALSE;
    return giveNumber(r, CDM_TYPE_SHORT, length);
}

BOOL cdmPaperWidth(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    WORD width = 0, length = 0, err = 0;
    if (!cdddGetDefaultPaperSize(h, DDMID_PAPER_SIZE, &width, &length, &err)) return FALSE;
    return giveNumber(r, CDM_TYPE_SHORT, width);
}

BOOL cdmFormName(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    WORD err = 0;
    WCHAR* name = cdddGetDefaultPaperName(h, DDMID_PAPER_SIZE, &err);
    if (!name) return FALSE;
    BOOL ok = giveText(r, name, kNameChars);
    // The device data's name is freed once its first 31 characters are copied.
    cMoveMemFree(name);
    return ok;
}

BOOL cdmScale(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_SHORT, 100);
}

// A range-step list of three items: items 0 and 2 are 1, item 1 is cdddGetMaxCopies. A check
// accepts 1 up to that maximum.
BOOL cdmCopies(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        return giveNumber(r, CDM_TYPE_SHORT, 1);
    case CDM_REQ_CHECK: {
        WORD copies = WORD(checked(r));
        return copies >= 1 && copies <= cdddGetMaxCopies(h);
    }
    case CDM_REQ_LISTINFO:
        return giveList(r, CDM_SEL_RANGESTEP, 3);
    case CDM_REQ_LISTITEM:
        if (r->index > 2) return FALSE;
        return giveNumber(r, CDM_TYPE_SHORT, r->index == 1 ? cdddGetMaxCopies(h) : 1);
    }
    return FALSE;
}

BOOL cdmResolutionDT(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    if (request == CDM_REQ_DEFAULT) {
        DWORD v = 0;
        bool none = false;
        if (deviceDefault(h, DDMID_RESOLUTION, &v, &none))
            return giveNumber(r, CDM_TYPE_DWORD, (v & 0xFFFF) * 65537u);
        // With no device default, 600 is used; any other failure fails the request.
        return none ? giveNumber(r, CDM_TYPE_DWORD, kDefaultResolution) : FALSE;
    }
    // The resolution follows the document-type block.
    if (request == CDM_REQ_CHECK) return cdmDtResotoPQReso(r->devmode, r->printerData);
    return FALSE;
}

BOOL cdmColor(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    // A colour of 0xFFFF fails both the default and the check; otherwise a check needs exactly
    // that colour.
    SHORT color = cdddGetPrinterColor(h);
    if (request == CDM_REQ_DEFAULT)
        return WORD(color) == 0xFFFF ? FALSE : giveNumber(r, CDM_TYPE_SHORT, WORD(color));
    if (request == CDM_REQ_CHECK) return WORD(color) != 0xFFFF && SHORT(checked(r)) == color;
    return FALSE;
}

BOOL cdmTTOption(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    if (request == CDM_REQ_DEFAULT) {
        DWORD v = 0;
        bool none = false;
        // Same mapping as cdmTTOptionToFontType: a nonzero substitution mode gives 3, zero gives
        // 1, and a missing mode also gives 1.
        if (deviceDefault(h, DDMID_FONT_SUBST_MODE, &v, &none))
            return giveNumber(r, CDM_TYPE_SHORT, v ? 3 : 1);
        return none ? giveNumber(r, CDM_TYPE_SHORT, 1) : FALSE;
    }
    if (request == CDM_REQ_CHECK) {
        SHORT v = SHORT(checked(r));
        // Only options 1 and 3 pass, the two values the mappings produce.
        return v == 1 || v == 3;
    }
    return FALSE;
}

BOOL cdmIcmMethod(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    if (request == CDM_REQ_DEFAULT) return giveNumber(r, CDM_TYPE_DWORD, CDM_ICMMETHOD_NONE);
    // The method follows the document-type colour-matching mode.
    if (request == CDM_REQ_CHECK) return cdmIcmModeToIcmMethod(r->devmode, r->printerData);
    return FALSE;
}

BOOL cdmMediaType(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 1);
}

BOOL cdmDitherType(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 1);
}

BOOL cdmModelName(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    WORD err = 0;
    WCHAR* name = cdddGetModelName(h, &err);
    if (!name) return FALSE;
    BOOL ok = giveText(r, name, kNameChars);
    cMoveMemFree(name);
    return ok;
}

BOOL cdmMarginFrontTrans(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 10000);
}

BOOL cdmMarginBackTrans(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 10000);
}

BOOL cdmColorModeTrans(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_WORD, 0);
}

BOOL cdmParameterType(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        return giveNumber(r, CDM_TYPE_WORD, 0);
    case CDM_REQ_LISTINFO:
        // The item count is the model's preset count, so the renderer's build offers an empty
        // list.
        return giveList(r, CDM_SEL_LIST, presetCount(h));
    case CDM_REQ_LISTITEM:
        // The user interface names the items after the presets.
        return giveNumber(r, CDM_TYPE_WORD, r->index);
    }
    return FALSE;
}

BOOL cdmWMSelect(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_WORD, 1);
}

BOOL cdmWMRegID(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_WORD, 0);
}

BOOL cdmWMStrings(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        // The default is an empty text; list items 0 and 1 give lengths 0 and 64, and item 2 gives
        // an empty text.
        return giveText(r, nullptr, 0);
    case CDM_REQ_LISTINFO:
        return giveList(r, CDM_SEL_TEXT, 3);
    case CDM_REQ_LISTITEM:
        return textItem(r, kWmTextChars, nullptr);
    }
    return FALSE;
}

BOOL cdmWMFontName(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    if (request == CDM_REQ_LISTINFO) return giveList(r, CDM_SEL_TEXT, 3);
    if (request != CDM_REQ_DEFAULT && request != CDM_REQ_LISTITEM) return FALSE;
    // Items 0 and 1 are the length limits; item 2 and the default are both the first face below.
    if (request == CDM_REQ_LISTITEM && r->index < 2) return textItem(r, kFaceChars, nullptr);
    if (request == CDM_REQ_LISTITEM && r->index > 2) return FALSE;

    // The first face of the device data's face-name list: its text value, or
    // its display name when the value is not a text.
    void* value = nullptr;
    WCHAR* name = nullptr;
    WORD type = 0, err = 0;
    if (!cdddGetSelectItemData(h, DDMID_WM_FACE_NAME, 1, &value, &name, &type, &err)) return FALSE;
    // The display name is used when the item value is not a text.
    const WCHAR* face = type == CDM_TYPE_STRING && value ? static_cast<const WCHAR*>(value) : name;
    // If neither the value nor the name gives a face, the request fails.
    BOOL ok = face && giveText(r, face, kFaceChars);
    // Both outputs are released whatever the outcome.
    cdddSelectItemDataFree(value, name);
    return ok;
}

BOOL cdmWMCurColor(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    DWORD color = 0;
    bool none = false;
    if (!tableDefault(h, r->printerData, DDMID_WM_COLOR_CHOICE, &color, &none)) {
        if (!none) return FALSE;
        return giveNumber(r, CDM_TYPE_DWORD, 0);
    }
    // The user-colour marker sends the default to the user-colour row, whose fixed default is
    // 0x00FFFFFF. A missing default there gives 0.
    if (color == 0xFFFFFFFFu &&
        !tableDefault(h, r->printerData, DDMID_WM_USER_COLOR, &color, &none)) {
        if (!none) return FALSE;
        color = 0;
    }
    return giveNumber(r, CDM_TYPE_DWORD, color);
}

BOOL cdmWMUserColor(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 0x00FFFFFF);
}

BOOL cdmAdjustObjectType(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        return giveNumber(r, CDM_TYPE_WORD, 0);
    case CDM_REQ_LISTINFO:
        return giveList(r, CDM_SEL_LIST, 3);
    case CDM_REQ_LISTITEM:
        if (r->index > 2) return FALSE;
        // The item's name resource is 60 plus the index, so item 2 names resource 62.
        r->nameId = kAdjustObjectNames + r->index;
        return giveNumber(r, CDM_TYPE_WORD, r->index);
    }
    return FALSE;
}

BOOL cdmAdjustObject(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_DWORD, 0);
}

BOOL cdmAdjustEachObject(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        return giveNumber(r, CDM_TYPE_LONG, 0);
    case CDM_REQ_LISTINFO:
        return giveList(r, CDM_SEL_ONOFF, 2);
    case CDM_REQ_LISTITEM:
        // An on/off list of two LONG items, 0 and 1, matching the each-object flag that
        // cdmAdjustObjectSet tests against 1.
        return r->index <= 1 && giveNumber(r, CDM_TYPE_LONG, r->index);
    }
    return FALSE;
}

BOOL cdmIccProfileMonitorValid(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_LONG, 0);
}

BOOL cdmIccProfileImageValid(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_LONG, 1);
}

BOOL cdmIccProfileImageSame(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_LONG, 1);
}

BOOL cdmIccProfileMonitor(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && request == CDM_REQ_DEFAULT && giveText(r, nullptr, 0);
}

BOOL cdmIccProfileImage(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && request == CDM_REQ_DEFAULT && giveText(r, nullptr, 0);
}

BOOL cdmPrinterDataSize(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_WORD, VRM_PRINTERDATA_SIZE);
}

namespace {
BOOL jobInfoText(DddHandle* h, WORD request, CdmFuncRequest* r, WORD message) {
    if (!r) return FALSE;
    switch (request) {
    case CDM_REQ_DEFAULT:
        // Message 0 means no message exists, so the default is an empty text.
        return message ? messageDefault(h, message, r, kJobInfoChars) : giveText(r, nullptr, 0);
    case CDM_REQ_LISTINFO:
        return giveList(r, CDM_SEL_TEXT, 3);
    case CDM_REQ_LISTITEM:
        // Item 2 repeats the default text; items 0 and 1 are the length limits, and higher indexes
        // fail in textItem.
        if (r->index == 2) {
            if (!message) return giveText(r, nullptr, 0);
            return messageDefault(h, message, r, kJobInfoChars);
        }
        return textItem(r, kJobInfoChars, nullptr);
    }
    return FALSE;
}
} // namespace

BOOL cdmUserName(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return jobInfoText(h, request, r, kUserNameMessage);
}

BOOL cdmHostName(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return jobInfoText(h, request, r, kHostNameMessage);
}

BOOL cdmBannerTitle(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return jobInfoText(h, request, r, 0);
}

namespace {
BOOL userPaperSide(DddHandle* h, WORD request, CdmFuncRequest* r, bool length, DWORD scale,
                   WORD type) {
    if (!r || request != CDM_REQ_DEFAULT) return FALSE;
    WORD width = 0, len = 0;
    if (!defaultUserPaper(h, &width, &len)) return FALSE;
    // The Trans rows scale by 100 and widen to DWORD: a width of 2100 gives 210000.
    return giveNumber(r, type, DWORD(length ? len : width) * scale);
}
} // namespace

BOOL cdmDefineWidth(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return userPaperSide(h, request, r, false, 1, CDM_TYPE_WORD);
}

BOOL cdmDefineLength(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return userPaperSide(h, request, r, true, 1, CDM_TYPE_WORD);
}

BOOL cdmDefineWidthTrans(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return userPaperSide(h, request, r, false, 100, CDM_TYPE_DWORD);
}

BOOL cdmDefineLengthTrans(DddHandle* h, WORD request, DDMID, CdmFuncRequest* r) {
    return userPaperSide(h, request, r, true, 100, CDM_TYPE_DWORD);
}

BOOL cdmDefineName(DddHandle* h, WORD request, DDMID id, CdmFuncRequest* r) {
    // Only the five ids starting at DDMID_USER_PAPER_NAME_FIRST are accepted, and a null handle
    // fails.
    if (!r || request != CDM_REQ_DEFAULT || !h || id < DDMID_USER_PAPER_NAME_FIRST ||
        id > DDMID_USER_PAPER_NAME_FIRST + 4)
        return FALSE;
    // The number passed on is the id minus 1042. The returned name is copied, not freed, and a
    // null name fails.
    const WCHAR* name = cdmGetUserPaperName(h->main, h->linked, WORD(id - 1042));
    return name && giveText(r, name, kUserPaperChars);
}

BOOL cdmDefineUnit(DddHandle*, WORD request, DDMID, CdmFuncRequest* r) {
    return r && fixedNumber(request, r, CDM_TYPE_WORD, 0);
}
