// Fuzz target of the DEVMODE merge: an application's record of any size
// merged into the default record of a printer on the default model, with the
// public check after it. The input is held in a buffer of exactly dmSize +
// dmDriverExtra bytes, as the merge asks of its callers, so a read past the
// record shows under the sanitizers; a merge that succeeds leaves a record
// that passes the record check.
#include "testkit/fuzz_driver.h"

#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"
#include "common/cdm_merge.h"
#include "win/winspool.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct Printer {
    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE printer = nullptr;
    DddHandle* h = nullptr;
    VrmDevmode base{};
    PrinterDataBlock pd{};

    Printer() {
        // A libFuzzer run may not have the ctest environment.
        ::setenv("QOVA_SOURCE_DIR", QOVA_SOURCE_DIR_DEFAULT, 0);
        ::setenv("QOVA_BUILD_DIR", QOVA_BUILD_DIR_DEFAULT, 0);
        machine = std::make_unique<qt::PrinterFixture>();
        printer = machine->open(PRINTER_ALL_ACCESS);
        h = printer ? cddd_Open(printer) : nullptr;
        if (!h || cdm_SetDefaultDevmode(h, &base, &pd, machine->printerName().c_str()) != 1)
            std::abort();
    }
    ~Printer() {
        cddd_Close(h);
        ClosePrinter(printer);
    }
};

Printer& printer() {
    static Printer p;
    return p;
}

int g_merged = 0; // merges that succeeded with the check

constexpr size_t kSizeAt = offsetof(DEVMODEW, dmSize);
constexpr size_t kCounts = offsetof(DEVMODEW, dmDriverExtra) + 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Printer& p = printer();
    // The sizes the record gives, from the input where it reaches them.
    uint8_t counts[kCounts] = {};
    std::memcpy(counts, data, std::min(size, kCounts));
    WORD dmSize, dmDriverExtra;
    std::memcpy(&dmSize, counts + kSizeAt, 2);
    std::memcpy(&dmDriverExtra, counts + kSizeAt + 2, 2);
    std::vector<BYTE> in(std::max<size_t>((size_t)dmSize + dmDriverExtra, kCounts), 0);
    std::memcpy(in.data(), data, std::min(size, in.size()));
    // A record too small for its own size fields still says what it holds.
    if (in.size() > (size_t)dmSize + dmDriverExtra) {
        dmSize = (WORD)in.size();
        dmDriverExtra = 0;
        std::memcpy(&in[kSizeAt], &dmSize, 2);
        std::memcpy(&in[kSizeAt + 2], &dmDriverExtra, 2);
    }
    for (WORD flags : {WORD(15), WORD(CDM_MODIFY_PUBLIC | CDM_MODIFY_PRIVATE)}) {
        VrmDevmode current = p.base;
        PrinterDataBlock pd = p.pd;
        int ok = cdm_ModifyDevmode(p.h, &current, reinterpret_cast<const DEVMODEW*>(in.data()), &pd,
                                   p.printer, flags);
        if (ok && (flags & CDM_MODIFY_CHECK)) {
            ++g_merged;
            if (cdm_IsDevmode(p.h, &current, &pd) != 1)
                std::abort(); // a merged and checked record must be one of ours
        }
    }
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// The default record whole, and cut to the public sizes of older records.
std::vector<fuzz::Bytes> seeds() {
    const VrmDevmode& dm = printer().base;
    const BYTE* b = reinterpret_cast<const BYTE*>(&dm);
    std::vector<fuzz::Bytes> out;
    out.emplace_back(b, b + sizeof dm);
    for (WORD size : {WORD(188), WORD(220)}) {
        fuzz::Bytes s(b, b + size);
        const WORD none = 0;
        std::memcpy(&s[kSizeAt], &size, 2);
        std::memcpy(&s[kSizeAt + 2], &none, 2);
        out.push_back(s);
    }
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    int rc = fuzz::run(argc, argv, seeds());
    if (g_merged < 3) {
        std::fprintf(stderr, "the seeds did not merge\n");
        return 1;
    }
    return rc;
}
#endif
