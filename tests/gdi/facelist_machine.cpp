/*
 * Sets up the user-mode machine for the face-list suite. useFaces and useInstalledFaces choose
 * what font enumeration returns. loadUserInterface loads and frees the built user-interface
 * library so that it writes the face-list file. addPrinter registers a printer on a data file and
 * opens it for use.
 */
#include "facelist_machine.h"

#include "test_support.h"

#include "standin/gdi32_fontset.h"
#include "standin/winspool.h"

#include "win/kernel32.h"
#include "win/winspool.h"

namespace flm {

void useFaces(const std::vector<Face>& faces) {
    std::vector<STANDIN_ENUM_FACE> set;
    for (const Face& f : faces)
        set.push_back({f.family.c_str(), f.fullName.c_str(), TRUETYPE_FONTTYPE});
    // An empty set still passes a non-null pointer with count 0, so no faces is told apart from
    // the null pointer that means the installed fonts.
    static const STANDIN_ENUM_FACE none{};
    Standin_GdiSetEnumFontSet(set.empty() ? &none : set.data(), (ULONG)set.size());
}

void useInstalledFaces() {
    Standin_GdiSetEnumFontSet(nullptr, 0);
}

bool loadUserInterface() {
    const std::u16string path = qt::W(qt::buildDir() + "/lib/libqovaui.so");
    HMODULE ui = LoadLibraryW(path.c_str());
    if (!ui) return false;
    FreeLibrary(ui);
    return true;
}

HANDLE addPrinter(const std::u16string& name, const std::u16string& dataFile) {
    if (!Standin_AddPrinter(name.c_str(), u"Qova Test Driver", dataFile.c_str(), u"LPT1:"))
        return nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    std::u16string n = name;
    return OpenPrinterW(n.data(), &h, &defaults) ? h : nullptr;
}

void closePrinter(HANDLE printer) {
    if (printer) ClosePrinter(printer);
}

} // namespace flm
