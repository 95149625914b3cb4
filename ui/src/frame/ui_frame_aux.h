// The aux records of the edit and push-button rows, which the framework
// reads as well as their handlers: the text check and description of an
// edit, the dialogs a button opens and its kind.
#pragma once

#include "win/user32.h"

// The text check of a text edit row.
struct EditStrInt {
    char low, high; // the allowed range, high 0: no character check
    char reserved[2];
    const char* allowed; // further allowed characters, or null
    int warning;         // string of the warning box, -1 none
    int reserved2;
};

// The description of an edit row (its aux record), shared by every row that
// uses it.
struct EditTbl {
    WORD flags; // UI_EDIT_* bits
    WORD places;
    WORD maxLength;
    WORD reserved;
    int busy;       // run time: the row commits its text
    int suppressed; // run time: the paired spin control changes the value
    const EditStrInt* textCheck;
    int reserved2;
};
constexpr WORD UI_EDIT_NUMBER = 0x0001;
constexpr WORD UI_EDIT_TRUNCATE = 0x0002;
constexpr WORD UI_EDIT_DECIMAL = 0x0010;
constexpr WORD UI_EDIT_TENFOLD = 0x0020;
constexpr WORD UI_EDIT_SIGNED = 0x0100;
constexpr WORD UI_EDIT_UNSIGNED = 0x0200;
constexpr WORD UI_EDIT_NO_BLANK = 0x1000;
// Live: the row commits on every change of its text, and the refresh its
// own change causes does not rewrite it.
constexpr WORD UI_EDIT_LIVE = 0x2000;

// Push-button descriptions (the aux record of a type-6 row).
struct DialogInfo {
    int templateId;
    DLGPROC proc;
    int dlgNo; // compared only with -1: the dialog has no control table
    int reserved[2];
};
enum UiButtonKind : int {
    UI_BTN_OWN = 0,
    UI_BTN_OK = 1,
    UI_BTN_CANCEL = 2,
    UI_BTN_DEFAULT = 3,
    UI_BTN_DIALOG = 4,
    UI_BTN_SHEET = 5,
    UI_BTN_DOCUMENT = 6,
    UI_BTN_HELP = 7,
};
struct ButtonInfo {
    int kind;
    const DialogInfo* dialogs; // kinds 4 and 5
    WORD count;                // kinds 4 and 5: dialogs; kind 6: string of the document
    int startTemplate;         // kind 5: page shown first; -1 otherwise
    int check;                 // 1: check the field below before opening
    int ddmid;
};
