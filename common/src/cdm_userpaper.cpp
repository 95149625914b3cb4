// User-defined size names. Reading them means walking the paper option and
// every paper it refers to, so they are kept for the last file asked about.
// The cache is per thread: two jobs in one process never see each other's
// names half-written.
#include "common/cdm_userpaper.h"

#include "common/ddd_query.h"
#include "common/ddd_records.h"

#include <cstdint>
#include <initializer_list>

namespace {

struct NameCache {
    bool valid = false;
    uint64_t key = 0;
    WCHAR names[CDM_USER_PAPERS][CDM_USER_PAPER_NAME_CHARS + 1] = {};
};

thread_local NameCache cache;

// The identity of a file pair is its content: a new image may be allocated at
// the address of a freed one, and must not inherit its names.
uint64_t fingerprint(const DddFile* main, const DddFile* linked) {
    uint64_t h = 1469598103934665603ull;
    for (const DddFile* f : {main, linked}) {
        h = (h ^ (f->size + 1)) * 1099511628211ull;
        for (DWORD i = 0; f->image && i < f->size; ++i)
            h = (h ^ f->image[i]) * 1099511628211ull;
    }
    return h;
}

void setName(WCHAR* out, const WCHAR* text) {
    int i = 0;
    for (; text && text[i] && i < CDM_USER_PAPER_NAME_CHARS; ++i)
        out[i] = text[i];
    // Never leave half of a surrogate pair at the end.
    if (i == CDM_USER_PAPER_NAME_CHARS && text[i] && out[i - 1] >= 0xD800 && out[i - 1] < 0xDC00)
        --i;
    out[i] = 0;
}

void setBuiltInNames() {
    static const char16_t* const builtIn[CDM_USER_PAPERS] = {
        u"Custom Size 1", u"Custom Size 2", u"Custom Size 3", u"Custom Size 4", u"Custom Size 5"};
    for (WORD k = 0; k < CDM_USER_PAPERS; ++k)
        setName(cache.names[k], builtIn[k]);
}

void readNames(DddFile* main, DddFile* linked) {
    void* option = nullptr;
    if (ddd_GetDataByIDX(1, main, linked, DDD_CAT_DOCOPTION, DDMID_PAPER_SIZE, 0, &option)) return;
    const auto* opt = static_cast<const DddOption*>(option);
    int found = 0;
    for (WORD i = 1; i <= opt->itemCount && found < CDM_USER_PAPERS; ++i) {
        void* item = nullptr;
        WORD itemCategory = 0;
        if (ddd_GetItemDataByIndexX(0, 0, main, linked, opt, i, &itemCategory, &item)) continue;
        void* paper = nullptr;
        WORD paperCategory = 0;
        if (ddma_GetRefDataX(0, main, linked, static_cast<const DddOptionItem*>(item),
                             &paperCategory, &paper) == DDD_OK) {
            WORD id = static_cast<const DddRecordHead*>(paper)->id;
            if (paperCategory == DDD_CAT_PAPER && id >= CDM_USER_PAPER_FIRST_ID &&
                id < CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS) {
                setName(cache.names[id - CDM_USER_PAPER_FIRST_ID],
                        static_cast<const DddOptionItem*>(item)->name);
                ++found;
            }
            ddd_Free(&paper, DDD_CAT_ANY);
        }
        ddd_Free(&item, DDD_CAT_ANY);
    }
    ddd_Free(&option, DDD_CAT_DOCOPTION);
}

} // namespace

const WCHAR* cdmGetUserPaperName(DddFile* main, DddFile* linked, WORD n) {
    if (n < 1 || n > CDM_USER_PAPERS || !main || !linked) return nullptr;
    uint64_t key = fingerprint(main, linked);
    if (!cache.valid || cache.key != key) {
        // Sizes this file does not name take the built-in names, not those of
        // the file asked about before.
        setBuiltInNames();
        readNames(main, linked);
        cache.key = key;
        cache.valid = true;
    }
    return cache.names[n - 1];
}
