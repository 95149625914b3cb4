// Fuzz target of the DEVMODE merge: an application's record of any size
// merged into the default record of a printer on the default model, with the
// public check after it, and the same record through the user interface's
// entry points that take one (document properties, the job check and the
// conversion both ways). The input is held in a buffer of exactly dmSize +
// dmDriverExtra bytes, as the merge asks of its callers, so a read past the
// record shows under the sanitizers; a merge that succeeds leaves a record
// that passes the record check. Each of the user interface's entry points
// builds the whole job record from the model again, which costs a hundred
// merges: one input in 32 goes through them under libFuzzer (those whose
// hash says so, whatever the corpus holds), one in sixteen in the bounded
// run (by its count).
#include "testkit/fuzz_driver.h"

#include "printer_fixture.h"
#include "test_support.h"
#include "ui_module.h"

#include "common/cddd.h"
#include "common/cdm_convert.h"
#include "common/cdm_defaults.h"
#include "common/cdm_merge.h"
#include "common/pd_printerdata.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct Printer {
    std::unique_ptr<qt::PrinterFixture> machine;
    std::unique_ptr<qinst::UiModule> ui;
    HANDLE printer = nullptr;
    std::u16string name;
    DddHandle* h = nullptr;
    VrmDevmode base{};
    PrinterDataBlock pd{};

    Printer() {
        // A libFuzzer run may not have the ctest environment.
        fuzz::useCompiledLocations();
        machine = std::make_unique<qt::PrinterFixture>();
        printer = machine->open(PRINTER_ALL_ACCESS);
        name = machine->printerName();
        h = printer ? cddd_Open(printer) : nullptr;
        if (!h || cdm_SetDefaultDevmode(h, &base, &pd, name.c_str()) != 1) std::abort();
        // An installed printer has its printer data stored, as the user
        // interface stores it, so that an entry point reads it and does not
        // make it from the device data again.
        if (!pd_SetPrinterData(printer, &pd)) std::abort();
        ui = std::make_unique<qinst::UiModule>(qt::W(qt::buildDir() + "/lib/libqovaui.so"));
        if (!ui->ready()) std::abort();
    }
    ~Printer() {
        ui.reset();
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

// The record through the entry points of the user interface: each builds the
// job record from the printer's defaults and merges the caller's into it, or
// copies between it and one of ours.
void uiEntries(Printer& p, DEVMODEW* record, size_t bytes) {
    VrmDevmode out{};
    if (p.ui->DrvDocumentProperties(nullptr, p.printer, p.name.data(), (DEVMODEW*)&out, record,
                                    DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK) {
        PrinterDataBlock pd = p.pd;
        if (cdm_IsDevmode(p.h, &out, &pd) != 1) std::abort(); // the job record is ours
    }
    WCHAR text[64] = {};
    DEVQUERYPRINT_INFO q{sizeof q, 1, p.printer, record, text, 64, 0};
    p.ui->DevQueryPrintEx(&q);
    // The record into ours, and ours into a buffer of the record's sizes.
    VrmDevmode ours = p.base;
    LONG size = sizeof ours;
    p.ui->DrvConvertDevMode(p.name.data(), record, (DEVMODEW*)&ours, &size, CDM_CONVERT);
    std::vector<BYTE> target(reinterpret_cast<BYTE*>(record),
                             reinterpret_cast<BYTE*>(record) + bytes);
    VrmDevmode from = p.base;
    size = (LONG)target.size();
    p.ui->DrvConvertDevMode(p.name.data(), (DEVMODEW*)&from, (DEVMODEW*)target.data(), &size,
                            CDM_CONVERT);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Printer& p = printer();
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const bool throughUi = hash % 32 == 0;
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
#ifdef QOVA_LIBFUZZER
    if (!throughUi) return 0;
#else
    // The bounded run goes by its own count, the first input among them.
    (void)throughUi;
    static unsigned long count = 0;
    if (count++ % 16) return 0;
#endif
    uiEntries(p, reinterpret_cast<DEVMODEW*>(in.data()), in.size());
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// The default record whole, and cut to the public sizes of older records.
std::vector<fuzz::Bytes> seeds() {
    const VrmDevmode& dm = printer().base;
    const BYTE* b = reinterpret_cast<const BYTE*>(&dm);
    std::vector<fuzz::Bytes> records;
    records.emplace_back(b, b + sizeof dm);
    for (WORD size : {WORD(188), WORD(220)}) {
        fuzz::Bytes s(b, b + size);
        const WORD none = 0;
        std::memcpy(&s[kSizeAt], &size, 2);
        std::memcpy(&s[kSizeAt + 2], &none, 2);
        records.push_back(s);
    }
    return records;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    int rc = fuzz::run(argc, argv, seeds());
    if (fuzz::inputsRun() && g_merged < 3) {
        std::fprintf(stderr, "the seeds did not merge\n");
        return 1;
    }
    return rc;
}
#endif
