// What the fake user-interface library (libqova_fake_ui.so) offers its
// tests: its DrvDocumentEvent hands every event to the handler the test set,
// and answers DOCUMENTEVENT_SUCCESS while none is set. Its document and
// printer sheets are small sheets of test templates with the control ids
// below (see fake_ui_sheets.cpp).
#pragma once

#include "win/docevent.h"

typedef INT (*FAKE_UI_HANDLER)(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in,
                               ULONG cbOut, PVOID out);
typedef void (*FAKE_UI_SET_HANDLER)(FAKE_UI_HANDLER handler);

// The document sheet's page "Copies": dmCopies in an edit with an up-down
// control (1 to 99; a page holding another number cannot be left) and
// dmOrientation in two radio buttons; "More..." opens a dialog whose OK sets
// the copies, "Check..." asks a Yes/No question and shows the answer.
#define FAKE_UI_COPIES_LABEL 1000
#define FAKE_UI_COPIES 1001
#define FAKE_UI_COPIES_SPIN 1002
#define FAKE_UI_PORTRAIT 1011
#define FAKE_UI_LANDSCAPE 1012
#define FAKE_UI_COLLATE 1013
#define FAKE_UI_MORE 1020
#define FAKE_UI_CHECK 1021
#define FAKE_UI_CHECKED 1022
#define FAKE_UI_HIDDEN 1030
#define FAKE_UI_DISABLED 1031
// The dialog of "More...".
#define FAKE_UI_MORE_COPIES 3001
// The page "Lists": a list of 30 items, a combo of three papers, a scroll
// bar (0 to 100 at 10) and a tree of trays; none bound to a field.
#define FAKE_UI_LIST 2001
#define FAKE_UI_COMBO 2002
#define FAKE_UI_SCROLL 2003
#define FAKE_UI_TREE 2004
// The printer sheet's page "Device": the printer data's time out.
#define FAKE_UI_TIMEOUT_LABEL 4000
#define FAKE_UI_TIMEOUT 4001
