// Installation and upgrade through the loaded library: the spooler forms of
// the model's papers, the printer data in the current version with the
// spool-side module name, the migration of an older block, and the calls
// that must change nothing.
#include "printer_fixture.h"
#include "support/ui_library.h"
#include "support/ui_model.h"

#include "common/devmode.h"
#include "common/pd_printerdata.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>
#include "standin/advapi32.h"
#include "standin/winspool.h"

namespace {

using qt::U8;

struct Form {
    SIZEL size;
    RECTL area;
};

// The forms of a printer by stored name; Windows' own only when asked for.
std::map<std::string, Form> formsOf(HANDLE printer, bool builtIn) {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(EnumFormsW(printer, 1, buf.data(), needed, &needed, &count));
    std::map<std::string, Form> out;
    auto* forms = (FORM_INFO_1W*)buf.data();
    for (DWORD i = 0; i < count; ++i)
        if (builtIn || !(forms[i].Flags & FORM_BUILTIN))
            out[U8(forms[i].pName)] = {forms[i].Size, forms[i].ImageableArea};
    return out;
}

class Install : public ::testing::Test {
  protected:
    explicit Install(const std::string& model = {}) : fixture_(model) {}
    void SetUp() override {
        ASSERT_TRUE(ui_.ready());
        printer_ = fixture_.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        name_ = fixture_.printerName();
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
    }

    // The forms the printer has beyond Windows' own, by stored name.
    std::map<std::string, Form> addedForms() { return formsOf(printer_, false); }
    std::string splName() {
        WCHAR buf[64] = {};
        DWORD type = 0, needed = 0;
        std::u16string value = u"SPLUserModePrinterDriver";
        if (GetPrinterDataW(printer_, value.data(), &type, (LPBYTE)buf, sizeof buf - 2, &needed))
            return "";
        return U8(buf);
    }
    bool hasValue(const char16_t* name) {
        DWORD type = 0, needed = 0;
        std::u16string n = name;
        return GetPrinterDataW(printer_, n.data(), &type, nullptr, 0, &needed) == ERROR_MORE_DATA;
    }
    PrinterDataBlock stored() {
        PrinterDataBlock pd{};
        EXPECT_EQ(pd_GetPrinterData(printer_, &pd, nullptr), 1);
        return pd;
    }
    BOOL upgrade() {
        DRIVER_UPGRADE_INFO_1W info{name_.data(), nullptr};
        return ui_.DrvUpgradePrinter(1, (BYTE*)&info);
    }

    qt::PrinterFixture fixture_;
    qt::UiLibrary ui_;
    HANDLE printer_ = nullptr;
    std::u16string name_;
};

class InstallDriverPaper : public Install {
  protected:
    InstallDriverPaper() : Install(qt::modelWithDriverPaper()) {}
};

TEST_F(InstallDriverPaper, InitialisingAddsFormsAndWritesPrinterData) {
    ASSERT_TRUE(addedForms().empty());
    ASSERT_FALSE(hasValue(u"PrinterDataSize"));
    EXPECT_TRUE(ui_.DrvPrinterEvent(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));

    std::map<std::string, Form> forms = addedForms();
    // Papers below 256 are Windows' own; the driver's paper and the five
    // user-defined sizes (stored under the model's prefix) are added.
    ASSERT_EQ(forms.size(), 6u);
    ASSERT_TRUE(forms.count("Wide Card"));
    const Form& card = forms["Wide Card"];
    EXPECT_EQ(card.size.cx, 100000);
    EXPECT_EQ(card.size.cy, 148000);
    // Both default-margin points of the model are 4.2 mm.
    EXPECT_EQ(card.area.left, 4200);
    EXPECT_EQ(card.area.top, 4200);
    EXPECT_EQ(card.area.right, 100000 - 4200);
    EXPECT_EQ(card.area.bottom, 148000 - 4200);
    for (int k = 1; k <= 5; ++k) {
        std::string n = "CustomUser Size " + std::to_string(k);
        ASSERT_TRUE(forms.count(n)) << n;
        EXPECT_EQ(forms[n].size.cx, 210000);
        EXPECT_EQ(forms[n].size.cy, 297000);
    }

    PrinterDataBlock pd = stored();
    EXPECT_EQ(pd.driverVersion, 0x1001);
    EXPECT_EQ(pd.size, 1204);
    EXPECT_EQ(splName(), "libqovaspl.so");
    // The model's default substitution table is stored with the new block.
    EXPECT_TRUE(hasValue(u"FontSubTableSize"));
}

// A paper the spooler refuses in the middle of the list does not keep the
// papers after it from their forms; margins that reach across a paper leave
// it imageable whole in that direction.
TEST(InstallBadPapers, EveryPaperAfterABadOneGetsItsForm) {
    using namespace qt::bad_papers;
    qt::UiLibrary ui;
    ASSERT_TRUE(ui.ready());
    for (Bad bad : {WideMargins, LongName, CutShort}) {
        qt::PrinterFixture fx(qt::bad_papers::modelWithBadMiddlePaper(bad));
        std::u16string name = fx.printerName();
        EXPECT_TRUE(ui.DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
        HANDLE printer = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer, nullptr);
        std::map<std::string, Form> forms = formsOf(printer, false);
        EXPECT_TRUE(forms.count("Last Card")) << bad;
        EXPECT_EQ(forms.count("Middle Card"), bad == WideMargins ? 1u : 0u) << bad;
        if (bad == WideMargins) {
            EXPECT_EQ(forms["Middle Card"].area.left, 0);
            EXPECT_EQ(forms["Middle Card"].area.right, 100000);
            EXPECT_EQ(forms["Middle Card"].area.top, 10000);
            EXPECT_EQ(forms["Middle Card"].area.bottom, 138000);
        }
        ClosePrinter(printer);
    }
}

TEST_F(Install, UpgradeKeepsAUserSizeFormThatExists) {
    ASSERT_TRUE(ui_.DrvPrinterEvent(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    std::u16string stored = u"CustomUser Size 3";
    FORM_INFO_1W form{FORM_USER, stored.data(), {120000, 180000}, {0, 0, 120000, 180000}};
    ASSERT_TRUE(SetFormW(printer_, stored.data(), 1, (LPBYTE)&form));
    EXPECT_TRUE(upgrade());
    std::map<std::string, Form> forms = addedForms();
    EXPECT_EQ(forms.size(), 5u);
    EXPECT_EQ(forms["CustomUser Size 3"].size.cx, 120000);
    EXPECT_EQ(forms["CustomUser Size 3"].size.cy, 180000);
}

TEST_F(Install, UpgradeMigratesAnOlderBlockAndKeepsItsBytes) {
    // An older block: 1000 bytes, version 0x1000, a mark inside it.
    std::vector<BYTE> old(1000, 0);
    WORD size = 1000, version = 0x1000;
    std::memcpy(&old[0], &size, 2);
    std::memcpy(&old[4], &version, 2);
    old[500] = 0xA5;
    old[999] = 0x5A;
    ASSERT_TRUE(jvSavePrinterDataToRegistry(printer_, old.data(), (DWORD)old.size(),
                                            PD_REG_PRINTERDATA, 0));
    ASSERT_EQ(splName(), "");

    EXPECT_TRUE(upgrade());
    PrinterDataBlock pd = stored();
    EXPECT_EQ(pd.driverVersion, 0x1001);
    EXPECT_EQ(pd.size, 1204);
    const BYTE* bytes = (const BYTE*)&pd;
    EXPECT_EQ(bytes[500], 0xA5);
    EXPECT_EQ(bytes[999], 0x5A);
    for (size_t i = 1000; i < sizeof pd; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(splName(), "libqovaspl.so");
    // A stored block takes no new substitution table.
    EXPECT_FALSE(hasValue(u"FontSubTableSize"));
}

TEST_F(Install, UpgradeKeepsACurrentBlockAsItIs) {
    ASSERT_TRUE(ui_.DrvPrinterEvent(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    PrinterDataBlock pd = stored();
    pd.timeOut = 77;
    ASSERT_EQ(pd_SetPrinterData(printer_, &pd), 1);
    EXPECT_TRUE(upgrade());
    PrinterDataBlock after = stored();
    EXPECT_EQ(std::memcmp(&after, &pd, sizeof pd), 0);
}

TEST_F(Install, UpgradeRefusesWhatItCannotWorkOn) {
    DRIVER_UPGRADE_INFO_1W info{name_.data(), nullptr};
    std::u16string unknown = u"No Such Printer";
    DRIVER_UPGRADE_INFO_1W missing{unknown.data(), nullptr};
    struct Case {
        DWORD level;
        DRIVER_UPGRADE_INFO_1W* info;
    } cases[] = {{2, &info}, {0, &info}, {1, nullptr}, {1, &missing}};
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(ui_.DrvUpgradePrinter(c.level, (BYTE*)c.info)) << "level " << c.level;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // A user who may not administer the printer cannot upgrade it.
    Standin_SetUserIsAdministrator(FALSE);
    SetLastError(0);
    EXPECT_FALSE(upgrade());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    Standin_SetUserIsAdministrator(TRUE);
    EXPECT_TRUE(addedForms().empty());
    EXPECT_FALSE(hasValue(u"PrinterDataSize"));
}

TEST_F(Install, OtherEventsChangeNothing) {
    for (INT event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION,
                      PRINTER_EVENT_DELETE, PRINTER_EVENT_CACHE_REFRESH, 0, 99})
        EXPECT_TRUE(ui_.DrvPrinterEvent(name_.data(), event, 0, 0)) << "event " << event;
    EXPECT_TRUE(addedForms().empty());
    EXPECT_FALSE(hasValue(u"PrinterDataSize"));
    // Initialising a printer that does not exist still answers TRUE.
    std::u16string unknown = u"No Such Printer";
    EXPECT_TRUE(ui_.DrvPrinterEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

TEST(InstallNoDeviceData, UpgradeFailsAndInitialisingStillAnswersTrue) {
    qt::PrinterFixture fixture;
    qt::UiLibrary ui;
    ASSERT_TRUE(ui.ready());
    ASSERT_TRUE(Standin_AddPrinter(u"No Data", u"Qova Test Driver", u"MISSING.DDD", u"LPT2:"));
    std::u16string name = u"No Data";
    DRIVER_UPGRADE_INFO_1W info{name.data(), nullptr};
    EXPECT_FALSE(ui.DrvUpgradePrinter(1, (BYTE*)&info));
    EXPECT_TRUE(ui.DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

} // namespace
