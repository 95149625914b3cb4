// What the fake user-interface library (libqova_fake_ui.so) offers its
// tests: its DrvDocumentEvent hands every event to the handler the test set,
// and answers DOCUMENTEVENT_SUCCESS while none is set.
#pragma once

#include "win/docevent.h"

typedef INT (*FAKE_UI_HANDLER)(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in,
                               ULONG cbOut, PVOID out);
typedef void (*FAKE_UI_SET_HANDLER)(FAKE_UI_HANDLER handler);
