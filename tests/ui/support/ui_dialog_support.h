// What the suites of the device page's modal dialogs share: a dialog run
// modally over a session with a script acting as the user, the message
// boxes it showed, and the driver's help file registered for the model.
#pragma once

#include "support/ui_frame_support.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "standin/user32.h"
#include "win/advapi32.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dt {

// Runs dialog `templateId` with `proc` over the session; `script` acts once
// it is shown. What the script leaves open is cancelled. Answers what
// DialogBoxParamW answers.
inline INT_PTR runDialog(int templateId, DLGPROC proc, ft::Session& s,
                         std::function<void(HWND)> script) {
    Standin_ResetMessageBoxes();
    Standin_SetModalScriptFor(
        templateId,
        [](HWND w, const STANDIN_MODAL_INFO*, void* context) {
            (*static_cast<std::function<void(HWND)>*>(context))(w);
        },
        &script);
    HWND owner = CreateWindowExW(0, u"Static", u"Sheet", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    INT_PTR r =
        DialogBoxParamW(ghInstance, MAKEINTRESOURCEW(templateId), owner, proc, (LPARAM)s.lp);
    Standin_SetModalScript(nullptr, nullptr);
    DestroyWindow(owner);
    return r;
}

inline std::u16string text(UINT id) {
    WCHAR b[512] = {};
    LoadStringW(ghInstance, id, b, 512);
    return b;
}

struct Box {
    std::u16string caption, text;
    UINT type;
};
inline std::vector<Box> boxes() {
    std::vector<Box> out;
    STANDIN_MESSAGEBOX b{};
    for (size_t i = 0; Standin_GetMessageBox(i, &b); ++i)
        out.push_back({b.caption, b.text, b.type});
    return out;
}

inline std::vector<std::u16string> listLines(HWND control) {
    std::vector<std::u16string> out;
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        out.push_back(item.text);
    return out;
}

inline int selectedLine(HWND control) {
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        if (item.selected) return (int)i;
    return -1;
}

inline STANDIN_WINDOW_INFO info(HWND w) {
    STANDIN_WINDOW_INFO i{};
    Standin_WindowInfo(w, 0, &i);
    return i;
}

// A picture of the dialog as painted, under the build tree's pictures/.
inline bool snapshot(HWND dialog, const std::string& name) {
    std::string dir = qt::buildDir() + "/pictures";
    std::filesystem::create_directories(dir);
    return Standin_SnapshotWindow(dialog, (dir + "/" + name + ".png").c_str()) != FALSE;
}

// The "Help File" value for the DEVMODE's model, as the driver's
// installation writes it.
inline void registerHelpFile(const VrmDevmode* dm, const WCHAR* file) {
    std::u16string model(dm->modelName, 32);
    model.resize(std::char_traits<char16_t>::length(model.c_str()));
    std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT "
                          u"x86\\Drivers\\Version-2\\" +
                          model;
    HKEY key = nullptr;
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, path.c_str(), TRUE, &key),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Help File", 0, REG_SZ, (const BYTE*)file,
                   DWORD((std::char_traits<char16_t>::length(file) + 1) * 2));
    RegCloseKey(key);
}

} // namespace dt
