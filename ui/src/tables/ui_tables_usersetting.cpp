// The control tables of the user-settings page and of its new-setting and
// change-setting dialogs.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "tables/ui_tables.h"
#include "usersettings/ui_usersetting.h"

// User-settings page (template 520).
const UiIdTbl UiIdTblUserSetting[6] = {
    {1400, UI_NO_FIELDS, UI_CTL_LIST, uiUserSettingList, &UiLbCbTblUserSettingConst, -1, -1,
     nullptr},
    {1401, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonUsNewSetting, -1, -1, nullptr},
    {1402, UI_NO_FIELDS, UI_CTL_BUTTON, nullptr, &ButtonUsChangeSetting, -1, -1, nullptr},
    {1403, UI_NO_FIELDS, UI_CTL_BUTTON, uiUserSettingDelete, nullptr, -1, -1, nullptr},
    {1404, UI_NO_FIELDS, UI_CTL_BUTTON, uiUserSettingReaction, nullptr, -1, -1, nullptr},
    {1406, UI_NO_FIELDS, UI_CTL_EDIT, nullptr, nullptr, -1, -1, nullptr},
};

// New-setting dialog (template 521).
const UiIdTbl UiIdTblUsNewSetting[1] = {
    {1411, UI_NO_FIELDS, UI_CTL_EDIT, nullptr, &EditTbl_UsEditComment, -1, -1, nullptr},
};

// Change-setting dialog (template 522).
const UiIdTbl UiIdTblUsChangeSetting[2] = {
    {1412, UI_NO_FIELDS, UI_CTL_EDIT, nullptr, &EditTbl_UsEditComment, -1, -1, nullptr},
    {1411, UI_NO_FIELDS, UI_CTL_EDIT, nullptr, &EditTbl_UsEditComment, -1, -1, nullptr},
};
