/*
 * Installs the build's compiled model and libraries into a system root and registers a printer on
 * them. installDriverFiles first opens the model through the device-data reader to learn its
 * linked file. It then copies the model, the linked file, the presets, the core libraries, any
 * helpers and the system libraries, each through copyIn. copyIn skips a file with identical bytes
 * and otherwise sets DriverFiles.changed. The filled DriverFiles feeds addPrinter, and
 * initialisePrinter then sends the initialise event and the upgrade through the loaded UI module.
 */
#include "driver_install.h"

#include "wide_text.h"

#include "common/ddd.h"

#include "win/kernel32.h"
#include "win/winspool.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include "standin/winspool.h"

namespace fs = std::filesystem;

namespace qinst {
namespace {

constexpr char kModelFile[] = "QOVAXL.DDD";
constexpr char kRenderer[] = "libqovagdi.so";
constexpr char kUserInterface[] = "libqovaui.so";
// Named by the model's message for the spooler; qovaui writes it into the
// printer data.
constexpr char kSpoolSide[] = "libqovaspl.so";
// Loaded by the spool side from its own directory when they are there.
constexpr const char* kHelpers[] = {"libqovadlut.so", "libqovajpeg.so", "libqovaimg.so",
                                    "libqovaenh.so", "libqovanet.so"};
constexpr char kSockets[] = "ws2_32.dll";
constexpr char kPropertySheetHost[] = "compstui.dll";

// Sizes are compared first, and an error reading either size counts as different, which forces a
// copy. The files are equal only if both reach end-of-file together with matching chunks.
bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    char ba[65536], bb[65536];
    while (fa && fb) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || !std::equal(ba, ba + fa.gcount(), bb)) return false;
    }
    return fa.eof() && fb.eof();
}

// Replaced through a new file and a rename, so that a process that has the
// old library loaded keeps a whole one.
bool copyIn(const fs::path& from, const fs::path& to, bool& changed, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        error = "cannot install " + to.filename().string() + ": " + from.string() + " is missing";
        return false;
    }
    // An identical file returns without setting changed, so a repeat install leaves files.changed
    // false.
    if (fs::exists(to, ec) && sameBytes(from, to)) return true;
    fs::path fresh = to;
    fresh += ".new";
    // The comma expression performs the rename and then tests its ec. On either failure the
    // temporary ".new" file is removed.
    if (!fs::copy_file(from, fresh, fs::copy_options::overwrite_existing, ec) ||
        (fs::rename(fresh, to, ec), ec)) {
        fs::remove(fresh, ec);
        error = "cannot copy " + from.string() + " to " + to.string();
        return false;
    }
    changed = true;
    return true;
}

// A reader's failure for want of memory, told by its status or by the
// allocation's last error.
std::string memoryWords(WORD status) {
    // The last error is read first, before any other call can overwrite it.
    const DWORD e = GetLastError();
    return status == DDD_NOMEMORY || e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY
               ? " (out of memory)"
               : "";
}

// The linked file the model names, found by the device-data reader, which
// also checks that the pair opens. Empty name: none.
bool modelPair(const fs::path& model, std::string& linked, std::string& error) {
    DddFile main{}, link{};
    std::u16string path = toWide(model.string());
    // Clearing the last error keeps a stale value from being reported as "out of memory".
    SetLastError(ERROR_SUCCESS);
    if (WORD st = ddd_OpenFile(path.c_str(), 0, &main, &link); st != DDD_OK) {
        error = "cannot open the model " + model.string() + memoryWords(st);
        return false;
    }
    DddFileInfo* info = nullptr;
    const WORD st = ddd_GetFileInfo(&main, &info);
    const std::string why = st == DDD_OK ? "" : memoryWords(st);
    // The linked name is copied before info is freed. The pair is closed on every path once the
    // open has succeeded.
    if (st == DDD_OK) linked = toUtf8(info->linkedName);
    if (info) DFREE_FreeFileInfo(info);
    ddd_CloseFile(&main, &link);
    if (st != DDD_OK) error = "cannot read the header of the model " + model.string() + why;
    return st == DDD_OK;
}

// A preset's name: six characters, two digits and ".dtf" or ".dtx".
bool isPresetFile(const std::string& name) {
    // For example, "ABCDEF01.dtf" has 12 characters, '.' at index 8 and digits at 6 and 7. The
    // first six characters are not checked.
    if (name.size() != 12 || name[8] != '.' || !std::isdigit((unsigned char)name[6]) ||
        !std::isdigit((unsigned char)name[7]))
        return false;
    const std::string ext = name.substr(9);
    return ext == "dtf" || ext == "dtx";
}

bool spoolerCall(BOOL ok, const char* what, std::string& error) {
    if (!ok) error = std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
    return ok;
}

} // namespace

std::vector<std::string> filesFromBuild() {
    // Paths are relative to the build directory. The linked file and the presets are not listed
    // because their names come from the model.
    std::vector<std::string> files{std::string("models/") + kModelFile};
    for (const char* name : {kRenderer, kUserInterface, kSpoolSide, kResourceLibrary})
        files.push_back(std::string("lib/") + name);
    for (const char* name : kHelpers)
        files.push_back(std::string("lib/") + name);
    for (const char* name : {kSockets, kPropertySheetHost})
        files.push_back(std::string("lib/") + name);
    return files;
}

bool installDriverFiles(const std::string& buildDir, const std::string& root, DriverFiles& files,
                        std::string& error) {
    const fs::path lib = fs::path(buildDir) / "lib", models = fs::path(buildDir) / "models";
    const fs::path dir = driverDirectory(root);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the driver directory " + dir.string();
        return false;
    }
    // Resets the result before any copy: no dependents, changed false.
    files = DriverFiles{kRenderer, kUserInterface, kModelFile, {}, false};
    std::string linked;
    // The model is checked before it is copied, so a model the reader cannot open is never
    // installed.
    if (!modelPair(models / kModelFile, linked, error) ||
        !copyIn(models / kModelFile, dir / kModelFile, files.changed, error))
        return false;
    if (!linked.empty()) {
        if (!copyIn(models / linked, dir / linked, files.changed, error)) return false;
        files.dependent.push_back(linked);
    }
    // The model's document-type presets, which the model compiles beside it.
    for (const fs::directory_entry& e : fs::directory_iterator(models, ec)) {
        const std::string name = e.path().filename().string();
        if (!isPresetFile(name)) continue;
        if (!copyIn(e.path(), dir / name, files.changed, error)) return false;
        files.dependent.push_back(name);
    }
    // These four are required, and a missing one fails through copyIn. The renderer and the UI
    // have their own fields, so only the last two become dependents.
    for (const char* name : {kRenderer, kUserInterface, kSpoolSide, kResourceLibrary})
        if (!copyIn(lib / name, dir / name, files.changed, error)) return false;
    files.dependent.push_back(kSpoolSide);
    files.dependent.push_back(kResourceLibrary);
    for (const char* name : kHelpers) {
        if (!fs::exists(lib / name, ec)) continue;
        if (!copyIn(lib / name, dir / name, files.changed, error)) return false;
        files.dependent.push_back(name);
    }
    // These go into system32 rather than the driver directory and are not listed as dependents.
    for (const char* name : {kSockets, kPropertySheetHost})
        if (fs::exists(lib / name, ec) &&
            !copyIn(lib / name, fs::path(root) / "system32" / name, files.changed, error))
            return false;
    return true;
}

bool addPrinter(const std::u16string& printer, const std::u16string& driver,
                const std::u16string& port, const DriverFiles& files, std::string& error) {
    const std::u16string renderer = toWide(files.renderer), ui = toWide(files.userInterface),
                         data = toWide(files.dataFile);
    std::u16string dependent;
    // Builds a multi-string: each name ends in NUL, and one more NUL ends the list. For example,
    // {"a","b"} becomes a\0b\0\0.
    for (const std::string& name : files.dependent)
        dependent += toWide(name) + u'\0';
    dependent += u'\0';
    // The pointers refer to locals and are valid only during Standin_AddPrinterEx.
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = printer.c_str();
    s.pDriverName = driver.c_str();
    s.pPortName = port.c_str();
    s.pDataFile = data.c_str();
    s.pDriverPath = renderer.c_str();
    s.pConfigFile = ui.c_str();
    s.pDependentFiles = dependent.c_str();
    return spoolerCall(Standin_AddPrinterEx(&s), "adding the printer", error);
}

bool initialisePrinter(const UiModule& ui, const std::u16string& printer, std::string& error) {
    std::u16string name = printer;
    // The event's result is not checked. The name is copied because the call takes a non-const
    // pointer.
    ui.DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    return upgradePrinter(ui, printer, error);
}

bool upgradePrinter(const UiModule& ui, const std::u16string& printer, std::string& error) {
    std::u16string name = printer;
    // The level-1 record carries the printer name and a null second field.
    DRIVER_UPGRADE_INFO_1W info{name.data(), nullptr};
    return spoolerCall(ui.DrvUpgradePrinter(1, (BYTE*)&info), "upgrading the printer", error);
}

} // namespace qinst
