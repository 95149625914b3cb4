// The model's papers as spooler forms. Windows defines papers 0..255 itself;
// every other paper of the device data becomes a form of its own name, and
// each user-defined size gets its form once, at its default size, so that
// the user's later changes to it are never overwritten.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_fields.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/ddd_query.h"

#include "win/kernel32.h"
#include "win/winspool.h"

namespace {

constexpr WORD kFirstDriverPaper = 256;

bool userSizeOf(WORD paper, WORD* k) {
    if (paper < CDM_USER_PAPER_FIRST_ID || paper >= CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS)
        return false;
    *k = WORD(paper - CDM_USER_PAPER_FIRST_ID + 1);
    return true;
}

bool formExists(HANDLE printer, const WCHAR* name, DddHandle* ddd) {
    DWORD needed = 0;
    if (XlGetForm(printer, name, 1, nullptr, 0, &needed, ddd->main, ddd->linked)) return true;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The imageable area of a paper from its two default-margin points, in
// micrometres. Margins that together reach across the paper leave nothing
// between them: in that direction the whole paper is imageable, so that the
// area always lies on the paper.
RECTL imageableArea(const DddPaper* paper, LONG width, LONG length) {
    const DddPOINT* first = nullptr;
    const DddPOINT* second = nullptr;
    ddd_GetMarginDefault(paper, &first, &second);
    LONG left = first ? first->x : 0, bottom = first ? first->y : 0;
    LONG right = second ? second->x : 0, top = second ? second->y : 0;
    if (left + right >= width) left = right = 0;
    if (top + bottom >= length) top = bottom = 0;
    return {left * 100, top * 100, (width - right) * 100, (length - bottom) * 100};
}

// The form of one paper record; false when the spooler refuses it.
bool addPaperForm(HANDLE printer, DddHandle* ddd, const DddPaper* paper) {
    WORD id = paper->head.id, k = 0;
    const WCHAR* name = paper->name;
    LONG width = 0, length = 0;
    if (id < kFirstDriverPaper) return true;
    if (userSizeOf(id, &k)) {
        name = cdmGetUserPaperName(ddd->main, ddd->linked, k);
        if (!name || formExists(printer, name, ddd)) return true;
        uiUserPaperDefaultSize(ddd, &width, &length);
    } else {
        const DddPOINT* lower = ddd_GetPaperLower(paper);
        if (!name || !lower) return true;
        width = lower->x;
        length = lower->y;
    }
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = const_cast<LPWSTR>(name);
    form.Size = {width * 100, length * 100};
    form.ImageableArea = imageableArea(paper, width, length);
    return XlAddForm(printer, 1, &form, ddd->main, ddd->linked) ||
           GetLastError() == ERROR_FILE_EXISTS;
}

} // namespace

bool uiDefaultNumber(DddHandle* ddd, DDMID id, LONG* out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue value{};
    if (cdmGetDefaultData(ddd, id, &type, &size, &value) != 1) return false;
    *out = (LONG)cdmDmConvertDWORD(type, cdmSetValueData(type, &value));
    cdmDmIdDefaultDataFree(id, &value, type);
    return true;
}

void uiUserPaperDefaultSize(DddHandle* ddd, LONG* width, LONG* length) {
    if (!ddd || !uiDefaultNumber(ddd, DDMID_USER_PAPER_WIDTH_FIRST, width) ||
        !uiDefaultNumber(ddd, DDMID_USER_PAPER_LENGTH_FIRST, length)) {
        *width = UI_USER_SIZE_FALLBACK_WIDTH;
        *length = UI_USER_SIZE_FALLBACK_LENGTH;
    }
}

// Every paper is tried: one the spooler refuses or that cannot be read fails
// the call, but the papers after it still get their forms.
BOOL AddPrinterForms(HANDLE printer, DddHandle* ddd) {
    if (!printer || !ddd) return FALSE;
    BOOL result = TRUE;
    WORD count = ddd_GetNumOfData(ddd->main, DDD_CAT_PAPER);
    for (WORD index = 1; index <= count && index != 0; ++index) {
        void* record = nullptr;
        if (ddd_GetDataByIndexX(0, ddd->main, ddd->linked, DDD_CAT_PAPER, index, &record) !=
            DDD_OK) {
            result = FALSE;
            continue;
        }
        if (!addPaperForm(printer, ddd, (const DddPaper*)record)) result = FALSE;
        ddd_Free(&record, DDD_CAT_PAPER);
    }
    return result;
}
