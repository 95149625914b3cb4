// Device capabilities of the default model through the loaded library: every
// index, the paper, bin and resolution lists, the user-defined sizes as the
// spooler's forms give them, and a printer without device data.
#include "printer_fixture.h"
#include "support/ui_library.h"
#include "support/ui_model.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"

#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "standin/winspool.h"

namespace {

using qt::U8;
using qt::W;

constexpr DWORD kFailed = (DWORD)-1;

class DevCaps : public ::testing::Test {
  protected:
    explicit DevCaps(const std::string& model = {}) : fixture_(model) {}
    void SetUp() override {
        ASSERT_TRUE(ui_.ready());
        printer_ = fixture_.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
    }

    DWORD cap(WORD index, void* out = nullptr, DEVMODEW* dm = nullptr) {
        return ui_.DrvDeviceCapabilities(printer_, nullptr, index, out, dm);
    }
    template <class T> std::vector<T> list(WORD index, size_t perEntry = 1) {
        DWORD n = cap(index);
        EXPECT_NE(n, kFailed);
        if (n == kFailed) return {};
        std::vector<T> v(n * perEntry);
        EXPECT_EQ(cap(index, v.data()), n);
        return v;
    }
    std::vector<std::string> names(WORD index, size_t chars) {
        std::vector<WCHAR> raw = list<WCHAR>(index, chars);
        std::vector<std::string> out;
        for (size_t i = 0; i + chars <= raw.size(); i += chars)
            out.push_back(U8(std::u16string(&raw[i], &raw[i] + chars).c_str()));
        return out;
    }
    void install() {
        std::u16string name = fixture_.printerName();
        ASSERT_TRUE(ui_.DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    }
    // The form the spooler keeps for user-defined size k, by its stored name.
    std::pair<DWORD, std::u16string> userForm(int k) {
        DWORD needed = 0, count = 0;
        EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(EnumFormsW(printer_, 1, buf.data(), needed, &needed, &count));
        auto* forms = (FORM_INFO_1W*)buf.data();
        std::u16string tail = u"User Size " + std::u16string(1, char16_t(u'0' + k));
        for (DWORD i = 0; i < count; ++i) {
            std::u16string n = forms[i].pName;
            if (n.size() >= tail.size() &&
                n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
                return {i + 1, n};
        }
        return {0, u""};
    }

    qt::PrinterFixture fixture_;
    qt::UiLibrary ui_;
    HANDLE printer_ = nullptr;
};

TEST_F(DevCaps, ScalarAnswersDescribeTheDefaultRecord) {
    DddHandle* ddd = cddd_Open(printer_);
    ASSERT_NE(ddd, nullptr);
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    ASSERT_EQ(cdm_SetDefaultDevmode(ddd, &dm, &pd, fixture_.driverName().c_str()), 1);
    cddd_Close(ddd);
    ASSERT_TRUE(dm.dm.dmFields & DM_TTOPTION);

    struct Case {
        WORD index;
        DWORD expected;
    } cases[] = {
        {DC_FIELDS, dm.dm.dmFields},
        {DC_DUPLEX, 1}, // the model's duplex unit (option 775) is installed by default
        {DC_SIZE, 220},
        {DC_EXTRA, 1852},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x1001},
        {DC_TRUETYPE, DCTT_DOWNLOAD | DCTT_SUBDEV},
        {DC_ORIENTATION, 90},
        {DC_COPIES, 999},
        {DC_MINEXTENT, (DWORD)MAKELONG(1480, 2100)}, // A5 width, A5 length
        {DC_MAXEXTENT, (DWORD)MAKELONG(2970, 4200)}, // A3
        {0, kFailed},
        {19, kFailed},
        {0xFFFF, kFailed},
    };
    // Whatever DEVMODE the caller passes, the answer is the printer's.
    VrmDevmode foreign{};
    std::memset(&foreign, 0x5A, sizeof foreign);
    for (const Case& c : cases) {
        EXPECT_EQ(cap(c.index), c.expected) << "index " << c.index;
        EXPECT_EQ(cap(c.index, nullptr, (DEVMODEW*)&foreign), c.expected) << "index " << c.index;
    }
}

TEST_F(DevCaps, ListsOfTheDefaultModel) {
    EXPECT_EQ(list<WORD>(DC_PAPERS), (std::vector<WORD>{9, 1, 5, 8, 11, 13}));
    std::vector<LONG> sizes = list<LONG>(DC_PAPERSIZE, 2);
    EXPECT_EQ(sizes, (std::vector<LONG>{2100, 2970, 2159, 2794, 2159, 3556, 2970, 4200, 1480, 2100,
                                        1820, 2570}));
    EXPECT_EQ(names(DC_PAPERNAMES, CCHPAPERNAME),
              (std::vector<std::string>{"A4", "Letter", "Legal", "A3", "A5", "B5 (JIS)"}));
    EXPECT_EQ(list<WORD>(DC_BINS), (std::vector<WORD>{7, 4, 1, 2}));
    EXPECT_EQ(
        names(DC_BINNAMES, CCHBINNAME),
        (std::vector<std::string>{"Automatically Select", "Bypass Tray", "Tray 1", "Tray 2"}));
    // The model gives each resolution as one number for both directions; it
    // offers only the resolution its document type prints at.
    EXPECT_EQ(list<LONG>(DC_ENUMRESOLUTIONS, 2), (std::vector<LONG>{600, 600}));

    WORD deps[2] = {0x4141, 0x4141};
    EXPECT_EQ(cap(DC_FILEDEPENDENCIES, deps), 0u);
    EXPECT_EQ(deps[0], 0);
    EXPECT_EQ(deps[1], 0x4141);
}

TEST_F(DevCaps, ListBuffersGetExactlyTheirEntries) {
    // Without a buffer only the count comes back.
    EXPECT_EQ(cap(DC_PAPERS, nullptr), 6u);
    // With one, nothing past the count is touched.
    std::vector<WORD> papers(8, 0xBEEF);
    EXPECT_EQ(cap(DC_PAPERS, papers.data()), 6u);
    EXPECT_EQ(papers[6], 0xBEEF);
    std::vector<WCHAR> bins(CCHBINNAME * 5, u'#');
    EXPECT_EQ(cap(DC_BINNAMES, bins.data()), 4u);
    EXPECT_EQ(bins[CCHBINNAME * 4], u'#');
    // A name shorter than its entry is zero-filled to the end of the entry.
    EXPECT_EQ(bins[CCHBINNAME - 1], 0);
}

TEST_F(DevCaps, UserSizesAreListedByTheirForms) {
    install();
    std::vector<WORD> papers = list<WORD>(DC_PAPERS);
    ASSERT_EQ(papers.size(), 11u);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(papers[5 + k], userForm(k).first) << "size " << k;

    // A changed form shows its own size, in the name too.
    auto [position, stored] = userForm(2);
    FORM_INFO_1W form{FORM_USER, stored.data(), {100000, 150000}, {0, 0, 100000, 150000}};
    ASSERT_TRUE(SetFormW(printer_, stored.data(), 1, (LPBYTE)&form));
    PrinterDataBlock pd{};
    ASSERT_EQ(pd_GetPrinterData(printer_, &pd, nullptr), 1);
    std::string stem = U8(pd.userPaperName[1]);
    std::vector<LONG> sizes = list<LONG>(DC_PAPERSIZE, 2);
    EXPECT_EQ(sizes[2 * 7], 1000);
    EXPECT_EQ(sizes[2 * 7 + 1], 1500);
    std::vector<std::string> n = names(DC_PAPERNAMES, CCHPAPERNAME);
    EXPECT_EQ(n[7], stem + " (100x150mm)");
    EXPECT_EQ(n[6], U8(pd.userPaperName[0]) + " (210x297mm)");
    EXPECT_EQ(cap(DC_MINEXTENT), (DWORD)MAKELONG(1000, 1500));

    // A size whose form is gone is not listed, and the count says so.
    ASSERT_TRUE(DeleteFormW(printer_, stored.data()));
    EXPECT_EQ(cap(DC_PAPERS), 10u);
    EXPECT_EQ(names(DC_PAPERNAMES, CCHPAPERNAME).size(), 10u);
    EXPECT_EQ(list<LONG>(DC_PAPERSIZE, 2).size(), 20u);
}

TEST_F(DevCaps, DuplexFollowsTheStoredInstalledOption) {
    DddHandle* ddd = cddd_Open(printer_);
    PrinterDataBlock pd{};
    ASSERT_EQ(pd_GetPrinterData(printer_, &pd, ddd), 1);
    cddd_Close(ddd);
    DWORD on = 1;
    ASSERT_TRUE(cdm_SetValue(775, nullptr, &pd, 4, CDM_TYPE_LONG, &on));
    ASSERT_EQ(pd_SetPrinterData(printer_, &pd), 1);
    EXPECT_EQ(cap(DC_DUPLEX), 1u);
}

class DevCapsDriverPaper : public DevCaps {
  protected:
    DevCapsDriverPaper() : DevCaps(qt::modelWithDriverPaper()) {}
};

TEST_F(DevCapsDriverPaper, SourceWithoutTrayIsNoBinAndDriverPaperTakesItsForm) {
    EXPECT_EQ(list<WORD>(DC_BINS), (std::vector<WORD>{7, 4, 1, 2}));
    EXPECT_EQ(names(DC_BINNAMES, CCHBINNAME).size(), 4u);
    // Before installation the driver's paper has no form.
    std::vector<WORD> papers = list<WORD>(DC_PAPERS);
    ASSERT_EQ(papers.size(), 7u);
    EXPECT_EQ(papers[6], 0);
    install();
    papers = list<WORD>(DC_PAPERS);
    ASSERT_EQ(papers.size(), 12u);
    EXPECT_GT(papers[6], 118);
    EXPECT_EQ(names(DC_PAPERNAMES, CCHPAPERNAME)[6], "Wide Card");
}

TEST(DevCapsNoDeviceData, EveryIndexFails) {
    qt::PrinterFixture fixture;
    qt::UiLibrary ui;
    ASSERT_TRUE(ui.ready());
    ASSERT_TRUE(Standin_AddPrinter(u"No Data", u"Qova Test Driver", u"MISSING.DDD", u"LPT2:"));
    std::u16string name = u"No Data";
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    WORD out[64] = {};
    for (WORD index = DC_FIELDS; index <= DC_COPIES; ++index)
        EXPECT_EQ(ui.DrvDeviceCapabilities(printer, nullptr, index, out, nullptr), kFailed)
            << "index " << index;
    ClosePrinter(printer);
}

} // namespace
