// Papers against the forms database: the form search with its tie-break and
// the paper check that the public check and the user interface run.
#include "common/cdm_papers.h"

#include "common/cdm_fields.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddm_field.h"
#include "common/movemem.h"
#include "common/textconv.h"

#include "win/devmode.h"

#include <cstring>

namespace {

constexpr size_t kFormNameChars = 31; // dmFormName without its terminator
constexpr LONG kMaxTenths = 32767;    // dmPaperWidth and dmPaperLength are 16-bit

// An exact, case-sensitive comparison. A null on either side never matches, even against another
// null.
bool sameText(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True only for a non-null, non-empty name.
bool given(const WCHAR* name) {
    return name && name[0];
}

// Only a form the DEVMODE can hold may be chosen: a longer name or a larger
// size would be cut or wrap when written back.
bool fitsDevmode(const FORM_INFO_1W& f) {
    // Forms measure size in thousandths of a millimetre, and DEVMODE fields use tenths, so the
    // code divides by 100. Example: 3276799 becomes 32767 and is accepted, while 3276800 becomes
    // 32768 and is rejected. The length is counted only up to 32 characters, which is enough to
    // reject any longer name.
    return f.pName && cmn_WcsLen(f.pName, kFormNameChars + 1) <= kFormNameChars && f.Size.cx > 0 &&
           f.Size.cy > 0 && f.Size.cx / 100 <= kMaxTenths && f.Size.cy / 100 <= kMaxTenths;
}

// position is the form's 1-based place in the whole enumeration: index 0 gives 1. Sizes are
// truncated: 215900 becomes 2159. The name is owned by `result` and is released with
// cdmFormSearchFree.
BOOL answer(const FORM_INFO_1W* forms, WORD index, CdmFormResult* result) {
    const FORM_INFO_1W& f = forms[index];
    size_t n = cmn_WcsLen(f.pName, kFormNameChars);
    auto* name = static_cast<WCHAR*>(cMoveMemAlloc(DWORD((n + 1) * sizeof(WCHAR))));
    if (!name) return FALSE;
    std::memcpy(name, f.pName, n * sizeof(WCHAR));
    result->position = SHORT(index + 1);
    result->width = SHORT(f.Size.cx / 100);
    result->length = SHORT(f.Size.cy / 100);
    result->name = name;
    return TRUE;
}

// The candidate named `name`, as an index into `forms`; -1 for none.
int namedCandidate(const FORM_INFO_1W* forms, const WORD* candidates, WORD count,
                   const WCHAR* name) {
    if (!given(name)) return -1;
    for (WORD i = 0; i < count; ++i)
        if (sameText(forms[candidates[i]].pName, name)) return candidates[i];
    return -1;
}

// Which of several forms of one size is meant.
int tieBreak(DddHandle* handle, const FORM_INFO_1W* forms, const WORD* candidates, WORD count,
             const CdmFormKey* key) {
    // Tries the keys in this order: the exact name, then the 1-based position, then the name of
    // the device data's paper of this size, then the user paper names 1 to CDM_USER_PAPERS.
    int pick = namedCandidate(forms, candidates, count, key->name);
    if (pick >= 0) return pick;
    if (key->position > 0)
        for (WORD i = 0; i < count; ++i)
            if (candidates[i] + 1 == key->position) return candidates[i];

    CdddPaperInfo size{};
    size.width = WORD(key->width);
    size.length = WORD(key->length);
    CdddPaperInfo known{};
    WORD err = 0;
    // Each successful lookup must free the paper info it returns, whether or not its name matches
    // a candidate.
    if (cdddSamePaper(handle, DDMID_PAPER_SIZE, CDDD_SAME_SIZE, &size, &known, &err)) {
        pick = namedCandidate(forms, candidates, count, known.name);
        cdddSamePaperFree(&known);
        if (pick >= 0) return pick;
    }
    if (handle)
        for (WORD n = 1; n <= CDM_USER_PAPERS; ++n) {
            pick = namedCandidate(forms, candidates, count,
                                  cdmGetUserPaperName(handle->main, handle->linked, n));
            if (pick >= 0) return pick;
        }
    // No rule matched, so the lowest form index wins, because candidates are collected in
    // ascending order.
    return candidates[0];
}

BOOL readShort(DDMID id, const VrmDevmode* devmode, SHORT* out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    // Only the short cell is used. The reported type and size are ignored.
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, &cell.s) != DDM_OK) return FALSE;
    *out = cell.s;
    return TRUE;
}

BOOL writeShort(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, SHORT v) {
    return cdm_SetValue(id, devmode, printerData, 2, CDM_TYPE_SHORT, &v);
}

BOOL writeName(VrmDevmode* devmode, PrinterDataBlock* printerData, const WCHAR* name) {
    CdmValue cell{};
    cell.str = name;
    return cdm_SetValue(DDMID_FORM_NAME, devmode, printerData, 0xFFFFFFFFu, CDM_TYPE_STRING, &cell);
}

// Whether a size lies in the range of the model's user-defined paper: 1
// inside, 0 outside, -1 when the model has no such paper.
int userSizeRange(DddHandle* handle, SHORT width, SHORT length) {
    // Asks the device data for the size bounds of the first user paper id. The bounds are in the
    // same units as the DEVMODE's width and length.
    WORD id = CDM_USER_PAPER_FIRST_ID, type = CDM_TYPE_WORD;
    WORD minW = 0, minL = 0, maxW = 0, maxL = 0;
    if (!handle ||
        !cdddGetPaperSize(handle, DDMID_PAPER, &id, &minW, &minL, &maxW, &maxL, &type, nullptr))
        return -1;
    // The bounds are inclusive. Example: with a width range of 1000 to 3000, a width of 3000 is
    // inside.
    return width >= minW && width <= maxW && length >= minL && length <= maxL ? 1 : 0;
}

} // namespace

void cdmFormSearchFree(CdmFormResult* result) {
    if (!result) return;
    // Setting name to null means a later free sees no name and the result can be reused.
    cMoveMemFree(result->name);
    result->name = nullptr;
}

// Handles only searches by name and by position. Any other method leaves pick at -1 and returns
// FALSE.
BOOL cdmFormSearchFromPaperInfo(const FORM_INFO_1W* forms, const WORD* candidates, WORD count,
                                WORD method, const CdmFormKey* key, CdmFormResult* result) {
    if (!forms || !candidates || !key || !result) return FALSE;
    int pick = -1;
    if (method == CDM_FORMSEARCH_NAME) {
        pick = namedCandidate(forms, candidates, count, key->name);
    } else if (method == CDM_FORMSEARCH_POSITION && key->position > 0) {
        for (WORD i = 0; i < count && pick < 0; ++i)
            if (candidates[i] + 1 == key->position) pick = candidates[i];
    }
    return pick >= 0 && answer(forms, WORD(pick), result);
}

BOOL cdmFormSearch(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                   HANDLE printer, WORD method, const CdmFormKey* key, CdmFormResult* result) {
    (void)devmode;
    (void)printerData;
    // Clears the result first, so after a failed search its name is null and cdmFormSearchFree has
    // nothing to release.
    if (result) *result = {};
    if (!key || !result) return FALSE;
    if (method == CDM_FORMSEARCH_SIZE && (key->width <= 0 || key->length <= 0)) return FALSE;
    if (method == CDM_FORMSEARCH_NAME && !given(key->name)) return FALSE;
    if (method == CDM_FORMSEARCH_POSITION && key->position <= 0) return FALSE;
    if (method != CDM_FORMSEARCH_NAME && method != CDM_FORMSEARCH_SIZE &&
        method != CDM_FORMSEARCH_POSITION)
        return FALSE;

    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    DddFile* main = handle ? handle->main : nullptr;
    DddFile* linked = handle ? handle->linked : nullptr;
    // An empty or failed enumeration frees whatever list came back, which may be null.
    if (MyEnumForms(printer, &forms, &needed, &count, main, linked) != CDM_FORMS_OK || !count) {
        cmn_Free(forms);
        return FALSE;
    }
    // Candidate indices are WORDs, so only the first 0xFFFF forms are considered.
    WORD usable = count > 0xFFFF ? 0xFFFF : WORD(count);
    auto* candidates = static_cast<WORD*>(cmn_AllocZero(usable * sizeof(WORD)));
    BOOL found = FALSE;
    if (candidates) {
        WORD n = 0;
        for (WORD i = 0; i < usable; ++i) {
            const FORM_INFO_1W& f = forms[i];
            // This filter applies to every method, so a form with a name too long for the DEVMODE
            // cannot be found even by name or position.
            if (!fitsDevmode(f)) continue;
            // The comparison uses integer division: a key width of 2100 matches any cx from 210000
            // to 210099.
            if (method == CDM_FORMSEARCH_SIZE &&
                (f.Size.cx / 100 != key->width || f.Size.cy / 100 != key->length))
                continue;
            candidates[n++] = i;
        }
        if (method == CDM_FORMSEARCH_SIZE) {
            if (n) found = answer(forms, WORD(tieBreak(handle, forms, candidates, n, key)), result);
        } else {
            found = cdmFormSearchFromPaperInfo(forms, candidates, n, method, key, result);
        }
        cmn_Free(candidates);
    }
    cmn_Free(forms);
    return found;
}

BOOL cdmCheckPaperSize(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                       HANDLE printer, const CdmValue* value, WORD type) {
    // Runs the check for its side effects on the DEVMODE and always reports TRUE, whatever the
    // check returned.
    DWORD mask = cdmDmConvertDWORD(type, cdmSetValueData(type, value));
    cdmCheckPaperSize_NT(handle, devmode, printerData, printer, mask);
    return TRUE;
}

BOOL cdmCheckPaperSize_NT(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          HANDLE printer, DWORD mask) {
    CdmFormKey key{};
    WORD type = 0;
    DWORD size = 0;
    CdmValue name{};
    // If any of the four paper fields cannot be read, the check fails and the DEVMODE is left
    // untouched.
    if (!readShort(DDMID_PAPER_LENGTH, devmode, &key.length) ||
        !readShort(DDMID_PAPER_WIDTH, devmode, &key.width) ||
        !readShort(DDMID_PAPER_SIZE, devmode, &key.position) ||
        ddm_GetValue(DDMID_FORM_NAME, devmode, nullptr, &type, &size, &name) != DDM_OK)
        return FALSE;
    // key.name points at the form name as read from the DEVMODE record.
    key.name = static_cast<const WCHAR*>(name.str);

    bool byPosition = mask & DM_PAPERSIZE;
    bool byName = mask & DM_FORMNAME;
    // A size counts as a key only when both the length and the width are non-zero.
    bool bySize = (mask & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && key.length && key.width;

    CdmFormResult form{};
    BOOL found = FALSE;
    // Tries position, then name, then size, and stops at the first hit. Example: with DM_PAPERSIZE
    // and DM_PAPERWIDTH set and both sizes non-zero, the size is tried only if no form matches the
    // position, and the name is never tried.
    if (byPosition)
        found = cdmFormSearch(handle, devmode, printerData, printer, CDM_FORMSEARCH_POSITION, &key,
                              &form);
    if (!found && byName)
        found =
            cdmFormSearch(handle, devmode, printerData, printer, CDM_FORMSEARCH_NAME, &key, &form);
    if (!found && bySize)
        found =
            cdmFormSearch(handle, devmode, printerData, printer, CDM_FORMSEARCH_SIZE, &key, &form);

    if (found) {
        // A user-defined size is a variable paper: its form holds the size
        // last defined for it, but a DEVMODE that names it together with a
        // width and length of its own inside the model's range asks for
        // that size.
        bool ownSize = bySize && handle &&
                       cdmIsUserSizeFormName(handle->main, handle->linked, form.name) &&
                       userSizeRange(handle, key.width, key.length) == 1;
        // Evaluation stops at the first failed write. The position is written last, after the name
        // and the size.
        BOOL ok = writeName(devmode, printerData, form.name) &&
                  (ownSize || (writeShort(DDMID_PAPER_LENGTH, devmode, printerData, form.length) &&
                               writeShort(DDMID_PAPER_WIDTH, devmode, printerData, form.width))) &&
                  writeShort(DDMID_PAPER_SIZE, devmode, printerData, form.position);
        cdmFormSearchFree(&form);
        return ok;
    }
    // A size that matches no form is a custom size, kept as it is when the
    // printer can take it; a size outside the range of its user-defined
    // paper is refused like a paper it does not know.
    if (bySize && userSizeRange(handle, key.width, key.length) != 0) return TRUE;
    // Resets length, width, form name and paper id in that order. The first failure stops the
    // chain.
    return cdmSetDefaultData(handle, devmode, DDMID_PAPER_LENGTH, printerData) &&
           cdmSetDefaultData(handle, devmode, DDMID_PAPER_WIDTH, printerData) &&
           cdmSetDefaultData(handle, devmode, DDMID_FORM_NAME, printerData) &&
           cdmSetDefaultData(handle, devmode, DDMID_PAPER_SIZE, printerData);
}

// Turns the paper id into a form name, then runs the paper check by name alone, so the size and
// position are rewritten from the form found.
BOOL cdmConvertPaperSize_NT(DddHandle* handle, HANDLE printer, VrmDevmode* devmode,
                            PrinterDataBlock* printerData) {
    SHORT paper = 0;
    if (!handle || !readShort(DDMID_PAPER_SIZE, devmode, &paper)) return FALSE;
    BOOL ok = FALSE;
    // For user paper ids the number is 1-based: CDM_USER_PAPER_FIRST_ID + 2 names user paper 3.
    if (paper >= SHORT(CDM_USER_PAPER_FIRST_ID) &&
        paper < SHORT(CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS)) {
        const WCHAR* name = cdmGetUserPaperName(handle->main, handle->linked,
                                                WORD(paper - CDM_USER_PAPER_FIRST_ID + 1));
        ok = name && writeName(devmode, printerData, name);
    } else {
        CdddPaperInfo key{};
        key.paperId = WORD(paper);
        CdddPaperInfo known{};
        WORD err = 0;
        // An id the device data does not know fails without writing anything.
        if (!cdddSamePaper(handle, DDMID_PAPER_SIZE, CDDD_SAME_ID, &key, &known, &err))
            return FALSE;
        ok = known.name && writeName(devmode, printerData, known.name);
        cdddSamePaperFree(&known);
    }
    return ok && cdmCheckPaperSize_NT(handle, devmode, printerData, printer, DM_FORMNAME);
}
