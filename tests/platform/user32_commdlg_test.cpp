// The colour and file dialogs driven by the modal script and cancelled,
// their record checks, and help and shell calls recorded, never carried out.
#include "standin/sheets.h"
#include "test_support.h"
#include "user32_fixture.h"
#include "win/commdlg.h"
#include "win/help.h"

#include <filesystem>

using namespace u32t;

namespace {

// Run in each modal loop with the dialog and the modal kind; when it is null, runScript does
// nothing.
std::function<void(HWND, int kind)> g_script;
void runScript(HWND w, const STANDIN_MODAL_INFO* info, void*) {
    if (g_script) g_script(w, info->kind);
}

// Installs the adapter before each test and removes it afterwards, clearing g_script both times so
// that no test runs another test's lambda.
struct CommonDialogs : ::testing::Test {
    Fresh fresh;
    void SetUp() override {
        g_script = nullptr;
        Standin_SetModalScript(runScript, nullptr);
    }
    void TearDown() override {
        g_script = nullptr;
        Standin_SetModalScript(nullptr, nullptr);
    }
};

// Builds a CHOOSECOLORW of the right size with the colour (10, 20, 30), which the dialog shows
// only when CC_RGBINIT is given.
CHOOSECOLORW colourRecord(COLORREF* custom, DWORD flags) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = flags;
    return cc;
}

} // namespace

TEST_F(CommonDialogs, ColourChosenAndCustomColoursChanged) {
    COLORREF custom[16] = {};
    custom[1] = RGB(1, 2, 3);
    CHOOSECOLORW cc = colourRecord(custom, CC_RGBINIT | CC_FULLOPEN);
    g_script = [](HWND d, int kind) {
        ASSERT_EQ(kind, STANDIN_MODAL_COLOR);
        EXPECT_EQ(textOf(GetDlgItem(d, COLOR_GREEN)), u"20") << "CC_RGBINIT shows the colour";
        // A custom box takes its colour into the edits; Add puts the
        // colour mixed into the next box.
        ASSERT_TRUE(Standin_Click(GetDlgItem(d, COLOR_CUSTOM1 + 1)));
        // Custom box 1 holds (1, 2, 3), so blue now reads 3.
        EXPECT_EQ(textOf(GetDlgItem(d, COLOR_BLUE)), u"3");
        // Red becomes 200, giving the mix (200, 2, 3).
        SetDlgItemTextW(d, COLOR_RED, u"200");
        ASSERT_TRUE(Standin_Click(GetDlgItem(d, COLOR_ADD)));
        ASSERT_TRUE(Standin_Click(GetDlgItem(d, IDOK)));
    };
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 2, 3));
    // custom[1] receives the mix and custom[0] is left empty.
    EXPECT_EQ(custom[1], RGB(200, 2, 3));
    EXPECT_EQ(custom[0], 0u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogs, ColourMixerOpensOnlyWhenAllowed) {
    COLORREF custom[16] = {};
    for (DWORD flags : {0u, (DWORD)CC_PREVENTFULLOPEN}) {
        SCOPED_TRACE(flags);
        CHOOSECOLORW cc = colourRecord(custom, flags);
        bool opened = false;
        g_script = [&](HWND d, int) {
            EXPECT_FALSE(Standin_Click(GetDlgItem(d, COLOR_RED))) << "hidden until opened";
            // Mix opens the full dialog only when CC_PREVENTFULLOPEN is not set.
            Standin_Click(GetDlgItem(d, COLOR_MIX));
            opened = IsWindowVisible(GetDlgItem(d, COLOR_RED));
            Standin_Click(GetDlgItem(d, IDOK));
        };
        ASSERT_TRUE(ChooseColorW(&cc));
        EXPECT_EQ(opened, flags == 0);
        EXPECT_EQ(cc.rgbResult, 0u) << "black without CC_RGBINIT";
    }
}

TEST_F(CommonDialogs, CancelledAndRefusedRecords) {
    COLORREF custom[16] = {};
    custom[0] = RGB(9, 9, 9);
    CHOOSECOLORW cc = colourRecord(custom, CC_RGBINIT | CC_FULLOPEN);
    g_script = [](HWND d, int) { SetDlgItemTextW(d, COLOR_RED, u"99"); }; // then declined
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A declined dialog leaves the record's colour and the custom boxes as they were, though the
    // script changed red.
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom[0], RGB(9, 9, 9));

    // A size 4 bytes short is refused with CDERR_STRUCTSIZE.
    cc.lStructSize = sizeof cc - 4;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // A null custom-colour array fails with CDERR_INITIALIZATION.
    cc = colourRecord(nullptr, 0);
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);

    WCHAR file[MAX_PATH] = u"";
    OPENFILENAMEW o{};
    o.lStructSize = 76; // some other layout's size
    o.lpstrFile = file;
    o.nMaxFile = MAX_PATH;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    o.lStructSize = sizeof o;
    Standin_SetModalScript(nullptr, nullptr); // no script: the user declines
    EXPECT_FALSE(GetSaveFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Declining leaves the file buffer empty.
    EXPECT_EQ(file[0], 0);
}

namespace {

// Adds a machine root holding Docs/report.txt and an open-file record that starts in
// C:\WINDOWS\docs. The lower-case name reaches the host Docs directory, and REPORT finds
// report.txt, so name lookup ignores case.
struct FileDialogs : CommonDialogs {
    qt::FreshMachine machine;
    WCHAR file[MAX_PATH] = u"";
    WCHAR title[16] = u"";
    OPENFILENAMEW o{};
    void SetUp() override {
        CommonDialogs::SetUp();
        std::filesystem::create_directories(machine.root().path() + "/Docs");
        qt::writeFile(machine.root().path() + "/Docs/report.txt", {'x'});
        o.lStructSize = sizeof o;
        o.lpstrFile = file;
        o.nMaxFile = MAX_PATH;
        o.lpstrFileTitle = title;
        // 16 characters hold REPORT.txt and its terminator.
        o.nMaxFileTitle = 16;
        o.lpstrInitialDir = u"C:\\WINDOWS\\docs";
        o.lpstrFilter = u"Text files\0*.txt\0All files\0*.*\0";
        // Filter indexes count from 1, so 2 selects All files.
        o.nFilterIndex = 2;
        // The default extension is added to a name typed without one, so REPORT becomes
        // REPORT.txt.
        o.lpstrDefExt = u"txt";
        o.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    }
    // Types a name and presses the default button.
    void answer(std::u16string name) {
        // name is captured by value because the lambda runs after answer has returned.
        g_script = [name](HWND d, int kind) {
            if (kind != STANDIN_MODAL_FILE) return; // a message box: declined
            EXPECT_EQ(textOf(GetDlgItem(d, IDC_FILE_TYPE)), u"All files");
            ASSERT_TRUE(Standin_Type(GetDlgItem(d, IDC_FILE_NAME), name.c_str()));
            Standin_Click(GetDlgItem(d, IDOK));
        };
    }
};

} // namespace

TEST_F(FileDialogs, AnExistingFileIsChosenWithItsOffsets) {
    answer(u"REPORT");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    EXPECT_EQ(std::u16string(file), u"C:\\WINDOWS\\docs\\REPORT.txt");
    // nFileOffset 16 is the index of the leaf after C:\WINDOWS\docs\, and nFileExtension 23 is the
    // index just past the dot: 16 plus the 6 letters of REPORT plus 1.
    EXPECT_EQ(o.nFileOffset, 16);
    EXPECT_EQ(o.nFileExtension, 23);
    EXPECT_EQ(std::u16string(title), u"REPORT.txt");
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

TEST_F(FileDialogs, AFileThatMustExistAndDoesNotKeepsTheDialog) {
    struct Case {
        const char16_t* name;
        DWORD flags;
        BOOL chosen;
    } cases[] = {
        {u"missing", OFN_FILEMUSTEXIST, FALSE},
        {u"C:\\WINDOWS\\nowhere\\new.txt", OFN_PATHMUSTEXIST, FALSE},
        {u"new", OFN_PATHMUSTEXIST, TRUE},
        {u"C:\\WINDOWS\\nowhere\\new.txt", 0, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qt::U8(c.name));
        Standin_ResetMessageBoxes();
        // Cleared so that each case starts with an empty name, whatever the case before it chose.
        file[0] = 0;
        o.Flags = c.flags;
        answer(c.name);
        EXPECT_EQ(GetSaveFileNameW(&o), c.chosen);
        // Each refusal shows one message box, which the script declines, and the dialog is then
        // cancelled.
        EXPECT_EQ(Standin_MessageBoxCount(), c.chosen ? 0u : 1u);
        EXPECT_EQ(CommDlgExtendedError(), 0u) << "refused and then cancelled";
    }
}

TEST_F(FileDialogs, ABufferTooSmallHoldsTheSizeNeeded) {
    answer(u"report");
    o.nMaxFile = 10;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The first WORD holds the size needed in characters, terminator included: the path is 26
    // characters, plus 1 gives 27, the same as sizeof of the narrow literal.
    EXPECT_EQ((WORD)file[0], sizeof "C:\\WINDOWS\\docs\\report.txt");
}

TEST_F(CommonDialogs, HelpCallsAreRecorded) {
    HWND w = plainWindow();
    EXPECT_TRUE(WinHelpW(w, u"qova.hlp", HELP_CONTEXT, 1234));
    // HELP_WM_HELP takes pairs of control id and context id that end in a zero pair; this table
    // has two pairs.
    const DWORD ids[] = {100, 5000, 101, 5001, 0, 0};
    EXPECT_TRUE(WinHelpW(w, u"qova.hlp", HELP_WM_HELP, (ULONG_PTR)ids));
    EXPECT_TRUE(WinHelpW(w, nullptr, HELP_QUIT, 0));
    // A table without its ending pair is refused, not read on.
    std::vector<DWORD> endless(2 * 5000, 7);
    // 5000 pairs of 7 with no zero pair are refused and not recorded, so only three calls are
    // kept.
    EXPECT_FALSE(WinHelpW(w, u"qova.hlp", HELP_CONTEXTMENU, (ULONG_PTR)endless.data()));
    ASSERT_EQ(Standin_HelpCallCount(), 3u);
    STANDIN_HELPCALL c;
    ASSERT_TRUE(Standin_GetHelpCall(0, &c));
    EXPECT_EQ(std::u16string(c.file), u"qova.hlp");
    EXPECT_EQ(c.command, HELP_CONTEXT);
    EXPECT_EQ(c.data, 1234u);
    ASSERT_TRUE(Standin_GetHelpCall(1, &c));
    ASSERT_EQ(c.pairCount, 2u);
    EXPECT_EQ(std::vector<DWORD>(c.pairs, c.pairs + 4), (std::vector<DWORD>{100, 5000, 101, 5001}));
    ASSERT_TRUE(Standin_GetHelpCall(2, &c));
    EXPECT_EQ(c.command, HELP_QUIT);
    DestroyWindow(w);
}

TEST_F(CommonDialogs, ShellCallsAreRecordedAndNothingRuns) {
    qt::TempDir dir;
    const std::string marker = dir.file("ran");
    // A command that would create the marker file if it were run.
    const std::u16string command = qt::W("touch " + marker);
    HINSTANCE r = ShellExecuteW(nullptr, u"open", u"/bin/sh", (u"-c \"" + command + u"\"").c_str(),
                                qt::W(dir.path()).c_str(), SW_SHOW);
    // A result above 32 means success.
    EXPECT_GT((INT_PTR)r, 32);
    // Makes the following shell calls return SE_ERR_NOASSOC instead of success.
    Standin_SetShellExecuteResult(SE_ERR_NOASSOC);
    EXPECT_EQ((INT_PTR)ShellExecuteW(nullptr, nullptr, command.c_str(), nullptr, nullptr, 0),
              SE_ERR_NOASSOC);
    // The marker is absent, so neither call ran anything.
    EXPECT_FALSE(std::filesystem::exists(marker));
    ASSERT_EQ(Standin_ShellCallCount(), 2u);
    STANDIN_SHELLCALL c;
    ASSERT_TRUE(Standin_GetShellCall(0, &c));
    EXPECT_EQ(std::u16string(c.verb), u"open");
    EXPECT_EQ(std::u16string(c.file), u"/bin/sh");
    EXPECT_EQ(c.show, SW_SHOW);
    ASSERT_TRUE(Standin_GetShellCall(1, &c));
    // A null verb is recorded as an empty string.
    EXPECT_EQ(std::u16string(c.verb), u"");
    EXPECT_EQ(c.result, SE_ERR_NOASSOC);
    Standin_User32Reset();
    EXPECT_EQ(Standin_ShellCallCount(), 0u);
    EXPECT_EQ(Standin_HelpCallCount(), 0u);
}
