// Forms wrappers shared by both builds: the renaming rules and the lists and
// names built on the enumeration.
#include "common/cdm_forms.h"

#include "cdm_forms_platform.h"

#include "common/cdm_userpaper.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// The prefix and the user-size stem of one model, read once per call.
struct NameRules {
    // The model's custom-paper prefix, one extra cell long so it is always terminated. prefixLen
    // counts its characters, and 0 turns off all renaming.
    WCHAR prefix[CDM_PAPER_PREFIX_CHARS + 1] = {};
    size_t prefixLen = 0;
    // The first user paper's name without its last character. isUserSize matches this stem
    // followed by a single digit.
    WCHAR stem[CDM_USER_PAPER_NAME_CHARS + 1] = {};
    size_t stemLen = 0;
    bool hasStem = false;

    // Reads both rules from the device files each time an object is built. A failed prefix read
    // leaves prefixLen at 0.
    NameRules(DddFile* main, DddFile* linked) {
        if (cdmGetCustomPaperPrefix(main, linked, prefix))
            prefixLen = cmn_WcsLen(prefix, CDM_PAPER_PREFIX_CHARS);
        // Both files are needed for the stem. If either is null, or the name is empty, hasStem
        // stays false and no name counts as a user size.
        const WCHAR* first = main && linked ? cdmGetUserPaperName(main, linked, 1) : nullptr;
        size_t n = first ? cmn_WcsLen(first, CDM_USER_PAPER_NAME_CHARS) : 0;
        if (n == 0) return;
        // Drops the last character. Example: a first name of six characters gives a five-character
        // stem, so a user-size name is exactly six characters long: the stem plus one digit from 1
        // to 5.
        stemLen = n - 1;
        std::memcpy(stem, first, stemLen * sizeof(WCHAR));
        hasStem = true;
    }

    // Compares character by character against the stem. A shorter name hits its terminator, which
    // never equals a stem character, so the scan stops before reading past the name's end.
    bool isUserSize(const WCHAR* name) const {
        if (!hasStem || !name) return false;
        for (size_t i = 0; i < stemLen; ++i)
            if (name[i] != stem[i]) return false;
        WCHAR last = name[stemLen];
        return last >= u'1' && last <= u'5' && name[stemLen + 1] == 0;
    }

    // Without a prefix our own forms carry their plain names, so nothing may
    // be starred or stripped: the driver would never find them again.
    bool renames() const { return prefixLen > 0; }

    // A name shorter than the prefix fails at its terminator in the same way, because the prefix
    // holds no zero characters within prefixLen.
    bool hasPrefix(const WCHAR* name) const {
        if (!name || !prefixLen) return false;
        for (size_t i = 0; i < prefixLen; ++i)
            if (name[i] != prefix[i]) return false;
        return true;
    }

    // `out` holds prefix + name; false when the name is not a user size.
    bool prefixed(const WCHAR* name, WCHAR* out, size_t capacity) const {
        // The output needs the prefix, the stem, one digit and a terminator. Example: a
        // 3-character prefix and a 5-character stem need 10 cells.
        if (!renames() || !isUserSize(name) || prefixLen + stemLen + 2 > capacity) return false;
        std::memcpy(out, prefix, prefixLen * sizeof(WCHAR));
        // Copies the stem and its digit, stemLen + 1 characters in all. isUserSize has just shown
        // that the name is exactly that long.
        std::memcpy(out + prefixLen, name, (stemLen + 1) * sizeof(WCHAR));
        out[prefixLen + stemLen + 1] = 0;
        return true;
    }
};

// Large enough for the longest prefix and the longest user-paper name, plus the terminator, with
// one cell spare.
constexpr size_t kPrefixedChars = CDM_PAPER_PREFIX_CHARS + CDM_USER_PAPER_NAME_CHARS + 2;

} // namespace

// Clears `out` first, so a caller sees an empty prefix on every failure except a null `out`. An
// empty prefix in the file counts as success.
BOOL cdmGetCustomPaperPrefix(DddFile* main, DddFile* linked, WCHAR* out) {
    (void)linked; // the prefix lives in the main file's printer information
    if (!out) return FALSE;
    out[0] = 0;
    char raw[CDM_PAPER_PREFIX_CHARS + 1] = {};
    if (!main || ddd_GetCustomPaperPrefix(main, raw) != DDD_OK) return FALSE;
    if (!raw[0]) return TRUE;
    // A conversion that yields no characters counts as failure, and `out` is reset to empty.
    if (CopyStr2Unicode(out, raw, CDM_PAPER_PREFIX_CHARS + 1) == 0) {
        out[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// Builds the rules from the device files on every call, so a repeated check reads the files again.
BOOL cdmIsUserSizeFormName(DddFile* main, DddFile* linked, const WCHAR* name) {
    return NameRules(main, linked).isUserSize(name);
}

// Forwards the request unchanged, then, for level 1 with a filled buffer, rewrites each name in
// place in the caller's buffer. A user-size name is marked by replacing its first character with
// CDM_FORM_STAR. A prefixed name has pName moved past the prefix, so it points inside the same
// string. Example: with a prefix, our stored prefix + stem + digit appears as stem + digit, while
// a stored plain stem + digit appears starred, so the two never collide.
BOOL XlEnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                 LPDWORD returned, DddFile* main, DddFile* linked) {
    if (!cmn_EnumForms(printer, level, buffer, bytes, needed, returned)) return FALSE;
    if (level != 1 || !buffer || !returned) return TRUE;
    NameRules rules(main, linked);
    if (!rules.renames()) return TRUE;
    auto* forms = reinterpret_cast<FORM_INFO_1W*>(buffer);
    for (DWORD i = 0; i < *returned; ++i) {
        WCHAR* name = forms[i].pName;
        if (!name) continue;
        // Starred first: a starred name no longer begins with the prefix.
        if (rules.isUserSize(name)) name[0] = CDM_FORM_STAR;
        if (rules.hasPrefix(name)) forms[i].pName = name + rules.prefixLen;
    }
    return TRUE;
}

BOOL XlGetForm(HANDLE printer, const WCHAR* name, DWORD level, LPBYTE buffer, DWORD bytes,
               LPDWORD needed, DddFile* main, DddFile* linked) {
    NameRules rules(main, linked);
    WCHAR full[kPrefixedChars];
    bool ours = rules.prefixed(name, full, kPrefixedChars);
    // When the name is not a user size it goes to the lookup unchanged. The cast only fits the
    // non-const parameter type.
    WCHAR* asked = ours ? full : const_cast<WCHAR*>(name);
    if (!cmn_GetForm(printer, asked, level, buffer, bytes, needed)) return FALSE;
    // Strips the prefix only when this call added it.
    if (ours && level == 1 && buffer) {
        auto* form = reinterpret_cast<FORM_INFO_1W*>(buffer);
        if (rules.hasPrefix(form->pName)) form->pName += rules.prefixLen;
    }
    return TRUE;
}

// On success `*list` is a block from cmn_AllocZero that the caller frees with cmn_Free. A first
// call that succeeds with no buffer means there is nothing to list: OK with a null list and a
// count of 0.
WORD MyEnumForms(HANDLE printer, FORM_INFO_1W** list, DWORD* needed, DWORD* count, DddFile* main,
                 DddFile* linked) {
    if (!list || !needed || !count) return CDM_FORMS_NOMEMORY;
    *list = nullptr;
    *needed = 0;
    *count = 0;
    // The database may grow between asking for the size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD need = 0, got = 0;
        if (XlEnumForms(printer, 1, nullptr, 0, &need, &got, main, linked)) return CDM_FORMS_OK;
        // A failure that reports no size cannot be retried.
        if (need == 0) return CDM_FORMS_FAILED;
        auto* block = static_cast<BYTE*>(cmn_AllocZero(need));
        if (!block) return CDM_FORMS_NOMEMORY;
        DWORD need2 = 0;
        if (XlEnumForms(printer, 1, block, need, &need2, &got, main, linked)) {
            *list = reinterpret_cast<FORM_INFO_1W*>(block);
            *needed = need;
            *count = got;
            return CDM_FORMS_OK;
        }
        cmn_Free(block);
        // The second call failed without asking for more room, so this is not a database that grew
        // between calls. Otherwise the loop asks for the size again, at most four times in all.
        if (need2 <= need) return CDM_FORMS_FAILED;
    }
    return CDM_FORMS_FAILED;
}

// paperId is a 1-based place in the enumeration: 3 reads forms[2]. The name is returned as a
// cmn_AllocZero copy that the caller frees.
WORD GetDatabaseFormNameByID(HANDLE printer, WORD paperId, WCHAR** name, DddFile* main,
                             DddFile* linked) {
    if (!name) return CDM_FORMS_NOMEMORY;
    *name = nullptr;
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    WORD st = MyEnumForms(printer, &forms, &needed, &count, main, linked);
    if (st != CDM_FORMS_OK) return st;
    if (count == 0) return CDM_FORMS_FAILED;
    if (paperId == 0 || paperId > count) {
        cmn_Free(forms);
        return CDM_FORMS_FEWER;
    }
    const WCHAR* src = forms[paperId - 1].pName;
    size_t n = src ? cmn_WcsLen(src) : 0;
    // The copy is allocated one character longer and zero-filled, so it is terminated without an
    // explicit write. A null pName gives an empty string.
    auto* copy = static_cast<WCHAR*>(cmn_AllocZero((n + 1) * sizeof(WCHAR)));
    if (copy && n) std::memcpy(copy, src, n * sizeof(WCHAR));
    cmn_Free(forms);
    if (!copy) return CDM_FORMS_NOMEMORY;
    *name = copy;
    return CDM_FORMS_OK;
}

// Any status other than OK becomes nullptr, so a caller cannot tell a missing form from a lack of
// memory.
WCHAR* GetFormNameByID(HANDLE printer, WORD paperId, DddFile* main, DddFile* linked) {
    WCHAR* name = nullptr;
    return GetDatabaseFormNameByID(printer, paperId, &name, main, linked) == CDM_FORMS_OK ? name
                                                                                          : nullptr;
}
