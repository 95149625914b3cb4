// The control tables of the font and document-monitor pages.
#include "tables/ui_tables.h"

namespace {

// Font page (template 502).
constexpr DevSel kSelFnt1038[] = {{DDMID_TT_AS_BITMAP, UI_REFRESH_ALL}};
// Both radio rows bind the one substitution-mode field; a row's item is its id's position in
// UiRadioTblFnt, so 1036 is item 0 and 1037 item 1.
constexpr DevSel kSelFnt1036[] = {{DDMID_FONT_SUBST_MODE, UI_REFRESH_ALL}};
constexpr DevSel kSelFnt1037[] = {{DDMID_FONT_SUBST_MODE, UI_REFRESH_ALL}};

} // namespace

const UiIdTbl UiIdTblFont[3] = {
    {1038, UI_FIELDS(kSelFnt1038), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1036, UI_FIELDS(kSelFnt1036), UI_CTL_RADIO, nullptr, &UiRadioTblFnt, -1, -1, nullptr},
    {1037, UI_FIELDS(kSelFnt1037), UI_CTL_RADIO, nullptr, &UiRadioTblFnt, -1, -1, nullptr},
};

namespace {

// Document-monitor page (template 515).
constexpr DevSel kSelBd1271[] = {{DDMID_JOB_DOC_MONITOR, UI_REFRESH_ALL}};

} // namespace

// The picture row binds no fields; it draws through its own handler uiBitmap from the record
// uiStatBmpBrightdesk.
const UiIdTbl UiIdTblBrightdesk[2] = {
    {1271, UI_FIELDS(kSelBd1271), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1281, UI_NO_FIELDS, UI_CTL_STATIC_PICTURE, uiBitmap, &uiStatBmpBrightdesk, -1, -1, nullptr},
};
