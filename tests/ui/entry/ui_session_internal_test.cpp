// The session record of a sheet as FillUiLParam builds it from a printer:
// the merged settings, the user-defined sizes from the spooler's forms, the
// document-type presets with their flags, the monitor page, and a build that
// runs out of memory at any allocation leaving nothing behind.
#include "pictures/ui_bmp.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "../../common/dtf_writer.h"
#include "jbw_fake.h"

#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"

#include "standin/kernel32.h"

#include <filesystem>

namespace {

constexpr SHORT kLandscape = 2; // dmOrientation

// A printer's handle with the access asked for, closed with the test.
struct Printer {
    Printer(const qt::PrinterFixture& fx, ACCESS_MASK access) : handle(fx.open(access)) {
        EXPECT_NE(handle, nullptr);
    }
    ~Printer() {
        if (handle) ClosePrinter(handle);
    }
    HANDLE handle;
};

struct Filled {
    explicit Filled(UiLParam* s) : lp(s) {}
    ~Filled() { destroyUiLParam(lp); }
    UiLParam* lp;
    DWORD get(DDMID id) const { return ddm_GetNumber(id, lp->devmode, lp->printerData); }
};

// The default model whose user sizes default to 148 x 210 mm, and which
// shows the document-monitor page by default.
std::string modelWithUserSizeDefaultsAndMonitor() {
    nlohmann::json m = qt::defaultModel();
    // The user sizes' defaults are the default paper's size: A5 here.
    qt::optionOf(m, DDMID_PAPER_SIZE)["default"] = 5;
    qt::addMonitorPage(m);
    return m.dump();
}

std::string modelWithoutDocumentTypes() {
    nlohmann::json m = qt::defaultModel();
    auto& options = m["documentOptions"];
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]["id"] == DDMID_DOC_TYPE) {
            options.erase(i);
            break;
        }
    m.erase("documentTypes"); // the presets it names its files by
    return m.dump();
}

TEST(FillUiLParam, TheSessionHoldsTheMergedSettingsTheirCopiesAndThePrinter) {
    qt::PrinterFixture fx;
    Printer p(fx, PRINTER_ALL_ACCESS);
    VrmDevmode in{};
    PrinterDataBlock pd{};
    ASSERT_TRUE(uiBuildJobDevmode(p.handle, nullptr, &in, &pd));
    in.dm.dmCopies = 7;
    in.dm.dmOrientation = kLandscape;
    Filled s(FillUiLParam(p.handle, &in.dm));
    ASSERT_NE(s.lp, nullptr);
    EXPECT_EQ(s.lp->devmode->dm.dmCopies, 7);
    EXPECT_EQ(s.lp->devmode->dm.dmOrientation, kLandscape);
    EXPECT_EQ(std::u16string(s.lp->printerName), fx.printerName());
    EXPECT_EQ(std::u16string(s.lp->uiData->portName), u"LPT1:");
    EXPECT_EQ(s.lp->uiData->printer, p.handle);
    // The sheet opens the device data when it starts; the build closes its own.
    EXPECT_EQ(s.lp->uiData->ddd, nullptr);
    EXPECT_EQ(s.lp->level, 0);
    for (DevPrt* slot : s.lp->slots) {
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(std::memcmp(slot->devmode, s.lp->devmode, sizeof(VrmDevmode)), 0);
        EXPECT_EQ(std::memcmp(slot->printerData, s.lp->printerData, sizeof(PrinterDataBlock)), 0);
    }
    EXPECT_EQ(FillUiLParam(nullptr, nullptr), nullptr);
}

TEST(FillUiLParam, UserSizesComeFromTheirFormsOrTheModelsDefaults) {
    struct Case {
        const char* what;
        LONG formWidth, formLength; // micrometres of size 2's form, 0: none added
        ACCESS_MASK access;         // without administration no form can be added
        WORD width, length;         // size 2 in the printer data, 0.1 mm
    } cases[] = {
        {"its form", 100000, 150000, PRINTER_ALL_ACCESS, 1000, 1500},
        {"a form too large for the printer data", 7000000, 150000, PRINTER_ALL_ACCESS, 1480, 2100},
        {"no form", 0, 0, PRINTER_ACCESS_USE, 1480, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::PrinterFixture fx(modelWithUserSizeDefaultsAndMonitor());
        Printer admin(fx, PRINTER_ALL_ACCESS);
        DddHandle* ddd = cddd_Open(admin.handle);
        ASSERT_NE(ddd, nullptr);
        const WCHAR* name = cdmGetUserPaperName(ddd->main, ddd->linked, 2);
        ASSERT_NE(name, nullptr);
        if (c.formWidth) {
            FORM_INFO_1W form{0,
                              const_cast<LPWSTR>(name),
                              {c.formWidth, c.formLength},
                              {0, 0, c.formWidth, c.formLength}};
            ASSERT_TRUE(XlAddForm(admin.handle, 1, &form, ddd->main, ddd->linked));
        }
        cddd_Close(ddd);
        Printer p(fx, c.access);
        Filled s(FillUiLParam(p.handle, nullptr));
        ASSERT_NE(s.lp, nullptr);
        EXPECT_EQ(s.get(DDMID(DDMID_USER_PAPER_WIDTH_FIRST + 1)), c.width);
        EXPECT_EQ(s.get(DDMID(DDMID_USER_PAPER_LENGTH_FIRST + 1)), c.length);
        // The other sizes got their forms at the defaults, or have none.
        EXPECT_EQ(s.get(DDMID_USER_PAPER_WIDTH_FIRST), 1480u);
        EXPECT_EQ(s.get(DDMID_USER_PAPER_LENGTH_FIRST), 2100u);
    }
    // The default model's default paper is A4.
    qt::PrinterFixture fx;
    Printer p(fx, PRINTER_ACCESS_USE);
    Filled s(FillUiLParam(p.handle, nullptr));
    ASSERT_NE(s.lp, nullptr);
    for (DDMID k = 0; k < CDM_USER_PAPERS; ++k) {
        EXPECT_EQ(s.get(DDMID(DDMID_USER_PAPER_WIDTH_FIRST + k)), 2100u);
        EXPECT_EQ(s.get(DDMID(DDMID_USER_PAPER_LENGTH_FIRST + k)), 2970u);
    }
}

TEST(FillUiLParam, PresetsOfTheDriverDirectorySetTheSessionsFlags) {
    struct File {
        const char* name;
        uint16_t graphicsKind, showAll;
        bool broken;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        bool model; // the model has the document-type option
        int count;
        BOOL oneKind, noShowAll, rebuild;
    } cases[] = {
        {"none", {}, true, 0, TRUE, TRUE, FALSE},
        {"one kind, one shows all",
         {{"QVXLDT01.dtf", 2, 1, false}, {"QVXLDT02.dtf", 2, 2, false}},
         true,
         2,
         TRUE,
         FALSE,
         TRUE},
        {"all of kind 3", {{"QVXLDT01.dtf", 3, 2, false}}, true, 1, TRUE, TRUE, TRUE},
        {"two kinds",
         {{"QVXLDT01.dtf", 2, 2, false}, {"QVXLDT01.dtx", 3, 1, false}},
         true,
         2,
         FALSE,
         FALSE,
         TRUE},
        {"only unreadable ones", {{"QVXLDT01.dtf", 1, 1, true}}, true, 0, TRUE, TRUE, FALSE},
        {"an unreadable one skipped",
         {{"QVXLDT01.dtf", 1, 1, true}, {"QVXLDT02.dtf", 1, 2, false}},
         true,
         1,
         FALSE,
         TRUE,
         TRUE},
        {"a model without the option",
         {{"QVXLDT01.dtf", 2, 1, false}},
         false,
         0,
         FALSE,
         FALSE,
         FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::PrinterFixture fx(c.model ? std::string() : modelWithoutDocumentTypes());
        // The model's own presets make way for the case's.
        for (const auto& e : std::filesystem::directory_iterator(fx.driverDir()))
            if (e.path().extension() == ".dtf") std::filesystem::remove(e.path());
        for (const File& f : c.files) {
            dtfw::Preset preset;
            preset.graphicsKind = f.graphicsKind;
            preset.showAll = f.showAll;
            preset.breakCrc = f.broken;
            dtfw::write(fx.driverDir() + "/" + f.name, preset);
        }
        Printer p(fx, PRINTER_ALL_ACCESS);
        Filled s(FillUiLParam(p.handle, nullptr));
        ASSERT_NE(s.lp, nullptr);
        const UiData& d = *s.lp->uiData;
        EXPECT_EQ(d.docTypeCount, c.count);
        EXPECT_EQ(d.docTypes != nullptr, c.count > 0);
        EXPECT_EQ(d.oneGraphicsKind, c.oneKind);
        EXPECT_EQ(d.noShowAllPreset, c.noShowAll);
        EXPECT_EQ(d.presetListRebuild, c.rebuild);
        if (c.count > 0) {
            EXPECT_EQ(std::u16string(d.docTypes[0].name), u"Photo");
        }
    }
}

TEST(FillUiLParam, TheMonitorPageNeedsTheModelsDefaultAndAWorkingClient) {
    struct Case {
        const char* what;
        bool modelShowsIt, clientInstalled;
        BOOL page;
        int trials; // sessions the client was asked to open
    } cases[] = {
        {"default on, client", true, true, TRUE, 1},
        {"default on, no client", true, false, FALSE, 0},
        {"no default, client", false, true, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::PrinterFixture fx(c.modelShowsIt ? modelWithUserSizeDefaultsAndMonitor()
                                             : std::string());
        qt::JbwFake fake;
        if (c.clientInstalled) qt::jbwInstall(qt::jbwFakePath("jbwfake"));
        Printer p(fx, PRINTER_ALL_ACCESS);
        Filled s(FillUiLParam(p.handle, nullptr));
        ASSERT_NE(s.lp, nullptr);
        EXPECT_EQ(s.lp->uiData->monitorPage, c.page);
        EXPECT_EQ(fake.live(), 0);
        EXPECT_EQ(fake.callsOf("JbwInitializeJobwatch") > 0 ? 1 : 0, c.trials) << fake.calls();
    }
}

TEST(FillUiLParam, RunningOutOfMemoryAnywhereLeavesNothingBehind) {
    qt::PrinterFixture fx;
    // One preset of the test's in place of the model's.
    for (const auto& e : std::filesystem::directory_iterator(fx.driverDir()))
        if (e.path().extension() == ".dtf") std::filesystem::remove(e.path());
    dtfw::write(fx.driverDir() + "/QVXLDT01.dtf", dtfw::Preset{});
    Printer p(fx, PRINTER_ALL_ACCESS);
    // Caches of the device data and the field model are made once.
    destroyUiLParam(FillUiLParam(p.handle, nullptr));
    const long live = Standin_GlobalLiveBlocks();
    bool failedSome = false;
    for (long n = 0; n < 100000; ++n) {
        SCOPED_TRACE(n);
        Standin_FailGlobalAllocAfter(n);
        UiLParam* s = FillUiLParam(p.handle, nullptr);
        Standin_FailGlobalAllocAfter(-1);
        if (s) {
            // What a session has besides its save slots is always there.
            ASSERT_NE(s->uiData, nullptr);
            ASSERT_NE(s->devmode, nullptr);
            ASSERT_NE(s->printerData, nullptr);
        } else {
            failedSome = true;
        }
        bool whole = s && s->slots[UI_SAVE_SLOTS - 1] && s->uiData->docTypeCount == 1;
        destroyUiLParam(s);
        ASSERT_EQ(Standin_GlobalLiveBlocks(), live);
        if (whole) break;
        ASSERT_LT(n, 99999) << "never built whole";
    }
    EXPECT_TRUE(failedSome);
    destroyUiLParam(nullptr);
}

// What the session owns is released with it: the records later dialogs
// hang on it included.
TEST(DestroyUiLParam, FreesTheRecordsThePagesHangOnTheSession) {
    qt::PrinterFixture fx;
    Printer p(fx, PRINTER_ALL_ACCESS);
    destroyUiLParam(FillUiLParam(p.handle, nullptr));
    const long live = Standin_GlobalLiveBlocks();
    UiLParam* s = FillUiLParam(p.handle, nullptr);
    ASSERT_NE(s, nullptr);
    UiData* d = s->uiData;
    d->ddd = cddd_Open(p.handle);
    d->pageHandles = (HANDLE*)GlobalAlloc(GPTR, 4 * sizeof(HANDLE));
    for (WCHAR**& names : d->paperNames) {
        names = (WCHAR**)GlobalAlloc(GPTR, CDM_USER_PAPERS * sizeof(WCHAR*));
        for (WORD i = 0; i < CDM_USER_PAPERS; i += 2)
            names[i] = (WCHAR*)GlobalAlloc(GPTR, 30);
    }
    // More stamps than a sheet keeps: every one goes.
    for (int i = 0; i < 25; ++i) {
        auto* node = (StampNode*)GlobalAlloc(GPTR, sizeof(StampNode));
        node->size = sizeof(RegStampData);
        node->record = (RegStampData*)GlobalAlloc(GPTR, sizeof(RegStampData));
        node->prev = d->stamps.tail;
        if (d->stamps.tail)
            d->stamps.tail->next = node;
        else
            d->stamps.head = node;
        d->stamps.tail = node;
    }
    d->constMsg[0] = (WCHAR*)GlobalAlloc(GPTR, 64);
    ft::loadResources();
    ASSERT_EQ(bmp_CreateLccSample(ghInstance, d), BMP_OK);
    destroyUiLParam(s);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

} // namespace
