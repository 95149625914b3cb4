// The session record of a sheet: how it is built from the printer and
// released again, and its save slots, each one block holding the two
// pointers and the copies they address.
#include "entry/ui_session.h"

#include "pictures/ui_bmp.h"
#include "frame/ui_frame.h"
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"

#include "common/cddd.h"
#include "common/cdm_forms.h"
#include "common/cdm_usersize.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/dtf_presets.h"
#include "common/jbw_loader.h"

#include "win/kernel32.h"
#include "win/spooltypes.h"

#include <cstring>

namespace {

// The copies follow the pointers, each at its own alignment.
constexpr size_t kDevmodeOffset =
    (sizeof(DevPrt) + alignof(VrmDevmode) - 1) / alignof(VrmDevmode) * alignof(VrmDevmode);
constexpr size_t kPrinterDataOffset =
    (kDevmodeOffset + sizeof(VrmDevmode) + alignof(PrinterDataBlock) - 1) /
    alignof(PrinterDataBlock) * alignof(PrinterDataBlock);
constexpr size_t kSlotBytes = kPrinterDataOffset + sizeof(PrinterDataBlock);

} // namespace

DWORD uiAllocDevPrtSize() {
    return (DWORD)kSlotBytes;
}

DevPrt* uiAllocDevPrt() {
    auto* block = (BYTE*)GlobalAlloc(GPTR, kSlotBytes);
    if (!block) return nullptr;
    auto* slot = (DevPrt*)block;
    slot->devmode = (VrmDevmode*)(block + kDevmodeOffset);
    slot->printerData = (PrinterDataBlock*)(block + kPrinterDataOffset);
    return slot;
}

BOOL uiMemcpyDevPrtData(DevPrt* slot, const VrmDevmode* devmode,
                        const PrinterDataBlock* printerData) {
    if (!slot || !slot->devmode || !slot->printerData || !devmode || !printerData) return FALSE;
    std::memcpy(slot->devmode, devmode, sizeof(VrmDevmode));
    std::memcpy(slot->printerData, printerData, sizeof(PrinterDataBlock));
    return TRUE;
}

// ---- Building and ending a session ----

namespace {

constexpr UINT kDirectoryChars = 520;

// The size k of the spooler's form of that name, 0.1 mm. FALSE when there is
// no such form or it does not fit the printer data's 16-bit fields.
bool formSize(HANDLE printer, DddHandle* ddd, const WCHAR* name, LONG* width, LONG* length) {
    DWORD needed = 0;
    if (XlGetForm(printer, name, 1, nullptr, 0, &needed, ddd->main, ddd->linked) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W))
        return false;
    auto* form = (FORM_INFO_1W*)GlobalAlloc(GPTR, needed);
    if (!form) return false;
    bool ok = XlGetForm(printer, name, 1, (LPBYTE)form, needed, &needed, ddd->main, ddd->linked);
    if (ok) {
        LONG w = form->Size.cx / 100, l = form->Size.cy / 100;
        ok = w > 0 && l > 0 && w <= 0xFFFF && l <= 0xFFFF;
        if (ok) {
            *width = w;
            *length = l;
        }
    }
    GlobalFree(form);
    return ok;
}

// Width k and length k of the printer data: the size of the form of user
// size k, else the model's defaults of size 1.
bool setUserSizes(HANDLE printer, DddHandle* ddd, VrmDevmode* devmode,
                  PrinterDataBlock* printerData) {
    LONG defaultWidth = 0, defaultLength = 0;
    if (!uiDefaultNumber(ddd, DDMID_USER_PAPER_WIDTH_FIRST, &defaultWidth) ||
        !uiDefaultNumber(ddd, DDMID_USER_PAPER_LENGTH_FIRST, &defaultLength)) {
        defaultWidth = UI_USER_SIZE_FALLBACK_WIDTH;
        defaultLength = UI_USER_SIZE_FALLBACK_LENGTH;
    }
    for (WORD k = 1; k <= CDM_USER_PAPERS; ++k) {
        LONG width = defaultWidth, length = defaultLength;
        const WCHAR* name = cdmGetUserPaperName(ddd->main, ddd->linked, k);
        if (!name || !formSize(printer, ddd, name, &width, &length)) {
            width = defaultWidth;
            length = defaultLength;
        }
        if (!uiWriteDmNumber(DDMID(DDMID_USER_PAPER_WIDTH_FIRST + k - 1), devmode, printerData,
                             (DWORD)width) ||
            !uiWriteDmNumber(DDMID(DDMID_USER_PAPER_LENGTH_FIRST + k - 1), devmode, printerData,
                             (DWORD)length))
            return false;
    }
    return true;
}

// Whether the model shows the document-monitor page by default.
bool monitorDefault(DddHandle* ddd) {
    void* value = nullptr;
    WORD type = 0;
    if (ddma_GetDefaultPDEV(ddd->main, ddd->linked, DDMID_DOC_MONITOR, &value, &type) != DDD_OK ||
        !value)
        return false;
    bool on = cdmDmConvertDWORD(type, value) != 0;
    cmn_Free(value);
    return on;
}

// The presets named after the document-type option, with the flags that
// follow from them. FALSE only when memory runs out.
bool listPresets(UiData* data, const WCHAR* prefix) {
    WCHAR dir[kDirectoryChars];
    int slots = prefix && prefix[0] && cmn_GetDriverDirectory(dir, kDirectoryChars)
                    ? LoadDocTypeListV3(dir, prefix, nullptr, 0)
                    : 0;
    if (slots > 0) {
        auto* records = (DocTypeFileW*)GlobalAlloc(GPTR, size_t(slots) * sizeof(DocTypeFileW));
        if (!records) return false;
        int loaded = LoadDocTypeListV3(dir, prefix, records, slots);
        if (loaded > 0) {
            data->docTypes = records;
            data->docTypeCount = loaded;
        } else {
            GlobalFree(records);
        }
    }
    bool allKind2 = true, allKind3 = true, anyShowAll = false;
    for (int i = 0; i < data->docTypeCount; ++i) {
        allKind2 = allKind2 && data->docTypes[i].graphicsKind == 2;
        allKind3 = allKind3 && data->docTypes[i].graphicsKind == 3;
        anyShowAll = anyShowAll || data->docTypes[i].showAll == 1;
    }
    // Without presets both hold: no list of kinds or of classes to offer.
    data->oneGraphicsKind = allKind2 || allKind3;
    data->noShowAllPreset = !anyShowAll;
    data->presetListRebuild = data->docTypeCount > 0;
    return true;
}

void copyBounded(WCHAR* out, const WCHAR* text, size_t capacity) {
    size_t n = 0;
    while (text && n + 1 < capacity && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

size_t textLength(const WCHAR* text) {
    size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

// The parts of a session under construction that are not the record yet.
struct Building {
    DddHandle* ddd = nullptr;
    PRINTER_INFO_2W* info = nullptr;
    VrmDevmode* devmode = nullptr;
    PrinterDataBlock* printerData = nullptr;
    WCHAR* optionName = nullptr;
    UiData* data = nullptr;
    ~Building() {
        if (ddd) cddd_Close(ddd);
        if (info) GlobalFree(info);
        if (devmode) GlobalFree(devmode);
        if (printerData) GlobalFree(printerData);
        if (optionName) cmn_Free(optionName);
        if (data) {
            if (data->docTypes) GlobalFree(data->docTypes);
            GlobalFree(data);
        }
    }
};

void freePaperNames(UiData* data) {
    for (WCHAR**& names : data->paperNames) {
        if (!names) continue;
        for (WORD i = 0; i < cdmGetMaxDefineNum(); ++i)
            if (names[i]) GlobalFree(names[i]);
        GlobalFree(names);
        names = nullptr;
    }
}

} // namespace

UiLParam* FillUiLParam(HANDLE printer, const DEVMODEW* in) {
    if (!printer) return nullptr;
    Building b;
    b.ddd = cddd_Open(printer);
    if (!b.ddd) return nullptr;
    b.devmode = (VrmDevmode*)GlobalAlloc(GPTR, sizeof(VrmDevmode));
    b.printerData = (PrinterDataBlock*)GlobalAlloc(GPTR, sizeof(PrinterDataBlock));
    b.info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    if (!b.devmode || !b.printerData || !b.info ||
        !uiMergeJobDevmode(printer, b.ddd, b.info, in, b.devmode, b.printerData) ||
        !setUserSizes(printer, b.ddd, b.devmode, b.printerData))
        return nullptr;

    if (ddma_GetNameFromDDD(b.ddd->main, b.ddd->linked, DDMID_DOC_TYPE, nullptr, &b.optionName) !=
        DDD_OK)
        b.optionName = nullptr;
    bool monitor = monitorDefault(b.ddd);
    BOOL closed = cddd_Close(b.ddd);
    b.ddd = nullptr;
    if (!closed) return nullptr;

    b.data = (UiData*)GlobalAlloc(GPTR, sizeof(UiData));
    if (!b.data) return nullptr;
    b.data->printer = printer;
    // The trial session of the client is needed only where the page can be shown.
    b.data->monitorPage = monitor && bdjw_IsValid();
    copyBounded(b.data->portName, b.info->pPortName, UI_PORT_NAME_CHARS);
    if (b.optionName && !listPresets(b.data, b.optionName)) return nullptr;

    const WCHAR* name = b.info->pPrinterName;
    size_t nameChars = textLength(name);
    auto* session =
        (UiLParam*)GlobalAlloc(GPTR, sizeof(UiLParam) + (nameChars + 1) * sizeof(WCHAR));
    if (!session) return nullptr;
    session->printerName = (WCHAR*)(session + 1);
    copyBounded(session->printerName, name, nameChars + 1);
    // The scratch records become the working copies.
    session->uiData = b.data;
    session->devmode = b.devmode;
    session->printerData = b.printerData;
    b.data = nullptr;
    b.devmode = nullptr;
    b.printerData = nullptr;
    for (DevPrt*& slot : session->slots) {
        slot = uiAllocDevPrt();
        if (slot) uiMemcpyDevPrtData(slot, session->devmode, session->printerData);
    }
    session->level = 0;
    return session;
}

void destroyUiLParam(UiLParam* session) {
    if (!session) return;
    if (UiData* data = session->uiData) {
        if (data->ddd) cddd_Close(data->ddd);
        if (data->pageHandles) GlobalFree(data->pageHandles);
        UsDeleteAllUserSetDevMode(&data->userSettings);
        freePaperNames(data);
        while (data->stamps.head)
            if (!uiWMRemoveAtList(&data->stamps, 0)) break;
        if (data->docTypes) GlobalFree(data->docTypes);
        bmp_ReleaseLccSample(data);
        uiFreeFontInfo(data);
        for (WCHAR*& text : data->constMsg)
            if (text) GlobalFree(text);
        GlobalFree(data);
    }
    if (session->devmode) GlobalFree(session->devmode);
    if (session->printerData) GlobalFree(session->printerData);
    for (DevPrt* slot : session->slots)
        if (slot) GlobalFree(slot);
    session->level = 0;
    GlobalFree(session);
}
