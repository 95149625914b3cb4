/*
 * Loads the user-interface library by path and binds each printer-interface entry point by name.
 * bind records only the first name that fails, so missing() reports a single name. When loading
 * fails, nothing is bound and every pointer stays null.
 */
#include "ui_module.h"

#include "win/kernel32.h"

namespace qinst {

template <class F> void UiModule::bind(F& f, const char* name) {
    f = GetProcAddressAs<F>(module_, name);
    if (!f && !missing_) missing_ = name;
}

UiModule::UiModule(const std::u16string& path) {
    module_ = LoadLibraryW(path.c_str());
    // A failed load leaves missing_ null, so the caller tells this case apart through loaded() or
    // missing().
    if (!module_) return;
    bind(DrvDeviceCapabilities, "DrvDeviceCapabilities");
    bind(DevQueryPrintEx, "DevQueryPrintEx");
    bind(DrvConvertDevMode, "DrvConvertDevMode");
    bind(DrvUpgradePrinter, "DrvUpgradePrinter");
    bind(DrvPrinterEvent, "DrvPrinterEvent");
    bind(DrvDocumentProperties, "DrvDocumentProperties");
    bind(DrvDocumentPropertySheets, "DrvDocumentPropertySheets");
    bind(DrvDevicePropertySheets, "DrvDevicePropertySheets");
    bind(DrvAdvancedDocumentProperties, "DrvAdvancedDocumentProperties");
    bind(PrinterProperties, "PrinterProperties");
}

UiModule::~UiModule() {
    if (module_) FreeLibrary(module_);
}

} // namespace qinst
