// libqovaui.so loaded by its path and started as the Windows loader would
// start it, with every printer-interface entry point bound by name.
#pragma once

#include "test_support.h"

#include "ui/printer_ui.h"

#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <string>

namespace qt {

// Owns one loaded module, and copying is deleted so that the detach call and FreeLibrary each run
// only once for it.
class UiLibrary {
  public:
    // When LoadLibraryW fails, every entry pointer stays null and attached_ stays FALSE, so
    // ready() is false and the destructor does nothing.
    explicit UiLibrary(const std::string& path = buildDir() + "/lib/libqovaui.so") {
        std::u16string wide = W(path);
        module_ = LoadLibraryW(wide.c_str());
        if (!module_) return;
        // The pointers are bound before the attach call so DllInitialize is known; a missing
        // export adds a test failure but leaves the others bound.
        bind(DllInitialize, "DllInitialize");
        bind(DrvDeviceCapabilities, "DrvDeviceCapabilities");
        bind(DevQueryPrintEx, "DevQueryPrintEx");
        bind(DrvConvertDevMode, "DrvConvertDevMode");
        bind(DrvUpgradePrinter, "DrvUpgradePrinter");
        bind(DrvPrinterEvent, "DrvPrinterEvent");
        bind(DrvDocumentProperties, "DrvDocumentProperties");
        // attached_ keeps the attach result, and only a nonzero result leads to the detach call.
        if (DllInitialize) attached_ = DllInitialize(module_, DLL_PROCESS_ATTACH, nullptr);
    }
    ~UiLibrary() {
        // Detach runs before FreeLibrary because the entry point lives in the module.
        if (attached_) DllInitialize(module_, DLL_PROCESS_DETACH, nullptr);
        if (module_) FreeLibrary(module_);
    }
    UiLibrary(const UiLibrary&) = delete;
    UiLibrary& operator=(const UiLibrary&) = delete;

    // Loaded, started and every entry point found.
    bool ready() const {
        // DllInitialize needs no check here, since attached_ can be true only if it was bound.
        return attached_ && DrvDeviceCapabilities && DevQueryPrintEx && DrvConvertDevMode &&
               DrvUpgradePrinter && DrvPrinterEvent && DrvDocumentProperties;
    }
    HMODULE module() const { return module_; }

    PFN_DllInitialize DllInitialize = nullptr;
    PFN_DrvDeviceCapabilities DrvDeviceCapabilities = nullptr;
    PFN_DevQueryPrintEx DevQueryPrintEx = nullptr;
    PFN_DrvConvertDevMode DrvConvertDevMode = nullptr;
    PFN_DrvUpgradePrinter DrvUpgradePrinter = nullptr;
    PFN_DrvPrinterEvent DrvPrinterEvent = nullptr;
    PFN_DrvDocumentProperties DrvDocumentProperties = nullptr;

  private:
    template <class F> void bind(F& f, const char* name) {
        // The looked-up procedure is cast through void* to the typed pointer F.
        f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(f, nullptr) << "libqovaui.so does not export " << name;
    }

    HMODULE module_ = nullptr;
    BOOL attached_ = FALSE;
};

} // namespace qt
