// What the version, engine-switch and colour-matching suites share: a
// framework over an empty directory, the driver key of a model, printer-data
// values, modal scripts as lambdas and the items of a list or combo.
#pragma once

#include "dialogs/ui_dialogs.h"
#include "support/ui_frame_support.h"

#include "ui/uires.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "standin/user32_lists.h"
#include "win/advapi32.h"
#include "win/commdlg.h"
#include "win/help.h"
#include "win/winspool.h"

#include <cstring>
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
    STANDIN_LIST_ITEM item;
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        out.push_back(item.text);
    return out;
}

// The message boxes shown since the last reset: caption, text.
inline std::vector<std::pair<std::u16string, std::u16string>> boxes() {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    STANDIN_MESSAGEBOX box;
    for (size_t i = 0; Standin_GetMessageBox(i, &box); ++i)
        out.push_back({box.caption ? box.caption : u"", box.text ? box.text : u""});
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

} // namespace dt
