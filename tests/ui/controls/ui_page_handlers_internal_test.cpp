// The own handlers and sub-functions of single rows over a session of the
// default model: the version button, the paper lists with the sizes of the
// user papers, the document-type comment and graphics-mode check, and rows
// shown for one layout kind.
#include "controls/ui_buttons_nest.h"
#include "support/ui_frame_support.h"
#include "controls/ui_page_text.h"
#include "tables/ui_tables.h"
#include "tables/ui_tables_handlers.h"

#include "common/cdm_select.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include <vector>

namespace {

// Each selector binds a row to one DDM field and asks for a full refresh when it changes.
const DevSel kPaper[] = {{DDMID_PAPER_SIZE, UI_REFRESH_ALL}};
const DevSel kOutput[] = {{DDMID_OUTPUT_PAPER, UI_REFRESH_ALL}};
// Paper page rows: combo 1006 bound to the paper size, combo 1008 to the output paper. The tests
// read kRows[0] as the paper list and kRows[1] as the output list, so the order matters.
const UiIdTbl kRows[] = {
    {1006, 1, kPaper, UI_CTL_COMBO, uiPoInputPaper, nullptr, -1, -1, nullptr},
    {1008, 1, kOutput, UI_CTL_COMBO, uiPoOutputPaper, nullptr, -1, -1, nullptr},
};
// Zero-filled directory that SetUp fills; only the paper dialog's entry gets rows.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

class PageHandlers : public ::testing::Test {
  protected:
    // The directory is installed with the paper dialog pointing at kRows. Message boxes are reset
    // so that counts checked in a test start from zero.
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_PAPER] = {kRows, (WORD)std::size(kRows), 0, 0};
        });
        Standin_ResetMessageBoxes();
    }
    // Boxes are cleared before the frame ends, the reverse of SetUp's order.
    void TearDown() override {
        Standin_ResetMessageBoxes();
        ft::endFrame();
    }
};

// One session with a paper page and its message info. The members are built in declaration order
// because makePage needs the session and uiInitMsgInfo needs the page.
struct Page {
    ft::Session s;
    HWND page;
    UiMsgInfo info;
    explicit Page(qt::PrinterFixture& fx) : s(fx, fx.printerName()) {
        // Page 101 runs uiDlgPaperOutput. The info names UI_DLG_PAPER, so the handlers find kRows
        // through the directory.
        page = ft::makePage(101, uiDlgPaperOutput, s);
        uiInitMsgInfo(page, GetParent(page), UI_DLG_PAPER, &info);
    }
    // docTypes is cleared because tests point it at a local vector that dies before the session
    // does. Destroying the page's parent takes the page with it.
    ~Page() {
        s.lp->uiData->docTypes = nullptr;
        if (IsWindow(page)) DestroyWindow(GetParent(page));
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    // Wraps ft::setNumber in an assertion that names the failing field; because ASSERT in a void
    // helper only returns from set, the calling test goes on after a failure.
    void set(DDMID id, DWORD v) { ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), v)) << id; }
    DWORD get(DDMID id) const { return ddm_GetNumber(id, s.dm(), s.pd()); }
    // The set-active and kill-active passes go over every row of kRows, as on a page switch.
    int activate() { return uiSetActivePass(&info, kRows, (int)std::size(kRows)); }
    int leave() { return uiKillActivePass(&info, kRows, (int)std::size(kRows)); }
};

// Collects the template id of each modal dialog the script sees, in the order they open.
struct ModalLog {
    std::vector<int> templates;
};
// The context must be the ModalLog given to Standin_SetModalScript.
void logModal(HWND, const STANDIN_MODAL_INFO* info, void* context) {
    ((ModalLog*)context)->templates.push_back(info->templateId);
}

TEST_F(PageHandlers, TheVersionButtonOpensTheDialogOfTheSessionsKind) {
    qt::PrinterFixture fx;
    // Button row 1000, handled by uiPoVersion, with ButtonPprVersion as its sub-table.
    const UiIdTbl button = {1000, 0,  nullptr, UI_CTL_BUTTON, uiPoVersion, &ButtonPprVersion,
                            -1,   -1, nullptr};
    // Each kind gets a fresh Page, so the monitorPage flag of one pass never reaches the next.
    for (BOOL monitor : {FALSE, TRUE}) {
        Page p(fx);
        p.s.lp->uiData->monitorPage = monitor;
        ModalLog log;
        Standin_SetModalScript(logModal, &log);
        // Nothing opens while the page starts.
        EXPECT_EQ(uiPoVersion(&p.info, WM_INITDIALOG, 0, 0, &button), 0);
        EXPECT_TRUE(log.templates.empty());
        uiPoVersion(&p.info, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0, &button);
        // Template 511 is expected when monitorPage is set, otherwise 510, and exactly one dialog
        // opens per click.
        EXPECT_EQ(log.templates, std::vector<int>{monitor ? 511 : 510}) << monitor;
        // The script is cleared each pass, because log is local to the loop body.
        Standin_SetModalScript(nullptr, nullptr);
    }
}

std::u16string itemName(const UiIdTbl* row, WORD i) {
    const WCHAR* name = cdmGetSelectItemName(uiGetNowSelInfo(row), i);
    return name ? std::u16string(name) : std::u16string(u"<none>");
}

// An item's name as the cache holds it, also while no page has the list.
std::u16string cachedName(DDMID id, WORD i) {
    // Lock and unlock are paired. The early return happens before any lock is held, and the name
    // is copied into out before the unlock.
    CdmSelectInfo* list = cdmSelectDataLock(id);
    if (!list) return u"<no list>";
    const WCHAR* name = cdmGetSelectItemName(list, i);
    std::u16string out = name ? std::u16string(name) : std::u16string(u"<none>");
    cdmSelectDataUnLock(id);
    return out;
}

TEST_F(PageHandlers, PaperListsShowUserSizesWhileActiveAndTheirNamesAfterLeaving) {
    qt::PrinterFixture fx;
    Page p(fx);
    // The values are in tenths of a millimetre. 1480 shows as 148, and 2105 shows as 210, so the
    // half tenth is not rounded up.
    p.set(DDMID_USER_PAPER_WIDTH_FIRST, 1480);
    p.set(DDMID_USER_PAPER_LENGTH_FIRST, 2105);
    CdmValue card{};
    // The percent signs check that the name is put in as text, not read as a format.
    card.str = u"Card 100% %s";
    ASSERT_TRUE(
        cdm_SetValue(DDMID_USER_PAPER_NAME_FIRST, p.s.dm(), p.s.pd(), 0xFFFFFFFF, 20, &card));
    // Expected form: the user name, " (", the width, the separator held in resource 5010, the
    // length and "mm)". The assertion after it keeps an empty resource from passing unnoticed.
    const std::u16string sized = u"Card 100% %s (148" + uiLoadResString(5010) + u"210mm)";
    ASSERT_FALSE(uiLoadResString(5010).empty());
    // The first user size is item 6 of the paper list and 7 of the output list.
    const WORD paperItem = 6, outputItem = 7;

    p.activate();
    const std::u16string plain = u"User Size 1";
    // Activating again without leaving must not append the size a second time.
    for (int pass = 0; pass < 3; ++pass) {
        p.activate(); // again without leaving: nothing stacks
        EXPECT_EQ(itemName(&kRows[0], paperItem), sized) << pass;
        EXPECT_EQ(itemName(&kRows[1], outputItem), sized) << pass;
        EXPECT_EQ(itemName(&kRows[0], 0), u"A4");
    }
    // Leaving puts back the plain cached name, "User Size 1", in both lists and clears the first
    // entry of paperNames.
    p.leave();
    EXPECT_EQ(cachedName(DDMID_PAPER_SIZE, paperItem), plain);
    EXPECT_EQ(cachedName(DDMID_OUTPUT_PAPER, outputItem), plain);
    EXPECT_EQ(p.s.lp->uiData->paperNames[0], nullptr);
    // And again after leaving.
    p.activate();
    EXPECT_EQ(itemName(&kRows[0], paperItem), sized);
    p.leave();
    EXPECT_EQ(cachedName(DDMID_PAPER_SIZE, paperItem), plain);
}

// Presets of the given graphics kinds, named "P0", "P1"...
std::vector<DocTypeFileW> presets(std::initializer_list<WORD> kinds) {
    // p{} zero-fills name and comment, so the short copied strings stay terminated. Preset i is
    // named "P" followed by i, and its comment is "About P" followed by i.
    std::vector<DocTypeFileW> out;
    for (WORD kind : kinds) {
        DocTypeFileW p{};
        p.graphicsKind = kind;
        std::u16string name(u"P");
        name += uiDecimal((long)out.size());
        std::copy(name.begin(), name.end(), p.name);
        std::u16string comment(u"About ");
        comment += name;
        std::copy(comment.begin(), comment.end(), p.comment);
        out.push_back(p);
    }
    return out;
}

TEST_F(PageHandlers, TheCommentFollowsThePresetIndexWithinThePresetsOnly) {
    qt::PrinterFixture fx;
    Page p(fx);
    auto list = presets({1, 2, 3});
    p.s.lp->uiData->docTypes = list.data();
    p.s.lp->uiData->docTypeCount = (int)list.size();
    const UiIdTbl comment = {1086,    0,  nullptr, UI_CTL_EDIT, uiGrDTComment,
                             nullptr, -1, -1,      nullptr};
    HWND edit = GetDlgItem(p.page, 1010); // the scale edit stands in
    ASSERT_NE(edit, nullptr);
    // Copy of the comment row, retargeted at control 1010 so that uiGrDTComment writes into an
    // edit that exists.
    UiIdTbl row = comment;
    row.controlId = 1010;
    // Index 2 and then 0 show that each refresh replaces the text with that preset's comment.
    for (DWORD index : {2u, 0u}) {
        p.set(DDMID_DOC_TYPE_PRESET, index);
        EXPECT_EQ(uiGrDTComment(&p.info, UIM_REFRESH, 0, 0, &row), 1);
        std::u16string want(u"About P");
        want += uiDecimal((long)index);
        EXPECT_EQ(ft::windowText(edit), want);
    }
    SetWindowTextW(edit, u"kept");
    // With three presets, index 3 is one past the end. The handler returns 0 and leaves the edit
    // as it was.
    p.set(DDMID_DOC_TYPE_PRESET, 3); // outside the presets
    EXPECT_EQ(uiGrDTComment(&p.info, UIM_REFRESH, 0, 0, &row), 0);
    EXPECT_EQ(ft::windowText(edit), u"kept");
}

TEST_F(PageHandlers, TheGraphicsModeAndThePresetAreKeptInStep) {
    qt::PrinterFixture fx;
    // Each case is a list of preset kinds, the starting preset and mode, the expected warning
    // string id, and the preset and mode after the refresh.
    struct Case {
        const char* what;
        std::initializer_list<WORD> kinds;
        DWORD preset, mode;
        int box; // the string shown, 0 none
        DWORD presetAfter, modeAfter;
    } cases[] = {
        {"colour preset, grey mode", {2, 2, 3}, 0, 2, 2002, 2, 2},
        {"colour preset, no other", {2, 2}, 1, 2, 2000, 1, 0},
        {"grey preset, colour mode", {3, 1}, 0, 1, 2002, 1, 1},
        {"grey preset, no other", {3}, 0, 1, 2001, 0, 0},
        {"in step", {1, 2}, 1, 1, 0, 1, 1},
        {"index outside", {2}, 4, 2, 0, 4, 2},
    };
    const UiIdTbl mode = {1079, 0, nullptr, UI_CTL_COMBO, nullptr, nullptr, -1, -1, nullptr};
    for (const Case& k : cases) {
        Page p(fx);
        // Boxes are reset per case because the count is asserted.
        Standin_ResetMessageBoxes();
        auto list = presets(k.kinds);
        std::u16string name = u"100% %d"; // shown as it stands
        // The last preset gets a name with % signs. In every 2002 case the preset found is the
        // last one, so the fill is checked to be literal.
        std::copy(name.begin(), name.end(), list.back().name);
        p.s.lp->uiData->docTypes = list.data();
        p.s.lp->uiData->docTypeCount = (int)list.size();
        p.set(DDMID_DOC_TYPE_PRESET, k.preset);
        p.set(DDMID_GRAPHICS_KIND, k.mode);
        EXPECT_EQ(uiColorDTFCnst(&p.info, UIM_REFRESH, 0, 0, &mode, nullptr), 1) << k.what;
        EXPECT_EQ(p.get(DDMID_DOC_TYPE_PRESET), k.presetAfter) << k.what;
        EXPECT_EQ(p.get(DDMID_GRAPHICS_KIND), k.modeAfter) << k.what;
        // ASSERT ends the test on a wrong count, before it reads a box that is not there.
        ASSERT_EQ(Standin_MessageBoxCount(), k.box ? 1u : 0u) << k.what;
        if (!k.box) continue;
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONWARNING);
        std::u16string text = uiLoadResString(k.box);
        ASSERT_FALSE(text.empty());
        if (k.box == 2002) {
            const WCHAR* found = list[k.presetAfter].name;
            text = uiFillOneString(text, found);
        }
        EXPECT_EQ(std::u16string(box.text), text) << k.what;
        EXPECT_EQ(std::u16string(box.caption),
                  std::u16string((const WCHAR*)ddm_GetText(DDMID_MODEL_NAME, p.s.dm(), p.s.pd())));
    }
}

TEST_F(PageHandlers, OneStringIsFilledAndNoOtherDirective) {
    // Only the first %s is replaced. The inserted text is not scanned again, and later directives
    // stay as they are.
    EXPECT_EQ(uiFillOneString(u"Use %s? 100%d %s", u"A%sB"), u"Use A%sB? 100%d %s");
    // A template without %s comes back unchanged.
    EXPECT_EQ(uiFillOneString(u"none", u"x"), u"none");
    EXPECT_EQ(uiDecimal(-205), u"-205");
    EXPECT_EQ(uiDecimal(0), u"0");
}

TEST_F(PageHandlers, LayoutRowsAppearOnlyForTheirLayoutKind) {
    qt::PrinterFixture fx;
    Page p(fx);
    // Two controls of the page stand for a row and its label.
    const UiIdTbl row = {1006, 0, nullptr, UI_CTL_COMBO, nullptr, nullptr, 1008, -1, nullptr};
    HWND control = GetDlgItem(p.page, 1006), label = GetDlgItem(p.page, 1008);
    ASSERT_TRUE(control && label);
    // Layout values 0 to 4 are each checked against all four descriptors. A row must be visible
    // and enabled only when DDMID_LAYOUT equals that descriptor's layout, and hidden and disabled
    // otherwise.
    for (DWORD layout : {0u, 1u, 2u, 3u, 4u}) {
        p.set(DDMID_LAYOUT, layout);
        for (const UiExLayoutTbl* desc :
             {&ExLayoutMNup, &ExLayoutRensha, &ExLayoutPoster, &ExLayoutBooklet}) {
            EXPECT_EQ(uiShowWindowExLayout(&p.info, UIM_REFRESH, 0, 0, &row, desc), 1);
            bool shown = layout == desc->layout;
            for (HWND w : {control, label}) {
                // The WS_VISIBLE style bit is tested because the page itself is never shown.
                EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0, shown)
                    << layout << " " << desc->layout;
                EXPECT_EQ(IsWindowEnabled(w) != FALSE, shown) << layout << " " << desc->layout;
            }
        }
    }
}

} // namespace
