#include "test_support.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "wide_text.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/kernel32_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qt {

FixedClock::FixedClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                       DWORD tick) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    // The second argument is the UTC bias; it is always 0 here, so the time given is both local
    // time and UTC.
    if (!Standin_SetClock(&t, 0, tick)) throw std::runtime_error("the clock refused the time");
}

FixedClock::~FixedClock() {
    // A null time ends the fixed clock set by the constructor.
    Standin_SetClock(nullptr, 0, 0);
}

FreshMachine::FreshMachine() {
    // The root is set before the reload so that the registry is read from the new, empty root.
    Standin_SetSystemRoot(dir_.path().c_str());
    Standin_RegistryReload();
}

FreshMachine::~FreshMachine() {
    Standin_RegistryReload();
    Standin_SetSystemRoot(nullptr);
}

std::u16string W(const std::string& utf8) {
    return qinst::toWide(utf8);
}

std::string U8(const std::u16string& wide) {
    return qinst::toUtf8(wide);
}

std::string U8(const WCHAR* wide) {
    return wide ? U8(std::u16string(wide)) : std::string();
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qova-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer, so tmpl then holds the path of the directory it
    // created.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, not an exception.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::string sourceDir() {
    const char* s = std::getenv("QOVA_SOURCE_DIR");
    return s ? s : ".";
}

std::string buildDir() {
    const char* s = std::getenv("QOVA_BUILD_DIR");
    return s ? s : ".";
}

} // namespace qt
