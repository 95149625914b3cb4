// The Default button of a page over a session of a compiled model: the
// page's settings and the settings tied to them at their defaults, the
// constraints resolved with the user's confirmation, and the working data
// exactly as it was whenever the defaults are not kept.
#include "controls/ui_buttons_nest.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "common/cdm_fields.h"

#include <cstring>
#include <memory>

namespace {

using ft::recordRow;

const DevSel kOrientation[] = {{DDMID_ORIENTATION, UI_REFRESH_ALL}};
const DevSel kShift[] = {{DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}};
const DevSel kKind[] = {{DDMID_GRAPHICS_KIND, UI_REFRESH_ALL}};
const DevSel kPaper[] = {{DDMID_PAPER_SIZE, UI_REFRESH_ALL}};
const DevSel kDuplex[] = {{DDMID_DUPLEX, UI_REFRESH_ALL}};
const UiIdTbl kPageRows[] = {
    {1015, 1, kOrientation, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
    {1204, 1, kShift, UI_CTL_EDIT, recordRow, nullptr, -1, -1, nullptr},
    {1079, 1, kKind, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
};
// A page whose two fields constrain each other.
const UiIdTbl kPaperRows[] = {
    {1006, 1, kPaper, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
    {1015, 1, kDuplex, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
};
const UiIdTbl kDefaultButton = {1090,           0,  nullptr, UI_CTL_BUTTON, nullptr,
                                &ButtonDefault, -1, -1,      nullptr};
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

class DefaultButton : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_PAPER] = {kPageRows, (WORD)std::size(kPageRows), 0, 0};
            d[UI_DLG_GRAPHICS] = {kPaperRows, (WORD)std::size(kPaperRows), 0, 0};
        });
        Standin_ResetMessageBoxes();
    }
    void TearDown() override {
        Standin_ResetMessageBoxes();
        ft::endFrame();
    }
};

struct Page {
    ft::Session s;
    HWND page;
    UiMsgInfo info;
    Page(qt::PrinterFixture& fx, int dlgNo) : s(fx, fx.printerName()) {
        page = ft::makePage(101, dlgNo == UI_DLG_PAPER ? uiDlgPaperOutput : uiDlgGraphics, s);
        uiInitMsgInfo(page, GetParent(page), dlgNo, &info);
        uiSetActivePass(&info, uiGetControlInfo(dlgNo), uiGetControlInfoNum(dlgNo));
    }
    ~Page() {
        if (IsWindow(page)) DestroyWindow(GetParent(page));
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    DWORD get(DDMID id) const { return ddm_GetNumber(id, s.dm(), s.pd()); }
    void set(DDMID id, DWORD v) { ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), v)) << id; }
    DWORD defaultOf(DDMID id) const {
        WORD type = 0;
        DWORD size = 0;
        CdmValue value{};
        EXPECT_EQ(cdmGetDefaultData(s.lp->uiData->ddd, id, &type, &size, &value), 1) << id;
        return (type == 5 || type == 6) ? (DWORD)value.w : value.dw;
    }
    int press() {
        ft::events().clear();
        return uiButtonCommand(&info, WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), 0, &kDefaultButton);
    }
};

// The working data as bytes, to compare a restore exactly.
struct Snapshot {
    std::vector<unsigned char> dm, pd;
    explicit Snapshot(const ft::Session& s)
        : dm((unsigned char*)s.dm(), (unsigned char*)s.dm() + sizeof(VrmDevmode)),
          pd((unsigned char*)s.pd(), (unsigned char*)s.pd() + sizeof(PrinterDataBlock)) {}
    bool operator==(const Snapshot&) const = default;
};

size_t refreshes() {
    return ft::eventsOf(UIM_REFRESH).size();
}

// The default model where Letter forbids long-edge duplex.
nlohmann::json modelWithLetterWithoutDuplex() {
    nlohmann::json m = qt::defaultModel();
    m["deviceConstraints"].push_back({{"item", {{"ddmid", DDMID_DUPLEX}, {"type", 5}}},
                                      {"action", 2},
                                      {"message", "Letter is printed on one side."},
                                      {"conditions",
                                       {{{"ddmid", DDMID_PAPER_SIZE},
                                         {"cmp", 0},
                                         {"type", 5},
                                         {"value", 1},
                                         {"connector", 3}}}}});
    auto& longEdge = qt::optionOf(m, DDMID_DUPLEX)["items"][1];
    longEdge["deviceConstraints"].push_back((int)m["deviceConstraints"].size());
    return m;
}

// Device data whose own defaults break that constraint: defaulting what the
// engine reports changes nothing, so the resolution can never settle.
std::string modelWithConflictingDefaults() {
    nlohmann::json m = modelWithLetterWithoutDuplex();
    qt::optionOf(m, DDMID_PAPER_SIZE)["default"] = 2; // Letter
    qt::optionOf(m, DDMID_DUPLEX)["default"] = 2;     // Long Edge
    return m.dump();
}

TEST_F(DefaultButton, ThePagesSettingsAndTheirTiedSettingsTakeTheirDefaults) {
    qt::PrinterFixture fx;
    Page p(fx, UI_DLG_PAPER);
    const DDMID page[] = {DDMID_ORIENTATION, DDMID_FRONT_BINDING_SHIFT, DDMID_GRAPHICS_KIND};
    const DDMID tied[] = {DDMID_FRONT_MARGIN, DDMID_RENDER_MODE};
    for (DDMID id : page)
        p.set(id, p.defaultOf(id) + 1);
    for (DDMID id : tied)
        p.set(id, p.defaultOf(id) + 7);
    // Settings no row of the page shows keep their values.
    p.set(DDMID_BACK_MARGIN, p.defaultOf(DDMID_BACK_MARGIN) + 5);
    p.s.lp->uiData->presetListRebuild = FALSE;

    EXPECT_EQ(p.press(), 0);
    for (DDMID id : page)
        EXPECT_EQ(p.get(id), p.defaultOf(id)) << id;
    for (DDMID id : tied)
        EXPECT_EQ(p.get(id), p.defaultOf(id)) << id;
    EXPECT_EQ(p.get(DDMID_BACK_MARGIN), p.defaultOf(DDMID_BACK_MARGIN) + 5);
    EXPECT_TRUE(p.s.lp->uiData->presetListRebuild);
    // Nothing needed resolving: no confirmation, and every row was refreshed.
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    EXPECT_EQ(refreshes(), std::size(kPageRows));
}

TEST_F(DefaultButton, TheConfirmationOfResolvedSettingsKeepsOrRestoresTheDataExactly) {
    qt::PrinterFixture fx(modelWithLetterWithoutDuplex().dump());
    struct Case {
        const char* what;
        int answer;
        bool kept;
    } cases[] = {{"accepted", IDOK, true}, {"declined", IDCANCEL, false}};
    for (const Case& k : cases) {
        Page p(fx, UI_DLG_PAPER);
        Standin_ResetMessageBoxes();
        p.set(DDMID_ORIENTATION, p.defaultOf(DDMID_ORIENTATION) + 1);
        // Letter forbids long-edge duplex; neither is on the page.
        p.set(DDMID_PAPER_SIZE, 1);
        p.set(DDMID_DUPLEX, 2);
        Snapshot before(p.s);
        Standin_QueueMessageBoxAnswers(&k.answer, 1);

        EXPECT_EQ(p.press(), 0) << k.what;
        EXPECT_EQ(Standin_MessageBoxCount(), 1u) << k.what;
        if (k.kept) {
            EXPECT_EQ(p.get(DDMID_ORIENTATION), p.defaultOf(DDMID_ORIENTATION));
            EXPECT_EQ(p.get(DDMID_PAPER_SIZE), p.defaultOf(DDMID_PAPER_SIZE));
            EXPECT_EQ(p.get(DDMID_DUPLEX), p.defaultOf(DDMID_DUPLEX));
        } else {
            EXPECT_TRUE(Snapshot(p.s) == before) << k.what;
        }
        // Either way the page shows what the working data holds.
        EXPECT_EQ(refreshes(), std::size(kPageRows)) << k.what;
    }
}

TEST_F(DefaultButton, DefaultsThatNeverSettleEndAsAFailureWithTheDataRestored) {
    qt::PrinterFixture fx(modelWithConflictingDefaults());
    Page p(fx, UI_DLG_GRAPHICS);
    p.set(DDMID_PAPER_SIZE, 9);
    p.set(DDMID_DUPLEX, 1);
    p.set(DDMID_ORIENTATION, 2);
    Snapshot before(p.s);

    EXPECT_EQ(p.press(), 1);
    EXPECT_TRUE(Snapshot(p.s) == before);
    EXPECT_EQ(p.get(DDMID_PAPER_SIZE), 9u);
    // The engine reported the setting it could not free; no confirmation
    // of a half-done default was asked.
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONERROR);
    EXPECT_EQ(refreshes(), std::size(kPaperRows));
}

} // namespace
