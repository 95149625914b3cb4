#include "colour_printer.h"

#include "spl/spl_helpers.h"

#include "win/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include "standin/winspool.h"

namespace xlt {

namespace {

constexpr char16_t kName[] = u"Colour Printer";

// Writes upper-case hex, two digits per byte with the high nibble first, e.g. 0x1F gives "1F", as
// the binaries' data field carries it.
std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Messages 1200 and 3000 are added only when their text is set. Binary number n gets id 1100 + n,
// e.g. 2 becomes 1102.
std::string modelJson(const ColourModel& m) {
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    nlohmann::json j = nlohmann::json::parse(in);
    if (!m.tableBase.empty()) j["messages"].push_back({{"id", 1200}, {"text", m.tableBase}});
    if (!m.engineFile.empty()) j["messages"].push_back({{"id", 3000}, {"text", m.engineFile}});
    for (const auto& [number, data] : m.binaries)
        j["binaries"].push_back({{"id", 1100 + number}, {"data", hexOf(data)}});
    return j.dump();
}

} // namespace

ColourPrinter::ColourPrinter(const ColourModel& model)
    : fx_(std::make_unique<qt::PrinterFixture>(modelJson(model))) {
    // The printer's data file is the model's main name, so the driver finds the amended model.
    std::u16string name = kName, data = qt::W(fx_->model().mainName);
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = name.c_str();
    s.pDriverName = u"Colour Driver";
    s.pPortName = u"LPT1:";
    s.pDataFile = data.c_str();
    s.pDriverPath = u"libqovagdi.so";
    if (!Standin_AddPrinterEx(&s)) throw std::runtime_error("colour printer not installed");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    // The handle opened here stays open for the object's lifetime and is closed in the destructor.
    if (!OpenPrinterW(name.data(), &printer_, &defaults))
        throw std::runtime_error("colour printer does not open");
}

HANDLE ColourPrinter::open(ACCESS_MASK access) const {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    std::u16string name = kName;
    return OpenPrinterW(name.data(), &h, &defaults) ? h : nullptr;
}

ColourPrinter::~ColourPrinter() {
    ClosePrinter(printer_);
}

void ColourPrinter::put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    qt::writeFile(fx_->driverDir() + "/" + name, bytes);
}

namespace {

// Casts through void* to turn GetProcAddress's result into the pointer type. A missing entry fails
// the test but leaves that pointer null.
template <class Fn> void bindEntry(HMODULE img, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(img, name)));
    EXPECT_NE(fn, nullptr) << name;
}

} // namespace

TpeLoader::TpeLoader() : img_(LoadLibraryA((qt::buildDir() + "/lib/libqovaimg.so").c_str())) {
    EXPECT_NE(img_, nullptr) << GetLastError();
    if (!img_) return;
    bindEntry(img_, gpfnTPE_LoadTPE32, "TPE_LoadTPE32");
    bindEntry(img_, gpfnTPE_FreeTPE32, "TPE_FreeTPE32");
    bindEntry(img_, gpfnTPE_ColorConvert32, "TPE_ColorConvert32");
    bindEntry(img_, gpfnTPE_CreateParam32, "TPE_CreateParam32");
    bindEntry(img_, gpfnTPE_DeleteParam32, "TPE_DeleteParam32");
    bindEntry(img_, gpfnTPE_CreateParam_Begin32, "TPE_CreateParam_Begin32");
    bindEntry(img_, gpfnTPE_CreateParam_End32, "TPE_CreateParam_End32");
}

// The pointers are cleared before the library is freed, so none of them points into the freed
// image.
TpeLoader::~TpeLoader() {
    gpfnTPE_LoadTPE32 = nullptr;
    gpfnTPE_FreeTPE32 = nullptr;
    gpfnTPE_ColorConvert32 = nullptr;
    gpfnTPE_CreateParam32 = nullptr;
    gpfnTPE_DeleteParam32 = nullptr;
    gpfnTPE_CreateParam_Begin32 = nullptr;
    gpfnTPE_CreateParam_End32 = nullptr;
    if (img_) FreeLibrary(img_);
}

// The marker is stored low byte first, e.g. 0x1234 gives bytes 34 12. A table shorter than 2 bytes
// stays all zero.
std::vector<uint8_t> markedTable(uint16_t marker, size_t bytes) {
    std::vector<uint8_t> t(bytes, 0);
    if (bytes >= 2) {
        t[0] = (uint8_t)marker;
        t[1] = (uint8_t)(marker >> 8);
    }
    return t;
}

} // namespace xlt
