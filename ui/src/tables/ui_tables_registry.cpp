// The names of what the rows of the control tables point at: every own
// handler, sub-function callback and record, so that a row can be shown and
// checked by name.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables.h"
#include "tables/ui_tables_handlers.h"
#include "controls/ui_controls.h"
#include "usersettings/ui_usersetting.h"

// Pairs a function with its own spelling through the # operator, so the stored name always matches
// the identifier passed. The function name decays to its pointer inside the aggregate.
#define UI_NAME(x)                                                                                 \
    { x, #x }
// Takes the record's address, so records are later matched by address only; a copy of a record at
// another address gets no name.
#define UI_RECORD(x)                                                                               \
    { &x, #x }

// Lists row handlers, including ones declared outside ui_tables_handlers.h such as uiBitmap,
// uiEditZoom, the user-settings handlers and the version statics. A handler a table uses but this
// list omits gets nullptr from uiTableNameOf.
const UiHandlerName uiHandlerNames[] = {
    UI_NAME(uiBitmap),
    UI_NAME(uiBmpTransParency),
    UI_NAME(uiEditZoom),
    UI_NAME(uiMargify),
    UI_NAME(uiPoInputPaper),
    UI_NAME(uiPoOutputPaper),
    UI_NAME(uiPoVersion),
    UI_NAME(uiGrDocType),
    UI_NAME(uiGrDTComment),
    UI_NAME(uiWMPreview),
    UI_NAME(uiWMComment),
    UI_NAME(uiWMStringsEdit),
    UI_NAME(uiListWMDispStrings),
    UI_NAME(uiButtonWMRegist),
    UI_NAME(uiButtonWMDelRegist),
    UI_NAME(uiWMFontFace),
    UI_NAME(uiWMFontSizeEdit),
    UI_NAME(uiWMFontSizeSpin),
    UI_NAME(uiWMFontStyle),
    UI_NAME(uiCbWMPreviewUpDate),
    UI_NAME(uiCheckWMCenter),
    UI_NAME(uiEditWMPrevewUpDate),
    UI_NAME(uiWMButtonDefault),
    UI_NAME(uiUserSettingList),
    UI_NAME(uiUserSettingDelete),
    UI_NAME(uiUserSettingReaction),
    UI_NAME(uiStaticVersionNum),
    UI_NAME(uiStaticBDVDriver),
    UI_NAME(uiMarginValiLimit),
    UI_NAME(uiMarginValiUnit),
};
// std::size reads the length of the unsized array, so the count follows additions without a
// separate edit.
const size_t uiHandlerNameCount = std::size(uiHandlerNames);

// Sub-function callbacks; two of them, uiStaticStringSetString and uiHVCSelectFuncID, are not
// declared in ui_tables_handlers.h.
const UiCallbackName uiCallbackNames[] = {
    UI_NAME(uiStaticStringSetString),
    UI_NAME(uiMarkerOHPCnst),
    UI_NAME(uiMarkerMarginCnst),
    UI_NAME(uiMarkerNupCnst),
    UI_NAME(uiColorDTFCnst),
    UI_NAME(uiConstSelectFuncID),
    UI_NAME(uiShowWindow),
    UI_NAME(uiShowWindowBannerTitle),
    UI_NAME(uiShowWindowExLayout),
    UI_NAME(uiHVCSelectFuncID),
};
const size_t uiCallbackNameCount = std::size(uiCallbackNames);

// Records of many types are stored as const void*, so one list can mix binding arrays, list and
// radio tables, sub-functions, sub-tables and button descriptions.
const UiRecordName uiRecordNames[] = {
    // Binding arrays shared by several tables.
    UI_RECORD(DevSelInitConst),
    UI_RECORD(DevSelOptList),
    UI_RECORD(DevSelPicPaperLayout),
    // List descriptions and radio groups.
    UI_RECORD(LbCbNormalBitmap),
    UI_RECORD(LbCbNormalBitmapWMShade),
    UI_RECORD(UiLbCbTblIntConst),
    UI_RECORD(LbCbTblIntConstSet),
    UI_RECORD(LbCbOptLst),
    UI_RECORD(UiLbCbTblUserSettingConst),
    UI_RECORD(UiRadioTblFnt),
    UI_RECORD(UiRadioTbleWMRound),
    UI_RECORD(UiRadioTblClrEachObj),
    UI_RECORD(UiRadioTblInsertSheetType),
    UI_RECORD(UiRadioTblOrient),
    UI_RECORD(UiRadioTblExtraLayout),
    UI_RECORD(UiRadioTblBookletDir),
    UI_RECORD(UiRadioTblMgn),
    UI_RECORD(UiRadioTblMsiOrient),
    // Help texts, pictures and static texts.
    UI_RECORD(HelpStrIntHelp),
    UI_RECORD(HelpStrMSIHelp),
    UI_RECORD(uiStatBmpJvLogo),
    UI_RECORD(uiStatBmpBrightdesk),
    UI_RECORD(uiStaticString_OS),
    // Sub-function user data, sub-functions and sub-tables.
    UI_RECORD(ShowWindowUserName),
    UI_RECORD(ShowWindowHostName),
    UI_RECORD(ShowWindowBannerTitle),
    UI_RECORD(ConstSelectInitConstSet),
    UI_RECORD(ExLayoutMNup),
    UI_RECORD(ExLayoutRensha),
    UI_RECORD(ExLayoutPoster),
    UI_RECORD(ExLayoutBooklet),
    UI_RECORD(SubFuncVerOsName),
    UI_RECORD(SubFuncCnstOHP),
    UI_RECORD(SubFuncCnstMargin),
    UI_RECORD(SubFuncCnstNup),
    UI_RECORD(SubFuncCnstDocType),
    UI_RECORD(SubFuncInitConstSet),
    UI_RECORD(SubFuncInitUserName),
    UI_RECORD(SubFuncInitHostName),
    UI_RECORD(SubFuncInitBannerTitle),
    UI_RECORD(SubFuncClrtHVC),
    UI_RECORD(SubFuncInitMNup),
    UI_RECORD(SubFuncInitRensha),
    UI_RECORD(SubFuncInitPoster),
    UI_RECORD(SubFuncInitBooklet),
    UI_RECORD(SubIdTbl_Admin),
    UI_RECORD(SubIdTblVerOsName),
    UI_RECORD(SubIdTblCnstOHP),
    UI_RECORD(SubIdTblCnstMargin),
    UI_RECORD(SubIdTblCnstNup),
    UI_RECORD(SubIdTblCnstDocType),
    UI_RECORD(SubIdTblInitConstSet),
    UI_RECORD(SubIdTblInitUserName),
    UI_RECORD(SubIdTblInitHostName),
    UI_RECORD(SubIdTblInitBannerTitle),
    UI_RECORD(SubIdTblClrtHVC),
    UI_RECORD(SubIdTblInitMNup),
    UI_RECORD(SubIdTblInitRensha),
    UI_RECORD(SubIdTblInitPoster),
    UI_RECORD(SubIdTblInitBooklet),
    // Edit, spin and scroll descriptions.
    UI_RECORD(StrCheckUserName),
    UI_RECORD(StrCheckHostName),
    UI_RECORD(StrCheckBannerTitle),
    UI_RECORD(StrCheckWMStrings),
    UI_RECORD(EditTbl_Num_Unsigned),
    UI_RECORD(EditTbl_Num_Signed),
    UI_RECORD(EditTbl_Num_Float),
    UI_RECORD(EditTbl_Num_Zoom),
    UI_RECORD(EditTbl_Num_MNup),
    UI_RECORD(EditTbl_Num_FontSize),
    UI_RECORD(EditTbl_Num_Position),
    UI_RECORD(EditTbl_Num_Angle),
    UI_RECORD(EditTbl_DTComment),
    UI_RECORD(EditTbl_UsEditComment),
    UI_RECORD(EditStrWMStrings),
    UI_RECORD(EditIntUserName),
    UI_RECORD(EditIntHostName),
    UI_RECORD(EditIntBannerTitle),
    UI_RECORD(SpinTbl_Common),
    UI_RECORD(SpinTbl_FontSize),
    UI_RECORD(ScrollTbl),
    UI_RECORD(ScrollTblColor),
    UI_RECORD(ScrollTblAngle),
    // Push-button descriptions.
    UI_RECORD(ButtonPprVersion),
    UI_RECORD(ButtonPprExtraLayout),
    UI_RECORD(ButtonPprHomePage),
    UI_RECORD(ButtonPprOhpSheet),
    UI_RECORD(ButtonPprMargin),
    UI_RECORD(ButtonGrpColor),
    UI_RECORD(ButtonGrpProfile),
    UI_RECORD(ButtonGrpDetAll),
    UI_RECORD(ButtonWMPreview),
    UI_RECORD(ButtonWMRegist),
    UI_RECORD(ButtonDefault),
    UI_RECORD(ButtonIntSubFont),
    UI_RECORD(ButtonIntUserDef),
    UI_RECORD(ButtonUsNewSetting),
    UI_RECORD(ButtonUsChangeSetting),
    UI_RECORD(ButtonVerExtra),
};
const size_t uiRecordNameCount = std::size(uiRecordNames);

#undef UI_NAME
#undef UI_RECORD

// Linear scan that returns the first matching name, so a duplicate entry later in the list is
// never reached. With a null handler the check inside the loop fails on every entry, so the whole
// list is walked and nullptr is returned.
const char* uiTableNameOf(UiRowHandler handler) {
    for (const UiHandlerName& n : uiHandlerNames)
        if (handler && n.handler == handler) return n.name;
    return nullptr;
}

// Chosen over the other overloads by the sub-function pointer type, so a sub-function name
// resolves here and a row-handler name above. A bare nullptr argument converts equally to all
// three parameter types and is ambiguous, so callers pass a typed pointer.
const char* uiTableNameOf(UiSubFuncProc callback) {
    for (const UiCallbackName& n : uiCallbackNames)
        if (callback && n.callback == callback) return n.name;
    return nullptr;
}

// Any object pointer converts implicitly to const void*, so every record kind can be looked up
// here. Function pointers do not convert implicitly and so reach only the two overloads above.
const char* uiTableNameOf(const void* record) {
    for (const UiRecordName& n : uiRecordNames)
        if (record && n.record == record) return n.name;
    return nullptr;
}
