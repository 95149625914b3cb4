// The TrueType substitution dialog through the dialog model: the faces of a
// font set beside their printer fonts, double-click cycling, the combo box,
// the model's defaults, OK storing the table, and a user who may not.
#include "controls/ui_buttons_nest.h"
#include "support/ui_dialog_support.h"
#include "support/ui_model.h"
#include "dialogs/ui_modal.h"

#include "common/ttsb_subst.h"
#include "ui/uires.h"

#include "win/help.h"

#include "standin/gdi32_fontset.h"

#include <gtest/gtest.h>

namespace {

// The controls the tests drive, named by what they do here: the list of face lines, the combo box
// of printer fonts, and the OK, Cancel and Defaults buttons.
constexpr int kList = 1223, kCombo = 1268, kOk = 1307, kCancel = 1308, kDefaults = 1309;

// A printer font whose name is longer than a name slot: 40 characters.
constexpr char kLongFont[] = "Lonely Font With A Rather Long Name Here";
// What the dialog keeps of it: 32 characters.
const std::u16string kLongSlot = u"Lonely Font With A Rather Long N";

// The default model with three printer fonts and the substitution setting
// that pairs them with TrueType faces.
std::string fontModel(int secondFontRecord = 4) {
    // Three printer font records replace the model's own. Ids 3 and 4 carry the faces that
    // Defaults pairs with them: Courier New and Lucida Console with Courier, MS Gothic with
    // Gothic. Id 5 has no faces, so it shows only as a choice in the combo box.
    nlohmann::json m = qt::defaultModel();
    m["fonts"] = nlohmann::json::array(
        {{{"id", 3}, {"name", "Courier"}, {"faces", {"Courier New", "Lucida Console"}}},
         {{"id", 4}, {"name", "Gothic"}, {"faces", {"MS Gothic"}}},
         {{"id", 5}, {"name", kLongFont}, {"faces", nlohmann::json::array()}}});
    // Each item points at a font record through its "ref" pair. The second item's record comes
    // from the argument: 4 names Gothic, while 9 names no record at all.
    nlohmann::json items = nlohmann::json::array();
    items.push_back({{"name", "Courier"}, {"ref", {11, 3}}, {"type", 6}, {"value", 1}});
    items.push_back(
        {{"name", "Gothic"}, {"ref", {11, secondFontRecord}}, {"type", 6}, {"value", 2}});
    nlohmann::json option = {
        {"id", 32772}, {"name", "Font substitution"}, {"method", 2}, {"default", 1}};
    option["items"] = items;
    // In place of the model's own printer fonts and substitution setting.
    auto& options = m["documentOptions"];
    // erase hands back the next element, so the iterator moves on only past options it keeps.
    // Every option with id 32772 goes, and the pushed one is then the only substitution setting.
    for (auto it = options.begin(); it != options.end();)
        it = (*it)["id"] == 32772 ? options.erase(it) : it + 1;
    options.push_back(option);
    return m.dump();
}

// Faces as enumeration lists them: "Arial" comes again through a second
// family, and a raster face is no TrueType face.
const STANDIN_ENUM_FACE kFaces[] = {
    {u"Arial", u"Arial", TRUETYPE_FONTTYPE},
    {u"Arial", u"Arial Bold", TRUETYPE_FONTTYPE},
    {u"Courier New", u"Courier New", TRUETYPE_FONTTYPE},
    {u"Arial Alias", u"Arial", TRUETYPE_FONTTYPE},
    {u"Terminal", u"Terminal", RASTER_FONTTYPE},
    {u"MS Gothic", u"MS Gothic", TRUETYPE_FONTTYPE},
    {u"Verdana", u"Verdana", TRUETYPE_FONTTYPE},
};

class FontSubst : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        Standin_User32Reset();
        Standin_GdiSetEnumFontSet(kFaces, sizeof kFaces / sizeof kFaces[0]);
        fx = std::make_unique<qt::PrinterFixture>(fontModel());
        // The printer's table: Verdana names a font the model does not have.
        HANDLE admin = fx->open(PRINTER_ALL_ACCESS);
        // Pairs alternate between face and font. Helvetica is none of the model's printer fonts,
        // so Verdana's pair shows as no substitution in the dialog.
        std::u16string table =
            qt::substTable({u"Courier New", u"Courier", u"Verdana", u"Helvetica"});
        ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(admin, 0, table.c_str()));
        ClosePrinter(admin);
    }
    void TearDown() override {
        Standin_GdiSetEnumFontSet(nullptr, 0);
        Standin_User32Reset();
        fx.reset();
    }
    // The printer's stored table as its pairs.
    std::vector<std::u16string> stored() {
        // Reads the stored table through a handle opened without admin access, then frees it with
        // the matching call.
        HANDLE p = fx->open();
        WCHAR* t = ttsb_CurrentTrueTypeSubstTable(p, 0, nullptr);
        ClosePrinter(p);
        std::vector<std::u16string> out;
        // The table is a run of strings, each with its terminator, ended by an empty one. With
        // "Courier New", "Courier" and then the end, the first step pushes 11 characters and moves
        // 12, the next pushes 7 and moves 8 onto the closing zero. A null table yields no pairs.
        for (const WCHAR* s = t; s && *s; s += out.back().size() + 1)
            out.emplace_back(s);
        ttsb_FreeTrueTypeSubstTable(t);
        return out;
    }
    // Runs the dialog modally while the script drives it, and returns the code the dialog ended
    // with.
    INT_PTR run(ft::Session& s, std::function<void(HWND)> script) {
        return dt::runDialog(513, uiDlgFontSubst, s, std::move(script));
    }
    std::unique_ptr<qt::PrinterFixture> fx;
    std::u16string none = u"";
};

// A list line is the face, a tab, then its printer font or the no-substitution text.
std::u16string line(const char16_t* face, const std::u16string& font) {
    return std::u16string(face) + u"\t" + font;
}

TEST_F(FontSubst, EveryFaceWithItsPrinterFontOrNone) {
    ft::Session s(*fx, fx->printerName());
    // The no-substitution text comes from the resources. The check makes sure the expected lines
    // below are not built from an empty string.
    const std::u16string no = dt::resourceText(IDS_NO_SUBSTITUTION);
    ASSERT_FALSE(no.empty());
    std::vector<std::u16string> lines, choices;
    bool dataSet = true;
    INT_PTR r = run(s, [&](HWND d) {
        HWND list = GetDlgItem(d, kList);
        lines = dt::items(list);
        choices = dt::items(GetDlgItem(d, kCombo));
        EXPECT_EQ(dt::selectedLine(list), 0);
        EXPECT_EQ(SendDlgItemMessageW(d, kCombo, CB_GETCURSEL, 0, 0), 0);
        for (int i = 0; i < (int)lines.size(); ++i) {
            // Each line's item data must be a UiFontNode. rfind at position 0 is a prefix test, so
            // the line has to begin with that node's name.
            auto* node = (UiFontNode*)SendMessageW(list, LB_GETITEMDATA, i, 0);
            dataSet = dataSet && node && lines[i].rfind(node->name, 0) == 0;
        }
        for (int id : {1303, kCombo, kDefaults, kOk})
            EXPECT_TRUE(dt::info(GetDlgItem(d, id)).enabled) << id;
        // For a person to look at.
        EXPECT_TRUE(dt::snapshot(d, "fontsubst"));
        Standin_Click(GetDlgItem(d, kCancel));
    });
    EXPECT_EQ(r, kCancel);
    // Combo index 0 is no substitution, and after it come the printer fonts in model order. The
    // 40-character name is cut to the 32 a slot holds.
    EXPECT_EQ(choices, (std::vector<std::u16string>{no, u"Courier", u"Gothic", kLongSlot}));
    // Arial appears once even though enumeration reports it again under Arial Alias. Terminal is a
    // raster face, so it is left out.
    EXPECT_EQ(lines, (std::vector<std::u16string>{line(u"Arial", no), line(u"Arial Bold", no),
                                                  line(u"Courier New", u"Courier"),
                                                  line(u"MS Gothic", no), line(u"Verdana", no)}))
        << "each face once, Verdana's Helvetica is no printer font";
    EXPECT_TRUE(dataSet);
    // The dialog frees its font info when it closes, so the session's UI data holds none
    // afterwards.
    EXPECT_EQ(s.lp->uiData->fontInfo, nullptr) << "freed on the way out";
}

// Double-clicking a line moves its face to the next combo entry, wrapping round after the last.
TEST_F(FontSubst, DoubleClickCyclesAndTheComboSetsThePair) {
    ft::Session s(*fx, fx->printerName());
    const std::u16string no = dt::resourceText(IDS_NO_SUBSTITUTION);
    std::vector<std::u16string> seen, pairs;
    run(s, [&](HWND d) {
        HWND list = GetDlgItem(d, kList);
        for (int i = 0; i < 4; ++i) {
            Standin_DoubleClickItem(list, 0);
            seen.push_back(dt::items(list)[0]);
            // The table in the font info is the working copy. It has no pair for Arial once the
            // cycle is back at none, and the lookup then gives null, recorded as "-".
            const WCHAR* font =
                ttsb_FindTrueTypeSubstTable(s.lp->uiData->fontInfo->ttSubstTable, u"Arial");
            pairs.push_back(font ? font : u"-");
            EXPECT_EQ(dt::selectedLine(list), 0);
            // Trace: starting from none (index 0), the first double-click gives Courier at index
            // 1, and the fourth wraps back to 0, none. The combo box follows each step.
            EXPECT_EQ(SendDlgItemMessageW(d, kCombo, CB_GETCURSEL, 0, 0), (i + 1) % 4);
        }
        // The combo box gives Verdana the second printer font.
        Standin_SelectItem(list, 4);
        // Verdana's stored font is no printer font, so its line selects entry 0.
        EXPECT_EQ(SendDlgItemMessageW(d, kCombo, CB_GETCURSEL, 0, 0), 0);
        Standin_SelectItem(GetDlgItem(d, kCombo), 2);
        EXPECT_EQ(dt::items(list)[4], line(u"Verdana", u"Gothic"));
        EXPECT_EQ(dt::selectedLine(list), 4);
        // Selecting a line shows its font in the combo box.
        Standin_SelectItem(list, 2);
        // The Courier New line holds Courier, which is combo entry 1.
        EXPECT_EQ(SendDlgItemMessageW(d, kCombo, CB_GETCURSEL, 0, 0), 1);
        Standin_Click(GetDlgItem(d, kOk));
    });
    EXPECT_EQ(seen,
              (std::vector<std::u16string>{line(u"Arial", u"Courier"), line(u"Arial", u"Gothic"),
                                           line(u"Arial", kLongSlot), line(u"Arial", no)}));
    EXPECT_EQ(pairs, (std::vector<std::u16string>{u"Courier", u"Gothic", kLongSlot, u"-"}));
    // OK stores only faces that have a substitution, in list order. Arial ended at none, so it is
    // absent.
    EXPECT_EQ(stored(),
              (std::vector<std::u16string>{u"Courier New", u"Courier", u"Verdana", u"Gothic"}));
}

// Defaults throws away the edits and rebuilds the table from the model's font records. It also
// moves the selection back to the first line.
TEST_F(FontSubst, DefaultsRestoreTheModelsTableAndOkStoresIt) {
    ft::Session s(*fx, fx->printerName());
    const std::u16string no = dt::resourceText(IDS_NO_SUBSTITUTION);
    std::vector<std::u16string> lines;
    INT_PTR r = run(s, [&](HWND d) {
        HWND list = GetDlgItem(d, kList);
        Standin_DoubleClickItem(list, 3); // MS Gothic: Courier
        Standin_SelectItem(list, 3);
        Standin_Click(GetDlgItem(d, kDefaults));
        lines = dt::items(list);
        EXPECT_EQ(dt::selectedLine(list), 0);
        Standin_Click(GetDlgItem(d, kOk));
    });
    EXPECT_EQ(r, kOk);
    EXPECT_EQ(lines,
              (std::vector<std::u16string>{line(u"Arial", no), line(u"Arial Bold", no),
                                           line(u"Courier New", u"Courier"),
                                           line(u"MS Gothic", u"Gothic"), line(u"Verdana", no)}));
    // The stored table keeps Lucida Console's pair even though that face is not in the font set
    // and so has no line in the list.
    EXPECT_EQ(stored(), (std::vector<std::u16string>{u"Courier New", u"Courier", u"Lucida Console",
                                                     u"Courier", u"MS Gothic", u"Gothic"}));
}

TEST_F(FontSubst, AUserWhoMayNotManageThePrinterIsWarnedAndNothingIsStored) {
    ft::Session s(*fx, fx->printerName());
    // Without administrator rights the controls stay usable; only OK's store is refused. The flag
    // is set back after the run so later tests are not affected.
    Standin_SetUserIsAdministrator(FALSE);
    bool open = false;
    INT_PTR r = run(s, [&](HWND d) {
        Standin_DoubleClickItem(GetDlgItem(d, kList), 0);
        Standin_Click(GetDlgItem(d, kOk));
        // Checked after OK. The warning box has already been answered, and the window still
        // exists.
        open = IsWindow(d);
        Standin_Click(GetDlgItem(d, kCancel));
    });
    Standin_SetUserIsAdministrator(TRUE);
    EXPECT_EQ(r, kCancel);
    EXPECT_TRUE(open) << "the dialog stays open after the warning";
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, dt::resourceText(IDS_WARNING_CAPTION));
    EXPECT_EQ(shown[0].text, dt::resourceText(IDS_SETTINGS_NOT_STORED));
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONWARNING));
    // The table is unchanged from SetUp's, so the double-click's change never reached the printer.
    EXPECT_EQ(stored(),
              (std::vector<std::u16string>{u"Courier New", u"Courier", u"Verdana", u"Helvetica"}));
}

TEST_F(FontSubst, WithoutPermissionTheListOnlyShows) {
    // The session's third argument turns off permission. The test below shows that all the editing
    // controls and OK are then disabled.
    ft::Session s(*fx, fx->printerName(), false);
    std::vector<std::u16string> before, after;
    run(s, [&](HWND d) {
        for (int id : {1303, kCombo, kDefaults, kOk})
            EXPECT_FALSE(dt::info(GetDlgItem(d, id)).enabled) << id;
        HWND list = GetDlgItem(d, kList);
        before = dt::items(list);
        Standin_DoubleClickItem(list, 0);
        // OK is sent as a command because a disabled button would take no click. Even so, the
        // dialog does not close and the lines stay as they were.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED), 0);
        after = dt::items(list);
        EXPECT_TRUE(IsWindow(d));
    });
    EXPECT_EQ(before, after);
    EXPECT_EQ(stored(),
              (std::vector<std::u16string>{u"Courier New", u"Courier", u"Verdana", u"Helvetica"}));
}

TEST_F(FontSubst, WithoutItsTableTheDialogStaysEmptyAndOnlyCloses) {
    // No table stored, and the model's default names a font record that is
    // not there: the printer has no table to show.
    fx.reset();
    // The old fixture goes first. The new printer then has no stored table, and its default names
    // the missing record 9, so there is nothing to list.
    fx = std::make_unique<qt::PrinterFixture>(fontModel(9));
    ft::Session s(*fx, fx->printerName());
    INT_PTR r = run(s, [&](HWND d) {
        EXPECT_TRUE(dt::items(GetDlgItem(d, kList)).empty());
        EXPECT_TRUE(dt::items(GetDlgItem(d, kCombo)).empty());
        // Defaults and OK both do nothing with an empty table: no lines appear, no box is shown,
        // and only Cancel ends the dialog.
        Standin_Click(GetDlgItem(d, kDefaults));
        Standin_Click(GetDlgItem(d, kOk));
        EXPECT_TRUE(IsWindow(d)) << "OK does nothing";
        EXPECT_TRUE(dt::items(GetDlgItem(d, kList)).empty());
        Standin_Click(GetDlgItem(d, kCancel));
    });
    EXPECT_EQ(r, kCancel);
    EXPECT_EQ(s.lp->uiData->fontInfo, nullptr);
    EXPECT_EQ(dt::boxes().size(), 0u);
}

TEST_F(FontSubst, HelpOpensTheDialogsTopics) {
    ft::Session s(*fx, fx->printerName());
    // The help file registered for the device data is resolved in the printer driver directory, as
    // the last check shows.
    dt::registerHelpFile(s.dm(), u"qova.hlp");
    run(s, [&](HWND d) {
        HWND combo = GetDlgItem(d, kCombo);
        // WM_HELP for the combo box, then a context menu on it, then the help button: three calls,
        // in that order.
        HELPINFO hi{sizeof hi, HELPINFO_WINDOW, kCombo, combo, 0, {}};
        SendMessageW(d, WM_HELP, 0, (LPARAM)&hi);
        SendMessageW(d, WM_CONTEXTMENU, (WPARAM)combo, 0);
        Standin_Click(GetDlgItem(d, 1331));
    });
    ASSERT_EQ(Standin_HelpCallCount(), 3u);
    STANDIN_HELPCALL call{};
    ASSERT_TRUE(Standin_GetHelpCall(0, &call));
    EXPECT_EQ(call.command, HELP_WM_HELP);
    // pairCount counts pairs of two DWORDs each, a control id and then its topic.
    std::vector<DWORD> pairs(call.pairs, call.pairs + 2 * call.pairCount);
    EXPECT_EQ(pairs,
              (std::vector<DWORD>{1267, 5201, 1318, 5201, 1319, 5201, 1223, 5201, 1303, 5202,
                                  1268, 5202, 1307, 9001, 1308, 9002, 1309, 9003, 1331, 9004}));
    ASSERT_TRUE(Standin_GetHelpCall(1, &call));
    EXPECT_EQ(call.command, HELP_CONTEXTMENU);
    ASSERT_TRUE(Standin_GetHelpCall(2, &call));
    EXPECT_EQ(call.command, HELP_CONTEXT);
    EXPECT_EQ(call.data, 5200u);
    EXPECT_EQ(std::u16string(call.file).find(u"\\system32\\spool\\drivers\\w32x86\\2\\qova.hlp") !=
                  std::u16string::npos,
              true);
}

} // namespace
