// The aux records the rows of the control tables point at, and the binding
// arrays several tables share.
#include "tables/ui_tables.h"
#include "tables/ui_tables_handlers.h"
#include "controls/ui_controls.h"

// ---- Shared binding arrays ----

// The device's initial settings, one line each in the list of the initial
// settings page.
const DevSel DevSelInitConst[UI_INIT_CONST_FIELDS] = {
    {DDMID_BANNER_POSITION, UI_REFRESH_ALL},
    {DDMID_TIMEOUT, UI_REFRESH_ALL},
    {DDMID_GRAPHICS_CAPS, UI_REFRESH_ALL},
    {DDMID_TONER_SAVE, UI_REFRESH_ALL},
    {DDMID_BLANK_PAGE, UI_REFRESH_ALL},
    {DDMID_FAST_PRINT, UI_REFRESH_ALL},
    {DDMID_COLLATION, UI_REFRESH_ALL},
    {DDMID_TRAY_SUBSTITUTION, UI_REFRESH_ALL},
    {DDMID_JOB_USER_NAME_SOURCE, UI_REFRESH_ALL},
    {DDMID_JOB_HOST_NAME_SOURCE, UI_REFRESH_ALL},
    {DDMID_SLEEP_MODE, UI_REFRESH_ALL},
    {DDMID_QUIET_MODE, UI_REFRESH_ALL},
};

// The settings the page-layout picture depends on: a row bound to them
// repaints the picture when one changes.
const DevSel DevSelPicPaperLayout[UI_PIC_PAPER_LAYOUT_FIELDS] = {
    {DDMID_PRIVATE_COLLATE, UI_REFRESH_ALL},    {DDMID_NUP, UI_REFRESH_ALL},
    {DDMID_ORIENTATION, UI_REFRESH_ALL},        {DDMID_DUPLEX, UI_REFRESH_ALL},
    {DDMID_PRIVATE_MEDIA_TYPE, UI_REFRESH_ALL}, {DDMID_LANDSCAPE_TURNED, UI_REFRESH_ALL},
    {DDMID_RENDER_MODE, UI_REFRESH_ALL},        {DDMID_SIDE_ORIENTATION, UI_REFRESH_ALL},
    {DDMID_SLIP_SHEET, UI_REFRESH_ALL},
};

// ---- List descriptions ----

const UiLbCbTbl LbCbNormalBitmap = {UI_LB_KIND_ITEMS, 0, 0, UI_LB_PIC_STATE};
const UiLbCbTbl LbCbNormalBitmapWMShade = {UI_LB_KIND_ITEMS, 0, 0, UI_LB_PIC_COLOUR};
// Bit 0 of its picture flags is carried as the list was designed; no
// picture depends on it.
const UiLbCbTbl UiLbCbTblIntConst = {UI_LB_KIND_FIELDS, UI_LB_TEXT_NAME | UI_LB_TEXT_ITEM, 150,
                                     0x0001};
const UiLbCbTbl LbCbTblIntConstSet = {UI_LB_KIND_ITEMS, UI_LB_TEXT_ITEM, 0, 0};
const UiLbCbTbl LbCbOptLst = {UI_LB_KIND_FIELDS, UI_LB_TEXT_NAME, 0, UI_LB_PIC_ICON};
const UiLbCbTbl UiLbCbTblUserSettingConst = {UI_LB_KIND_FIELDS, UI_LB_TEXT_NAME | UI_LB_TEXT_ITEM,
                                             180, 0};

// ---- Radio groups ----

namespace {
constexpr UiCtlId kRadioFnt[] = {1036, 1037};
constexpr UiCtlId kRadioWMRound[] = {16155, 16156, 16157};
constexpr UiCtlId kRadioClrEachObj[] = {1311, 1317};
constexpr UiCtlId kRadioInsertSheetType[] = {1651, 1652};
constexpr UiCtlId kRadioOrient[] = {1336, 1337, 1338};
constexpr UiCtlId kRadioExtraLayout[] = {5001, 5002, 5003, 5004, 5005};
constexpr UiCtlId kRadioBookletDir[] = {5012, 5013};
constexpr UiCtlId kRadioMgn[] = {1601, 1602};
constexpr UiCtlId kRadioMsiOrient[] = {1804, 1803};
} // namespace

#define UI_RADIO(ids)                                                                              \
    { (int)std::size(ids), ids }
const UiRadioTbl UiRadioTblFnt = UI_RADIO(kRadioFnt);
const UiRadioTbl UiRadioTbleWMRound = UI_RADIO(kRadioWMRound);
const UiRadioTbl UiRadioTblClrEachObj = UI_RADIO(kRadioClrEachObj);
const UiRadioTbl UiRadioTblInsertSheetType = UI_RADIO(kRadioInsertSheetType);
const UiRadioTbl UiRadioTblOrient = UI_RADIO(kRadioOrient);
const UiRadioTbl UiRadioTblExtraLayout = UI_RADIO(kRadioExtraLayout);
const UiRadioTbl UiRadioTblBookletDir = UI_RADIO(kRadioBookletDir);
const UiRadioTbl UiRadioTblMgn = UI_RADIO(kRadioMgn);
const UiRadioTbl UiRadioTblMsiOrient = UI_RADIO(kRadioMsiOrient);
#undef UI_RADIO

// ---- Help-text rows ----

const UiHelpStr HelpStrIntHelp = {1032};
// A control of the transparency-interleave dialog: the bypass-tray dialog
// has no row for it, so its help text stays as the template gives it.
const UiHelpStr HelpStrMSIHelp = {1211};

// ---- Sub-function user data ----

const UiShowWindowTbl ShowWindowUserName = {1032, DDMID_JOB_USER_NAME_SOURCE, 1, 1};
const UiShowWindowTbl ShowWindowHostName = {1032, DDMID_JOB_HOST_NAME_SOURCE, 1, 1};
const UiShowWindowTbl ShowWindowBannerTitle = {1032, DDMID_BANNER_POSITION, 1, 0};
const UiConstSelectTbl ConstSelectInitConstSet = {1032, 0};
const UiExLayoutTbl ExLayoutMNup = {1}, ExLayoutRensha = {2}, ExLayoutPoster = {3},
                    ExLayoutBooklet = {4};

// ---- Sub-tables ----

// Every sub-function runs for UIM_REFRESH and WM_NOTIFY, for every
// notification.
constexpr WORD kSubMessages = 3;
const SubFunc SubFuncVerOsName = {kSubMessages, 0, uiStaticStringSetString, &uiStaticString_OS};
const SubFunc SubFuncCnstOHP = {kSubMessages, 0, uiMarkerOHPCnst, nullptr};
const SubFunc SubFuncCnstMargin = {kSubMessages, 0, uiMarkerMarginCnst, nullptr};
const SubFunc SubFuncCnstNup = {kSubMessages, 0, uiMarkerNupCnst, nullptr};
const SubFunc SubFuncCnstDocType = {kSubMessages, 0, uiColorDTFCnst, nullptr};
const SubFunc SubFuncInitConstSet = {kSubMessages, 0, uiConstSelectFuncID,
                                     &ConstSelectInitConstSet};
const SubFunc SubFuncInitUserName = {kSubMessages, 0, uiShowWindow, &ShowWindowUserName};
const SubFunc SubFuncInitHostName = {kSubMessages, 0, uiShowWindow, &ShowWindowHostName};
const SubFunc SubFuncInitBannerTitle = {kSubMessages, 0, uiShowWindowBannerTitle,
                                        &ShowWindowBannerTitle};
const SubFunc SubFuncClrtHVC = {kSubMessages, 0, uiHVCSelectFuncID, nullptr};
const SubFunc SubFuncInitMNup = {kSubMessages, 0, uiShowWindowExLayout, &ExLayoutMNup};
const SubFunc SubFuncInitRensha = {kSubMessages, 0, uiShowWindowExLayout, &ExLayoutRensha};
const SubFunc SubFuncInitPoster = {kSubMessages, 0, uiShowWindowExLayout, &ExLayoutPoster};
const SubFunc SubFuncInitBooklet = {kSubMessages, 0, uiShowWindowExLayout, &ExLayoutBooklet};

const SubIdTbl SubIdTbl_Admin = {1, nullptr};
const SubIdTbl SubIdTblVerOsName = {1, &SubFuncVerOsName};
const SubIdTbl SubIdTblCnstOHP = {0, &SubFuncCnstOHP};
const SubIdTbl SubIdTblCnstMargin = {0, &SubFuncCnstMargin};
const SubIdTbl SubIdTblCnstNup = {0, &SubFuncCnstNup};
const SubIdTbl SubIdTblCnstDocType = {0, &SubFuncCnstDocType};
const SubIdTbl SubIdTblInitConstSet = {0, &SubFuncInitConstSet};
const SubIdTbl SubIdTblInitUserName = {0, &SubFuncInitUserName};
const SubIdTbl SubIdTblInitHostName = {0, &SubFuncInitHostName};
const SubIdTbl SubIdTblInitBannerTitle = {0, &SubFuncInitBannerTitle};
const SubIdTbl SubIdTblClrtHVC = {0, &SubFuncClrtHVC};
const SubIdTbl SubIdTblInitMNup = {0, &SubFuncInitMNup};
const SubIdTbl SubIdTblInitRensha = {0, &SubFuncInitRensha};
const SubIdTbl SubIdTblInitPoster = {0, &SubFuncInitPoster};
const SubIdTbl SubIdTblInitBooklet = {0, &SubFuncInitBooklet};

// ---- Edit descriptions ----

// The text checks: no character range, a warning box by id (-1 none).
const EditStrInt StrCheckUserName = {0, 0, {0, 0}, nullptr, 422, 0};
const EditStrInt StrCheckHostName = {0, 0, {0, 0}, nullptr, 468, 0};
const EditStrInt StrCheckBannerTitle = {0, 0, {0, 0}, nullptr, 423, 0};
const EditStrInt StrCheckWMStrings = {0, 0, {0, 0}, nullptr, -1, 0};

namespace {
constexpr WORD kNumber = UI_EDIT_NUMBER;
constexpr WORD kText = UI_EDIT_TRUNCATE;
} // namespace

// {flags, places, maximum length, 0, busy, suppressed, text check, 0}
const EditTbl EditTbl_Num_Unsigned = {kNumber | UI_EDIT_UNSIGNED, 0, 3, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_Signed = {kNumber | UI_EDIT_SIGNED, 0, 4, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_Float = {
    kNumber | UI_EDIT_DECIMAL | UI_EDIT_UNSIGNED, 1, 4, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_Zoom = {kNumber | UI_EDIT_UNSIGNED, 0, 3, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_MNup = {kNumber | UI_EDIT_UNSIGNED, 0, 2, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_FontSize = {
    kNumber | UI_EDIT_TENFOLD | UI_EDIT_UNSIGNED | UI_EDIT_LIVE, 0, 3, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_Num_Position = {
    kNumber | UI_EDIT_DECIMAL | UI_EDIT_SIGNED | UI_EDIT_LIVE, 1, 6, 0, 0, 0, nullptr, 0};
// Three digits and the sign: the angle runs from -180 to 180.
const EditTbl EditTbl_Num_Angle = {
    kNumber | UI_EDIT_SIGNED | UI_EDIT_LIVE, 0, 4, 0, 0, 0, nullptr, 0};
// The two comment texts have no text check: nothing typed there is refused
// with a box.
const EditTbl EditTbl_DTComment = {kText, 0, 128, 0, 0, 0, nullptr, 0};
const EditTbl EditTbl_UsEditComment = {kText | UI_EDIT_LIVE, 0, 255, 0, 0, 0, nullptr, 0};
const EditTbl EditStrWMStrings = {kText | UI_EDIT_LIVE, 0, 64, 0, 0, 0, &StrCheckWMStrings, 0};
const EditTbl EditIntUserName = {
    kText | UI_EDIT_NO_BLANK | UI_EDIT_LIVE, 0, 32, 0, 0, 0, &StrCheckUserName, 0};
const EditTbl EditIntHostName = {
    kText | UI_EDIT_NO_BLANK | UI_EDIT_LIVE, 0, 32, 0, 0, 0, &StrCheckHostName, 0};
const EditTbl EditIntBannerTitle = {
    kText | UI_EDIT_NO_BLANK | UI_EDIT_LIVE, 0, 32, 0, 0, 0, &StrCheckBannerTitle, 0};

// ---- Spin, scroll and static-text descriptions ----

const SpinTbl SpinTbl_Common = {0, 0};
const SpinTbl SpinTbl_FontSize = {UI_SPIN_TENS, 0};

const UiScrollTbl ScrollTbl = {UI_SCROLL_HORIZONTAL, 10};      // lightness, chroma, contrast
const UiScrollTbl ScrollTblColor = {UI_SCROLL_HORIZONTAL, 10}; // red, green, blue
const UiScrollTbl ScrollTblAngle = {UI_SCROLL_HORIZONTAL, 10}; // the watermark's angle

const StaticStringRec uiStaticString_OS = {nullptr, 384};
