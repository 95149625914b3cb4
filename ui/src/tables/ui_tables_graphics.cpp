// The control tables of the graphics page and of the pages of the nested
// sheet it opens: colour and graphics detail.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "tables/ui_tables.h"

namespace {

// Graphics page (template 505).
constexpr DevSel kSelGrp1079[] = {{DDMID_GRAPHICS_KIND, UI_REFRESH_ALL}};
// Each check, combo and list here binds one field; the combos and lists use LbCbNormalBitmap, so
// they list the field's items with a state bitmap by the constraint action.
constexpr DevSel kSelGrp1842[] = {{DDMID_NO_AUTO_GRAY, UI_REFRESH_ALL}};
constexpr DevSel kSelGrp1800[] = {{DDMID_ROP_PROTECT, UI_REFRESH_ALL}};
// This field and the document-type preset below carry 0 instead of UI_REFRESH_ALL, the only ones
// on the page to do so.
constexpr DevSel kSelGrp1801[] = {{DDMID_DOC_TYPE_SHOW_ALL, 0}};
// Photo correction is a list, not a combo, with the same item description as the combos.
constexpr DevSel kSelGrp1961[] = {{DDMID_PHOTO_CORRECTION, UI_REFRESH_ALL}};
constexpr DevSel kSelGrp1825[] = {{DDMID_TRAPPING, UI_REFRESH_ALL}};
// List 1224 and comment edit 1086 share the preset field, each through its own handler,
// uiGrDocType and uiGrDTComment; the edit truncates at 128 characters and has no text check.
constexpr DevSel kSelGrp1224[] = {{DDMID_DOC_TYPE_PRESET, 0}};
constexpr DevSel kSelGrp1086[] = {{DDMID_DOC_TYPE_PRESET, 0}};

} // namespace

// Thirteen rows: eight bound controls, three buttons with no fields and the admin sub-table, and
// two pictures drawn by uiBitmap with no fields or aux record.
const UiIdTbl UiIdTblGraphics[13] = {
    {1079, UI_FIELDS(kSelGrp1079), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, -1, 434, nullptr},
    {1842, UI_FIELDS(kSelGrp1842), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1800, UI_FIELDS(kSelGrp1800), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, -1, 435, nullptr},
    {1801, UI_FIELDS(kSelGrp1801), UI_CTL_CHECK, nullptr, nullptr, -1, 438, nullptr},
    {1961, UI_FIELDS(kSelGrp1961), UI_CTL_LIST, nullptr, &LbCbNormalBitmap, 1960, 427, nullptr},
    {1825, UI_FIELDS(kSelGrp1825), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1224, UI_FIELDS(kSelGrp1224), UI_CTL_LIST, uiGrDocType, &LbCbNormalBitmap, -1, 439, nullptr},
    {1086, UI_FIELDS(kSelGrp1086), UI_CTL_EDIT, uiGrDTComment, &EditTbl_DTComment, -1, -1, nullptr},
    {1087, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonGrpColor, -1, -1, &SubIdTbl_Admin},
    {1088, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonGrpProfile, -1, -1, &SubIdTbl_Admin},
    {1089, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonGrpDetAll, -1, -1, &SubIdTbl_Admin},
    {1285, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
    {1830, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
};

namespace {

// Colour page of the nested sheet (template 506).
constexpr DevSel kSelClr1311[] = {{DDMID_ADJUST_EACH_OBJECT, UI_REFRESH_ALL}};
// Both radio rows bind the adjust-each-object field; by UiRadioTblClrEachObj, 1311 is item 0 and
// 1317 item 1.
constexpr DevSel kSelClr1317[] = {{DDMID_ADJUST_EACH_OBJECT, UI_REFRESH_ALL}};
// The object-choice list binds one field and, unlike the quantity rows after it, has no sub-table.
constexpr DevSel kSelClr1098[] = {{DDMID_ADJUST_OBJECT_CHOICE, UI_REFRESH_ALL}};
// Each quantity binds four fields in the selector order of ui_lcc_tables.h: text (the FIRST
// field), graphics, image, all. So entry 2 here, DDMID_BRIGHTNESS_IMAGE, is the lightness field of
// wDDMIDIMAGE, the table that UI_LCC_IMAGE = 2 selects.
constexpr DevSel kSelClrLightness[] = {{DDMID_BRIGHTNESS_FIRST, UI_REFRESH_ALL},
                                       {DDMID_BRIGHTNESS_GRAPHICS, UI_REFRESH_ALL},
                                       {DDMID_BRIGHTNESS_IMAGE, UI_REFRESH_ALL},
                                       {DDMID_BRIGHTNESS_ALL, UI_REFRESH_ALL}};
// The same order for chroma: DDMID_CHROMA_GRAPHICS is entry 1 here and also wDDMIDGRAPH[1].
constexpr DevSel kSelClrChroma[] = {{DDMID_CHROMA_FIRST, UI_REFRESH_ALL},
                                    {DDMID_CHROMA_GRAPHICS, UI_REFRESH_ALL},
                                    {DDMID_CHROMA_IMAGE, UI_REFRESH_ALL},
                                    {DDMID_CHROMA_ALL, UI_REFRESH_ALL}};
// Contrast is the third field of each kind's table, so DDMID_CONTRAST_ALL is wDDMIDALL[2] and
// entry 3 here.
constexpr DevSel kSelClrContrast[] = {{DDMID_CONTRAST_FIRST, UI_REFRESH_ALL},
                                      {DDMID_CONTRAST_GRAPHICS, UI_REFRESH_ALL},
                                      {DDMID_CONTRAST_IMAGE, UI_REFRESH_ALL},
                                      {DDMID_CONTRAST_ALL, UI_REFRESH_ALL}};
// The colour fields keep the same kind order; red is the fourth field of each per-kind table of
// ui_lcc_tables.h.
constexpr DevSel kSelClrRed[] = {{DDMID_RED_FIRST, UI_REFRESH_ALL},
                                 {DDMID_RED_GRAPHICS, UI_REFRESH_ALL},
                                 {DDMID_RED_IMAGE, UI_REFRESH_ALL},
                                 {DDMID_RED_ALL, UI_REFRESH_ALL}};
constexpr DevSel kSelClrGreen[] = {{DDMID_GREEN_FIRST, UI_REFRESH_ALL},
                                   {DDMID_GREEN_GRAPHICS, UI_REFRESH_ALL},
                                   {DDMID_GREEN_IMAGE, UI_REFRESH_ALL},
                                   {DDMID_GREEN_ALL, UI_REFRESH_ALL}};
constexpr DevSel kSelClrBlue[] = {{DDMID_BLUE_FIRST, UI_REFRESH_ALL},
                                  {DDMID_BLUE_GRAPHICS, UI_REFRESH_ALL},
                                  {DDMID_BLUE_IMAGE, UI_REFRESH_ALL},
                                  {DDMID_BLUE_ALL, UI_REFRESH_ALL}};

} // namespace

// Twenty-eight rows: two radios, the object list, then for each of the six quantities an edit, a
// scroll and two static texts bound to the same four-field array and all run through
// SubIdTblClrtHVC. The edits take signed values of up to four characters, and both scroll
// descriptions are horizontal with a page step of 10. The last row is the uiBitmap picture with
// the admin sub-table.
const UiIdTbl UiIdTblColor[28] = {
    {1311, UI_FIELDS(kSelClr1311), UI_CTL_RADIO, nullptr, &UiRadioTblClrEachObj, -1, -1, nullptr},
    {1317, UI_FIELDS(kSelClr1317), UI_CTL_RADIO, nullptr, &UiRadioTblClrEachObj, -1, -1, nullptr},
    {1098, UI_FIELDS(kSelClr1098), UI_CTL_LIST, nullptr, &LbCbNormalBitmap, -1, -1, nullptr},
    {1094, UI_FIELDS(kSelClrLightness), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1099, UI_FIELDS(kSelClrChroma), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1103, UI_FIELDS(kSelClrContrast), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1097, UI_FIELDS(kSelClrLightness), UI_CTL_SCROLL, nullptr, &ScrollTbl, 1173, 444,
     &SubIdTblClrtHVC},
    {1101, UI_FIELDS(kSelClrChroma), UI_CTL_SCROLL, nullptr, &ScrollTbl, 1106, 445,
     &SubIdTblClrtHVC},
    {1104, UI_FIELDS(kSelClrContrast), UI_CTL_SCROLL, nullptr, &ScrollTbl, 1107, 446,
     &SubIdTblClrtHVC},
    {1095, UI_FIELDS(kSelClrRed), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1112, UI_FIELDS(kSelClrGreen), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1116, UI_FIELDS(kSelClrBlue), UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1,
     &SubIdTblClrtHVC},
    {1117, UI_FIELDS(kSelClrRed), UI_CTL_SCROLL, nullptr, &ScrollTblColor, 1174, 447,
     &SubIdTblClrtHVC},
    {1111, UI_FIELDS(kSelClrGreen), UI_CTL_SCROLL, nullptr, &ScrollTblColor, 1110, 448,
     &SubIdTblClrtHVC},
    {1115, UI_FIELDS(kSelClrBlue), UI_CTL_SCROLL, nullptr, &ScrollTblColor, 1114, 449,
     &SubIdTblClrtHVC},
    {1153, UI_FIELDS(kSelClrRed), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1154, UI_FIELDS(kSelClrGreen), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1156, UI_FIELDS(kSelClrBlue), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1152, UI_FIELDS(kSelClrRed), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1155, UI_FIELDS(kSelClrGreen), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1157, UI_FIELDS(kSelClrBlue), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
    {1147, UI_FIELDS(kSelClrLightness), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1149, UI_FIELDS(kSelClrChroma), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1151, UI_FIELDS(kSelClrContrast), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1146, UI_FIELDS(kSelClrLightness), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1148, UI_FIELDS(kSelClrChroma), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1150, UI_FIELDS(kSelClrContrast), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1,
     &SubIdTblClrtHVC},
    {1282, UI_NO_FIELDS, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
};

namespace {

// Graphics-detail page of the nested sheet (template 504).
constexpr DevSel kSelDet1823[] = {{DDMID_FAST_GRAPHICS, UI_REFRESH_ALL}};
constexpr DevSel kSelDet1824[] = {{DDMID_MONOCHROME_DEVICE, UI_REFRESH_ALL}};
constexpr DevSel kSelDet1826[] = {{DDMID_FAST_CMS, UI_REFRESH_ALL}};
// JPEG quality is a combo rather than a check, its items described by LbCbNormalBitmap like the
// graphics page's combos.
constexpr DevSel kSelDet1828[] = {{DDMID_JPEG_QUALITY, UI_REFRESH_ALL}};

} // namespace

// Four rows in dispatch order: the three checks, then the quality combo.
const UiIdTbl UiIdTblDetAil[4] = {
    {1823, UI_FIELDS(kSelDet1823), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1824, UI_FIELDS(kSelDet1824), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1826, UI_FIELDS(kSelDet1826), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1828, UI_FIELDS(kSelDet1828), UI_CTL_COMBO, nullptr, &LbCbNormalBitmap, 1827, 434, nullptr},
};
