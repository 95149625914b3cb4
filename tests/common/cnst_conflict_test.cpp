// The conflict dialog driven headless: its two lists, the endings, help,
// one dialog at a time, the fallback without a template; and the help
// file's name from the DEVMODE and the driver key.
#include "cnst_msg_fixture.h"

#include "common/cmn_user.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "win/advapi32.h"
#include "win/help.h"

#include <functional>

namespace {

using cf::Info;
using cm::MsgTest;
using cm::str;
using nlohmann::json;

constexpr long kLong = 2;

// Returns a list view's rows as Standin_ListViewText renders them: the header row first, cells
// split by tabs, each row ending in a newline. The buffer's size is passed in characters, not
// bytes.
std::u16string listText(HWND list) {
    WCHAR buf[4096];
    Standin_ListViewText(list, buf, sizeof buf / sizeof buf[0]);
    return buf;
}

// Reads the widths of columns 0 to columns-1 one by one with LVM_GETCOLUMNWIDTH.
std::vector<int> widths(HWND list, int columns) {
    std::vector<int> out;
    for (int c = 0; c < columns; ++c)
        out.push_back((int)SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
    return out;
}

// Fixture that drives the conflict dialog without a screen. Each modal dialog of 532 that the code
// under test opens is handed to run, which counts it and then calls the test's script.
class Conflict : public MsgTest {
  protected:
    void SetUp() override {
        MsgTest::SetUp();
        // Cleared so that a dialog opened before a test sets its script is only counted.
        script = {};
        Standin_SetModalScriptFor(532, &Conflict::run, this);
    }
    void TearDown() override {
        // Unregisters the callback before the fixture goes away, so no later dialog reaches a dead
        // this.
        Standin_SetModalScript(nullptr, nullptr);
        MsgTest::TearDown();
    }
    // With no script the dialog is left as it opened. EveryOtherEndingRefuses shows that this ends
    // as CNST_MSG_CANCEL.
    static void run(HWND dialog, const STANDIN_MODAL_INFO*, void* self) {
        auto* t = static_cast<Conflict*>(self);
        ++t->opened;
        if (t->script) t->script(dialog);
    }
    // Builds the value for id from v and asks cnstMsg_ConfirmWarning. Passing who lets a test use
    // another owner, such as sparseOwner, in place of the fixture's owner.
    WORD warn(DDMID id, long v, const ConstInfo* info, HWND who = nullptr) {
        auto val = value(id, v);
        return cnstMsg_ConfirmWarning(who ? who : owner, &handle, &dm, &pd, id, val.type, val.p(),
                                      info);
    }
    std::function<void(HWND)> script;
    int opened = 0;
};

// Collects both lists' text, their column widths and the conflict list's client width while the
// dialog is open, then presses OK, which is the ending that gives CNST_MSG_OK.
TEST_F(Conflict, ListsColumnsAndOk) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    std::u16string conflicts, solutions;
    std::vector<int> cw, sw;
    int width = 0;
    script = [&](HWND d) {
        HWND c = GetDlgItem(d, IDC_CNST_CONFLICT_LIST), s = GetDlgItem(d, IDC_CNST_SOLUTION_LIST);
        conflicts = listText(c);
        solutions = listText(s);
        cw = widths(c, 2);
        sw = widths(s, 3);
        RECT r{};
        GetClientRect(c, &r);
        width = r.right;
        Standin_Click(GetDlgItem(d, IDOK));
    };
    EXPECT_EQ(warn(DDMID_DUPLEX, kLong, &info.ci), CNST_MSG_OK);
    ASSERT_EQ(opened, 1);
    // The first row is the choice; the document constraint's setting gets no
    // row. The solution list shows the current value before the new one, and
    // the second warning's repeat of the first solution is gone.
    EXPECT_EQ(conflicts, u"Setting\tValue\nDuplex\tLong\nPaper\tA4\nOrientation\tPortrait\n");
    EXPECT_EQ(solutions, u"Setting\tNow\tNew\nOrientation\tPortrait\tLandscape\n"
                         u"Paper\tA4\tLetter\nInput tray\tAuto\tBypass\n");
    ASSERT_GT(width, 0);
    // The columns share the list's width less a twentieth by their texts:
    // the settings' names are the widest, the current values the narrowest.
    int room = width - width / 20;
    ASSERT_EQ(cw.size(), 2u);
    ASSERT_EQ(sw.size(), 3u);
    EXPECT_EQ(cw[0] + cw[1], room);
    EXPECT_EQ(sw[0] + sw[1] + sw[2], room);
    EXPECT_GT(cw[0], cw[1]);
    EXPECT_GT(sw[0], sw[1]);
    EXPECT_GT(sw[2], sw[1]);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

// Every ending other than OK on a conflict that has solutions must return CNST_MSG_CANCEL.
TEST_F(Conflict, EveryOtherEndingRefuses) {
    Info info, none;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    set(DDMID_INPUT_TRAY, 4);
    itemState(DDMID_PAPER_SIZE, 262, &none.ci); // a conflict without solutions
    // A nonzero count means the paper state still has a conflict. The dialog therefore opens, and
    // only the missing solutions make OK refuse.
    ASSERT_NE(none.ci.devIds.count, 0);
    struct Case {
        const char* what;
        const ConstInfo* info;
        DDMID id;
        long value;
        std::function<void(HWND)> act;
    } cases[] = {
        {"cancel", &info.ci, DDMID_DUPLEX, kLong,
         [](HWND d) { Standin_Click(GetDlgItem(d, IDCANCEL)); }},
        {"command 5", &info.ci, DDMID_DUPLEX, kLong,
         [](HWND d) { SendMessageW(d, WM_COMMAND, IDC_CNST_CLOSE, 0); }},
        {"left open", &info.ci, DDMID_DUPLEX, kLong, [](HWND) {}},
        {"ok without solutions", &none.ci, DDMID_PAPER_SIZE, 262,
         [](HWND d) { Standin_Click(GetDlgItem(d, IDOK)); }},
    };
    // The fixture and opened are shared by all cases, so a final count of 4 means each case opened
    // exactly one dialog.
    for (const Case& c : cases) {
        bool closed = false;
        script = [&](HWND d) {
            c.act(d);
            closed = !IsWindowVisible(d);
        };
        EXPECT_EQ(warn(c.id, c.value, c.info), CNST_MSG_CANCEL) << c.what;
    }
    EXPECT_EQ(opened, 4);
    // Checks that none of the four endings left a "trap" entry in the standin's log.
    EXPECT_EQ(Standin_User32LogCount("trap"), 0u);
}

TEST_F(Conflict, RowsPastTheTwentiethAreDropped) {
    // 25 distinct solutions (copies 1..25) and conditions on 22 settings.
    json m = cm::msgModel();
    json sols = json::array();
    for (int n = 1; n <= 25; ++n)
        sols.push_back(cm::sol(DDMID_COPIES, n));
    json conds = json::array();
    for (int id : {7, 8, 13, 264, 261, 268, 12, 265, 416, 332})
        conds.push_back(
            cf::cond(id, 2, 12345, 1, id == 7 || id == 8 || id == 13 || id == 12 ? 5 : 6));
    conds.back()["connector"] = 3;
    // The constraint is attached to item 0 of option 16, and that item's state is the one read
    // below.
    int pos = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_WARNING, conds, sols));
    cf::item(m, 16, 0)["deviceConstraints"] = {pos};
    load(m);
    // None of the 25 copies the solutions set is the current one: each is a
    // change with its row.
    set(DDMID_COPIES, 30);
    set(DDMID_SCALE_PERCENT, 100);
    Info info;
    itemState(DDMID_DUPLEX, 1, &info.ci);
    ASSERT_EQ(info.ci.action, CNST_ACT_WARNING);

    CnstConflictRequest request{ctx(), DDMID_DUPLEX, 0, nullptr, &info.ci};
    auto v = value(DDMID_DUPLEX, 1);
    request.type = v.type;
    request.value = v.p();
    // Both tables get CNST_TABLE_ROWS rows, and the counts come back in cr and sr.
    std::vector<CnstTableRow> conflicts(CNST_TABLE_ROWS), solutions(CNST_TABLE_ROWS);
    WORD cr = 0, sr = 0;
    EXPECT_TRUE(cnstMsgXL_MakeMujyunString(&request, conflicts.data(), &cr, solutions.data(), &sr));
    EXPECT_EQ(cr, 11) << "the choice and ten conditions";
    EXPECT_EQ(sr, 20);
    // Row 19 holds the twentieth solution, copies 20, next to the current 30. Solutions 21 to 25
    // never get a row.
    EXPECT_EQ(str(solutions[19].cell[1]), u"20");
    EXPECT_EQ(str(solutions[19].cell[2]), u"30");
}

TEST_F(Conflict, RepeatedRowsAreAllRemoved) {
    std::vector<CnstTableRow> rows(6);
    auto put = [](CnstTableRow& r, const char16_t* a) {
        r = CnstTableRow{};
        // r is zeroed first, so copying length characters without the terminator still leaves each
        // cell terminated.
        for (int c = 0; c < 3; ++c)
            std::char_traits<char16_t>::copy(r.cell[c], a, std::char_traits<char16_t>::length(a));
    };
    // A B A A B C: a row moved up into a removed one's place is compared again.
    const char16_t* order[] = {u"A", u"B", u"A", u"A", u"B", u"C"};
    for (int i = 0; i < 6; ++i)
        put(rows[i], order[i]);
    WORD count = 6;
    // Trace: A B A A B C loses the A at 2, then the A moved up into 2, then the B, which leaves A
    // B C and a count of 3.
    cnstMsgXL_MakeUniqueList(rows.data(), &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(str(rows[0].cell[0]) + str(rows[1].cell[0]) + str(rows[2].cell[0]), u"ABC");
    EXPECT_EQ(rows[3].cell[0][0], 0) << "the rows behind are cleared";

    // A row equal in two cells only stays.
    put(rows[1], u"A");
    rows[1].cell[2][0] = u'Z';
    count = 2;
    cnstMsgXL_MakeUniqueList(rows.data(), &count);
    EXPECT_EQ(count, 2);
}

TEST_F(Conflict, CellsAreCutTo127Characters) {
    json m = cm::msgModel();
    // The item at index 1 is the one kLong selects. Its 131-character name must come out as its
    // first 127 characters.
    cf::item(m, DDMID_DUPLEX, 1)["name"] = std::string(127, 'n') + "tail";
    load(m);
    set(DDMID_DUPLEX, 1);
    CnstMsgContext c = ctx();
    CnstTableRow row{};
    auto v = value(DDMID_DUPLEX, kLong);
    ASSERT_TRUE(cnstMsgXL_MakeConditionString(&c, FALSE, DDMID_DUPLEX, v.type, v.p(), TRUE, &row));
    EXPECT_EQ(str(row.cell[0]), u"Duplex");
    EXPECT_EQ(str(row.cell[1]), std::u16string(127, u'n'));
    // Cell 0 is the setting's name, cell 1 the chosen value's name and cell 2 the current value,
    // Off, set above.
    EXPECT_EQ(str(row.cell[2]), u"Off");
}

TEST_F(Conflict, OneDialogAtATime) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    // Starts at 99 so the test can tell that the nested call returned something.
    WORD inner = 99;
    size_t windows = 0;
    script = [&](HWND d) {
        windows = Standin_User32WindowCount();
        // A second warning while the first dialog is still open returns CNST_MSG_CANCEL at once,
        // without a dialog.
        inner = warn(DDMID_DUPLEX, kLong, &info.ci);
        Standin_Click(GetDlgItem(d, IDOK));
    };
    EXPECT_EQ(warn(DDMID_DUPLEX, kLong, &info.ci), CNST_MSG_OK);
    EXPECT_EQ(inner, CNST_MSG_CANCEL);
    EXPECT_EQ(opened, 1) << "the second dialog was never opened";
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    // And the next one opens again.
    script = [](HWND d) { Standin_Click(GetDlgItem(d, IDOK)); };
    EXPECT_EQ(warn(DDMID_DUPLEX, kLong, &info.ci), CNST_MSG_OK);
    EXPECT_EQ(opened, 2);
}

TEST_F(Conflict, WithoutTheTemplateTheConflictTextAsks) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    answer(IDOK);
    // With sparseOwner no dialog opens. The text goes to a message box instead, whose answer is
    // scripted by answer.
    EXPECT_EQ(warn(DDMID_DUPLEX, kLong, &info.ci, sparseOwner), CNST_MSG_OK);
    answer(IDCANCEL);
    EXPECT_EQ(warn(DDMID_DUPLEX, kLong, &info.ci, sparseOwner), CNST_MSG_CANCEL);
    ASSERT_EQ(Standin_MessageBoxCount(), 2u);
    EXPECT_EQ(str(box(0).text), u"[conflict fallback with solutions]");
    EXPECT_EQ(box(0).type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(opened, 0);
}

// ---- Help ----

constexpr char16_t kDrivers[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                                u"NT x86\\Drivers\\Version-2\\";

// Opens or creates the driver's key named name under kDrivers. If helpFile is given, it is stored
// as REG_SZ with a byte size that includes the terminator, for example (8 + 1) * 2 = 18 for
// "qova.hlp". A null helpFile leaves the key's value as it is.
void driverKey(const std::u16string& name, const WCHAR* helpFile) {
    HKEY key = nullptr;
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, (kDrivers + name).c_str(), TRUE, &key),
              ERROR_SUCCESS);
    if (helpFile)
        RegSetValueExW(key, u"Help File", 0, REG_SZ, (const BYTE*)helpFile,
                       DWORD((std::char_traits<char16_t>::length(helpFile) + 1) * 2));
    RegCloseKey(key);
}

// The fresh machine is made before Conflict::SetUp, so the driver key and the fixture's state live
// on it. TearDown drops it only after Conflict::TearDown.
class Help : public Conflict {
  protected:
    void SetUp() override {
        machine = std::make_unique<qt::FreshMachine>();
        Conflict::SetUp();
        driverKey(u"Qova Model", u"qova.hlp");
        model(u"Qova Model");
    }
    void TearDown() override {
        Conflict::TearDown();
        machine.reset();
    }
    void model(const std::u16string& name) {
        // Clears the 64 bytes at modelName, which is 32 UTF-16 characters, and copies at most 32
        // characters. A 32-character name therefore fills the field with no terminator.
        BYTE* field = reinterpret_cast<BYTE*>(&dm) + offsetof(VrmDevmode, modelName);
        std::memset(field, 0, 64);
        std::memcpy(field, name.data(), std::min(name.size(), size_t(32)) * 2);
    }
    std::u16string helpFile() {
        // Starts with 'x' so that an empty result proves uiGetHelpFileName wrote a terminator.
        WCHAR out[260] = {u'x'};
        uiGetHelpFileName(&dm, out, 260);
        return out;
    }
    std::unique_ptr<qt::FreshMachine> machine;
};

// The driver directory's 43 characters followed by the "Help File" value.
const char16_t kExpected[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\qova.hlp";

TEST_F(Help, F1AndTheContextMenuOpenTheDriversHelp) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    HWND list = nullptr;
    script = [&](HWND d) {
        list = GetDlgItem(d, IDC_CNST_SOLUTION_LIST);
        // F1 as the dialog sees it: a HELPINFO for the solution list control.
        HELPINFO hi{sizeof hi, HELPINFO_WINDOW, IDC_CNST_SOLUTION_LIST, list, 0, {}};
        SendMessageW(d, WM_HELP, 0, (LPARAM)&hi);
        SendMessageW(d, WM_CONTEXTMENU, (WPARAM)list, 0);
        Standin_Click(GetDlgItem(d, IDCANCEL));
    };
    warn(DDMID_DUPLEX, kLong, &info.ci);
    ASSERT_EQ(Standin_HelpCallCount(), 2u);
    UINT commands[] = {HELP_WM_HELP, HELP_CONTEXTMENU};
    for (size_t i = 0; i < 2; ++i) {
        STANDIN_HELPCALL call{};
        ASSERT_TRUE(Standin_GetHelpCall(i, &call));
        EXPECT_EQ(call.window, list);
        EXPECT_EQ(str(call.file), kExpected);
        EXPECT_EQ(call.command, commands[i]);
        // Each call carries four pairs, a control id then its context. The even entries are the
        // controls: 533, 534, then IDOK (1) and IDCANCEL (2).
        ASSERT_EQ(call.pairCount, 4u);
        std::vector<DWORD> controls;
        for (size_t p = 0; p < call.pairCount; ++p)
            controls.push_back(call.pairs[2 * p]);
        EXPECT_EQ(controls, (std::vector<DWORD>{533, 534, 1, 2}));
    }
}

// The valid model gives the full path. Each case below must give an empty name, and the good value
// is restored after each case.
TEST_F(Help, NamesThatAreNotPlainGiveNoHelpFile) {
    EXPECT_EQ(helpFile(), kExpected);
    // Keys that a hostile model name could reach: they are never read.
    driverKey(u"Qova Model\\Nested", u"nested.hlp");
    driverKey(u"Other", u"other.hlp");
    struct Case {
        std::u16string model;
        const WCHAR* helpFileValue; // null: leave it as it is
    } cases[] = {
        {u"Qova Model\\Nested", nullptr},
        {u"Qova Model/Nested", nullptr},
        {u"..\\Other", nullptr},
        {std::u16string(32, u'Q'), nullptr}, // fills the field, no terminator
        {u"", nullptr},
        {u"Missing", nullptr},
        {u"Qova Model", u"..\\evil.hlp"},
        {u"Qova Model", u"sub\\qova.hlp"},
        {u"Qova Model", u"sub/qova.hlp"},
        {u"Qova Model", u"C:qova.hlp"},
        {u"Qova Model", u""},
    };
    for (const Case& c : cases) {
        if (c.helpFileValue) driverKey(u"Qova Model", c.helpFileValue);
        model(c.model);
        EXPECT_EQ(helpFile(), u"") << qt::U8(c.model);
        driverKey(u"Qova Model", u"qova.hlp");
    }
    // A name the path cannot hold within 260 characters.
    model(u"Qova Model");
    // 43 characters of directory plus 217 makes 260 with no room for the terminator, so the result
    // is empty. With 216 it is 259 characters plus the terminator.
    std::u16string longName(217, u'h');
    driverKey(u"Qova Model", longName.c_str());
    EXPECT_EQ(helpFile(), u"");
    longName.resize(216);
    driverKey(u"Qova Model", longName.c_str());
    EXPECT_EQ(helpFile().size(), 259u) << "259 characters and the terminator fit";
    // A value longer than the path itself may be is not read at all.
    driverKey(u"Qova Model", std::u16string(300, u'v').c_str());
    EXPECT_EQ(helpFile(), u"");
    // The path's own buffer of 260 characters is the default room.
    driverKey(u"Qova Model", u"qova.hlp");
    // Called without a size, uiGetHelpFileName assumes UI_HELP_PATH_CHARS of room.
    WCHAR out[UI_HELP_PATH_CHARS] = {u'x'};
    EXPECT_TRUE(uiGetHelpFileName(&dm, out));
    EXPECT_EQ(std::u16string(out), kExpected);
    // A null DEVMODE gives FALSE but still empties out.
    EXPECT_FALSE(uiGetHelpFileName(nullptr, out));
    EXPECT_EQ(out[0], 0);
}

TEST_F(Help, WithoutAHelpFileHelpShowsNothing) {
    // "Other Model" has a key but no "Help File" value, so F1 leads to no help call. The dialog is
    // left open and ends as a cancel.
    model(u"Other Model");
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    script = [&](HWND d) {
        HELPINFO hi{sizeof hi, HELPINFO_WINDOW, IDOK, GetDlgItem(d, IDOK), 0, {}};
        SendMessageW(d, WM_HELP, 0, (LPARAM)&hi);
    };
    warn(DDMID_DUPLEX, kLong, &info.ci);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Standin_HelpCallCount(), 0u);
}

} // namespace
