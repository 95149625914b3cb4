// User-mode forms services: the spooler's, and storing the user-defined sizes
// under the model's prefix.
#include "../cdm_forms_platform.h"

#include "common/cdm_forms.h"
#include "common/textconv.h"

#include "win/kernel32.h"
#include "win/winspool.h"

#include <cstring>

namespace {

constexpr size_t kNameChars = CDM_PAPER_PREFIX_CHARS + 65 + 1;

// `out` receives prefix + name when `name` is a user size and the model has
// a prefix; false otherwise.
bool prefixedName(const WCHAR* name, WCHAR* out, DddFile* main, DddFile* linked) {
    WCHAR prefix[CDM_PAPER_PREFIX_CHARS + 1];
    if (!name || !cdmGetCustomPaperPrefix(main, linked, prefix) || !prefix[0] ||
        !cdmIsUserSizeFormName(main, linked, name))
        return false;
    size_t p = cmn_WcsLen(prefix, CDM_PAPER_PREFIX_CHARS);
    size_t n = cmn_WcsLen(name, kNameChars);
    if (p + n + 1 > kNameChars) return false;
    std::memcpy(out, prefix, p * sizeof(WCHAR));
    std::memcpy(out + p, name, (n + 1) * sizeof(WCHAR));
    return true;
}

} // namespace

BOOL cmn_EnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                   LPDWORD returned) {
    return EnumFormsW(printer, level, buffer, bytes, needed, returned);
}

BOOL cmn_GetForm(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bytes,
                 LPDWORD needed) {
    return GetFormW(printer, name, level, buffer, bytes, needed);
}

BOOL XlAddForm(HANDLE printer, DWORD level, const FORM_INFO_1W* form, DddFile* main,
               DddFile* linked) {
    if (!form || level != 1) return AddFormW(printer, level, (LPBYTE)form);
    FORM_INFO_1W copy = *form;
    WCHAR name[kNameChars];
    if (prefixedName(form->pName, name, main, linked)) copy.pName = name;
    return AddFormW(printer, level, (LPBYTE)&copy);
}

BOOL XlSetForm(HANDLE printer, const WCHAR* name, DWORD level, const FORM_INFO_1W* form,
               DddFile* main, DddFile* linked) {
    WCHAR stored[kNameChars];
    LPWSTR asked = prefixedName(name, stored, main, linked) ? stored : const_cast<LPWSTR>(name);
    if (!form || level != 1) return SetFormW(printer, asked, level, (LPBYTE)form);
    FORM_INFO_1W copy = *form;
    WCHAR newName[kNameChars];
    if (prefixedName(form->pName, newName, main, linked)) copy.pName = newName;
    if (SetFormW(printer, asked, level, (LPBYTE)&copy)) return TRUE;
    // A user size whose form was deleted meanwhile gets it back, as the
    // next session would add it.
    if (GetLastError() != ERROR_INVALID_FORM_NAME || asked != stored || copy.pName != newName)
        return FALSE;
    return AddFormW(printer, level, (LPBYTE)&copy);
}
