/*
 * Makes a printer ready for the tools. readyPrinter clears any earlier set-aside report and takes
 * the root's install lock, then calls preparePrinter. preparePrinter installs the driver files,
 * opens the printer or adds it, finds the user-interface library through the driver's level-2
 * info, loads it, and initialises or upgrades the printer. The InstallLock is a local of
 * readyPrinter, so all of this runs while the lock is held; the returned UiModule outlives the
 * lock. installedPrinters, interfacePath and resourcesBeside are helpers for messages and paths,
 * and storeResetReport turns the registry's set-aside file name into a sentence.
 */
#include "printer_setup.h"

#include "driver_install.h"
#include "install_lock.h"
#include "wide_text.h"

#include "standin/advapi32.h"
#include "win/advapi32.h"
#include "win/winspool.h"

#include <algorithm>
#include <vector>

namespace qinst {

OpenedPrinter::~OpenedPrinter() {
    if (handle) ClosePrinter(handle);
}

bool openPrinter(const std::u16string& name, OpenedPrinter& p) {
    // OpenPrinterW takes a non-const name pointer, so the const name is copied into a local that
    // can lend one.
    std::u16string n = name;
    // No data type and no DEVMODE: the printer is opened with its own defaults and only
    // PRINTER_ACCESS_USE.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    return OpenPrinterW(n.data(), &p.handle, &defaults);
}

namespace {

// The driver files brought up to date, the printer added when it is new, and
// its user interface loaded. A new printer is initialised; an existing one is
// upgraded when its files were replaced.
std::unique_ptr<UiModule> preparePrinter(const PrinterSetup& r, bool& installed,
                                         std::string& error) {
    DriverFiles files;
    if (!installDriverFiles(r.buildDir, r.root, files, error)) return nullptr;
    OpenedPrinter p;
    // A failed open means the printer is missing. Without `install` the message lists what the
    // root does have; with it the printer is added.
    if (!openPrinter(r.printer, p)) {
        if (!r.install) {
            error = "the printer \"" + toUtf8(r.printer) + "\" is not installed; " +
                    installedPrinters();
            return nullptr;
        }
        // The printer is opened again after adding it, so that p.handle refers to the new printer.
        // When addPrinter fails without a message, or the reopen fails, the fallback text below
        // fills `error`.
        if (!addPrinter(r.printer, kDriverName, kPort, files, error) ||
            !openPrinter(r.printer, p)) {
            if (error.empty()) error = "cannot open the new printer";
            return nullptr;
        }
        // `installed` turns true only when the printer is added here, and that choice later
        // selects initialisation over upgrade.
        installed = true;
    }
    std::u16string uiPath;
    if (!interfacePath(p.handle, uiPath)) {
        error = "the printer " + toUtf8(r.printer) + " names no driver files";
        return nullptr;
    }
    auto ui = std::make_unique<UiModule>(uiPath);
    // ready() needs the library loaded and every entry point bound. missing() then tells an absent
    // export apart from a library that did not load.
    if (!ui->ready()) {
        error = ui->missing() ? std::string("the user interface does not export ") + ui->missing()
                              : "cannot load the user interface " + toUtf8(uiPath);
        return nullptr;
    }
    // A printer added in this run is initialised. An existing one is upgraded only when
    // installDriverFiles replaced files, and is otherwise left as it is.
    bool ok = installed       ? initialisePrinter(*ui, r.printer, error)
              : files.changed ? upgradePrinter(*ui, r.printer, error)
                              : true;
    // On failure `ui` is destroyed here, which frees the loaded library.
    return ok ? std::move(ui) : nullptr;
}

} // namespace

std::string installedPrinters() {
    HKEY key = nullptr;
    std::vector<std::string> names;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        // Subkeys are read by index until RegEnumKeyExW returns anything but success, which
        // includes running out of items.
        for (DWORD i = 0;; ++i) {
            WCHAR name[256];
            // `chars` goes in as the buffer size and comes back as the name's length without its
            // terminator; the min keeps the length within the buffer. For example, a 10-character
            // name gives chars = 10.
            DWORD chars = 256;
            if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            std::string quoted(1, '"');
            quoted += toUtf8(std::u16string(name, std::min<DWORD>(chars, 255)));
            quoted += '"';
            names.push_back(std::move(quoted));
        }
        RegCloseKey(key);
    }
    if (names.empty()) return "no printer is installed";
    // The wording follows the count: one name takes "printer is", several take "printers are",
    // joined with ", ".
    std::string out =
        names.size() == 1 ? "the installed printer is " : "the installed printers are ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += names[i];
    }
    return out;
}

bool interfacePath(HANDLE printer, std::u16string& ui) {
    DWORD needed = 0;
    // The first call only asks for the needed size. A size of zero means there is no driver info,
    // and the second call fills the buffer.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed))
        return false;
    auto* info = (DRIVER_INFO_2W*)buf.data();
    // The driver must name both its driver path and its configuration file; the configuration file
    // is the user interface returned.
    if (!info->pDriverPath || !info->pConfigFile) return false;
    ui = info->pConfigFile;
    return true;
}

std::u16string resourcesBeside(const std::u16string& ui) {
    const size_t cut = ui.find_last_of(u"\\/");
    return (cut == std::u16string::npos ? std::u16string() : ui.substr(0, cut + 1)) +
           toWide(kResourceLibrary);
}

std::string storeResetReport() {
    char kept[4096];
    // False means nothing was set aside, and the report is then empty; otherwise `kept` receives
    // the kept file's path.
    if (!Standin_RegistryStoreSetAside(kept, sizeof kept)) return {};
    std::string bad = kept, store = bad;
    // The store's own name is the kept name without a trailing ".bad". For example, "store.bad"
    // gives "store"; a name of exactly ".bad" stays as it is.
    if (store.size() > 4 && store.compare(store.size() - 4, 4, ".bad") == 0)
        store.resize(store.size() - 4);
    return "the stored settings in " + store +
           " could not be read and were reset; the damaged file is kept as " + bad;
}

std::unique_ptr<UiModule> readyPrinter(const PrinterSetup& setup, bool& installed,
                                       std::string& error) {
    // Reset first, so that every failing return leaves `installed` false.
    installed = false;
    // A store set aside earlier in this process is not this run's to tell.
    Standin_RegistryStoreSetAside(nullptr, 0);
    // The lock is held until this function returns, after preparePrinter has finished.
    InstallLock lock;
    if (!lock.take(setup.root, error)) return nullptr;
    return preparePrinter(setup, installed, error);
}

} // namespace qinst
