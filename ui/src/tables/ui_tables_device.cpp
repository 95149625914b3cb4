// The control tables of the device sheet: initial settings and installed
// options.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables.h"

namespace {

// Initial-settings page of the device sheet (template 501).
constexpr DevSel kSelInt1343[] = {{DDMID_JOB_USER_NAME, UI_REFRESH_ALL}};
// Each single-field array binds one edit to the job text it holds; the host-name edit's sub-table
// shows it only while list 1032's current field is the host-name source and that value equals 1.
constexpr DevSel kSelInt1498[] = {{DDMID_JOB_HOST_NAME, UI_REFRESH_ALL}};
// The banner-title edit uses uiShowWindowBannerTitle instead, which shows it while the banner
// position differs from 0.
constexpr DevSel kSelInt1347[] = {{DDMID_BANNER_TITLE, UI_REFRESH_ALL}};

} // namespace

// List 1032, combo 1061 and help text 1346 bind all twelve initial settings: the list shows one
// line per field, the combo lists the items of the list's current field, and the help text follows
// the list's selection.
const UiIdTbl UiIdTblInit[8] = {
    {1032, UI_FIELDS(DevSelInitConst), UI_CTL_LIST, nullptr, &UiLbCbTblIntConst, -1, -1, nullptr},
    {1061, UI_FIELDS(DevSelInitConst), UI_CTL_COMBO, nullptr, &LbCbTblIntConstSet, 1298, 443,
     &SubIdTblInitConstSet},
    {1343, UI_FIELDS(kSelInt1343), UI_CTL_EDIT, nullptr, &EditIntUserName, 1299, -1,
     &SubIdTblInitUserName},
    {1498, UI_FIELDS(kSelInt1498), UI_CTL_EDIT, nullptr, &EditIntHostName, 1497, -1,
     &SubIdTblInitHostName},
    {1347, UI_FIELDS(kSelInt1347), UI_CTL_EDIT, nullptr, &EditIntBannerTitle, 1300, -1,
     &SubIdTblInitBannerTitle},
    {1064, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonIntSubFont, -1, -1, &SubIdTbl_Admin},
    {1065, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonIntUserDef, -1, -1, &SubIdTbl_Admin},
    {1346, UI_FIELDS(DevSelInitConst), UI_CTL_HELP_TEXT, nullptr, &HelpStrIntHelp, -1, -1, nullptr},
};

// Option page of the device sheet (template 503).
const UiIdTbl UiIdTblOption[3] = {
    {1046, UI_FIELDS(DevSelOptList), UI_CTL_LIST, nullptr, &LbCbOptLst, -1, -1, nullptr},
    {-1, UI_NO_FIELDS, UI_CTL_PICTURE, nullptr, nullptr, 1050, -1, nullptr},
    {1310, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
};
