// What the suites of the dialogs with their own windows share: a framework
// over an empty directory, a dialog run modally over a session with a script
// acting as the user, the driver key of a model and the driver's help file,
// printer-data values, the message boxes shown, the lines of a list or
// combo, resource texts and pictures of a dialog.
#pragma once

#include "dialogs/ui_dialogs.h"
#include "support/ui_frame_support.h"

#include "ui/uires.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "standin/user32.h"
#include "standin/user32_lists.h"
#include "win/advapi32.h"
#include "win/commdlg.h"
#include "win/help.h"
#include "win/winspool.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dt {

inline constexpr char16_t kDrivers[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
    u"NT x86\\Drivers\\Version-2\\";

// A value of the driver key of `model`; a null `data` removes it.
inline void driverValue(const std::u16string& model, const WCHAR* name, DWORD type,
                        const void* data, DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, (kDrivers + model).c_str(), TRUE, &key),
              ERROR_SUCCESS);
    if (data)
        RegSetValueExW(key, name, 0, type, (const BYTE*)data, bytes);
    else
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

inline void setModel(ft::Session& s, const std::u16string& name) {
    std::memset(s.dm()->modelName, 0, sizeof s.dm()->modelName);
    std::memcpy(s.dm()->modelName, name.data(), std::min(name.size(), size_t(31)) * 2);
}

// The printer's data value `name`; a null `data` deletes it.
inline void printerValue(const qt::PrinterFixture& fx, const WCHAR* name, DWORD type,
                         const void* data, DWORD bytes) {
    HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
    if (data)
        ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)name, type, (LPBYTE)data, bytes), ERROR_SUCCESS);
    else
        DeletePrinterDataW(admin, (LPWSTR)name);
    ClosePrinter(admin);
}

// A modal script as a lambda: every modal window, by kind, re-entrantly.
using Script = std::function<void(HWND, const STANDIN_MODAL_INFO&)>;
inline void runScript(HWND w, const STANDIN_MODAL_INFO* info, void* context) {
    (*static_cast<Script*>(context))(w, *info);
}
inline void setScript(Script& script) {
    Standin_SetModalScript(runScript, &script);
}

inline std::vector<std::u16string> items(HWND control) {
    std::vector<std::u16string> out;
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        out.push_back(item.text);
    return out;
}

inline std::u16string resourceText(int id) {
    WCHAR text[512] = {};
    LoadStringW(ghInstance, (UINT)id, text, 512);
    return text;
}

// A framework over an empty directory, for the dialogs with their own
// procedures.
struct Frame : ::testing::Test {
    UiControlInfo directory[UI_DIALOG_COUNT];
    void SetUp() override {
        ft::startFrame(directory, [](UiControlInfo(&)[UI_DIALOG_COUNT]) {});
        Standin_ResetMessageBoxes();
    }
    void TearDown() override {
        Standin_ResetMessageBoxes();
        ft::endFrame();
    }
};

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

// The message boxes shown since the last reset: caption, text, type.
struct Box {
    std::u16string caption, text;
    UINT type;
};
inline std::vector<Box> boxes() {
    std::vector<Box> out;
    STANDIN_MESSAGEBOX b{};
    for (size_t i = 0; Standin_GetMessageBox(i, &b); ++i)
        out.push_back({b.caption ? b.caption : u"", b.text ? b.text : u"", b.type});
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
