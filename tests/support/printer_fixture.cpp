#include "printer_fixture.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"

#include <filesystem>
#include <stdexcept>

namespace qt {

PrinterFixture::PrinterFixture(const std::string& modelJson, const std::string& printerName,
                               const std::string& driverName)
    : printer_(W(printerName)), driver_(W(driverName)) {
    Standin_SetSystemRoot(dir_.path().c_str());
    std::filesystem::create_directories(driverDir());
    // A machine has its socket library in the system directory, where a bare
    // module name is looked up.
    // The same holds for the common property-sheet host.
    for (const char* name : {"ws2_32.dll", "compstui.dll"}) {
        const std::string built = buildDir() + "/lib/" + name;
        // Only libraries the build produced are linked; a missing one is skipped silently.
        if (std::filesystem::exists(built))
            std::filesystem::create_symlink(built, dir_.path() + "/system32/" + name);
    }
    std::string error;
    // An empty JSON string selects the default model file from the source tree.
    bool ok = modelJson.empty()
                  ? dddc::compileFile(sourceDir() + "/models/default.json", model_, error)
                  : dddc::compile(modelJson, model_, error);
    // A failure to compile and a failure to write files both throw, carrying the compiler's error
    // text.
    if (!ok || !dddc::writeFiles(model_, driverDir(), error))
        throw std::runtime_error("fixture model: " + error);
    std::u16string dataFile = W(model_.mainName);
    if (!Standin_AddPrinter(printer_.c_str(), driver_.c_str(), dataFile.c_str(), u"LPT1:"))
        throw std::runtime_error("fixture printer could not be installed");
}

PrinterFixture::~PrinterFixture() {
    // The user is made an administrator again and its name cleared, and the registry is reloaded
    // before the system root is cleared.
    Standin_SetUserIsAdministrator(TRUE);
    Standin_SetUserName(nullptr);
    Standin_RegistryReload();
    Standin_SetSystemRoot(nullptr);
}

HANDLE PrinterFixture::open(ACCESS_MASK access) const {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    // OpenPrinterW takes a non-const name, so a copy is passed.
    std::u16string name = printer_;
    // A failed open yields null rather than an unset handle.
    return OpenPrinterW(name.data(), &h, &defaults) ? h : nullptr;
}

bool PrinterFixture::addRendererPrinter(const char16_t* name,
                                        const DEVMODEW* printerDefault) const {
    std::error_code ec;
    // The renderer is copied under the DLL name that pDriverPath names, overwriting an earlier
    // copy; any copy error returns false before a printer is added.
    std::filesystem::copy_file(buildDir() + "/lib/libqovagdi.so", driverDir() + "/qovagdi.dll",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    const std::u16string data = W(model_.mainName);
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = name;
    s.pDriverName = u"Qova XL Driver";
    s.pDataFile = data.c_str();
    s.pDriverPath = u"qovagdi.dll";
    // This printer uses LPT2:, while the fixture's own printer uses LPT1:.
    s.pPortName = u"LPT2:";
    s.pDevMode = printerDefault;
    return Standin_AddPrinterEx(&s) != FALSE;
}

bool PrinterFixture::addUiPrinter(const char16_t* name) const {
    // The first copy that fails returns false, and files copied before it stay in place; the
    // resource library keeps its host name.
    for (const auto& [from, to] :
         {std::pair<const char*, const char*>{"libqovagdi.so", "qovagdi.dll"},
          {"libqovaui.so", "qovaui.dll"},
          {"libqovares.so", "libqovares.so"}}) {
        std::error_code ec;
        std::filesystem::copy_file(buildDir() + "/lib/" + from, driverDir() + "/" + to,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    const std::u16string data = W(model_.mainName);
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = name;
    s.pDriverName = u"Qova XL Driver";
    s.pDataFile = data.c_str();
    s.pDriverPath = u"qovagdi.dll";
    s.pConfigFile = u"qovaui.dll";
    s.pPortName = u"LPT1:";
    return Standin_AddPrinterEx(&s) != FALSE;
}

bool PrinterFixture::sendThroughSpoolSide(const char16_t* name) const {
    std::error_code ec;
    // A link that already exists counts as success, so several printers can be switched within one
    // fixture.
    std::filesystem::create_symlink(buildDir() + "/lib/libqovaspl.so",
                                    driverDir() + "/libqovaspl.so", ec);
    if (ec && ec != std::errc::file_exists) return false;
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &admin, &all)) return false;
    const std::u16string spl = u"libqovaspl.so";
    // The size is in bytes and excludes the terminator: 13 chars give 26 bytes.
    const DWORD rc = SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ,
                                     (LPBYTE)spl.data(), (DWORD)(spl.size() * 2));
    ClosePrinter(admin);
    return rc == ERROR_SUCCESS;
}

std::vector<uint8_t> jobData(DWORD job, ULONG which) {
    DWORD needed = 0;
    // The first call only sizes; if the second call fails, the result is an empty vector.
    Standin_GetJobData(job, which, nullptr, 0, &needed);
    std::vector<uint8_t> out(needed);
    if (!Standin_GetJobData(job, which, out.data(), needed, &needed)) out.clear();
    return out;
}

} // namespace qt
