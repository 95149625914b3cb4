// Fuzz target of the renderer's reader of the system TrueType face-list
// file: any bytes as the file that loading the user interface writes, read
// for a printer's device. A list that is taken is a copy of the file's name
// area, so walking it to the empty name stays inside it.
#include "testkit/fuzz_driver.h"

#include "facelist_machine.h"
#include "test_support.h"

#include "gdi/devfont.h"

#include "standin/win32k.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

struct Machine {
    std::unique_ptr<qt::FreshMachine> machine;
    HANDLE printer = nullptr;
    HDEV device = nullptr;
    std::string file;
    Machine() {
        // A libFuzzer run may not have the ctest environment.
        fuzz::useCompiledLocations();
        machine = std::make_unique<qt::FreshMachine>();
        std::filesystem::create_directories(machine->root().path() + "/system32");
        file = machine->root().path() + "/system32/Jvkprfnt.tmp";
        printer = flm::addPrinter(u"Fuzz", u"TEST.DDD");
        device = printer ? Standin_CreateDevice(printer) : nullptr;
        if (!device) std::abort();
    }
};

Machine& machine() {
    static Machine m;
    return m;
}

// A new file each time: rewriting one in place makes some file systems
// flush it to disk at every close.
void write(const std::string& path, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = machine();
    write(m.file, data, size);
    WCHAR* list = GetSystemTrueTypeFontList(m.device);
    if (!list) return 0;
    // The area is the file less its length word: the walk ends inside it.
    const size_t units = size >= 4 ? (size - 4) / 2 : 0;
    size_t at = 0;
    while (at < units && list[at]) {
        while (at < units && list[at])
            ++at;
        ++at; // the name's terminator
    }
    if (at >= units) std::abort();
    EngFreeMem(list);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

std::vector<fuzz::Bytes> written() {
    Machine& m = machine();
    std::ifstream in(m.file, std::ios::binary);
    return {fuzz::Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

// Files as the user interface writes them: for a few faces, the same full
// name twice, and no TrueType face at all; and for the installed fonts.
std::vector<fuzz::Bytes> seeds() {
    machine(); // the system root the user interface writes into
    std::vector<fuzz::Bytes> out;
    const std::vector<std::vector<flm::Face>> sets = {
        {{u"Qova Sans", u"Qova Sans"}, {u"Qova Sans", u"Qova Sans Bold"}, {u"Other", u"Other"}},
        {{u"A", u"Same"}, {u"B", u"Same"}},
        {},
    };
    for (const auto& faces : sets) {
        flm::useFaces(faces);
        if (!flm::loadUserInterface()) std::abort();
        for (fuzz::Bytes& b : written())
            if (!b.empty()) out.push_back(b);
    }
    flm::useInstalledFaces();
    if (flm::loadUserInterface())
        for (fuzz::Bytes& b : written())
            if (!b.empty()) out.push_back(b);
    if (out.empty()) std::abort();
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
