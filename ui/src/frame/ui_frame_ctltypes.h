// The control types a row of a control table names: each type has its
// handler in the table of types, except the picture types, whose rows name
// their own.
#pragma once

enum UiControlType : int {
    UI_CTL_PICTURE = 0, // picture or custom: the row names its handler
    UI_CTL_COMBO = 1,
    UI_CTL_LIST = 2,
    UI_CTL_STATIC_PICTURE = 3, // the row names its handler
    UI_CTL_EDIT = 4,
    UI_CTL_RADIO = 5,
    UI_CTL_BUTTON = 6,
    UI_CTL_CHECK = 7,
    UI_CTL_SCROLL = 8,
    UI_CTL_SPIN = 9,
    UI_CTL_STATIC_TEXT = 10,
    UI_CTL_HELP_TEXT = 11,
};
