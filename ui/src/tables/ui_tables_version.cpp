// The control tables of the two version dialogs.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "tables/ui_tables.h"
#include "controls/ui_controls.h"

// Version dialog (template 510).
const UiIdTbl UiIdTblVersion[5] = {
    {1653, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonVerExtra, -1, -1, &SubIdTbl_Admin},
    {1214, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, uiStaticVersionNum, nullptr, -1, -1, &SubIdTbl_Admin},
    {1218, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, &uiStaticString_OS, -1, -1,
     &SubIdTblVerOsName},
    {1217, UI_NO_FIELDS, UI_CTL_STATIC_PICTURE, uiBitmap, nullptr, -1, -1, &SubIdTbl_Admin},
    {-1, UI_FIELDS(DevSelPicPaperLayout), UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
};

// Second version dialog (template 511).
const UiIdTbl UiIdTblBDVersion[5] = {
    {1653, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonVerExtra, -1, -1, &SubIdTbl_Admin},
    {1843, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, uiStaticBDVDriver, nullptr, -1, -1, &SubIdTbl_Admin},
    {1220, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, uiStaticVersionNum, nullptr, -1, -1, &SubIdTbl_Admin},
    {1223, UI_NO_FIELDS, UI_CTL_STATIC_TEXT, nullptr, &uiStaticString_OS, -1, -1,
     &SubIdTblVerOsName},
    {-1, UI_FIELDS(DevSelPicPaperLayout), UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
};
