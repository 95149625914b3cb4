// The control tables of the paper and output page and of the child dialogs it
// opens: transparency interleave, margin, extra layout and bypass-tray
// orientation.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "tables/ui_tables.h"
#include "controls/ui_controls.h"

namespace {

// Paper and output page (template 101).
constexpr DevSel kSelPpr1184[] = {{DDMID_FIXED_ZOOM, UI_REFRESH_ALL}};
// Each binding array holds one entry pairing a device-data item with UI_REFRESH_ALL. The check
// 1184 and the static texts 1177 and 1185 all bind DDMID_FIXED_ZOOM, each through its own array,
// while the edit 1010 binds DDMID_SCALE_PERCENT.
constexpr DevSel kSelPpr1010[] = {{DDMID_SCALE_PERCENT, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1177[] = {{DDMID_FIXED_ZOOM, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1185[] = {{DDMID_FIXED_ZOOM, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1031[] = {{DDMID_PRIVATE_COLLATE, UI_REFRESH_ALL}};
// The edit 1011 and the spin 1029 both point at this one array, so both controls are bound to
// DDMID_COPIES.
constexpr DevSel kSelPpr1011[] = {{DDMID_COPIES, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1006[] = {{DDMID_PAPER_SIZE, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1008[] = {{DDMID_OUTPUT_PAPER, UI_REFRESH_ALL}};
// Bound by combo 1007, which also carries SubIdTblCnstNup as its sub-table.
constexpr DevSel kSelPpr1007[] = {{DDMID_NUP, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1495[] = {{DDMID_PAGE_TURNED_180, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1009[] = {{DDMID_ORIENTATION, UI_REFRESH_ALL}};
// Combo 1012 binds DDMID_DUPLEX and, like the DDMID_ORIENTATION combo 1009, carries
// SubIdTblCnstMargin.
constexpr DevSel kSelPpr1012[] = {{DDMID_DUPLEX, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1013[] = {{DDMID_OUTPUT_BIN, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1015[] = {{DDMID_OFFSET_STACKING, UI_REFRESH_ALL}};
constexpr DevSel kSelPpr1016[] = {{DDMID_INPUT_TRAY, UI_REFRESH_ALL}};
// Bound by combo 1017, the only row of this table carrying SubIdTblCnstOHP.
constexpr DevSel kSelPpr1017[] = {{DDMID_PRIVATE_MEDIA_TYPE, UI_REFRESH_ALL}};
// Bound by combo 1079, the last row of the table, which carries SubIdTblCnstDocType.
constexpr DevSel kSelPpr1079[] = {{DDMID_GRAPHICS_KIND, UI_REFRESH_ALL}};

} // namespace

// The declared size must match the row count, 27 now. A row added without raising it fails to
// compile, and a size above the count leaves the extra rows zero-filled. Buttons and pictures
// carry UI_NO_FIELDS and bind nothing. The single row numbered -1 binds the shared
// DevSelPicPaperLayout array, as the margin and extra-layout tables also do. Every button row, and
// the pictures 1187 and 1186, carry SubIdTbl_Admin.
const UiIdTbl UiIdTblPaperOutput[27] = {
    {1184, UI_FIELDS(kSelPpr1184), UI_CTL_CHECK, nullptr, nullptr, 1184, 424, nullptr},
    {1010, UI_FIELDS(kSelPpr1010), UI_CTL_EDIT, uiEditZoom, &EditTbl_Num_Zoom, -1, -1, nullptr},
    {1177, UI_FIELDS(kSelPpr1177), UI_CTL_STATIC_TEXT, uiMargify, nullptr, -1, -1, nullptr},
    {1185, UI_FIELDS(kSelPpr1185), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {1031, UI_FIELDS(kSelPpr1031), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1011, UI_FIELDS(kSelPpr1011), UI_CTL_EDIT, nullptr, &EditTbl_Num_Unsigned, 1327, -1, nullptr},
    {1029, UI_FIELDS(kSelPpr1011), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {1006, UI_FIELDS(kSelPpr1006), UI_CTL_COMBO, uiPoInputPaper, &LbCbNormalBitmap, 1174, 425,
     nullptr},
    {1008, UI_FIELDS(kSelPpr1008), UI_CTL_COMBO, uiPoOutputPaper, &LbCbNormalBitmap, 1175, 426,
     nullptr},
    {1007, UI_FIELDS(kSelPpr1007), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1176, 427,
     &SubIdTblCnstNup},
    {1495, UI_FIELDS(kSelPpr1495), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1009, UI_FIELDS(kSelPpr1009), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1178, 428,
     &SubIdTblCnstMargin},
    {1012, UI_FIELDS(kSelPpr1012), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1179, 429,
     &SubIdTblCnstMargin},
    {1013, UI_FIELDS(kSelPpr1013), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1180, 430, nullptr},
    {1015, UI_FIELDS(kSelPpr1015), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1181, 431, nullptr},
    {1016, UI_FIELDS(kSelPpr1016), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1182, 432, nullptr},
    {1017, UI_FIELDS(kSelPpr1017), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1183, 433,
     &SubIdTblCnstOHP},
    {1000, UI_NO_FIELDS, UI_CTL_BUTTON, uiPoVersion, &ButtonPprVersion, -1, -1, &SubIdTbl_Admin},
    {1004, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonPprExtraLayout, -1, -1, &SubIdTbl_Admin},
    {1840, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonPprHomePage, -1, -1, &SubIdTbl_Admin},
    {1001, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonPprOhpSheet, -1, -1, &SubIdTbl_Admin},
    {1002, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonPprMargin, -1, -1, &SubIdTbl_Admin},
    {1482, UI_NO_FIELDS, UI_CTL_STATIC_PICTURE, uiBmpTransParency, &uiStatBmpJvLogo, -1, -1,
     nullptr},
    {1187, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
    {1186, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
    {-1, UI_FIELDS(DevSelPicPaperLayout), UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
    {1079, UI_FIELDS(kSelPpr1079), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, -1, 470,
     &SubIdTblCnstDocType},
};

namespace {

// Transparency-interleave dialog (template 509).
constexpr DevSel kSelOhp1210[] = {{DDMID_SLIP_SHEET_FEEDER, UI_REFRESH_ALL}};
// The combo 1210 and the static text 1209 bind the same DDMID_SLIP_SHEET_FEEDER item, each through
// its own array.
constexpr DevSel kSelOhp1209[] = {{DDMID_SLIP_SHEET_FEEDER, UI_REFRESH_ALL}};
constexpr DevSel kSelOhp1211[] = {{DDMID_SLIP_SHEET, UI_REFRESH_ALL}};
// Both radios 1651 and 1652 bind DDMID_SLIP_SHEET_KIND, one array each, and share
// UiRadioTblInsertSheetType as one group.
constexpr DevSel kSelOhp1651[] = {{DDMID_SLIP_SHEET_KIND, UI_REFRESH_ALL}};
constexpr DevSel kSelOhp1652[] = {{DDMID_SLIP_SHEET_KIND, UI_REFRESH_ALL}};

} // namespace

// Five rows, matching the declared size. The check 1211 binds DDMID_SLIP_SHEET, the same item the
// help-text row 1496 of the bypass-tray orientation table binds.
const UiIdTbl UiIdTblOhpSheet[5] = {
    {1210, UI_FIELDS(kSelOhp1210), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, -1, -1, nullptr},
    {1209, UI_FIELDS(kSelOhp1209), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {1211, UI_FIELDS(kSelOhp1211), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1651, UI_FIELDS(kSelOhp1651), UI_CTL_RADIO, nullptr, &UiRadioTblInsertSheetType, -1, -1,
     nullptr},
    {1652, UI_FIELDS(kSelOhp1652), UI_CTL_RADIO, nullptr, &UiRadioTblInsertSheetType, -1, -1,
     nullptr},
};

namespace {

// Margin dialog (template 508).
constexpr DevSel kSelMgn1006[] = {{DDMID_MARGIN_SHIFT, UI_REFRESH_ALL}};
constexpr DevSel kSelMgn1201[] = {{DDMID_KEEP_WIDTH, UI_REFRESH_ALL}};
// The unit radios 1601 and 1602 both bind DDMID_BINDING_SHIFT_UNIT and share UiRadioTblMgn as one
// group.
constexpr DevSel kSelMgn1601[] = {{DDMID_BINDING_SHIFT_UNIT, UI_REFRESH_ALL}};
constexpr DevSel kSelMgn1602[] = {{DDMID_BINDING_SHIFT_UNIT, UI_REFRESH_ALL}};
// Front and back shift each have two arrays. The first serves the float edit and is reused by its
// spin. The second, kSelMgn1208 or kSelMgn1209, binds the same item for the static text run by
// uiMarginValiUnit.
constexpr DevSel kSelMgn1204[] = {{DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}};
constexpr DevSel kSelMgn1010[] = {{DDMID_BACK_BINDING_SHIFT, UI_REFRESH_ALL}};
constexpr DevSel kSelMgn1208[] = {{DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}};
constexpr DevSel kSelMgn1209[] = {{DDMID_BACK_BINDING_SHIFT, UI_REFRESH_ALL}};

} // namespace

// Fifteen rows against a declared size of 15. Row numbers 1006, 1010 and 1029 also occur in the
// paper table with other bindings. Each table belongs to its own dialog template, so the repeats
// name different controls. The spins 1029 and 1206 reuse the arrays of edits 1204 and 1010. The
// pictures 1207 and 1386 bind nothing and run uiMarginValiLimit, while 1199 and 1205 run uiBitmap.
const UiIdTbl UiIdTblMargin[15] = {
    {1006, UI_FIELDS(kSelMgn1006), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, -1, -1, nullptr},
    {1201, UI_FIELDS(kSelMgn1201), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1601, UI_FIELDS(kSelMgn1601), UI_CTL_RADIO, nullptr, &UiRadioTblMgn, -1, -1, nullptr},
    {1602, UI_FIELDS(kSelMgn1602), UI_CTL_RADIO, nullptr, &UiRadioTblMgn, -1, -1, nullptr},
    {1204, UI_FIELDS(kSelMgn1204), UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, 1202, 456, nullptr},
    {1010, UI_FIELDS(kSelMgn1010), UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, 1203, 457, nullptr},
    {1029, UI_FIELDS(kSelMgn1204), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {1206, UI_FIELDS(kSelMgn1010), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {1208, UI_FIELDS(kSelMgn1208), UI_CTL_STATIC_TEXT, uiMarginValiUnit, nullptr, -1, -1, nullptr},
    {1209, UI_FIELDS(kSelMgn1209), UI_CTL_STATIC_TEXT, uiMarginValiUnit, nullptr, -1, -1, nullptr},
    {1199, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
    {1205, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
    {1207, UI_NO_FIELDS, UI_CTL_PICTURE, uiMarginValiLimit, nullptr, -1, -1, nullptr},
    {1386, UI_NO_FIELDS, UI_CTL_PICTURE, uiMarginValiLimit, nullptr, -1, -1, nullptr},
    {-1, UI_FIELDS(DevSelPicPaperLayout), UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
};

namespace {

// Extra-layout dialog (template 408).
constexpr DevSel kSelExL5001[] = {{DDMID_LAYOUT, UI_REFRESH_ALL}};
// The five radios 5001 to 5005 each get their own array, all binding DDMID_LAYOUT, and share
// UiRadioTblExtraLayout as one group.
constexpr DevSel kSelExL5002[] = {{DDMID_LAYOUT, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5003[] = {{DDMID_LAYOUT, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5004[] = {{DDMID_LAYOUT, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5005[] = {{DDMID_LAYOUT, UI_REFRESH_ALL}};
// Columns and rows are each bound by an edit, 1359 or 1360. The matching spin reuses that edit's
// array: 1378 for columns, 1379 for rows.
constexpr DevSel kSelExL1359[] = {{DDMID_LAYOUT_COLUMNS, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1360[] = {{DDMID_LAYOUT_ROWS, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1480[] = {{DDMID_LAYOUT_ORIENTATION, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1361[] = {{DDMID_LAYOUT_ORDER, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1363[] = {{DDMID_REPEAT_COUNT, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5009[] = {{DDMID_POSTER_SIZE, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5010[] = {{DDMID_POSTER_MARKS, UI_REFRESH_ALL}};
// Both radios 5012 and 5013 bind DDMID_RIGHT_BINDING and share UiRadioTblBookletDir.
constexpr DevSel kSelExL5012[] = {{DDMID_RIGHT_BINDING, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5013[] = {{DDMID_RIGHT_BINDING, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5014[] = {{DDMID_SUB_BOOKLETS, UI_REFRESH_ALL}};
// kSelExL5016 serves the edit 5016 and its spin 5017. kSelExL5027 binds the same
// DDMID_SHEETS_PER_BOOKLET item for the static text 5027.
constexpr DevSel kSelExL5016[] = {{DDMID_SHEETS_PER_BOOKLET, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5027[] = {{DDMID_SHEETS_PER_BOOKLET, UI_REFRESH_ALL}};
// The checks 5018 and 5019 bind two separate items, DDMID_CREEP and DDMID_CREEP_INSIDE.
constexpr DevSel kSelExL5018[] = {{DDMID_CREEP, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5019[] = {{DDMID_CREEP_INSIDE, UI_REFRESH_ALL}};
// kSelExL5021 serves the float edit 5021 and its spin 5022. The static texts 5028 and 5029 bind
// the same DDMID_CREEP_WIDTH item through their own arrays.
constexpr DevSel kSelExL5021[] = {{DDMID_CREEP_WIDTH, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5028[] = {{DDMID_CREEP_WIDTH, UI_REFRESH_ALL}};
constexpr DevSel kSelExL5029[] = {{DDMID_CREEP_WIDTH, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1333[] = {{DDMID_LANDSCAPE_TURNED, UI_REFRESH_ALL}};
// The three radios 1336 to 1338 bind DDMID_SIDE_ORIENTATION and share UiRadioTblOrient as one
// group.
constexpr DevSel kSelExL1336[] = {{DDMID_SIDE_ORIENTATION, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1337[] = {{DDMID_SIDE_ORIENTATION, UI_REFRESH_ALL}};
constexpr DevSel kSelExL1338[] = {{DDMID_SIDE_ORIENTATION, UI_REFRESH_ALL}};

} // namespace

// Forty rows, equal to the declared size. The last column groups the rows by sub-table.
// SubIdTblInitMNup covers 1362 through 1361 and SubIdTblInitRensha covers 1369 and 1363.
// SubIdTblInitPoster covers 5007 through 5010. SubIdTblInitBooklet covers 5011 through 5029, plus
// the pictures 5025 and 5026 listed after the -1 row. The unbound static texts in each group still
// carry its sub-table. Rows 1333 to 1338 and the -1 row carry none, and picture 1354 carries
// SubIdTbl_Admin.
const UiIdTbl UiIdTblExtraLayout[40] = {
    {5001, UI_FIELDS(kSelExL5001), UI_CTL_RADIO, nullptr, &UiRadioTblExtraLayout, -1, -1, nullptr},
    {5002, UI_FIELDS(kSelExL5002), UI_CTL_RADIO, nullptr, &UiRadioTblExtraLayout, -1, -1, nullptr},
    {5003, UI_FIELDS(kSelExL5003), UI_CTL_RADIO, nullptr, &UiRadioTblExtraLayout, -1, -1, nullptr},
    {5004, UI_FIELDS(kSelExL5004), UI_CTL_RADIO, nullptr, &UiRadioTblExtraLayout, -1, -1, nullptr},
    {5005, UI_FIELDS(kSelExL5005), UI_CTL_RADIO, nullptr, &UiRadioTblExtraLayout, -1, -1, nullptr},
    {1362, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitMNup},
    {1359, UI_FIELDS(kSelExL1359), UI_CTL_EDIT, nullptr, &EditTbl_Num_MNup, 1371, 451,
     &SubIdTblInitMNup},
    {1360, UI_FIELDS(kSelExL1360), UI_CTL_EDIT, nullptr, &EditTbl_Num_MNup, 1372, 452,
     &SubIdTblInitMNup},
    {1378, UI_FIELDS(kSelExL1359), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1,
     &SubIdTblInitMNup},
    {1379, UI_FIELDS(kSelExL1360), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1,
     &SubIdTblInitMNup},
    {1480, UI_FIELDS(kSelExL1480), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1481, 453,
     &SubIdTblInitMNup},
    {1361, UI_FIELDS(kSelExL1361), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1373, 454,
     &SubIdTblInitMNup},
    {1369, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitRensha},
    {1363, UI_FIELDS(kSelExL1363), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1370, 455,
     &SubIdTblInitRensha},
    {5007, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitPoster},
    {5009, UI_FIELDS(kSelExL5009), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 5008, 465,
     &SubIdTblInitPoster},
    {5010, UI_FIELDS(kSelExL5010), UI_CTL_CHECK, nullptr, nullptr, -1, -1, &SubIdTblInitPoster},
    {5011, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5023, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5024, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5012, UI_FIELDS(kSelExL5012), UI_CTL_RADIO, nullptr, &UiRadioTblBookletDir, -1, -1,
     &SubIdTblInitBooklet},
    {5013, UI_FIELDS(kSelExL5013), UI_CTL_RADIO, nullptr, &UiRadioTblBookletDir, -1, -1,
     &SubIdTblInitBooklet},
    {5014, UI_FIELDS(kSelExL5014), UI_CTL_CHECK, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5016, UI_FIELDS(kSelExL5016), UI_CTL_EDIT, nullptr, &EditTbl_Num_Unsigned, 5015, 466,
     &SubIdTblInitBooklet},
    {5017, UI_FIELDS(kSelExL5016), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1,
     &SubIdTblInitBooklet},
    {5027, UI_FIELDS(kSelExL5027), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblInitBooklet},
    {5018, UI_FIELDS(kSelExL5018), UI_CTL_CHECK, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5019, UI_FIELDS(kSelExL5019), UI_CTL_CHECK, nullptr, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5021, UI_FIELDS(kSelExL5021), UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, 5020, 467,
     &SubIdTblInitBooklet},
    {5022, UI_FIELDS(kSelExL5021), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1,
     &SubIdTblInitBooklet},
    {5028, UI_FIELDS(kSelExL5028), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblInitBooklet},
    {5029, UI_FIELDS(kSelExL5029), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblInitBooklet},
    {1333, UI_FIELDS(kSelExL1333), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1336, UI_FIELDS(kSelExL1336), UI_CTL_RADIO, nullptr, &UiRadioTblOrient, -1, -1, nullptr},
    {1337, UI_FIELDS(kSelExL1337), UI_CTL_RADIO, nullptr, &UiRadioTblOrient, -1, -1, nullptr},
    {1338, UI_FIELDS(kSelExL1338), UI_CTL_RADIO, nullptr, &UiRadioTblOrient, -1, -1, nullptr},
    {1354, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
    {-1, UI_FIELDS(DevSelPicPaperLayout), UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
    {5025, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTblInitBooklet},
    {5026, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTblInitBooklet},
};

namespace {

// Bypass-tray orientation dialog (template 1802).
constexpr DevSel kSelMsi1804[] = {{DDMID_PAPER_DIRECTION, UI_REFRESH_ALL}};
// Both radios 1804 and 1803 bind DDMID_PAPER_DIRECTION and share UiRadioTblMsiOrient as one group.
constexpr DevSel kSelMsi1803[] = {{DDMID_PAPER_DIRECTION, UI_REFRESH_ALL}};
// Bound by the help-text row 1496, which shows HelpStrMSIHelp; the check 1211 of the
// transparency-interleave table binds the same item.
constexpr DevSel kSelMsi1496[] = {{DDMID_SLIP_SHEET, UI_REFRESH_ALL}};

} // namespace

// Four rows. The picture 3002 binds nothing and runs uiBitmap with SubIdTbl_Admin, like the
// pictures 1187 and 1186 of the paper table.
const UiIdTbl UiIdTblMsiOrient[4] = {
    {1804, UI_FIELDS(kSelMsi1804), UI_CTL_RADIO, nullptr, &UiRadioTblMsiOrient, -1, -1, nullptr},
    {1803, UI_FIELDS(kSelMsi1803), UI_CTL_RADIO, nullptr, &UiRadioTblMsiOrient, -1, -1, nullptr},
    {3002, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
    {1496, UI_FIELDS(kSelMsi1496), UI_CTL_HELP_TEXT, nullptr, &HelpStrMSIHelp, -1, -1, nullptr},
};
