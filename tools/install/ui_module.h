// qovaui loaded as the spooler and applications load it: by path with
// LoadLibraryW (which starts it), and its printer-interface entry points
// bound by name.
#pragma once

#include "ui/printer_ui.h"

#include "win/types.h"

#include <string>

namespace qinst {

class UiModule {
  public:
    explicit UiModule(const std::u16string& path);
    ~UiModule();
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;

    // Loaded, started and every entry point found.
    bool ready() const { return module_ && !missing_; }
    bool loaded() const { return module_ != nullptr; }
    // The first entry point the library does not export, or null.
    const char* missing() const { return missing_; }
    HMODULE module() const { return module_; }

    PFN_DrvDeviceCapabilities DrvDeviceCapabilities = nullptr;
    PFN_DevQueryPrintEx DevQueryPrintEx = nullptr;
    PFN_DrvConvertDevMode DrvConvertDevMode = nullptr;
    PFN_DrvUpgradePrinter DrvUpgradePrinter = nullptr;
    PFN_DrvPrinterEvent DrvPrinterEvent = nullptr;
    PFN_DrvDocumentProperties DrvDocumentProperties = nullptr;
    PFN_DrvDocumentPropertySheets DrvDocumentPropertySheets = nullptr;
    PFN_DrvDevicePropertySheets DrvDevicePropertySheets = nullptr;
    PFN_DrvAdvancedDocumentProperties DrvAdvancedDocumentProperties = nullptr;
    PFN_PrinterProperties PrinterProperties = nullptr;

  private:
    template <class F> void bind(F& f, const char* name);

    HMODULE module_ = nullptr;
    const char* missing_ = nullptr;
};

} // namespace qinst
