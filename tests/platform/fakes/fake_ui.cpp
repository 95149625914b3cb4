// A printer user-interface library for the GDI stand-in's tests: only the
// document events, handed to the test.
#include "fake_ui.h"

namespace {
FAKE_UI_HANDLER g_handler = nullptr;
}

extern "C" __attribute__((visibility("default"))) INT
DrvDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
    return g_handler ? g_handler(printer, hdc, event, cbIn, in, cbOut, out) : DOCUMENTEVENT_SUCCESS;
}

extern "C" __attribute__((visibility("default"))) void FakeUi_SetHandler(FAKE_UI_HANDLER h) {
    g_handler = h;
}
