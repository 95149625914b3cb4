// Document properties without a prompt, DEVMODE conversion and the job
// check, through the loaded library.
#include "printer_fixture.h"
#include "support/ui_library.h"

#include "common/cddd.h"
#include "common/cdm_convert.h"
#include "common/cdm_defaults.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using qt::U8;

// The size DrvDocumentProperties and DrvConvertDevMode report for the driver's record, which is
// the 220-byte public part (dmSize) plus the 1852-byte private part (dmDriverExtra).
constexpr LONG kDevmodeBytes = 2072;

// Each test opens the fixture's printer with full access and keeps its name. The calls that take a
// printer name use that name, and the calls that take a handle use the open printer.
class Devmode : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_.ready());
        printer_ = fixture_.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        // Held as a u16string so that data() can give the calls the non-const WCHAR pointer they
        // take.
        name_ = fixture_.printerName();
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
    }

    // The model's default record, as the device model library builds it.
    VrmDevmode defaults() {
        VrmDevmode dm{};
        PrinterDataBlock pd{};
        // The device data handle is needed only while the defaults are built, so it is closed
        // before the record is returned.
        DddHandle* ddd = cddd_Open(printer_);
        EXPECT_NE(ddd, nullptr);
        EXPECT_EQ(cdm_SetDefaultDevmode(ddd, &dm, &pd, fixture_.driverName().c_str()), 1);
        cddd_Close(ddd);
        return dm;
    }
    // A plain public DEVMODE of an application.
    static DEVMODEW publicDevmode(DWORD fields) {
        DEVMODEW dm{};
        dm.dmSpecVersion = 0x401;
        dm.dmSize = sizeof dm;
        dm.dmFields = fields;
        return dm;
    }
    // Passes no parent window and always uses the fixture's printer. `mode` alone decides whether
    // the call reports a size, reads `in` or writes `out`.
    LONG properties(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
        return ui_.DrvDocumentProperties(nullptr, printer_, name_.data(), out, in, mode);
    }

    qt::PrinterFixture fixture_;
    qt::UiLibrary ui_;
    HANDLE printer_ = nullptr;
    std::u16string name_;
};

TEST_F(Devmode, SizeQueriesTouchNothing) {
    VrmDevmode out;
    // Filling the buffer with 0x33 and keeping a copy lets the memcmp below catch any byte the
    // call writes.
    std::memset(&out, 0x33, sizeof out);
    VrmDevmode before = out;
    EXPECT_EQ(properties((DEVMODEW*)&out, nullptr, 0), kDevmodeBytes);
    // Mode 0 with a buffer and DM_COPY with a null buffer both give only the 2072-byte size.
    EXPECT_EQ(properties(nullptr, nullptr, DM_COPY), kDevmodeBytes);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST_F(Devmode, CallersDevmodeIsMergedIntoTheDefaults) {
    DEVMODEW in = publicDevmode(DM_ORIENTATION | DM_COPIES | DM_SCALE);
    in.dmOrientation = 2;
    in.dmCopies = 3;
    in.dmScale = 50;
    VrmDevmode out{};
    // Only the three fields the caller flags are offered. The output is the whole 2072-byte
    // record, built from the model's defaults.
    EXPECT_EQ(properties((DEVMODEW*)&out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dm.dmOrientation, 2);
    EXPECT_EQ(out.dm.dmCopies, 3);
    VrmDevmode def = defaults();
    EXPECT_EQ(out.dm.dmScale, def.dm.dmScale); // never taken from an application
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 1852);
    EXPECT_EQ(out.driverVersion, 0x1001);
    EXPECT_EQ(U8(out.modelName), U8(def.modelName));
    // The caller sets no DM_PAPERSIZE, so the paper stays the default A4, which is paper index 9.
    EXPECT_EQ(U8(out.dm.dmFormName), "A4");
    EXPECT_EQ(out.dm.dmPaperSize, 9);

    // Without DM_COPY or DM_UPDATE the output stays as it was.
    VrmDevmode untouched;
    std::memset(&untouched, 0x44, sizeof untouched);
    VrmDevmode before = untouched;
    // DM_IN_BUFFER alone still answers IDOK, but the 0x44 fill must come back unchanged.
    EXPECT_EQ(properties((DEVMODEW*)&untouched, &in, DM_IN_BUFFER), IDOK);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
}

TEST_F(Devmode, PrintersDefaultDevmodeComesBeforeTheCallers) {
    VrmDevmode printerDefault = defaults();
    printerDefault.dm.dmCopies = 5;
    printerDefault.dm.dmOrientation = 2;
    printerDefault.dm.dmFields |= DM_COPIES | DM_ORIENTATION;
    // Registers a second printer on the model's main data file, so it has device data. Its stored
    // default has 5 copies and orientation 2, which differ from the model's record.
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = u"With Default";
    s.pDriverName = fixture_.driverName().c_str();
    s.pPortName = u"LPT3:";
    std::u16string data = qt::W(fixture_.model().mainName);
    s.pDataFile = data.c_str();
    s.pDevMode = (const DEVMODEW*)&printerDefault;
    ASSERT_TRUE(Standin_AddPrinterEx(&s));
    std::u16string name = u"With Default";
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));

    VrmDevmode out{};
    // With no caller record, the output starts from the printer's stored default rather than the
    // model's defaults.
    EXPECT_EQ(ui_.DrvDocumentProperties(nullptr, printer, name.data(), (DEVMODEW*)&out, nullptr,
                                        DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dm.dmCopies, 5);
    EXPECT_EQ(out.dm.dmOrientation, 2);

    DEVMODEW in = publicDevmode(DM_COPIES);
    in.dmCopies = 2;
    // The caller's DM_COPIES replaces the stored 5 with 2. Orientation is not flagged in `in`, so
    // the stored 2 survives. Caller fields are laid over the printer default, which is laid over
    // the model defaults.
    EXPECT_EQ(ui_.DrvDocumentProperties(nullptr, printer, name.data(), (DEVMODEW*)&out, &in,
                                        DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dm.dmCopies, 2);
    EXPECT_EQ(out.dm.dmOrientation, 2);
    ClosePrinter(printer);
}

TEST_F(Devmode, PromptWithoutTheSheetHostAndDeviceWithoutDataFail) {
    VrmDevmode out;
    std::memset(&out, 0x55, sizeof out);
    VrmDevmode before = out;
    // The prompt is the common property-sheet host's sheet.
    std::filesystem::remove(fixture_.root() + "/system32/compstui.dll");
    EXPECT_LT(properties((DEVMODEW*)&out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), 0);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);

    // The data file MISSING.DDD gives this printer no device data, so even a call that only writes
    // the output fails and leaves the buffer as it was.
    ASSERT_TRUE(Standin_AddPrinter(u"No Data", u"Qova Test Driver", u"MISSING.DDD", u"LPT2:"));
    std::u16string name = u"No Data";
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_LT(ui_.DrvDocumentProperties(nullptr, printer, name.data(), (DEVMODEW*)&out, nullptr,
                                        DM_OUT_BUFFER),
              0);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    ClosePrinter(printer);
}

TEST_F(Devmode, ConvertToTheDriversDefault) {
    VrmDevmode expected = defaults();
    // Both modes must give exactly the bytes that defaults() builds, however the 0x66 fill was
    // laid down before the call.
    for (DWORD mode : {(DWORD)CDM_DRIVER_DEFAULT, (DWORD)CDM_CONVERT351}) {
        VrmDevmode out;
        std::memset(&out, 0x66, sizeof out);
        LONG size = kDevmodeBytes;
        EXPECT_TRUE(ui_.DrvConvertDevMode(name_.data(), nullptr, (DEVMODEW*)&out, &size, mode))
            << "mode " << mode;
        EXPECT_EQ(size, kDevmodeBytes);
        EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << "mode " << mode;

        // One byte short: nothing written, the size needed reported.
        std::memset(&out, 0x66, sizeof out);
        // 2071 bytes is one byte short. The call fails with ERROR_INSUFFICIENT_BUFFER and writes
        // 2072 back into size, and the first byte still reads 0x66.
        size = kDevmodeBytes - 1;
        SetLastError(0);
        EXPECT_FALSE(ui_.DrvConvertDevMode(name_.data(), nullptr, (DEVMODEW*)&out, &size, mode));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(size, kDevmodeBytes);
        EXPECT_EQ(((BYTE*)&out)[0], 0x66);
    }
    VrmDevmode out{};
    // With no size pointer the call fails, even though the buffer is large enough.
    EXPECT_FALSE(
        ui_.DrvConvertDevMode(name_.data(), nullptr, (DEVMODEW*)&out, nullptr, CDM_DRIVER_DEFAULT));
    LONG size = kDevmodeBytes;
    // A mode outside those used above is refused.
    EXPECT_FALSE(ui_.DrvConvertDevMode(name_.data(), nullptr, (DEVMODEW*)&out, &size, 8));
    // The conversion looks the printer up by name, so a name with no printer fails.
    std::u16string unknown = u"No Such Printer";
    EXPECT_FALSE(
        ui_.DrvConvertDevMode(unknown.data(), nullptr, (DEVMODEW*)&out, &size, CDM_DRIVER_DEFAULT));
}

TEST_F(Devmode, ConvertBetweenPublicAndDriverRecords) {
    // Ours into a public record: the public part only.
    VrmDevmode ours = defaults();
    ours.dm.dmCopies = 7;
    DEVMODEW pub = publicDevmode(0);
    LONG size = sizeof pub;
    // Converting the driver's record into a public one copies only the public fields. The output
    // keeps the caller's sizes: dmSize stays sizeof(DEVMODEW) and dmDriverExtra stays 0.
    EXPECT_TRUE(ui_.DrvConvertDevMode(name_.data(), (DEVMODEW*)&ours, &pub, &size, CDM_CONVERT));
    EXPECT_EQ(pub.dmCopies, 7);
    EXPECT_EQ(pub.dmSize, sizeof pub);
    EXPECT_EQ(pub.dmDriverExtra, 0);

    // A public record into ours: our private part stays.
    DEVMODEW in = publicDevmode(DM_COPIES);
    in.dmCopies = 4;
    VrmDevmode out = defaults();
    VrmDevmode before = out;
    size = kDevmodeBytes;
    // The public record's copies go into a full driver record. The check below compares the 1852
    // bytes from offset 220, the private part, against the record taken before the call.
    EXPECT_TRUE(ui_.DrvConvertDevMode(name_.data(), &in, (DEVMODEW*)&out, &size, CDM_CONVERT));
    EXPECT_EQ(out.dm.dmCopies, 4);
    EXPECT_EQ(out.dm.dmDriverExtra, 1852);
    EXPECT_EQ(std::memcmp((BYTE*)&out + 220, (BYTE*)&before + 220, 1852), 0);
}

TEST_F(Devmode, JobCheck) {
    // A null info fails the check.
    EXPECT_FALSE(ui_.DevQueryPrintEx(nullptr));
    // An info with no DEVMODE and no text buffer passes.
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer_, nullptr, nullptr, 0, 0};
    EXPECT_TRUE(ui_.DevQueryPrintEx(&info));

    WCHAR text[64];
    std::memset(text, 0x77, sizeof text);
    VrmDevmode ours = defaults();
    DEVMODEW pub = publicDevmode(DM_COPIES);
    pub.dmCopies = 2;
    // The driver's own record and a plain public one both pass. Neither needs any text (cchNeeded
    // 0), and the 0x77 fill stays.
    for (DEVMODEW* dm : {(DEVMODEW*)&ours, &pub}) {
        DEVQUERYPRINT_INFO q{sizeof q, 1, printer_, dm, text, 64, 0};
        EXPECT_TRUE(ui_.DevQueryPrintEx(&q));
        EXPECT_EQ(q.cchNeeded, 0u);
        EXPECT_EQ(((BYTE*)text)[0], 0x77);
    }
}

// The merge repairs whatever it takes from a job's DEVMODE, so a DEVMODE of
// garbage passes the check; the text for a merge that fails is the
// formatter's (ui_dqpsprintf_internal_test). Memory running out on the way
// fails the check without a text and leaks nothing.
TEST_F(Devmode, JobCheckRepairsWhatItMergesAndSurvivesMemoryRunningOut) {
    VrmDevmode garbage;
    // Gives each byte a different value. Only the two size fields are then made right, so the
    // record is read as a full driver record whose contents are nonsense.
    for (size_t i = 0; i < sizeof garbage; ++i)
        ((BYTE*)&garbage)[i] = BYTE(i * 37 + 11);
    garbage.dm.dmSize = 220;
    garbage.dm.dmDriverExtra = 1852;
    WCHAR text[64];
    std::memset(text, 0x77, sizeof text);
    DEVQUERYPRINT_INFO q{sizeof q, 1, printer_, (DEVMODEW*)&garbage, text, 64, 0};
    EXPECT_TRUE(ui_.DevQueryPrintEx(&q));
    EXPECT_EQ(((BYTE*)text)[0], 0x77);

    DEVMODEW pub = publicDevmode(DM_PAPERSIZE | DM_COPIES);
    pub.dmPaperSize = 9;
    bool completed = false;
    int withText = 0;
    // Round n lets n global allocations succeed and fails the ones after. Raising n moves the
    // failure later until the check completes, and 2000 rounds cap the loop.
    for (long n = 0; n < 2000 && !completed; ++n) {
        std::memset(text, 0x77, sizeof text);
        DEVQUERYPRINT_INFO job{sizeof job, 1, printer_, &pub, text, 64, 0};
        // The count of live global blocks before the call, checked after it to prove that a failed
        // allocation frees what was taken.
        long live = Standin_GlobalLiveBlocks();
        Standin_FailGlobalAllocAfter(n);
        completed = ui_.DevQueryPrintEx(&job);
        // Failing is switched off before the leak check, so the assertion and the next round
        // allocate normally.
        Standin_FailGlobalAllocAfter(-1);
        ASSERT_EQ(Standin_GlobalLiveBlocks(), live) << "after " << n << " allocations";
        if (completed) break;
        // A failed merge is named; a failure before it leaves the text alone.
        if (job.cchNeeded) {
            ++withText;
            EXPECT_EQ(U8(text), "Invalid DEVMODE structure.") << "after " << n << " allocations";
            // 26 characters plus the terminator gives 27, which equals the sizeof of the narrow
            // literal.
            EXPECT_EQ(job.cchNeeded, sizeof("Invalid DEVMODE structure."));
        } else {
            EXPECT_EQ(((BYTE*)text)[0], 0x77) << "after " << n << " allocations";
        }
    }
    EXPECT_TRUE(completed);
    // At least one round must have failed inside the merge, or the text path above went untested.
    EXPECT_GT(withText, 0) << "no allocation failed inside the merge";
}

} // namespace
