// Help for the pages, child dialogs and nested-sheet pages: the driver's
// help file, its contents, the dialog's topic, and the topic of a control.
#include "frame/ui_frame_help.h"
#include "frame/ui_frame.h"

#include "common/cmn_user.h"

#include "win/help.h"

namespace {

// The session's help file, found once per session; null without one.
const WCHAR* helpFile(HWND hwnd) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hwnd);
    UiData* data = session ? session->uiData : nullptr;
    if (!data || !session->devmode) return nullptr;
    if (!data->helpFile[0] &&
        !uiGetHelpFileName(session->devmode, data->helpFile, UI_HELP_FILE_CHARS)) {
        data->helpFile[0] = 0;
        return nullptr;
    }
    return data->helpFile;
}

} // namespace

int uiHelp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int n) {
    if (n == UI_DLG_NONE) return 0;
    const UiHelpPair* table = uiGetHelpTable(n);
    if (!table) return 0;
    const WCHAR* file = helpFile(hwnd);
    if (!file) return 0;
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = (const NMHDR*)lParam;
        if (!header || header->code != (UINT)PSN_HELP) return 0;
        if (n < UI_TAB_PAGE_COUNT) return WinHelpW(hwnd, file, HELP_FINDER, 0);
        return WinHelpW(hwnd, file, HELP_CONTEXT, (ULONG_PTR)uiGetControlInfoHelpContext(n));
    }
    case WM_HELP: {
        const auto* request = (const HELPINFO*)lParam;
        if (!request) return 0;
        return WinHelpW((HWND)request->hItemHandle, file, HELP_WM_HELP, (ULONG_PTR)table);
    }
    case WM_CONTEXTMENU:
        return WinHelpW((HWND)wParam, file, HELP_CONTEXTMENU, (ULONG_PTR)table);
    default:
        return 0;
    }
}
