// The colour-matching page: enabling, the mode radios, the white-point and
// gamma lists, both profile combos over real profile files, the file dialog
// loop, Defaults, help and the sheet told of every change.
#include "support/ui_dialog_support.h"

#include "support/ui_model.h"

#include "common/ddm_field.h"
#include "standin/kernel32.h"

#include <filesystem>

namespace {

// Collects the wParam of each PSM_CHANGED the sheet receives. It is static so the window procedure
// can reach it, and tests clear it before the steps they check.
std::vector<HWND>& changedFrom() {
    static std::vector<HWND> v;
    return v;
}

// Installed as the sheet's procedure once the page is built. It passes messages to DefWindowProcW,
// not to the sheet's previous procedure.
LRESULT sheetRecorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == PSM_CHANGED) changedFrom().push_back((HWND)wp);
    return DefWindowProcW(w, m, wp, lp);
}

// Each kind but Usable spoils one thing: the file is missing, it is cut short, or one field is
// wrong.
enum Kind { Usable, Missing, Short, WrongClass, WrongSpace, NoSignature };

// A profile header: the 128 bytes and the tag count, big-endian fields.
std::vector<uint8_t> profileBytes(Kind kind) {
    // The ICC header fields are big-endian. Byte 3 is the low byte of the size at offset 0, giving
    // 132. Device class sits at 12, colour space at 16, connection space at 20 and the signature
    // at 36. The tag count at 128 stays zero.
    std::vector<uint8_t> b(132, 0);
    auto put = [&](size_t at, const char* four) { std::memcpy(&b[at], four, 4); };
    b[3] = 132;
    put(12, kind == WrongClass ? "prtr" : "mntr");
    put(16, kind == WrongSpace ? "CMYK" : "RGB ");
    put(20, "XYZ ");
    put(36, kind == NoSignature ? "abcd" : "acsp");
    // 100 bytes is less than the 128-byte header.
    if (kind == Short) b.resize(100);
    return b;
}

// The fixture holds one session and the page built from it. The page's parent is the sheet whose
// PSM_CHANGED messages are recorded.
struct Icc : dt::Frame {
    qt::PrinterFixture fx;
    std::unique_ptr<ft::Session> s;
    HWND page = nullptr;
    std::string dir; // host folder of the profiles
    const std::u16string winDir = u"C:\\WINDOWS\\profiles\\";

    void SetUp() override {
        dt::Frame::SetUp();
        // Profiles are written under the fixture root. The tests depend on winDir naming this same
        // folder on the Windows side.
        dir = fx.root() + "/profiles";
        std::filesystem::create_directories(dir);
        changedFrom().clear();
    }
    void TearDown() override {
        // Clears any file-dialog script so it cannot answer the next test's dialogs.
        Standin_SetModalScript(nullptr, nullptr);
        dt::Frame::TearDown();
    }
    // A profile file of the kind (none for Missing); its Windows path.
    std::u16string profile(const std::string& name, Kind kind) {
        // A Missing profile still gets a path, only without a file behind it.
        if (kind != Missing) qt::writeFile(dir + "/" + name, profileBytes(kind));
        return winDir + qt::W(name);
    }
    void session(bool permission = true) {
        // Replaces the previous session. The permission flag decides whether the page can edit at
        // all.
        s = std::make_unique<ft::Session>(fx, fx.printerName(), permission);
    }
    void set(DDMID id, DWORD v) { ASSERT_TRUE(ft::setNumber(id, s->dm(), s->pd(), v)); }
    DWORD get(DDMID id) const { return ddm_GetNumber(id, s->dm(), s->pd()); }
    void setPath(DDMID id, const std::u16string& path) {
        CdmValue cell{};
        cell.str = path.c_str();
        // The string is stored through the general value setter, since set handles only numbers.
        ASSERT_TRUE(cdm_SetValue(id, s->dm(), s->pd(), 0xFFFFFFFF, CDM_TYPE_STRING, &cell));
    }
    std::u16string path(DDMID id) const { return (const WCHAR*)ddm_GetText(id, s->dm(), s->pd()); }
    void show() {
        // The page is built before the recorder is installed. Anything it sends to the sheet while
        // building is therefore not recorded.
        page = ft::makePage(507, uiDlgICCProfile, *s);
        ASSERT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);
        SetWindowLongPtrW(GetParent(page), GWLP_WNDPROC, (LONG_PTR)sheetRecorder);
    }
    void activate() {
        // The same activation notice a sheet sends when it switches to the page. It makes the page
        // check its state again.
        NMHDR h{GetParent(page), 0, (UINT)PSN_SETACTIVE};
        SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&h);
    }
    HWND item(int id) const { return GetDlgItem(page, id); }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    int selection(int id) const { return (int)SendMessageW(item(id), CB_GETCURSEL, 0, 0); }
    bool checked(int id) const { return SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

// Each case sets render mode, the greyscale option and the matching mode, then checks which
// control groups are enabled. Trace: render 1 with the option set disables the radios and both
// groups, leaving only Defaults. Without permission everything is off.
TEST_F(Icc, PermissionAndGreyScaleWithTheDocumentOptionDecideWhatCanBeUsed) {
    struct Case {
        bool permission;
        DWORD render, option, mode;
        bool radios, defaults, whitePoint, profiles;
    } cases[] = {
        {true, 0, 0, 0, true, true, false, false},    {true, 2, 1, 1, true, true, true, false},
        {true, 1, 0, 2, true, true, false, true},     {true, 1, 1, 2, false, true, false, false},
        {true, 1, 1, 1, false, true, false, false},   {false, 0, 0, 1, false, false, false, false},
        {false, 2, 0, 2, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permission << c.render << c.option << c.mode);
        session(c.permission);
        set(DDMID_RENDER_MODE, c.render);
        set(DDMID_GRAY_NO_MATCHING, c.option);
        set(DDMID_ICC_MATCHING, c.mode);
        show();
        // The three matching-mode radios.
        for (int id : {1190, 1191, 1192})
            EXPECT_EQ(enabled(id), c.radios) << id;
        EXPECT_EQ(enabled(1090), c.defaults);
        // The white-point and gamma controls.
        for (int id : {1193, 1194, 1196, 1195})
            EXPECT_EQ(enabled(id), c.whitePoint) << id;
        // The monitor and image profile controls, with the browse buttons 1000 and 1001.
        for (int id : {1076, 1081, 1000, 1078, 1082, 1001})
            EXPECT_EQ(enabled(id), c.profiles) << id;
        // Destroying the sheet also destroys the page, so the next case builds a new one.
        DestroyWindow(GetParent(page));
    }
}

TEST_F(Icc, EachModeChecksItsRadioAndTheRadiosSetTheMode) {
    session();
    for (DWORD mode : {0u, 1u, 2u, 7u}) {
        set(DDMID_ICC_MATCHING, mode);
        show();
        // Any mode other than 1 or 2 checks the first radio, as mode 7 shows.
        int expected = mode == 1 ? 1191 : mode == 2 ? 1192 : 1190;
        for (int id : {1190, 1191, 1192})
            EXPECT_EQ(checked(id), id == expected) << mode << " " << id;
        DestroyWindow(GetParent(page));
    }
    set(DDMID_ICC_MATCHING, 0);
    show();
    const struct {
        int radio;
        DWORD mode;
        bool whitePoint, profiles;
    } clicks[] = {{1191, 1, true, false}, {1192, 2, false, true}, {1190, 0, false, false}};
    // Each radio click sets the mode, switches which group is enabled, and tells the sheet of
    // exactly one change, sent from the page.
    for (const auto& c : clicks) {
        changedFrom().clear();
        ASSERT_TRUE(Standin_Click(item(c.radio)));
        EXPECT_EQ(get(DDMID_ICC_MATCHING), c.mode);
        EXPECT_EQ(enabled(1196), c.whitePoint);
        EXPECT_EQ(enabled(1082), c.profiles);
        EXPECT_EQ(changedFrom(), std::vector<HWND>{page});
    }
}

TEST_F(Icc, WhitePointAndGammaListAtMostWhatTheSpoolSideKnows) {
    // A model with more gamma items than the spool side's five.
    nlohmann::json m = qt::defaultModel();
    // 310 is the gamma option, as its use with DDMID_GAMMA below shows.
    auto& gamma = qt::optionOf(m, 310)["items"];
    const char* extra[] = {"2.6", "2.8", "3.0", "3.2", "3.4", "3.6", "3.8"};
    // With n items already, the loop appends 7 - n names from extra, with values n up to 6. For n
    // = 5 it adds 2.6 and 2.8 as 5 and 6.
    for (size_t i = 0; gamma.size() < 7; ++i)
        gamma.push_back({{"name", extra[i]}, {"type", 6}, {"value", (int)gamma.size()}});
    qt::PrinterFixture wide(m.dump());
    s = std::make_unique<ft::Session>(wide, wide.printerName());
    set(DDMID_ICC_MATCHING, 1);
    set(DDMID_WHITE_POINT, 2);
    set(DDMID_GAMMA, 6);
    show();
    EXPECT_EQ(dt::items(item(1196)),
              (std::vector<std::u16string>{u"5000 K", u"6500 K", u"9300 K"}));
    // However many items the model has, the list stops at five.
    EXPECT_EQ(dt::items(item(1195)).size(), 5u);
    EXPECT_EQ(selection(1196), 2);
    EXPECT_EQ(selection(1195), -1) << "a stored index beyond the list selects nothing";
    ASSERT_TRUE(Standin_SelectItem(item(1195), 4));
    EXPECT_EQ(get(DDMID_GAMMA), 4u);
    ASSERT_TRUE(Standin_SelectItem(item(1196), 0));
    EXPECT_EQ(get(DDMID_WHITE_POINT), 0u);
    EXPECT_FALSE(changedFrom().empty());
}

// In ICC mode (2) a stored, valid monitor profile is checked while the page is built. A failure
// shows a warning and clears the path and the valid flag.
TEST_F(Icc, AStoredMonitorProfileIsCheckedInIccModeAndClearedWhenItFails) {
    struct Case {
        Kind kind;
        int selected;
        int box; // 0 none, else the string of the box
    } cases[] = {
        {Usable, 1, 0},
        {Missing, 0, IDS_ICC_NOT_FOUND},
        {Short, 0, IDS_ICC_UNUSABLE},
        {WrongClass, 0, IDS_ICC_UNUSABLE},
        {WrongSpace, 0, IDS_ICC_UNUSABLE},
        {NoSignature, 0, IDS_ICC_UNUSABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Standin_ResetMessageBoxes();
        session();
        // The enum value makes each file name distinct. Usable is 0, hence "monitor0.icm" below.
        std::u16string file = profile("monitor" + std::to_string(c.kind) + ".icm", c.kind);
        set(DDMID_ICC_MATCHING, 2);
        set(DDMID_MONITOR_PROFILE_VALID, 1);
        setPath(DDMID_MONITOR_PROFILE, file);
        show();
        EXPECT_EQ(selection(1081), c.selected);
        auto shown = dt::boxes();
        if (c.box == 0) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(dt::items(item(1081)).size(), 2u);
            EXPECT_EQ(dt::items(item(1081))[1], u"monitor0.icm");
            EXPECT_EQ(path(DDMID_MONITOR_PROFILE), file);
            EXPECT_EQ(get(DDMID_MONITOR_PROFILE_VALID), 1u);
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].caption, dt::resourceText(IDS_WARNING_CAPTION));
            // A missing file gets two strings, a newline and its path. Any other failure gets one
            // fixed text.
            std::u16string text = c.box == IDS_ICC_NOT_FOUND
                                      ? dt::resourceText(IDS_ICC_NOT_FOUND) +
                                            dt::resourceText(IDS_ICC_NOT_FOUND_2) + u"\n" + file
                                      : dt::resourceText(IDS_ICC_UNUSABLE);
            EXPECT_EQ(shown[0].text, text);
            // Only entry 0 remains once the path is cleared.
            EXPECT_EQ(dt::items(item(1081)).size(), 1u);
            EXPECT_EQ(path(DDMID_MONITOR_PROFILE), u"");
            EXPECT_EQ(get(DDMID_MONITOR_PROFILE_VALID), 0u);
        }
        // Clearing done during the build sends no change to the sheet.
        EXPECT_TRUE(changedFrom().empty()) << "what the build clears is not announced";
        DestroyWindow(GetParent(page));
    }
}

// In mode 1 nothing is checked. Both missing profiles stay selected and no box is shown.
TEST_F(Icc, OutsideIccModeAStoredProfileIsShownUnchecked) {
    session();
    std::u16string gone = profile("gone.icm", Missing);
    set(DDMID_ICC_MATCHING, 1);
    set(DDMID_MONITOR_PROFILE_VALID, 1);
    setPath(DDMID_MONITOR_PROFILE, gone);
    set(DDMID_IMAGE_PROFILE_VALID, 1);
    set(DDMID_IMAGE_PROFILE_SAME, 0);
    setPath(DDMID_IMAGE_PROFILE, gone);
    show();
    EXPECT_EQ(selection(1081), 1);
    // Image entry 2 is the stored file, chosen by valid 1 and same 0.
    EXPECT_EQ(selection(1082), 2);
    EXPECT_TRUE(dt::boxes().empty());
    // Choosing ICC mode checks them: both are reported and cleared.
    ASSERT_TRUE(Standin_Click(item(1192)));
    EXPECT_EQ(dt::boxes().size(), 2u);
    EXPECT_EQ(selection(1081), 0);
    // After clearing, the image combo falls back to entry 1, the printer's profile. Both flags are
    // then 1.
    EXPECT_EQ(selection(1082), 1);
    EXPECT_EQ(path(DDMID_MONITOR_PROFILE), u"");
    EXPECT_EQ(path(DDMID_IMAGE_PROFILE), u"");
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), 1u);
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), 1u);
}

// Image entry 0 means both flags cleared, entry 1 means same set (the printer's profile), and
// entry 2 means the stored file. The build settles the flags to match the entry it picks.
TEST_F(Icc, TheImageComboFollowsItsThreeStates) {
    session();
    std::u16string usable = profile("image.icm", Usable);
    std::u16string wrong = profile("wrong.icm", WrongSpace);
    // Trace of the last case: the wrong-space file, stored as valid and not same, raises one box
    // and falls back to entry 1 with both flags set. The same session is used throughout, with
    // each case's values written over the last.
    struct Case {
        const char16_t* stored; // null: none
        DWORD valid, same;
        int selected;
        DWORD validAfter, sameAfter;
        size_t boxes;
    } cases[] = {
        {nullptr, 0, 0, 0, 0, 0, 0},
        {nullptr, 1, 0, 0, 0, 0, 0}, // item 0 stands for both cleared
        {nullptr, 0, 1, 1, 1, 1, 0},
        {usable.c_str(), 1, 1, 1, 1, 1, 0},
        {usable.c_str(), 0, 0, 0, 0, 0, 0},
        {usable.c_str(), 1, 0, 2, 1, 0, 0},
        {wrong.c_str(), 1, 0, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.stored ? qt::U8(c.stored) : "none") << c.valid << c.same);
        Standin_ResetMessageBoxes();
        set(DDMID_ICC_MATCHING, 2);
        setPath(DDMID_IMAGE_PROFILE, c.stored ? c.stored : u"");
        set(DDMID_IMAGE_PROFILE_VALID, c.valid);
        set(DDMID_IMAGE_PROFILE_SAME, c.same);
        show();
        EXPECT_EQ(selection(1082), c.selected);
        EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), c.validAfter);
        EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), c.sameAfter);
        EXPECT_EQ(dt::boxes().size(), c.boxes);
        DestroyWindow(GetParent(page));
    }
    // Choosing the printer's profile needs no file.
    setPath(DDMID_IMAGE_PROFILE, u"");
    set(DDMID_IMAGE_PROFILE_VALID, 0);
    set(DDMID_IMAGE_PROFILE_SAME, 0);
    show();
    ASSERT_TRUE(Standin_SelectItem(item(1082), 1));
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), 1u);
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), 1u);
    ASSERT_TRUE(Standin_SelectItem(item(1082), 0));
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), 0u);
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), 0u);
    EXPECT_FALSE(changedFrom().empty());
}

TEST_F(Icc, AMonitorProfileDeletedWhileThePageShowsIsCaughtWhenChosen) {
    session();
    std::u16string file = profile("later.icm", Usable);
    set(DDMID_ICC_MATCHING, 2);
    set(DDMID_MONITOR_PROFILE_VALID, 0);
    setPath(DDMID_MONITOR_PROFILE, file);
    show();
    // With the valid flag off, the file's entry is listed but not selected, so the build never
    // checks it.
    EXPECT_EQ(selection(1081), 0);
    std::filesystem::remove(dir + "/later.icm");
    // Choosing the entry checks the file then. The box names the path, and the entry is removed.
    ASSERT_TRUE(Standin_SelectItem(item(1081), 1));
    auto shown = dt::boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].text.find(file), std::u16string::npos);
    EXPECT_EQ(path(DDMID_MONITOR_PROFILE), u"");
    EXPECT_EQ(get(DDMID_MONITOR_PROFILE_VALID), 0u);
    EXPECT_EQ(dt::items(item(1081)).size(), 1u);
}

// ---- The file dialog ----

struct Answers {
    // Names are typed one per file dialog, in order. Once they run out the script leaves the
    // dialog unanswered, which it counts as cancelled.
    std::vector<std::u16string> names; // empty: cancel
    size_t next = 0;
    // How many file dialogs the script saw, whether answered or not.
    size_t dialogs = 0;
};

TEST_F(Icc, TheFileDialogAsksAgainUntilAUsableProfileOrCancel) {
    session();
    std::u16string usable = profile("chosen.icm", Usable);
    std::u16string unusable = profile("short.icm", Short);
    // A usable profile whose path needs more than 128 bytes, and one whose
    // path does not fit the dialog's buffer.
    std::string deep = dir + "/" + std::string(120, 'd');
    std::filesystem::create_directories(deep);
    qt::writeFile(deep + "/deep.icm", profileBytes(Usable));
    // 20 characters of winDir, 120 of folder and 9 of "\deep.icm" make 149. The cases show this
    // path is refused with the path-too-long box.
    std::u16string tooLong = winDir + qt::W(std::string(120, 'd')) + u"\\deep.icm";
    std::string deeper = deep + "/" + std::string(140, 'e');
    std::filesystem::create_directories(deeper);
    qt::writeFile(deeper + "/deeper.icm", profileBytes(Usable));
    // Goes 141 characters deeper still. Refused as well, it leaves the only script answer used up,
    // so the second dialog counts as cancel.
    std::u16string tooBig =
        winDir + qt::W(std::string(120, 'd') + "\\" + std::string(140, 'e')) + u"\\deeper.icm";
    // Trace of the second case: too long (box), then short (unusable box), then usable, chosen on
    // the third dialog.
    struct Case {
        std::vector<std::u16string> names;
        BOOL chosen;
        std::vector<int> boxes;
        size_t dialogs;
    } cases[] = {
        {{usable}, TRUE, {}, 1},
        {{tooLong, unusable, usable}, TRUE, {IDS_ICC_PATH_TOO_LONG, IDS_ICC_UNUSABLE}, 3},
        {{tooBig}, FALSE, {IDS_ICC_PATH_TOO_LONG}, 2},
        {{}, FALSE, {}, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.dialogs);
        Standin_ResetMessageBoxes();
        Answers a{c.names};
        dt::Script script = [&](HWND w, const STANDIN_MODAL_INFO& info) {
            if (info.kind != STANDIN_MODAL_FILE) return; // boxes: OK
            ++a.dialogs;
            if (a.next >= a.names.size()) return; // cancelled
            ASSERT_TRUE(Standin_Type(GetDlgItem(w, IDC_FILE_NAME), a.names[a.next++].c_str()));
            Standin_Click(GetDlgItem(w, IDOK));
        };
        dt::setScript(script);
        show();
        WCHAR out[UI_ICC_PATH_CHARS] = {};
        // Loops on the file dialog until a usable profile is chosen or a dialog is cancelled. The
        // profile's path is written into out.
        EXPECT_EQ(uiGetICCProfileName(page, ghInstance, out), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(std::u16string(out), usable);
        } else {
            // When nothing is chosen the buffer starts with a terminator.
            EXPECT_EQ(out[0], 0);
        }
        EXPECT_EQ(a.dialogs, c.dialogs);
        auto shown = dt::boxes();
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text, dt::resourceText(c.boxes[i]));
        Standin_SetModalScript(nullptr, nullptr);
        DestroyWindow(GetParent(page));
    }
}

TEST_F(Icc, BrowseStoresTheChosenProfileForTheMonitorAndForImages) {
    session();
    std::u16string chosen = profile("picked.icm", Usable);
    dt::Script script = [&](HWND w, const STANDIN_MODAL_INFO& info) {
        if (info.kind != STANDIN_MODAL_FILE) return;
        Standin_Type(GetDlgItem(w, IDC_FILE_NAME), chosen.c_str());
        Standin_Click(GetDlgItem(w, IDOK));
    };
    dt::setScript(script);
    set(DDMID_ICC_MATCHING, 2);
    show();
    // The monitor browse button stores the path and sets the valid flag.
    ASSERT_TRUE(Standin_Click(item(1000)));
    EXPECT_EQ(path(DDMID_MONITOR_PROFILE), chosen);
    EXPECT_EQ(get(DDMID_MONITOR_PROFILE_VALID), 1u);
    EXPECT_EQ(selection(1081), 1);
    // The image browse button stores the file as entry 2, clears same, and lists only the file's
    // name.
    ASSERT_TRUE(Standin_Click(item(1001)));
    EXPECT_EQ(path(DDMID_IMAGE_PROFILE), chosen);
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), 1u);
    EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), 0u);
    EXPECT_EQ(selection(1082), 2);
    EXPECT_EQ(dt::items(item(1082))[2], u"picked.icm");
    // Exactly one change per browse.
    EXPECT_EQ(changedFrom(), (std::vector<HWND>{page, page}));
}

// ---- Defaults and help ----

TEST_F(Icc, DefaultsComeFromTheDeviceDataOrTheBuiltInValues) {
    // Defaults are item numbers from 1; a model without the settings has none.
    nlohmann::json given = qt::defaultModel(), none = qt::defaultModel();
    // Defaults are item numbers from 1, so 3, 3 and 2 give mode 2, white point 2 and gamma 1.
    // Without the three options the built-in values 0, 1 and 3 are used.
    qt::optionOf(given, 308)["default"] = 3;
    qt::optionOf(given, 309)["default"] = 3;
    qt::optionOf(given, 310)["default"] = 2;
    auto& options = none["documentOptions"];
    // Every option with id 308, 309 or 310 is removed, the same erase-or-advance walk as in the
    // font model.
    for (auto it = options.begin(); it != options.end();)
        it = (*it)["id"] == 308 || (*it)["id"] == 309 || (*it)["id"] == 310 ? options.erase(it)
                                                                            : it + 1;
    struct Case {
        std::string model;
        DWORD mode, whitePoint, gamma;
    } cases[] = {
        {given.dump(), 2, 2, 1},
        {none.dump(), 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        qt::PrinterFixture model(c.model);
        s = std::make_unique<ft::Session>(model, model.printerName());
        std::u16string file = profile("kept.icm", Usable);
        set(DDMID_ICC_MATCHING, 2);
        set(DDMID_WHITE_POINT, 0);
        set(DDMID_GAMMA, 0);
        set(DDMID_MONITOR_PROFILE_VALID, 1);
        setPath(DDMID_MONITOR_PROFILE, file);
        setPath(DDMID_IMAGE_PROFILE, file);
        set(DDMID_IMAGE_PROFILE_VALID, 1);
        set(DDMID_IMAGE_PROFILE_SAME, 0);
        set(DDMID_RENDER_MODE, 1);
        set(DDMID_GRAY_NO_MATCHING, 1);
        // Render 1 with the option set leaves the radios disabled.
        show();
        EXPECT_FALSE(enabled(1190));
        // The page's state is rebuilt from the last full build's.
        set(DDMID_RENDER_MODE, 2);
        // Render mode changes only in the data. Defaults rebuilds enabling from the last full
        // build, so the radios stay disabled.
        changedFrom().clear();
        ASSERT_TRUE(Standin_Click(item(1090)));
        // Focus stays on the Defaults button.
        EXPECT_EQ(GetFocus(), item(1090));
        EXPECT_EQ(get(DDMID_ICC_MATCHING), c.mode);
        EXPECT_EQ(get(DDMID_WHITE_POINT), c.whitePoint);
        EXPECT_EQ(get(DDMID_GAMMA), c.gamma);
        EXPECT_EQ(path(DDMID_MONITOR_PROFILE), u"");
        EXPECT_EQ(path(DDMID_IMAGE_PROFILE), u"");
        EXPECT_EQ(get(DDMID_MONITOR_PROFILE_VALID), 0u);
        EXPECT_EQ(get(DDMID_IMAGE_PROFILE_VALID), 1u);
        // Both profile paths are cleared. The monitor flag goes to 0, while the image falls back
        // to the printer's profile, entry 1.
        EXPECT_EQ(get(DDMID_IMAGE_PROFILE_SAME), 1u);
        EXPECT_EQ(selection(1082), 1);
        EXPECT_FALSE(enabled(1190));
        // Defaults tells the sheet of one change.
        EXPECT_EQ(changedFrom(), std::vector<HWND>{page});
        // Activation checks the state again.
        activate();
        // Activation reads the data again and sees render 2, so the radios are enabled.
        EXPECT_TRUE(enabled(1190));
        DestroyWindow(GetParent(page));
    }
}

TEST_F(Icc, HelpUsesThePagesTopicsAndTable) {
    session();
    const std::u16string model = u"Help Model";
    // The size includes the terminator: nine 16-bit units, 18 bytes.
    dt::driverValue(model, u"Help File", REG_SZ, u"qova.hlp", sizeof u"qova.hlp");
    dt::setModel(*s, model);
    show();
    size_t before = Standin_HelpCallCount();
    // The sheet's help notice is answered with the page's context topic.
    NMHDR h{GetParent(page), 0, (UINT)PSN_HELP};
    SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&h);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iCtrlId = 1081;
    info.hItemHandle = item(1081);
    SendMessageW(page, WM_HELP, 0, (LPARAM)&info);
    SendMessageW(page, WM_CONTEXTMENU, (WPARAM)item(1000), 0);
    ASSERT_EQ(Standin_HelpCallCount(), before + 3);
    STANDIN_HELPCALL call;
    ASSERT_TRUE(Standin_GetHelpCall(before, &call));
    EXPECT_EQ(call.command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(call.data, (ULONG_PTR)UI_ICC_HELP_CONTEXT);
    EXPECT_NE(std::u16string(call.file).find(u"qova.hlp"), std::u16string::npos);
    ASSERT_TRUE(Standin_GetHelpCall(before + 1, &call));
    EXPECT_EQ(call.command, (UINT)HELP_WM_HELP);
    EXPECT_EQ(call.window, item(1081));
    ASSERT_EQ(call.pairCount, 14u);
    // Pairs are stored as two DWORDs each: control id, then topic. Pair 8 belongs to the monitor
    // combo box, and pair 13 is the last of the 14.
    EXPECT_EQ(call.pairs[2 * 8 + 0], 1081u);
    EXPECT_EQ(call.pairs[2 * 8 + 1], 2303u);
    EXPECT_EQ(call.pairs[2 * 13 + 1], 9003u);
    // A context menu over the browse button asks for the context-menu help.
    ASSERT_TRUE(Standin_GetHelpCall(before + 2, &call));
    EXPECT_EQ(call.command, (UINT)HELP_CONTEXTMENU);
}

} // namespace
