// Start-up finds the resource library beside qovaui, and document
// properties without a prompt check the spool-side module name once per
// process, warning with that library's texts. One process for this suite:
// the check runs once in it.
#include "printer_fixture.h"
#include "support/ui_library.h"

#include "common/devmode.h"
#include "ui/uires.h"

#include "standin/user32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qt::U8;

TEST(SplNameCheck, WarnsOnceWithTheResourceLibrarysTexts) {
    qt::PrinterFixture fixture;
    qt::UiLibrary ui;
    ASSERT_TRUE(ui.ready());
    HANDLE printer = fixture.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    std::u16string name = fixture.printerName();
    Standin_ResetMessageBoxes();

    // A fresh printer has no spool-side module name yet.
    VrmDevmode out{};
    ASSERT_EQ(ui.DrvDocumentProperties(nullptr, printer, name.data(), (DEVMODEW*)&out, nullptr,
                                       DM_OUT_BUFFER),
              IDOK);
    ASSERT_EQ(Standin_MessageBoxCount(), 2u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(U8(box.caption), "Printer Driver Warning");
    EXPECT_NE(U8(box.text), "");
    // The check wrote the name again.
    WCHAR value[64] = {};
    DWORD type = 0, needed = 0;
    std::u16string valueName = u"SPLUserModePrinterDriver";
    EXPECT_EQ(
        GetPrinterDataW(printer, valueName.data(), &type, (LPBYTE)value, sizeof value - 2, &needed),
        (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(U8(value), "libqovaspl.so");

    // Once per process, even when the name is gone again.
    ASSERT_EQ(DeletePrinterDataW(printer, valueName.data()), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(ui.DrvDocumentProperties(nullptr, printer, name.data(), (DEVMODEW*)&out, nullptr,
                                       DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(Standin_MessageBoxCount(), 2u);
    ClosePrinter(printer);
}

// Without its resource library qovaui still starts and answers.
TEST(SplNameCheck, StartsWithoutTheResourceLibrary) {
    qt::TempDir dir;
    std::filesystem::copy_file(qt::buildDir() + "/lib/libqovaui.so", dir.file("libqovaui.so"));
    qt::PrinterFixture fixture;
    qt::UiLibrary ui(dir.file("libqovaui.so"));
    ASSERT_TRUE(ui.ready());
    HANDLE printer = fixture.open();
    EXPECT_EQ(ui.DrvDeviceCapabilities(printer, nullptr, DC_COPIES, nullptr, nullptr), 999u);
    ClosePrinter(printer);
}

} // namespace
