// The version dialogs' debug button (the printer's value against the
// driver's word, the reveal gesture), the engine-switch dialog (toggles,
// OK, Cancel, Default, read-only use, labels, help, drawing) and its list
// of the driver's files.
#include "support/ui_dialog_support.h"

#include "dialog_531_japanese.h"

#include "standin/gdi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/version.h"

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace {

using dt::Frame;

// The version dialogs' debug button, looked up in each dialog by this id.
constexpr int kButton = UI_ID_DEBUG_BUTTON;

// UTF-16 bytes of s, with an optional two-byte zero terminator. For example, u"KESTRAL" gives 14
// bytes, or 16 with the terminator.
std::vector<BYTE> wide(const std::u16string& s, bool terminated) {
    std::vector<BYTE> b((s.size() + (terminated ? 1 : 0)) * 2, 0);
    std::memcpy(b.data(), s.data(), s.size() * 2);
    return b;
}

bool styleVisible(HWND w) {
    // Reads the style bit, not IsWindowVisible, which is false for any window whose parent is
    // hidden.
    return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Version dialog tests, run on the shared Frame fixture.
struct Version : Frame {};

TEST_F(Version, TheDebugButtonShowsOnlyForTheExactWord) {
    qt::PrinterFixture fx;
    struct Case {
        const char* what;
        // The button shows only for a REG_SZ printer value that equals the word exactly. The word
        // is "KESTRAL" when the driver has none, and the configured REG_SZ word when it has one. A
        // configured word of another type or an empty word shows nothing.
        const char16_t* word; // the driver's word, null: none configured
        DWORD wordType;
        DWORD type; // of the printer's value, 0: absent
        std::vector<BYTE> value;
        bool shown;
    };
    // The terminated word padded with 'x' to 300 bytes, longer than the dialog reads, so it must
    // not match.
    std::vector<BYTE> longer = wide(u"KESTRAL", true);
    longer.resize(300, 'x');
    const Case cases[] = {
        {"default word", nullptr, 0, REG_SZ, wide(u"KESTRAL", true), true},
        {"without a terminator", nullptr, 0, REG_SZ, wide(u"KESTRAL", false), true},
        {"absent", nullptr, 0, 0, {}, false},
        {"another type", nullptr, 0, REG_BINARY, wide(u"KESTRAL", true), false},
        {"another case", nullptr, 0, REG_SZ, wide(u"Kestral", true), false},
        {"trailing characters", nullptr, 0, REG_SZ, wide(u"KESTRAL ", true), false},
        {"a prefix", nullptr, 0, REG_SZ, wide(u"KESTRA", true), false},
        {"longer than it is read", nullptr, 0, REG_SZ, longer, false},
        {"configured word", u"Osprey-9", REG_SZ, REG_SZ, wide(u"Osprey-9", true), true},
        {"default under a configured word", u"Osprey-9", REG_SZ, REG_SZ, wide(u"KESTRAL", true),
         false},
        {"configured word of another type", u"KESTRAL", REG_BINARY, REG_SZ, wide(u"KESTRAL", true),
         false},
        {"empty configured word", u"", REG_SZ, REG_SZ, wide(u"", true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string model = u"Word Model";
        // The size counts the terminator and is given in bytes. Type 0 with a null value leaves
        // the driver without a word.
        if (c.word)
            dt::driverValue(model, UI_DEBUG_WORD_VALUE, c.wordType, c.word,
                            DWORD((std::char_traits<char16_t>::length(c.word) + 1) * 2));
        else
            dt::driverValue(model, UI_DEBUG_WORD_VALUE, 0, nullptr, 0);
        // For type 0, no value is passed, so the printer has none.
        dt::printerValue(fx, UI_DEBUG_DIALOG_VALUE, c.type, c.type ? c.value.data() : nullptr,
                         (DWORD)c.value.size());
        // The session is made after both values are written, and its model is set to the one that
        // holds the driver word.
        ft::Session s(fx, fx.printerName());
        dt::setModel(s, model);
        // Both version dialogs, 510 with uiDlgVersion and 511 with uiDlgBDVersion, must decide the
        // same way.
        for (auto [id, proc] :
             {std::pair<int, DLGPROC>{510, uiDlgVersion}, {511, uiDlgBDVersion}}) {
            HWND d = ft::makePage(id, proc, s, true);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(styleVisible(GetDlgItem(d, kButton)), c.shown) << id;
            DestroyWindow(GetParent(d));
        }
    }
}

// The button's centre in the dialog's client area.
POINT centreOf(HWND d, int id) {
    // The window rectangle is in screen coordinates. MapWindowPoints from the desktop (nullptr)
    // converts the centre to the dialog's client coordinates.
    RECT r;
    GetWindowRect(GetDlgItem(d, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    MapWindowPoints(nullptr, d, &p, 1);
    return p;
}

TEST_F(Version, CtrlShiftDoubleClickOnItsPlaceRevealsTheButtonWithPermission) {
    qt::PrinterFixture fx;
    struct Case {
        bool permission;
        WPARAM keys;
        bool onButton;
        bool shown;
    } cases[] = {
        {true, MK_LBUTTON | MK_CONTROL | MK_SHIFT, true, true},
        {true, MK_LBUTTON | MK_CONTROL, true, false},
        {true, MK_LBUTTON | MK_SHIFT, true, false},
        {true, MK_LBUTTON | MK_CONTROL | MK_SHIFT, false, false},
        {false, MK_LBUTTON | MK_CONTROL | MK_SHIFT, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permission << " " << c.keys << " " << c.onButton);
        // The third argument grants the session the permission.
        ft::Session s(fx, fx.printerName(), c.permission);
        HWND d = ft::makePage(510, uiDlgVersion, s, true);
        ShowWindow(d, SW_SHOW);
        HWND button = GetDlgItem(d, kButton);
        ASSERT_FALSE(styleVisible(button));
        POINT at = centreOf(d, kButton);
        // 200 pixels down moves the click off the button's place.
        if (!c.onButton) at.y += 200;
        Standin_Mouse(d, WM_LBUTTONDBLCLK, at, c.keys);
        EXPECT_EQ(styleVisible(button), c.shown);
        DestroyWindow(GetParent(d));
    }
}

// The version dialog's debug row as its control table holds it.
const SubIdTbl kAdmin = {1, nullptr};
// A single row for the debug button, with ButtonVerExtra as its handler table and kAdmin as its
// last field.
const UiIdTbl kVersionRows[] = {
    {kButton, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonVerExtra, -1, -1, &kAdmin},
};

// Installs its own directory, in which only the version dialog has a row, instead of the one in
// Frame.
struct VersionRows : ::testing::Test {
    UiControlInfo directory[UI_DIALOG_COUNT];
    void SetUp() override {
        ft::startFrame(directory, [](UiControlInfo(&d)[UI_DIALOG_COUNT]) {
            d[UI_DLG_VERSION] = {kVersionRows, 1, 0, 0};
        });
    }
    void TearDown() override { ft::endFrame(); }
};

TEST_F(VersionRows, TheDebugButtonOpensTheSwitchesOverTheSession) {
    qt::PrinterFixture fx;
    std::vector<BYTE> word = wide(u"KESTRAL", true);
    // The REG_SZ word in the printer value lets the button work.
    dt::printerValue(fx, UI_DEBUG_DIALOG_VALUE, REG_SZ, word.data(), (DWORD)word.size());
    ft::Session s(fx, fx.printerName());
    s.dm()->ExtraField = 0;
    s.dm()->DebugField = 0;
    HWND d = ft::makePage(510, uiDlgVersion, s, true);
    ShowWindow(d, SW_SHOW);
    int opened = 0;
    dt::Script script = [&](HWND w, const STANDIN_MODAL_INFO& info) {
        if (info.kind != STANDIN_MODAL_DIALOG || info.templateId != 531) return;
        ++opened;
        Standin_SelectItem(GetDlgItem(w, 1654), 1);
        Standin_Click(GetDlgItem(w, 1092));
    };
    dt::setScript(script);
    ASSERT_TRUE(Standin_Click(GetDlgItem(d, kButton)));
    Standin_SetModalScript(nullptr, nullptr);
    EXPECT_EQ(opened, 1);
    // Bit 1 alone gives 2.
    EXPECT_EQ(s.dm()->ExtraField, 2u);
    // The session's level is back at 0 once the modal dialog has returned.
    EXPECT_EQ(s.lp->level, 0);
    DestroyWindow(GetParent(d));
}

TEST_F(Version, TheWatermarkPageHoldsItsDragCursorsWhileItLives) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // No cursor exists before the watermark page does.
    EXPECT_EQ(uiGetWMDragCursor(0), nullptr);
    HWND page = ft::makePage(33, uiDlgWaterMark, s);
    ASSERT_NE(page, nullptr);
    // While page 33 lives, cursors 0 and 1 are the resources 11920 and 11921, and they differ.
    // Index 2 is out of range and gives null.
    EXPECT_EQ(uiGetWMDragCursor(0), LoadCursorW(ghInstance, MAKEINTRESOURCEW(11920)));
    EXPECT_EQ(uiGetWMDragCursor(1), LoadCursorW(ghInstance, MAKEINTRESOURCEW(11921)));
    EXPECT_NE(uiGetWMDragCursor(0), nullptr);
    EXPECT_NE(uiGetWMDragCursor(0), uiGetWMDragCursor(1));
    EXPECT_EQ(uiGetWMDragCursor(2), nullptr);
    DestroyWindow(GetParent(page));
    // Destroying the page releases both cursors.
    EXPECT_EQ(uiGetWMDragCursor(0), nullptr);
    EXPECT_EQ(uiGetWMDragCursor(1), nullptr);
}

// ---- The engine-switch dialog ----

struct Switches : Frame {
    // open replaces the session. script is a member, so the callback outlives each modal run.
    qt::PrinterFixture fx;
    std::unique_ptr<ft::Session> s;
    dt::Script script;
    // Starts each test with known values in both words and the given permission.
    void open(bool permission, DWORD extra, DWORD debug) {
        s = std::make_unique<ft::Session>(fx, fx.printerName(), permission);
        s->dm()->ExtraField = extra;
        s->dm()->DebugField = debug;
    }
    // The dialog run modally over a page, `act` on it once it shows.
    INT_PTR run(std::function<void(HWND)> act, const void* tmpl = nullptr) {
        // act runs only for a dialog at depth 1, so boxes opened from inside the dialog do not run
        // it again.
        script = [act](HWND w, const STANDIN_MODAL_INFO& info) {
            if (info.kind == STANDIN_MODAL_DIALOG && info.depth == 1) act(w);
        };
        dt::setScript(script);
        // Page 101 is the owner. The dialog comes from resource 531, or from tmpl when one is
        // given, and receives the session's lp as its lParam.
        HWND owner = ft::makePage(101, uiDlgPaperOutput, *s);
        INT_PTR r = tmpl ? DialogBoxIndirectParamW(ghInstance, (LPCDLGTEMPLATEW)tmpl, owner,
                                                   uiDlgDebugExtra, (LPARAM)s->lp)
                         : DialogBoxParamW(ghInstance, MAKEINTRESOURCEW(531), owner,
                                           uiDlgDebugExtra, (LPARAM)s->lp);
        // The script is cleared before the owner is destroyed. r is the value passed to EndDialog.
        Standin_SetModalScript(nullptr, nullptr);
        DestroyWindow(GetParent(owner));
        return r;
    }
};

// EXPECT lets the rest of act run even when a click fails.
void press(HWND d, int id) {
    EXPECT_TRUE(Standin_Click(GetDlgItem(d, id)));
}

TEST(SwitchTables, WordsExpandBitByBitAndPackBack) {
    // Bit i of the word lands in table[i] as 0 or 1; for example, 11 sets entries 0, 1 and 3.
    // Pre-filling with 7 shows that every entry is written. Table2Field packs the table back into
    // the same word.
    for (DWORD word : {0u, 1u, 0x80000000u, 0x71035031u, 11u, 0xFFFFFFFFu}) {
        int table[UI_SWITCH_BITS];
        std::fill(std::begin(table), std::end(table), 7);
        Field2Table(word, table);
        for (int bit = 0; bit < UI_SWITCH_BITS; ++bit)
            EXPECT_EQ(table[bit], (int)((word >> bit) & 1)) << word << " bit " << bit;
        EXPECT_EQ(Table2Field(table), word);
    }
}

TEST_F(Switches, SelectionDoubleClickAndSpaceToggleAndOkWritesBothWords) {
    open(true, 0, 0x10);
    // Selecting a line toggles its bit, and so does a double-click or Space. Arrow, Home, End and
    // page keys only move the selection.
    EXPECT_EQ(run([](HWND d) {
                  HWND extra = GetDlgItem(d, 1654), debug = GetDlgItem(d, 1655);
                  ASSERT_EQ(dt::items(extra).size(), 32u);
                  EXPECT_EQ(dt::items(extra)[0], u"HP compatible");
                  EXPECT_EQ(dt::items(debug)[31], u"...Reserved 31");
                  Standin_SelectItem(extra, 3);      // on
                  Standin_DoubleClickItem(extra, 3); // off again
                  Standin_SelectItem(extra, 7);      // on
                  Standin_SelectItem(debug, 4);      // bit 4 was on: off
                  Standin_ListKey(debug, VK_DOWN);   // moves, toggles nothing
                  Standin_ListKey(debug, VK_SPACE);  // bit 5 on
                  Standin_ListKey(debug, VK_HOME);   // to the first line
                  Standin_ListKey(debug, VK_SPACE);  // bit 0 on
                  Standin_ListKey(debug, VK_END);    // to the last line
                  Standin_ListKey(debug, VK_SPACE);  // bit 31 on
                  Standin_ListKey(debug, VK_PRIOR);  // the first line
                  Standin_ListKey(debug, VK_NEXT);   // the last line
                  Standin_ListKey(debug, VK_UP);     // line 30
                  Standin_ListKey(debug, VK_SPACE);  // bit 30 on
                  press(d, 1092);
              }),
              IDOK);
    // Extra: bit 3 is toggled on and then off, and bit 7 on, giving 128. Debug starts at 0x10; bit
    // 4 is turned off, and bits 5, 0, 31 and 30 are turned on.
    EXPECT_EQ(s->dm()->ExtraField, 1u << 7);
    EXPECT_EQ(s->dm()->DebugField, (1u << 5) | 1u | (1u << 31) | (1u << 30));
}

TEST_F(Switches, KeysOutsideTheRangeAreTheListsOwn) {
    open(true, 0, 0);
    run([](HWND d) {
        HWND extra = GetDlgItem(d, 1654);
        // As with WM_VKEYTOITEM, -1 leaves the key to the list's default handling and -2 reports
        // it as handled. Tab and 'A' are left to the list; VK_RIGHT is handled.
        EXPECT_EQ(uiDbgExtra_VkeyToItem(d, MAKEWPARAM(VK_TAB, 0), (LPARAM)extra), -1);
        EXPECT_EQ(uiDbgExtra_VkeyToItem(d, MAKEWPARAM(0x41, 0), (LPARAM)extra), -1);
        EXPECT_EQ(uiDbgExtra_VkeyToItem(d, MAKEWPARAM(VK_RIGHT, 0), (LPARAM)extra), -2);
        EXPECT_EQ(SendMessageW(extra, LB_GETCURSEL, 0, 0), 0); // from none to the next
        press(d, 1091);
    });
}

TEST_F(Switches, CancelAndCloseLeaveTheWordsDefaultGivesTheDefaults) {
    struct Case {
        const char* how;
        INT_PTR answer;
        DWORD extra, debug;
    } cases[] = {
        {"cancel", IDCANCEL, 0x00F0, 0x3},
        {"close", IDCANCEL, 0x00F0, 0x3},
        {"default", IDOK, 0x71035031u, 11u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open(true, 0x00F0, 0x3);
        // c.how is copied so that == compares text, not pointers. It is captured by reference,
        // which holds only while run executes.
        std::string how = c.how;
        EXPECT_EQ(run([&](HWND d) {
                      Standin_SelectItem(GetDlgItem(d, 1654), 0);
                      Standin_SelectItem(GetDlgItem(d, 1655), 9);
                      if (how == "cancel") press(d, 1091);
                      if (how == "close") SendMessageW(d, WM_CLOSE, 0, 0);
                      if (how == "default") {
                          press(d, 1090);
                          press(d, 1092);
                      }
                  }),
                  c.answer);
        EXPECT_EQ(s->dm()->ExtraField, c.extra);
        EXPECT_EQ(s->dm()->DebugField, c.debug);
    }
}

TEST_F(Switches, WithoutPermissionTheSwitchesAreShownOnly) {
    open(false, 0x5, 0x9);
    EXPECT_EQ(run([](HWND d) {
                  // Without permission, Default is disabled, and neither selection, Space nor
                  // uiDbgExtra_Toggle changes a bit. OK still returns IDOK but leaves both words
                  // unchanged.
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1090)));
                  Standin_SelectItem(GetDlgItem(d, 1654), 4);
                  Standin_ListKey(GetDlgItem(d, 1655), VK_SPACE);
                  EXPECT_FALSE(uiDbgExtra_Toggle(d, 1654));
                  EXPECT_EQ(ExtraFieldDataTbl[4], 0);
                  press(d, 1092);
              }),
              IDOK);
    EXPECT_EQ(s->dm()->ExtraField, 0x5u);
    EXPECT_EQ(s->dm()->DebugField, 0x9u);
}

TEST_F(Switches, AShiftJisFontShowsTheJapaneseLabels) {
    open(true, 0, 0);
    run(
        [](HWND d) {
            // With the in-memory template kDialog531, each label is column 0 of its string table.
            auto extra = dt::items(GetDlgItem(d, 1654));
            auto debug = dt::items(GetDlgItem(d, 1655));
            ASSERT_EQ(extra.size(), 32u);
            ASSERT_EQ(debug.size(), 32u);
            for (int bit = 0; bit < UI_SWITCH_BITS; ++bit) {
                EXPECT_EQ(extra[bit], ExtraFieldStrTbl[bit][0]);
                EXPECT_EQ(debug[bit], DebugFieldStrTbl[bit][0]);
            }
            EXPECT_EQ(debug[6], u"...予約 6");
            press(d, 1091);
        },
        kDialog531);
}

TEST_F(Switches, HelpShowsItsOwnBox) {
    open(true, 0, 0);
    run([](HWND d) {
        // Help (1341) opens exactly one box, with plain MB_OK and no icon. Cancel then closes the
        // dialog.
        press(d, 1341);
        press(d, 1091);
    });
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"拡張設定");
    EXPECT_EQ(shown[0].text, u"拡張設定にヘルプを期待しないでください");
    STANDIN_MESSAGEBOX box;
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(box.type, (UINT)MB_OK);
}

TEST_F(Switches, LinesAreDrawnWithTheLabelAfterTheIconInTheFrameworksColours) {
    open(true, 0x2, 0);
    run([](HWND d) {
        HWND extra = GetDlgItem(d, 1654);
        STANDIN_LIST_ITEM item;
        ASSERT_TRUE(Standin_ListItem(extra, 0, &item));
        // Lines are 15 pixels high, which matches the labels' y of 1 and 16.
        EXPECT_EQ(item.height, 15u);
        Standin_SelectItem(extra, 2); // bit 2 on, and line 2 selected
        ASSERT_TRUE(Standin_RecordWindowDCs(extra, TRUE));
        SendMessageW(extra, WM_PAINT, 0, 0);
        std::vector<STANDIN_GDI_RECORD> rec(4096);
        // The count is capped at the buffer's size.
        ULONG n = std::min<ULONG>(Standin_WindowDCRecords(extra, rec.data(), 4096), 4096);
        std::vector<std::string> texts, colours;
        size_t icons = 0;
        for (ULONG i = 0; i < n; ++i) {
            std::string call = rec[i].call;
            if (call == "TextOutW") texts.push_back(rec[i].args);
            if (call == "SetTextColor") colours.push_back(rec[i].args);
            // Any call with "Blt" or "DIB" in its name is counted as drawing an icon.
            if (call.find("Blt") != std::string::npos || call.find("DIB") != std::string::npos)
                ++icons;
        }
        ASSERT_GE(texts.size(), 3u);
        // x, y and the characters of each label.
        EXPECT_EQ(texts[0], "19 1 13");
        EXPECT_EQ(texts[1], "19 16 23");
        EXPECT_GE(icons, 3u) << "an icon for each line";
        char highlight[16];
        // SetTextColor arguments are matched against the highlight text colour, formatted as six
        // hex digits.
        snprintf(highlight, sizeof highlight, "0x%06X", (unsigned)GetSysColor(COLOR_HIGHLIGHTTEXT));
        bool selectedInHighlight = false;
        for (const std::string& c : colours)
            if (c.find(highlight) != std::string::npos) selectedInHighlight = true;
        EXPECT_TRUE(selectedInHighlight) << "the selected line in the highlight colours";
        // The icon follows the switch: on for bits 1 and 2, off for bit 0.
        const auto* on = (const int*)item.data;
        EXPECT_EQ(on, &ExtraFieldDataTbl[0]);
        press(d, 1091);
    });
}

// ---- The driver's files ----

struct Files : Frame {
    qt::PrinterFixture fx;
    std::u16string name = u"Files Printer";
    // Copies the built libraries under the driver's file names, adds a help file and a printer
    // whose dependent files are the given double-null list, and stamps every file with one time.
    // The clock is then set with a bias of -540 minutes, so the stamped time appears nine hours
    // later.
    void install(const char16_t* dependent, size_t dependentChars) {
        for (const auto& [from, to] :
             {std::pair<const char*, const char*>{"libqovagdi.so", "qovagdi.dll"},
              {"libqovaui.so", "qovaui.dll"},
              {"libqovaspl.so", "qovaspl.dll"},
              {"libqovares.so", "libqovares.so"}})
            std::filesystem::copy_file(qt::buildDir() + "/lib/" + from, fx.driverDir() + "/" + to,
                                       std::filesystem::copy_options::overwrite_existing);
        qt::writeFile(fx.driverDir() + "/qova.hlp", {'h', 'e', 'l', 'p'});
        std::u16string deps(dependent, dependentChars);
        const std::u16string data = qt::W(fx.model().mainName);
        STANDIN_PRINTER_SETUP setup{};
        setup.pPrinterName = name.c_str();
        setup.pDriverName = u"Qova Files Driver";
        setup.pDataFile = data.c_str();
        setup.pDriverPath = u"qovagdi.dll";
        setup.pConfigFile = u"qovaui.dll";
        setup.pHelpFile = u"qova.hlp";
        setup.pDependentFiles = deps.c_str();
        setup.pPortName = u"LPT1:";
        ASSERT_TRUE(Standin_AddPrinterEx(&setup));
        // Every file written at one time, shown in a zone nine hours east.
        struct utimbuf when {};
        when.actime = when.modtime = 1797453005; // 2026-12-16 20:30:05 UTC
        for (const char* f : {"qovagdi.dll", "qovaui.dll", "qovaspl.dll", "qova.hlp"})
            utime((fx.driverDir() + "/" + f).c_str(), &when);
        // The model's data file is stamped as well, because it is listed too.
        utime((fx.driverDir() + "/" + fx.model().mainName).c_str(), &when);
        SYSTEMTIME now{};
        now.wYear = 2026;
        now.wMonth = 12;
        now.wDay = 17;
        Standin_SetClock(&now, -9 * 60, 0);
    }
    void TearDown() override {
        // The clock is restored before Frame tears down.
        Standin_SetClock(nullptr, 0, 0);
        Frame::TearDown();
    }
    // The file list of the dialog over a session on the printer.
    std::vector<std::u16string> fileList() {
        // A handle opened on the named printer and its name are swapped into the session while
        // dialog 531 runs without an owner. The originals are put back and the handle is closed
        // afterwards.
        ft::Session s(fx, fx.printerName());
        HANDLE own = nullptr;
        PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
        EXPECT_TRUE(OpenPrinterW(name.data(), &own, &use));
        HANDLE kept = s.lp->uiData->printer;
        WCHAR* keptName = s.lp->printerName;
        s.lp->uiData->printer = own;
        s.lp->printerName = name.data();
        std::vector<std::u16string> lines;
        // The script reads list 1657 and ends the dialog at once with IDCANCEL, so neither word is
        // written.
        dt::Script script = [&](HWND w, const STANDIN_MODAL_INFO& info) {
            if (info.kind != STANDIN_MODAL_DIALOG) return;
            lines = dt::items(GetDlgItem(w, 1657));
            EndDialog(w, IDCANCEL);
        };
        dt::setScript(script);
        DialogBoxParamW(ghInstance, MAKEINTRESOURCEW(531), nullptr, uiDlgDebugExtra, (LPARAM)s.lp);
        Standin_SetModalScript(nullptr, nullptr);
        s.lp->uiData->printer = kept;
        s.lp->printerName = keptName;
        ClosePrinter(own);
        return lines;
    }
};

TEST_F(Files, EachFileOnceWithItsLocalTimeAndVersion) {
    const char16_t deps[] = u"qovaspl.dll\0QOVAUI.DLL\0missing.dll\0qova.hlp\0";
    // The size counts every character, including the final terminator. QOVAUI.DLL matches the
    // config file regardless of case, and qova.hlp is already listed, so both are skipped.
    // missing.dll is left out.
    install(deps, sizeof deps / 2);
    const std::u16string at = u"\t2026/12/17 05:30:05\t";
    const std::u16string version = qt::W(QOVA_TEST_PROJECT_VERSION);
    const std::u16string data = qt::W(fx.model().mainName);
    // The order is driver, config file, help file, data file, then new dependents. The help and
    // data lines end after the time, with no version.
    EXPECT_EQ(fileList(), (std::vector<std::u16string>{
                              u"qovagdi.dll" + at + version,
                              u"qovaui.dll" + at + version,
                              u"qova.hlp" + at,
                              data + at,
                              u"qovaspl.dll" + at + version,
                          }));
}

TEST_F(Files, ThePrintersFirstColourProfileIsListed) {
    const char16_t deps[] = u"\0";
    install(deps, 1);
    qt::writeFile(fx.driverDir() + "/first.icm", {'i', 'c', 'c'});
    qt::writeFile(fx.driverDir() + "/second.icm", {'i', 'c', 'c'});
    struct utimbuf when {};
    when.actime = when.modtime = 1797453005;
    utime((fx.driverDir() + "/first.icm").c_str(), &when);
    const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\";
    ASSERT_TRUE(Standin_AssociateColorProfile(name.c_str(), (dir + u"first.icm").c_str()));
    ASSERT_TRUE(Standin_AssociateColorProfile(name.c_str(), (dir + u"second.icm").c_str()));
    WCHAR profile[UI_ICM_NAME_CHARS] = {};
    DWORD capacity = UI_ICM_NAME_CHARS;
    // Only the first associated profile is returned, as a full path. A capacity of 6 cuts it to
    // five characters and a terminator.
    ASSERT_TRUE(GetIcmFileName(name.c_str(), &capacity, profile));
    EXPECT_EQ(std::u16string(profile), dir + u"first.icm");
    WCHAR cut[6] = {};
    capacity = 6;
    ASSERT_TRUE(GetIcmFileName(name.c_str(), &capacity, cut));
    EXPECT_EQ(std::u16string(cut), u"C:\\WI");
    std::vector<std::u16string> lines = fileList();
    ASSERT_EQ(lines.size(), 5u);
    // The profile is listed last, by file name alone, after the four driver files.
    EXPECT_EQ(lines[4], u"first.icm\t2026/12/17 05:30:05\t");
}

TEST_F(Files, APrinterWithoutAProfileOrDriverInformationGivesWhatItHas) {
    const char16_t deps[] = u"\0";
    install(deps, 1);
    WCHAR profile[UI_ICM_NAME_CHARS] = {};
    DWORD capacity = UI_ICM_NAME_CHARS;
    // Without a profile, or for an unknown printer, GetIcmFileName fails, and the list holds only
    // the four driver files.
    EXPECT_FALSE(GetIcmFileName(name.c_str(), &capacity, profile));
    EXPECT_FALSE(GetIcmFileName(u"No Such Printer", &capacity, profile));
    EXPECT_EQ(fileList().size(), 4u);
    std::u16string line;
    // A missing file and a wildcard path both fail and leave line empty.
    EXPECT_FALSE(GetDrvFileListStr(line, u"C:\\WINDOWS\\no such file.dll"));
    EXPECT_FALSE(GetDrvFileListStr(line, u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\*"));
    EXPECT_TRUE(line.empty());
}

} // namespace
