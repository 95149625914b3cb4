// A printer made ready as the tools that play the application want it: the
// driver files brought up to date in the system root, the printer added on
// first use, and its user interface loaded, all under the root's install
// lock so that runs that start together install once.
#pragma once

#include "ui_module.h"

#include "win/types.h"

#include <memory>
#include <string>

namespace qinst {

// The driver and the port of the printers the tools add.
constexpr char16_t kDriverName[] = u"Qova XL Driver";
constexpr char16_t kPort[] = u"LPT1:";

struct PrinterSetup {
    std::string buildDir; // the libraries (lib/) and the compiled model (models/)
    std::string root;     // the system root, set already
    std::u16string printer;
    bool install = false; // a printer of this name is added when the root has none
};

// A printer opened for use, closed when it goes.
struct OpenedPrinter {
    HANDLE handle = nullptr;
    OpenedPrinter() = default;
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    ~OpenedPrinter();
};

// Opens the printer with PRINTER_ACCESS_USE; false when the spooler refuses.
bool openPrinter(const std::u16string& name, OpenedPrinter& p);

// The printers of the system root, as the spooler keeps them, in words:
// "no printer is installed", "the installed printer is "A"", ...
std::string installedPrinters();

// The user interface that the printer's driver names (its configuration
// file); false when the driver names none.
bool interfacePath(HANDLE printer, std::u16string& ui);

// The resource library beside a user interface, where the interface finds it.
std::u16string resourcesBeside(const std::u16string& ui);

// When this process found the registry's store damaged (or unreadable) and
// set it aside, so that every stored setting (the printers, their data, the
// user settings and stamps) started afresh: the sentence that says so and
// names the file kept; else "". Said once; readyPrinter forgets what came
// before it.
std::string storeResetReport();

// Under the install lock: the driver files brought up to date, the printer
// added when it is new (`installed` tells) and initialised, or upgraded when
// its files were replaced, and its user interface loaded with every entry
// point. Null with a message naming what failed.
std::unique_ptr<UiModule> readyPrinter(const PrinterSetup& setup, bool& installed,
                                       std::string& error);

} // namespace qinst
