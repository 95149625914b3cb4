// The control table of the watermark page.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "tables/ui_tables.h"

namespace {

// Watermark page (template 33).
constexpr DevSel kSelWM16137[] = {{DDMID_WM_CENTER, UI_REFRESH_ALL}};
// Each array here binds one control to one device field, named by the control id in its suffix,
// with UI_REFRESH_ALL as its refresh flag. UI_FIELDS in the table below hands a row the array with
// its length, and uiSerchDevSelNum searches a row's bindings by DDMID. Control 16106 is
// UI_ID_WM_TEXT, one of the edits that accept an empty text.
constexpr DevSel kSelWM16106[] = {{DDMID_WM_TEXT, UI_REFRESH_ALL}};
// The label of the text edit has its own array, bound to the same field as the edit.
constexpr DevSel kSelWM16105[] = {{DDMID_WM_TEXT, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16103[] = {{DDMID_WM_SELECT, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16125[] = {{DDMID_WM_FIRST_PAGE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16144[] = {{DDMID_WM_TRANSPARENT, UI_REFRESH_ALL}};
// The three frame radios share DDMID_WM_FRAME and one radio table. In the table they differ only
// in the number after the -1 column (440, 441 and 442).
constexpr DevSel kSelWM16155[] = {{DDMID_WM_FRAME, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16156[] = {{DDMID_WM_FRAME, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16157[] = {{DDMID_WM_FRAME, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16128[] = {{DDMID_WM_FACE_NAME, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16127[] = {{DDMID_WM_FACE_NAME, UI_REFRESH_ALL}};
// No array is declared for spin controls 16131, 16120, 16123 and 16113: each spin row reuses its
// edit's array. uiSpinBuddyOf takes as buddy the first edit row of the table bound to the same
// field array, so a spin given its own copy would find no buddy.
constexpr DevSel kSelWM16130[] = {{DDMID_WM_SIZE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16129[] = {{DDMID_WM_SIZE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16133[] = {{DDMID_WM_STYLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16132[] = {{DDMID_WM_STYLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16108[] = {{DDMID_WM_COLOR_CHOICE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16107[] = {{DDMID_WM_COLOR_CHOICE, UI_REFRESH_ALL}};
// Check box 16117 and the comment text 16137 both bind DDMID_WM_CENTER, through separate arrays.
constexpr DevSel kSelWM16117[] = {{DDMID_WM_CENTER, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16158[] = {{DDMID_WM_CORNER, UI_REFRESH_ALL}};
// The X position has an edit with its spin and two static texts (16118 and 16134), all on
// DDMID_WM_X. The Y block below mirrors it, with 16121 and 16135.
constexpr DevSel kSelWM16119[] = {{DDMID_WM_X, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16118[] = {{DDMID_WM_X, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16134[] = {{DDMID_WM_X, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16122[] = {{DDMID_WM_Y, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16121[] = {{DDMID_WM_Y, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16135[] = {{DDMID_WM_Y, UI_REFRESH_ALL}};
// The angle field is shown by edit 16112 with its spin, scroll bar 16111 and five static texts
// (16139 to 16143). Each has its own array except the spin.
constexpr DevSel kSelWM16112[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16111[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16139[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16140[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16141[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16142[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
constexpr DevSel kSelWM16143[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};

} // namespace

// The bound of 40 equals the number of rows below, so a new row needs a larger bound. A 41st
// initializer does not compile, and removing a row without lowering the bound leaves a zero-filled
// row at the end. Rows with UI_NO_FIELDS (the preview, register, delete and default buttons)
// change no field. The register and delete buttons share ButtonWMRegist and differ only in their
// handler.
const UiIdTbl UiIdTblWaterMark[40] = {
    {16101, UI_NO_FIELDS, UI_CTL_BUTTON, uiWMPreview, &ButtonWMPreview, -1, -1, nullptr},
    {16137, UI_FIELDS(kSelWM16137), UI_CTL_STATIC_TEXT, uiWMComment, nullptr, -1, -1, nullptr},
    {16106, UI_FIELDS(kSelWM16106), UI_CTL_EDIT, uiWMStringsEdit, &EditStrWMStrings, -1, -1,
     nullptr},
    {16105, UI_FIELDS(kSelWM16105), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16103, UI_FIELDS(kSelWM16103), UI_CTL_LIST, uiListWMDispStrings, &LbCbNormalBitmap, -1, -1,
     nullptr},
    {16152, UI_NO_FIELDS, UI_CTL_BUTTON, uiButtonWMRegist, &ButtonWMRegist, -1, -1, nullptr},
    {16153, UI_NO_FIELDS, UI_CTL_BUTTON, uiButtonWMDelRegist, &ButtonWMRegist, -1, -1, nullptr},
    {16125, UI_FIELDS(kSelWM16125), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16144, UI_FIELDS(kSelWM16144), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16155, UI_FIELDS(kSelWM16155), UI_CTL_RADIO, nullptr, &UiRadioTbleWMRound, -1, 440, nullptr},
    {16156, UI_FIELDS(kSelWM16156), UI_CTL_RADIO, nullptr, &UiRadioTbleWMRound, -1, 441, nullptr},
    {16157, UI_FIELDS(kSelWM16157), UI_CTL_RADIO, nullptr, &UiRadioTbleWMRound, -1, 442, nullptr},
    {16128, UI_FIELDS(kSelWM16128), UI_CTL_COMBO, uiWMFontFace, &LbCbNormalBitmap, -1, -1, nullptr},
    {16127, UI_FIELDS(kSelWM16127), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16130, UI_FIELDS(kSelWM16130), UI_CTL_EDIT, uiWMFontSizeEdit, &EditTbl_Num_FontSize, -1, -1,
     nullptr},
    {16131, UI_FIELDS(kSelWM16130), UI_CTL_SPIN, uiWMFontSizeSpin, &SpinTbl_FontSize, -1, -1,
     nullptr},
    {16129, UI_FIELDS(kSelWM16129), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16133, UI_FIELDS(kSelWM16133), UI_CTL_COMBO, uiWMFontStyle, &LbCbNormalBitmap, -1, -1,
     nullptr},
    {16132, UI_FIELDS(kSelWM16132), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16108, UI_FIELDS(kSelWM16108), UI_CTL_COMBO, uiCbWMPreviewUpDate, &LbCbNormalBitmapWMShade, -1,
     -1, nullptr},
    {16107, UI_FIELDS(kSelWM16107), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16117, UI_FIELDS(kSelWM16117), UI_CTL_CHECK, uiCheckWMCenter, nullptr, -1, -1, nullptr},
    {16158, UI_FIELDS(kSelWM16158), UI_CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16119, UI_FIELDS(kSelWM16119), UI_CTL_EDIT, uiEditWMPrevewUpDate, &EditTbl_Num_Position, -1,
     -1, nullptr},
    {16120, UI_FIELDS(kSelWM16119), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {16118, UI_FIELDS(kSelWM16118), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16134, UI_FIELDS(kSelWM16134), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16122, UI_FIELDS(kSelWM16122), UI_CTL_EDIT, uiEditWMPrevewUpDate, &EditTbl_Num_Position, -1,
     -1, nullptr},
    {16123, UI_FIELDS(kSelWM16122), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {16121, UI_FIELDS(kSelWM16121), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16135, UI_FIELDS(kSelWM16135), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16112, UI_FIELDS(kSelWM16112), UI_CTL_EDIT, uiEditWMPrevewUpDate, &EditTbl_Num_Angle, -1, -1,
     nullptr},
    {16113, UI_FIELDS(kSelWM16112), UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {16111, UI_FIELDS(kSelWM16111), UI_CTL_SCROLL, nullptr, &ScrollTblAngle, -1, -1, nullptr},
    {16139, UI_FIELDS(kSelWM16139), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16140, UI_FIELDS(kSelWM16140), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16141, UI_FIELDS(kSelWM16141), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16142, UI_FIELDS(kSelWM16142), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {16143, UI_FIELDS(kSelWM16143), UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
    {1090, UI_NO_FIELDS, UI_CTL_BUTTON, uiWMButtonDefault, &ButtonDefault, -1, -1, nullptr},
};
