// The paper of a device: the current form (what the application asked for)
// and the output form (what the sheets are printed on), each with its
// imageable area in PSReal, origin at the lower-left corner, y upward.
#include "gdi/xlpdev.h"

#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/ddmid.h"

#include "win/win32k.h"

#include <cstring>

namespace {

constexpr DWORD FORM_NAME_MAX = 31;  // characters kept of a database name
constexpr DWORD PAPER_NAME_MAX = 32; // characters kept of a device-data name
// Compared in 1/10 mm: 3049 is 304.9 mm, so any paper at least that wide counts as wide.
constexpr LONG WIDE_PAPER = 3049;    // 1/10 mm: wide papers get 5 mm side margins
// Compared against width * 100, so `width * 100 > 304800` holds from 3049 tenths on, the same
// threshold as WIDE_PAPER.
constexpr LONG WIDE_FORM = 304800;   // micrometres: the same for database forms
constexpr LONG WIDE_MARGIN = 50;     // 1/10 mm

PSReal tenthsToPSReal(LONG tenths) {
    // 1/10 mm times 100 gives micrometres: 2100 becomes 210000 before the conversion.
    return MicronToPSReal(tenths * 100);
}

// Copies at most `max` characters and never more than capacity - 1, then always terminates. A null
// input gives an empty string, so capacity must be at least 1.
void copyName(WCHAR* out, size_t capacity, const WCHAR* in, size_t max) {
    size_t n = 0;
    if (in)
        while (n < max && n + 1 < capacity && in[n])
            ++n;
    if (n) std::memcpy(out, in, n * sizeof(WCHAR));
    out[n] = 0;
}

// Exact and case-sensitive. A null on either side never matches, not even two nulls.
bool sameName(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Clears the pointer after freeing, so a second call on the same slot does nothing.
void freePaper(DddPaper** paper) {
    if (*paper) {
        void* p = *paper;
        ddd_Free(&p, DDD_CAT_PAPER);
        *paper = nullptr;
    }
}

// A paper record through the paper feature, by its paper id.
WORD paperById(DddFile* main, DddFile* linked, WORD id, DddPaper** out) {
    *out = nullptr;
    WORD cat = 0;
    void* rec = nullptr;
    // Looks up the paper feature's item for `id`. A record of any other category is freed here and
    // reported as an error, so callers may cast the result to DddPaper.
    WORD st = ddma_GetDataX(1, main, linked, DDMID_PAPER, &id, &cat, &rec);
    if (st) return st;
    if (cat != DDD_CAT_PAPER) {
        ddd_Free(&rec, DDD_CAT_ANY);
        return DDD_ERROR;
    }
    *out = (DddPaper*)rec;
    return DDD_OK;
}

// Imageable area from margins in 1/10 mm.
void setArea(XLFORM* form, LONG width, LONG height, LONG lm, LONG bm, LONG rm, LONG tm) {
    form->width = tenthsToPSReal(width);
    form->height = tenthsToPSReal(height);
    form->left = tenthsToPSReal(lm);
    form->bottom = tenthsToPSReal(bm);
    // Right and top are positions from the lower-left corner, not margins. For example, a width of
    // 2100 with a right margin of 50 puts the right edge at 205 mm.
    form->right = tenthsToPSReal(width - rm);
    form->top = tenthsToPSReal(height - tm);
    // Forms are built portrait; only AdjustPrinterFormLandscape sets this flag.
    form->landscape = 0;
}

// One form of the database with its name, copied out of the enumeration.
struct FormCopy {
    // Its pName is repointed at `name`, so the copy outlives the enumeration list that callers
    // free.
    FORM_INFO_1W form;
    WCHAR name[FORM_NAME_MAX + 1];
};

WORD copyForm(const FORM_INFO_1W& f, FormCopy** out) {
    auto* c = (FormCopy*)EngAllocMem(FL_ZERO_MEMORY, sizeof(FormCopy), XL_POOL_TAG);
    if (!c) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY); // not the enumeration's size error
        return FORM_BADARG;
    }
    c->form = f;
    // Database names longer than 31 characters are cut at 31.
    copyName(c->name, FORM_NAME_MAX + 1, f.pName, FORM_NAME_MAX);
    c->form.pName = c->name;
    *out = c;
    return FORM_OK;
}

WORD enumForms(HANDLE printer, DddFile* main, DddFile* linked, FORM_INFO_1W** list, DWORD* count) {
    DWORD needed = 0;
    *list = nullptr;
    *count = 0;
    // Out of memory maps to FORM_BADARG, and every other enumeration failure to FORM_EMPTY.
    // Callers therefore treat a failed enumeration like a form that is not in the database.
    WORD st = MyEnumForms(printer, list, &needed, count, main, linked);
    if (st == CDM_FORMS_NOMEMORY) return FORM_BADARG;
    if (st != CDM_FORMS_OK) return FORM_EMPTY;
    // An empty list is freed here, so on FORM_OK the caller always has at least one form to free.
    if (*count == 0 || !*list) {
        cmn_Free(*list);
        *list = nullptr;
        return FORM_EMPTY;
    }
    return FORM_OK;
}

WORD GetDatabaseFormsByName(HANDLE printer, const WCHAR* name, FormCopy** out, DddFile* main,
                            DddFile* linked) {
    FORM_INFO_1W* list;
    DWORD count;
    WORD st = enumForms(printer, main, linked, &list, &count);
    if (st != FORM_OK) return st;
    st = FORM_NOTFOUND;
    for (DWORD i = 0; i < count; ++i) {
        // The first form whose name matches exactly is taken; later duplicates are never seen.
        if (sameName(list[i].pName, name)) {
            st = copyForm(list[i], out);
            break;
        }
    }
    cmn_Free(list);
    return st;
}

WORD GetDatabaseFormsByID(HANDLE printer, WORD index, FormCopy** out, DddFile* main,
                          DddFile* linked) {
    FORM_INFO_1W* list;
    DWORD count;
    WORD st = enumForms(printer, main, linked, &list, &count);
    if (st != FORM_OK) return st;
    // The index is 1-based: 1 selects list[0]. Both 0 and any index past the count give
    // FORM_NOTFOUND.
    st = index >= 1 && index <= count ? copyForm(list[index - 1], out) : FORM_NOTFOUND;
    cmn_Free(list);
    return st;
}

} // namespace

// Returns the size and the imageable-area edges in 1/10 mm. A non-null name is looked up by name,
// and `index` is then ignored.
WORD form_GetPaperSize(HANDLE printer, const WCHAR* name, WORD index, WORD* width, WORD* height,
                       WORD* left, WORD* top, WORD* right, WORD* bottom, DddFile* main,
                       DddFile* linked) {
    if (!printer || !width || !height || !left || !top || !right || !bottom || !main || !linked)
        return FORM_BADARG;
    FormCopy* c = nullptr;
    WORD st = name ? GetDatabaseFormsByName(printer, name, &c, main, linked)
                   : GetDatabaseFormsByID(printer, index, &c, main, linked);
    if (st != FORM_OK) return st;
    // The database keeps micrometres; 1/10 mm must fit 16 bits.
    const LONG v[6] = {c->form.Size.cx,
                       c->form.Size.cy,
                       c->form.ImageableArea.left,
                       c->form.ImageableArea.top,
                       c->form.ImageableArea.right,
                       c->form.ImageableArea.bottom};
    // The values are saved in `v` first, so the copy can be freed before the range check, which
    // may return early.
    EngFreeMem(c);
    // Each value is cut to 1/10 mm by integer division, so 210099 µm gives 2100. Negatives are
    // rejected, and so is anything from 6553600 µm up, because it would not fit a WORD.
    for (LONG x : v)
        if (x < 0 || x / 100 > 0xFFFF) return FORM_BADARG;
    *width = (WORD)(v[0] / 100);
    *height = (WORD)(v[1] / 100);
    *left = (WORD)(v[2] / 100);
    *top = (WORD)(v[3] / 100);
    *right = (WORD)(v[4] / 100);
    *bottom = (WORD)(v[5] / 100);
    return FORM_OK;
}

// ---- Device-data papers ----

WORD GetDddPaperByFormName(DddFile* main, DddFile* linked, const WCHAR* name, DddPaper** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    // An empty or null name is simply not found, without reading any record.
    if (!name || !*name) return DDD_NOTFOUND;
    WORD n = ddd_GetNumOfData(main, DDD_CAT_PAPER);
    // Scans records 1..n. `i != 0` stops the loop when n is 65535 and `++i` wraps to 0, which
    // would otherwise still satisfy `i <= n`.
    for (WORD i = 1; i <= n && i != 0; ++i) {
        void* rec = nullptr;
        WORD st = ddd_GetDataByIndexX(1, main, linked, DDD_CAT_PAPER, i, &rec);
        // A failure reading any record ends the whole scan with that status.
        if (st) return st;
        if (sameName(((DddPaper*)rec)->name, name)) {
            *out = (DddPaper*)rec;
            return DDD_OK;
        }
        // Each record that does not match is freed. A matched record belongs to the caller.
        ddd_Free(&rec, DDD_CAT_PAPER);
    }
    return DDD_NOTFOUND;
}

WORD GetSameDddPaper(DddFile* main, DddFile* linked, LONG width, LONG height, DddPaper** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    WORD n = ddd_GetNumOfData(main, DDD_CAT_PAPER);
    for (WORD i = 1; i <= n && i != 0; ++i) {
        void* rec = nullptr;
        WORD st = ddd_GetDataByIndexX(1, main, linked, DDD_CAT_PAPER, i, &rec);
        if (st) return st;
        auto* p = (DddPaper*)rec;
        // Compares against the paper's lower bound with ±10 tenths, that is ±1 mm. For example, a
        // request of 2100 x 2970 matches a paper of 2097 x 2972.
        LONG dx = (LONG)p->paperLower.x - width, dy = (LONG)p->paperLower.y - height;
        // The user-defined sizes are no papers of their own.
        bool user = p->head.id >= CDM_USER_PAPER_FIRST_ID &&
                    p->head.id < CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS;
        if (!user && dx >= -10 && dx <= 10 && dy >= -10 && dy <= 10) {
            *out = p;
            return DDD_OK;
        }
        ddd_Free(&rec, DDD_CAT_PAPER);
    }
    return DDD_NOTFOUND;
}

WORD GetDefaultDddPaper(DddFile* main, DddFile* linked, DddPaper** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    void* option = nullptr;
    // Goes from the document option with id 8, to one of its items, to the paper that item refers
    // to. Each intermediate record is freed as soon as the next one is read.
    WORD st = ddd_GetDataByIDX(1, main, linked, DDD_CAT_DOCOPTION, 8, 0, &option);
    if (st) return st;
    void* item = nullptr;
    WORD itemCat = 0;
    st = ddd_GetItemDataByIndexX(1, 1, main, linked, (const DddOption*)option, 0, &itemCat, &item);
    ddd_Free(&option, DDD_CAT_ANY);
    if (st) return st;
    void* paper = nullptr;
    WORD cat = 0;
    st = ddma_GetRefDataX(1, main, linked, (const DddOptionItem*)item, &cat, &paper);
    ddd_Free(&item, DDD_CAT_ANY);
    if (st) return st;
    // A reference to anything other than a paper is freed and counted as an error.
    if (cat != DDD_CAT_PAPER) {
        ddd_Free(&paper, DDD_CAT_ANY);
        return DDD_ERROR;
    }
    *out = (DddPaper*)paper;
    return DDD_OK;
}

BOOL IsCustomDddPaper(const DddPaper* paper) {
    // A paper whose lower and upper bounds differ admits a range of sizes. One with equal bounds
    // has a single size.
    return paper && (paper->paperLower.x != paper->paperUpper.x ||
                     paper->paperLower.y != paper->paperUpper.y);
}

BOOL IsValidSize(const DddPaper* paper, PSReal width, PSReal height) {
    if (!paper) return FALSE;
    // Inclusive on both ends and compared in PSReal. For a fixed paper, only its exact size
    // passes.
    return tenthsToPSReal(paper->paperLower.x) <= width &&
           width <= tenthsToPSReal(paper->paperUpper.x) &&
           tenthsToPSReal(paper->paperLower.y) <= height &&
           height <= tenthsToPSReal(paper->paperUpper.y);
}

// ---- Filling form records ----

BOOL SetPrinterForm(DddPaper* paper, XLFORM* form) {
    if (!paper || !form || paper->head.category != DDD_CAT_PAPER) return FALSE;
    const DddPOINT *first, *second;
    // The first point gives the left and bottom margins, the second the right and top ones.
    if (ddd_GetMarginDefault(paper, &first, &second)) return FALSE;
    // The form is zeroed before filling, so on success it takes over `paper` in place of whatever
    // it held. On failure the paper stays the caller's to free.
    std::memset(form, 0, sizeof *form);
    copyName(form->name, XLFORM_NAME_CHARS, paper->name, PAPER_NAME_MAX);
    LONG w = paper->paperLower.x, h = paper->paperLower.y;
    LONG lm = first->x, bm = first->y, rm = second->x, tm = second->y;
    // Wide papers get 5 mm side margins in place of the device defaults; the top and bottom
    // margins stay as they are.
    if (w >= WIDE_PAPER) lm = rm = WIDE_MARGIN;
    setArea(form, w, h, lm, bm, rm, tm);
    form->paper = paper;
    return TRUE;
}

// The size comes from the arguments in 1/10 mm and only the margins from the paper. The form's
// name and paper fields are left untouched.
BOOL SetPrinterFormImageableArea(XLFORM* form, const DddPaper* paper, LONG width, LONG height) {
    if (!form || !paper) return FALSE;
    const DddPOINT *first, *second;
    if (ddd_GetMarginDefault(paper, &first, &second)) return FALSE;
    LONG lm = first->x, bm = first->y, rm = second->x, tm = second->y;
    if (width * 100 > WIDE_FORM) lm = rm = WIDE_MARGIN;
    setArea(form, width, height, lm, bm, rm, tm);
    return TRUE;
}

BOOL GetCustomImageableArea(PXLPDEV pdev, DddPOINT* first, DddPOINT* second) {
    if (!pdev || !first || !second) return FALSE;
    DddPaper* paper;
    // Margins of the first user-defined paper; its record is freed once they are copied.
    if (paperById(pdev->dddMain, pdev->dddLinked, CDM_USER_PAPER_FIRST_ID, &paper)) return FALSE;
    *first = paper->marginFirst;
    *second = paper->marginSecond;
    freePaper(&paper);
    return TRUE;
}

BOOL GetDefaultPrinterForm(PXLPDEV pdev, XLFORM* form) {
    DddPaper* paper;
    // On success the form owns the paper. When filling fails, the paper is freed here.
    if (GetDefaultDddPaper(pdev->dddMain, pdev->dddLinked, &paper)) return FALSE;
    if (!SetPrinterForm(paper, form)) {
        freePaper(&paper);
        return FALSE;
    }
    return TRUE;
}

namespace {

// A form from the database: its name and size, the margins of the
// device-data paper of that name, else of the first user-defined paper.
// The form of a variable paper (a user-defined size) holds the size last
// defined for it; a DEVMODE that also gives a width and length the paper
// admits asks for that size. 1 done, 0 not in the database, -1 failure.
int formFromDatabase(PXLPDEV pdev, const WCHAR* name, DWORD fields, XLFORM* form) {
    WORD w, h, l, t, r, b;
    // Looked up by name only, so the index argument of 0 plays no part.
    WORD st = form_GetPaperSize(pdev->printer, name, 0, &w, &h, &l, &t, &r, &b, pdev->dddMain,
                                pdev->dddLinked);
    // Not found and an empty or failed enumeration both give 0, so GetCurForm goes on to the
    // DEVMODE's other paper fields.
    if (st == FORM_NOTFOUND || st == FORM_EMPTY) return 0;
    if (st != FORM_OK) return -1;
    DddPaper* paper;
    if (GetDddPaperByFormName(pdev->dddMain, pdev->dddLinked, name, &paper) == DDD_OK) {
        LONG dw = DDMS_GetShort(pdev, DDMID_PAPER_WIDTH);
        LONG dl = DDMS_GetShort(pdev, DDMID_PAPER_LENGTH);
        // For example, a DEVMODE width of 2000 and length of 2800 on a paper ranging from 1000 to
        // 3000 replaces the database size. Values of zero or below, which the signed read can
        // give, are never used.
        if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && IsCustomDddPaper(paper) && dw > 0 &&
            dl > 0 && IsValidSize(paper, tenthsToPSReal(dw), tenthsToPSReal(dl))) {
            w = (WORD)dw;
            h = (WORD)dl;
        }
    } else if (paperById(pdev->dddMain, pdev->dddLinked, CDM_USER_PAPER_FIRST_ID, &paper)) {
        return -1;
    }
    BOOL ok = SetPrinterFormImageableArea(form, paper, w, h);
    freePaper(&paper);
    if (!ok) return -1;
    // The database name, cut at 31 characters, becomes the form's name. The current form holds no
    // paper item.
    copyName(form->name, XLFORM_NAME_CHARS, name, FORM_NAME_MAX);
    form->paper = nullptr;
    return 1;
}

// The current form never keeps its paper item.
BOOL formFromPaper(DddPaper* paper, XLFORM* form) {
    // SetPrinterForm does not free the paper on failure, so it is freed here. On success the
    // form's copy is released instead.
    if (!SetPrinterForm(paper, form)) {
        freePaper(&paper);
        return FALSE;
    }
    freePaper(&form->paper);
    return TRUE;
}

} // namespace

// Precedence is form name, then explicit width and length, then paper-size id, then the device's
// default paper. The first that yields a form ends the search; any error other than "not found"
// fails the whole call.
BOOL GetCurForm(PXLPDEV pdev, XLFORM* form) {
    if (!pdev || !form) return FALSE;
    std::memset(form, 0, sizeof *form);
    DWORD fields = DDMS_GetUlong(pdev, DDMID_FIELDS);

    if (fields & DM_FORMNAME) {
        const WCHAR* name = DDMS_GetPStr(pdev, DDMID_FORM_NAME);
        if (name && *name) {
            int r = formFromDatabase(pdev, name, fields, form);
            if (r < 0) return FALSE;
            if (r > 0) return TRUE;
        }
    }

    if (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
        LONG w = DDMS_GetShort(pdev, DDMID_PAPER_WIDTH),
             l = DDMS_GetShort(pdev, DDMID_PAPER_LENGTH);
        DddPaper* paper;
        // A device paper within 1 mm of the asked size supplies its own form.
        WORD st = GetSameDddPaper(pdev->dddMain, pdev->dddLinked, w, l, &paper);
        if (st == DDD_OK) return formFromPaper(paper, form);
        if (st != DDD_NOTFOUND) return FALSE;
        DddPOINT first, second;
        if (!GetCustomImageableArea(pdev, &first, &second)) return FALSE;
        // Otherwise this is a custom size with the user-defined paper's margins. The name stays
        // empty from the memset, and that empty name is what marks a custom size for GetOutForm.
        setArea(form, w, l, first.x, first.y, second.x, second.y);
        return TRUE;
    }

    if (fields & DM_PAPERSIZE) {
        WORD id = DDMS_GetWord(pdev, DDMID_PAPER_SIZE);
        DddPaper* paper;
        // The id is first tried as a paper id of the paper feature.
        WORD st = paperById(pdev->dddMain, pdev->dddLinked, id, &paper);
        if (st == DDD_OK) return formFromPaper(paper, form);
        if (st != DDD_NOTFOUND) return FALSE;
        WORD w, h, l, t, r, b;
        // When the id is not a device paper, it is tried as a 1-based index into the forms
        // database, with the user-defined paper's margins.
        st = form_GetPaperSize(pdev->printer, nullptr, id, &w, &h, &l, &t, &r, &b, pdev->dddMain,
                               pdev->dddLinked);
        if (st == FORM_OK) {
            if (paperById(pdev->dddMain, pdev->dddLinked, CDM_USER_PAPER_FIRST_ID, &paper))
                return FALSE;
            BOOL ok = SetPrinterFormImageableArea(form, paper, w, h);
            freePaper(&paper);
            return ok;
        }
        if (st != FORM_NOTFOUND && st != FORM_EMPTY) return FALSE;
    }

    if (!GetDefaultPrinterForm(pdev, form)) return FALSE;
    // The current form never keeps the default paper's item either.
    freePaper(&form->paper);
    return TRUE;
}

namespace {

// Whether the current form is a size on a variable paper: a custom size, or
// a form named after a user-defined paper of the device data. -1 failure.
int onVariablePaper(DddFile* main, DddFile* linked, const XLFORM& cur) {
    // An empty name is a custom size, which is always variable.
    if (!cur.name[0]) return 1;
    DddPaper* named;
    WORD st = GetDddPaperByFormName(main, linked, cur.name, &named);
    // A name the device data does not know is not a variable paper.
    if (st == DDD_NOTFOUND) return 0;
    if (st != DDD_OK) return -1;
    int variable = IsCustomDddPaper(named) ? 1 : 0;
    freePaper(&named);
    return variable;
}

} // namespace

BOOL GetOutForm(PXLPDEV pdev, XLFORM* form) {
    if (!pdev || !form) return FALSE;
    std::memset(form, 0, sizeof *form);
    DddFile *main = pdev->dddMain, *linked = pdev->dddLinked;
    // With PAPER_SAME_AS_DOCUMENT the explicit-paper block is skipped entirely.
    WORD output = DDMS_GetWord(pdev, DDMID_OUTPUT_PAPER);
    DddPaper* paper;

    const XLFORM& cur = pdev->curForm;
    if (output != PAPER_SAME_AS_DOCUMENT) {
        if (paperById(main, linked, output, &paper)) return FALSE;
        // A size of the document's own on a variable output paper that
        // admits it: the sheet is that size, whatever size the paper's form
        // was last given.
        if (IsCustomDddPaper(paper) && IsValidSize(paper, cur.width, cur.height)) {
            int variable = onVariablePaper(main, linked, cur);
            if (variable < 0) {
                freePaper(&paper);
                return FALSE;
            }
            if (variable) {
                *form = cur;
                form->paper = paper;
                return TRUE;
            }
        }
        WORD w, h, l, t, r, b;
        WORD st =
            form_GetPaperSize(pdev->printer, paper->name, 0, &w, &h, &l, &t, &r, &b, main, linked);
        if (st == FORM_OK) {
            if (!SetPrinterFormImageableArea(form, paper, w, h)) {
                freePaper(&paper);
                return FALSE;
            }
            copyName(form->name, XLFORM_NAME_CHARS, paper->name, PAPER_NAME_MAX);
            form->paper = paper;
            return TRUE;
        }
        if (st != FORM_NOTFOUND && st != FORM_EMPTY) {
            freePaper(&paper);
            return FALSE;
        }
        // A fixed paper missing from the database uses its own form. A variable paper that does
        // not admit the document's size falls through to the document-based choices below.
        if (!IsCustomDddPaper(paper)) {
            if (SetPrinterForm(paper, form)) return TRUE;
            freePaper(&paper);
            return FALSE;
        }
        freePaper(&paper);
    }

    // A custom size goes on the user-defined paper when its range admits it.
    if (!cur.name[0]) {
        WORD st = paperById(main, linked, CDM_USER_PAPER_FIRST_ID, &paper);
        if (st == DDD_OK) {
            // The document's own size and margins are used, carried by the user-defined paper.
            if (IsCustomDddPaper(paper) && IsValidSize(paper, cur.width, cur.height)) {
                *form = cur;
                form->paper = paper;
                return TRUE;
            }
            freePaper(&paper);
        } else if (st != DDD_NOTFOUND) {
            return FALSE;
        }
    }
    // The document's own paper, when the device data knows it by name.
    WORD st = GetDddPaperByFormName(main, linked, cur.name, &paper);
    if (st == DDD_OK) {
        // A fixed paper of the document's name is always taken. A variable one is taken only when
        // its range admits the document's size.
        if (!IsCustomDddPaper(paper) || IsValidSize(paper, cur.width, cur.height)) {
            *form = cur;
            form->paper = paper;
            return TRUE;
        }
        freePaper(&paper);
    } else if (st != DDD_NOTFOUND) {
        return FALSE;
    }
    // The last fallback; the output form keeps the default paper.
    return GetDefaultPrinterForm(pdev, form);
}

BOOL AdjustPrinterFormLandscape(PXLPDEV pdev, XLFORM* form) {
    if (!pdev || !form) return FALSE;
    // Rotates only when DM_ORIENTATION is set and the orientation is 2. In every other case the
    // form is left portrait.
    if (!(DDMS_GetUlong(pdev, DDMID_FIELDS) & DM_ORIENTATION) ||
        DDMS_GetShort(pdev, DDMID_ORIENTATION) != 2)
        return TRUE;
    XLFORM old = *form;
    // Worked example in tenths: width 2100, height 2970, left 50, right 2050, bottom 50, top 2920
    // becomes width 2970, height 2100, left 50, bottom 50, right 2920, top 2050.
    form->width = old.height;
    form->height = old.width;
    form->left = old.bottom;
    form->bottom = old.width - old.right;
    form->right = old.top;
    form->top = old.width - old.left;
    form->landscape = 1;
    return TRUE;
}

BOOL SetFormMetrics(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    // GetOutForm zeroes the form without freeing its paper, so the old item is released first.
    freePaper(&pdev->outForm.paper);
    // The current form comes first because GetOutForm reads it. It is rotated only afterwards, so
    // GetOutForm checks the portrait width and height against paper ranges.
    if (!GetCurForm(pdev, &pdev->curForm) || !GetOutForm(pdev, &pdev->outForm)) return FALSE;
    return AdjustPrinterFormLandscape(pdev, &pdev->curForm);
}

BOOL SameDevmodeForm(const XLPDEV* a, const XLPDEV* b) {
    // Only the output sheet's width and height are compared; names and margins are not.
    return a && b && a->outForm.width == b->outForm.width && a->outForm.height == b->outForm.height;
}

BOOL SameDevmodeTray(const XLPDEV* newPdev, const XLPDEV* oldPdev) {
    if (!newPdev || !oldPdev) return FALSE;
    WORD tray = DDMS_GetWord(newPdev, DDMID_INPUT_TRAY);
    SHORT source = DDMS_GetShort(newPdev, DDMID_DEFAULT_SOURCE);
    // A specific tray that differs from the default source counts as unchanged. Otherwise, the
    // default sources of the two records are compared.
    if (tray != TRAY_AUTO && tray != (WORD)source) return TRUE;
    return source == DDMS_GetShort(oldPdev, DDMID_DEFAULT_SOURCE);
}
