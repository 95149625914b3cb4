// The constraint messages: names of settings and values, the conflict,
// solution and size lines, and every message box with its text, caption,
// icon, buttons, answer and fallback.
#include "cnst_msg_fixture.h"

namespace {

using cf::Info;
using cm::MsgTest;
using cm::str;

// The two duplex values the tests pass: the expected texts render 2 as "Long" and 3 as "Short".
constexpr long kLong = 2, kShort = 3;

// Each test reads the message boxes recorded for it in order through box(n); calls made with
// sparseOwner or the sparse context are expected to show fallback or fixed texts in place of the
// formatted ones.
class Messages : public MsgTest {};

TEST_F(Messages, NamesOfSettingsAndValues) {
    setUserPaper(2, 1234, 2345);
    CnstMsgContext c = ctx();
    // withSize asks for a tray's size range after its name, as the two bypass cases with value 4
    // show; result is the expected return, 0 when a name was found and 1 when the setting or its
    // value is unknown and a bracketed placeholder is written instead.
    struct Case {
        BOOL withSize;
        DDMID id;
        bool hasValue;
        long value;
        const char16_t* expected;
        WORD result;
    } cases[] = {
        {FALSE, DDMID_DEFAULT_SOURCE, false, 0, u"Paper source", 0}, // cut at the line feed
        {FALSE, DDMID_DUPLEX, true, 2, u"Long", 0},
        {FALSE, DDMID_COPIES, true, 12, u"12", 0},
        {FALSE, DDMID_BACK_BINDING_SHIFT, true, 105, u"10.5", 0},
        {FALSE, DDMID_SCALE_PERCENT, true, 250, u"250", 0},
        {FALSE, DDMID_PAPER_SIZE, true, 262, u"Poster sheet (250x280mm)", 0},
        {FALSE, DDMID_OUTPUT_PAPER, true, 262, u"Poster sheet (250x280mm)", 0},
        {FALSE, DDMID_OUTPUT_PAPER, true, 267, u"Same as paper", 0},
        {TRUE, DDMID_DEFAULT_SOURCE, true, 4, u"Bypass (90-210mm x 140-297mm)", 0},
        {FALSE, DDMID_DEFAULT_SOURCE, true, 4, u"Bypass", 0},
        {TRUE, DDMID_DEFAULT_SOURCE, true, 1, u"Tray 1", 0}, // takes no user sizes
        {TRUE, DDMID_INPUT_TRAY, true, 258, u"Auto", 0},
        {TRUE, DDMID_INPUT_TRAY, true, 4, u"Bypass (90-210mm x 140-297mm)", 0},
        {FALSE, DDMID_DUPLEX, true, 7, u"[?value]", 1},
        {FALSE, DDMID_SLIP_SHEET_FEEDER, false, 0, u"[?setting]", 1},
    };
    // Each case builds the value cell for its setting, and a case without a value passes nullptr
    // so that only the setting's own name comes out.
    for (const Case& k : cases) {
        auto v = value(k.id, k.value);
        std::u16string out;
        // Both the return and the text are checked, so a placeholder written with result 1 is told
        // apart from a real name.
        EXPECT_EQ(cnstMsg_MakeFunctionItemName(k.withSize, &c, &out, k.id, v.type,
                                               k.hasValue ? v.p() : nullptr),
                  k.result)
            << k.id << " " << k.value;
        EXPECT_EQ(out, std::u16string(k.expected)) << k.id << " " << k.value;
    }
    // A user paper without a name of its own keeps the device data's name.
    userName(1, u"");
    auto v = value(DDMID_PAPER_SIZE, 262);
    std::u16string out;
    // The condition string joins the setting's name and the value's name with " : ", the form
    // every listed line in the later message texts takes.
    ASSERT_TRUE(cnstMsg_MakeConditionString(FALSE, &c, &out, DDMID_PAPER_SIZE, v.type, v.p()));
    EXPECT_EQ(out, u"Paper : User 1 (250x280mm)");
}

TEST_F(Messages, ForbiddenMessageListsEachSettingOnce) {
    Info info;
    // itemState fills info.ci with the constraint state of duplex "Long", whose conflicting
    // settings the box then lists.
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    auto v = value(DDMID_DUPLEX, kLong);
    cnstMsg_ConfirmKinshi(owner, &handle, &dm, &pd, DDMID_DUPLEX, v.type, v.p(), &info.ci);
    // One call shows exactly one box; no second message follows the forbidden one.
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    // The box text is the headline, the "[conflicts]" heading and one tab-indented "Setting :
    // Value" line per setting, with each setting appearing only once.
    STANDIN_MESSAGEBOX b = box(0);
    // Both warnings name the paper; the document constraint's setting follows.
    EXPECT_EQ(str(b.text), u"[conflict Duplex: Long]\n[conflicts]\n\tPaper : A4\n"
                           u"\tOrientation : Portrait\n\tDuplex : Off");
    EXPECT_EQ(str(b.caption), u"[caption]");
    // A forbidden value leaves the user no choice, so the box has only OK.
    EXPECT_EQ(b.type, MB_OK | MB_ICONWARNING);

    // Nothing to list, and the sparse library's fallback.
    Info none;
    // With the empty state none there are no lines to list, and the headline-only format is
    // expected for "Short".
    auto s = value(DDMID_DUPLEX, kShort);
    cnstMsg_ConfirmKinshi(owner, &handle, &dm, &pd, DDMID_DUPLEX, s.type, s.p(), &none.ci);
    // The same state through sparseOwner yields the fallback text with no lines at all.
    cnstMsg_ConfirmKinshi(sparseOwner, &handle, &dm, &pd, DDMID_DUPLEX, v.type, v.p(), &info.ci);
    EXPECT_EQ(str(box(1).text), u"[unlisted Duplex: Short]");
    EXPECT_EQ(str(box(2).text), u"[conflict fallback]");
}

TEST_F(Messages, ConflictTextWithSolutions) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    auto v = value(DDMID_DUPLEX, kLong);
    CnstMsgContext c = ctx();
    std::u16string text;
    // TRUE asks for solutions: after the conflicting lines come "[solutions]" and one line per
    // solution item; "Orientation : Landscape" appears twice, so solution lines are not merged.
    cnstMsg_MakeMujyunString(TRUE, &c, DDMID_DUPLEX, v.type, v.p(), &info.ci, &text);
    EXPECT_EQ(text, u"[conflict Duplex: Long]\n\tPaper : A4\n\tOrientation : Portrait\n"
                    u"\tDuplex : Off\n[solutions]\n\tOrientation : Landscape\n\tPaper : Letter\n"
                    u"\tOrientation : Landscape\n\tInput tray : Bypass");

    // A conflict without solutions says so.
    set(DDMID_INPUT_TRAY, 4);
    // With the input tray at the bypass value 4, poster paper 262 conflicts with the tray and the
    // output paper, and no solution is offered, so the text ends with "[no solution]".
    Info paper;
    itemState(DDMID_PAPER_SIZE, 262, &paper.ci);
    auto p = value(DDMID_PAPER_SIZE, 262);
    cnstMsg_MakeMujyunString(TRUE, &c, DDMID_PAPER_SIZE, p.type, p.p(), &paper.ci, &text);
    EXPECT_EQ(text, u"[conflict Paper: Poster sheet (250x280mm)]\n\tInput tray : Bypass\n"
                    u"\tOutput paper : Same as paper\n[no solution]");

    // The sparse context replaces the whole text, conflict lines and solutions included, with one
    // fallback string.
    CnstMsgContext sparse = ctx(MsgTest::sparse);
    cnstMsg_MakeMujyunString(TRUE, &sparse, DDMID_DUPLEX, v.type, v.p(), &info.ci, &text);
    EXPECT_EQ(text, u"[conflict fallback with solutions]");
}

TEST_F(Messages, SizeLinesFollowTheBitOrder) {
    Info info;
    // 0x7F raises the seven lowest bits of sizeResult at once; the expected texts give the order
    // of the lines they yield, and a setting with no name gives placeholder text.
    info.ci.sizeResult = 0x7F;
    CnstMsgContext c = ctx();
    struct Case {
        DDMID changing;
        // Ids put into the listed set before the call; their lines are then left out.
        std::vector<WORD> listedBefore;
        const char16_t* expected;
    } cases[] = {
        {DDMID_DUPLEX,
         {},
         u"\n\tPaper : A4\n\tOutput paper : Same as paper\n\tPaper source : Tray 1"
         u"\n\tInput tray : Auto\n\tOutput bin : Face down\n\t[?setting] : [?value]"},
        // The setting being changed and the settings listed are skipped.
        {DDMID_PAPER_SIZE,
         {DDMID_INPUT_TRAY, DDMID_OUTPUT_BIN},
         u"\n\tOutput paper : Same as paper\n\tPaper source : Tray 1\n\t[?setting] : [?value]"},
    };
    for (const Case& k : cases) {
        // Zero-initialised, the listed set starts empty, so in the first case only the setting
        // being changed is skipped.
        CnstListedIds listed{};
        for (WORD id : k.listedBefore)
            cnstUtil_AddChangedID(&listed, id);
        std::u16string out;
        // A line feed comes before each line, so the result can be appended straight after a
        // headline.
        ASSERT_TRUE(cnstMsg_MakePaperTrayConstString(&c, k.changing, &info.ci, &listed, &out));
        EXPECT_EQ(out, std::u16string(k.expected));
    }
    // With the bypass tray, the tray's line carries its size range.
    set(DDMID_DEFAULT_SOURCE, 4);
    // Only the paper source bit is raised, so a single line comes out, and with the source at the
    // bypass value 4 it carries the size range.
    info.ci.sizeResult = CNST_SIZE_DEFAULT_SOURCE;
    CnstListedIds listed{};
    std::u16string out;
    ASSERT_TRUE(cnstMsg_MakePaperTrayConstString(&c, DDMID_DUPLEX, &info.ci, &listed, &out));
    EXPECT_EQ(out, u"\n\tPaper source : Bypass (90-210mm x 140-297mm)");
}

TEST_F(Messages, ListedSettingsStopAtNineteen) {
    CnstListedIds listed{};
    // Ids 1 to 19 fill the nineteen usable slots, each added for the first time and so returning
    // TRUE.
    for (WORD id = 1; id <= 19; ++id)
        EXPECT_TRUE(cnstUtil_AddChangedID(&listed, id));
    // FALSE is returned only for an id already in the list; that is the answer callers use to skip
    // a line.
    EXPECT_FALSE(cnstUtil_AddChangedID(&listed, 5)) << "listed already";
    EXPECT_TRUE(cnstUtil_AddChangedID(&listed, 20)) << "not listed, and no room for it";
    EXPECT_TRUE(cnstUtil_AddChangedID(&listed, 20)) << "so it may be listed again";
    // Slot 19 keeps the terminating 0, so a full list is nineteen ids followed by 0.
    EXPECT_EQ(listed.ids[19], 0) << "the list stays terminated";
}

TEST_F(Messages, DimoutMessage) {
    Info info;
    itemState(DDMID_DUPLEX, kLong, &info.ci);
    auto v = value(DDMID_DUPLEX, kLong);
    Info none;
    // Three calls, with a state that has lines, an empty state and the sparse library, give boxes
    // 0, 1 and 2 in that order.
    cnstMsg_ConfirmDimout(owner, &handle, &dm, &pd, DDMID_DUPLEX, v.type, v.p(), &info.ci);
    cnstMsg_ConfirmDimout(owner, &handle, &dm, &pd, DDMID_DUPLEX, v.type, v.p(), &none.ci);
    cnstMsg_ConfirmDimout(sparseOwner, &handle, &dm, &pd, DDMID_DUPLEX, v.type, v.p(), &info.ci);
    ASSERT_EQ(Standin_MessageBoxCount(), 3u);
    // Unlike the forbidden box, the lines sit inside the dimout format, before its closing
    // bracket.
    EXPECT_EQ(str(box(0).text),
              u"[dimout Duplex;\n\tPaper : A4\n\tOrientation : Portrait\n\tDuplex : Off]");
    EXPECT_EQ(box(0).type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(str(box(1).text), u"[dimout fallback]") << "no line to list";
    EXPECT_EQ(str(box(2).text), u"[dimout fallback]");
}

TEST_F(Messages, MarginConfirmationAnswersAndFallbacks) {
    Info margin, other;
    itemState(DDMID_DUPLEX, kShort, &margin.ci);
    itemState(DDMID_DUPLEX, kLong, &other.ci);
    auto s = value(DDMID_DUPLEX, kShort);
    auto l = value(DDMID_DUPLEX, kLong);
    // answer queues the button the next box returns; the box's answer is mapped to CNST_MSG_OK or
    // CNST_MSG_CANCEL.
    answer(IDOK);
    EXPECT_EQ(
        cnstMsg_ConfirmMargin(owner, &handle, &dm, &pd, DDMID_DUPLEX, s.type, s.p(), &margin.ci),
        CNST_MSG_OK);
    answer(IDCANCEL);
    EXPECT_EQ(
        cnstMsg_ConfirmMargin(owner, &handle, &dm, &pd, DDMID_DUPLEX, s.type, s.p(), &margin.ci),
        CNST_MSG_CANCEL);
    answer(IDOK);
    // From "Long" the state names no margin shift, so the third box falls back to the plain margin
    // text.
    cnstMsg_ConfirmMargin(owner, &handle, &dm, &pd, DDMID_DUPLEX, l.type, l.p(), &other.ci);
    answer(IDOK);
    cnstMsg_ConfirmMargin(sparseOwner, &handle, &dm, &pd, DDMID_DUPLEX, s.type, s.p(), &margin.ci);
    ASSERT_EQ(Standin_MessageBoxCount(), 4u);
    // The margin text names the setting, its value and what it needs, then the margin shift line.
    EXPECT_EQ(str(box(0).text), u"[margin Duplex: Short needs None;\n\tMargin shift : Left]");
    // The user may decline the margin change, so this box offers OK and Cancel with an information
    // icon.
    EXPECT_EQ(box(0).type, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(str(box(2).text), u"[margin fallback]") << "no reference to the margin shift";
    EXPECT_EQ(str(box(3).text), u"[margin fallback]");
}

TEST_F(Messages, RangeMessage) {
    SHORT low = 1, high = 999;
    WORD a = 0, b = 300;
    // The second argument is a divisor: 1 shows the bounds as they are, 1..999.
    cnstMsg_ConfirmRangeOver(owner, 1, u"Copies", CDM_TYPE_SHORT, &low, &high);
    // With 100, the WORD bounds 0 and 300 are shown divided, with two decimals: 0.00 and 3.00.
    cnstMsg_ConfirmRangeOver(owner, 100, u"Back shift", CDM_TYPE_WORD, &a, &b);
    // The sparse library's range format is not filled in, and its fallback is shown.
    cnstMsg_ConfirmRangeOver(sparseOwner, 1, u"Copies", CDM_TYPE_SHORT, &low, &high);
    ASSERT_EQ(Standin_MessageBoxCount(), 3u);
    EXPECT_EQ(str(box(0).text), u"[range Copies: 1..999]");
    EXPECT_EQ(box(0).type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(str(box(1).text), u"[range Back shift: 0.00..3.00]");
    EXPECT_EQ(str(box(2).text), u"[range fallback]") << "a format wanting a number first";
}

TEST_F(Messages, PosterFlags) {
    auto v = value(DDMID_POSTER_SIZE, 3);
    // The job's settings follow the flag-dependent text in every full case.
    const char16_t* lines = u"\n\tPaper : A4\n\tOutput paper : Same as paper\n\tZoom : On"
                            u"\n\tScale : 100";
    struct Case {
        // Traced through the cases, bit 0 picks "[too big]" over "[too small]" and bit 1 drops the
        // "3 x 3 of Tiles" headline; 6, for example, has bit 1 set and bit 0 clear, so it shows
        // the body and "[too small]".
        WORD flags;
        std::u16string full;   // the text with every format
        const char16_t* fixed; // the sparse library's, null: nothing shown
    } cases[] = {
        {0, u"[poster 3 x 3 of Tiles]\n[poster body]\n[too small]", u"[poster 0]"},
        {1, u"[poster 3 x 3 of Tiles]\n[poster body]\n[too big]", u"[poster 1]"},
        {2, u"[poster body]\n[too small]", nullptr},
        {3, u"[poster body]\n[too big]", nullptr},
        {4, u"[poster 3 x 3 of Tiles]\n[poster body]\n[too small]", nullptr},
        {5, u"[poster 3 x 3 of Tiles]\n[poster body]\n[too big]", nullptr},
        {6, u"[poster body]\n[too small]", u"[poster 6]"},
        {7, u"[poster body]\n[too big]", u"[poster 7]"},
    };
    for (const Case& k : cases) {
        // No answer queued: the box answers as a user who declines.
        Standin_ResetMessageBoxes();
        // The full library's box for each flag combination; with no queued answer, the result
        // shows whether the box could be declined.
        WORD r = cnstMsg_POSTERMessage(owner, k.flags, &handle, &dm, &pd, DDMID_POSTER_SIZE, v.type,
                                       v.p());
        ASSERT_EQ(Standin_MessageBoxCount(), 1u) << k.flags;
        STANDIN_MESSAGEBOX b = box(0);
        EXPECT_EQ(str(b.text), k.full + lines) << k.flags;
        // CNST_POSTER_INFO_ONLY in the flags turns the box into an OK-only one, and then the call
        // reports CNST_MSG_OK even with no queued answer.
        UINT buttons = (k.flags & CNST_POSTER_INFO_ONLY) ? MB_OK : MB_OKCANCEL;
        EXPECT_EQ(b.type, buttons | MB_ICONINFORMATION) << k.flags;
        EXPECT_EQ(r, (k.flags & CNST_POSTER_INFO_ONLY) ? CNST_MSG_OK : CNST_MSG_CANCEL)
            << "an OK-only box answers OK";

        Standin_ResetMessageBoxes();
        r = cnstMsg_POSTERMessage(sparseOwner, k.flags, &handle, &dm, &pd, DDMID_POSTER_SIZE,
                                  v.type, v.p());
        // The sparse library shows a fixed text only for flags 0, 1, 6 and 7; for the others no
        // box appears and CNST_MSG_NOT_SHOWN is returned.
        if (k.fixed) {
            ASSERT_EQ(Standin_MessageBoxCount(), 1u) << k.flags;
            EXPECT_EQ(str(box(0).text), std::u16string(k.fixed));
        } else {
            EXPECT_EQ(Standin_MessageBoxCount(), 0u) << k.flags;
            EXPECT_EQ(r, CNST_MSG_NOT_SHOWN);
        }
    }
}

TEST_F(Messages, ConfirmationAfterTheDefaultButton) {
    // A zero-terminated list whose count of 2 leaves the terminator out.
    const WORD changed[] = {DDMID_PAPER_SIZE, DDMID_ORIENTATION, 0};
    // An id with no name, which yields no line.
    const WORD unreadable[] = {999};
    answer(IDOK);
    EXPECT_EQ(cnstMsg_ShowChangeDevmodeConfirm(owner, &handle, &dm, &pd, changed, 2), CNST_MSG_OK);
    answer(IDCANCEL);
    // Cancel here gives CNST_MSG_DEFAULT_CANCEL, a result distinct from the margin box's
    // CNST_MSG_CANCEL.
    EXPECT_EQ(cnstMsg_ShowChangeDevmodeConfirm(owner, &handle, &dm, &pd, changed, 2),
              CNST_MSG_DEFAULT_CANCEL);
    answer(IDOK);
    cnstMsg_ShowChangeDevmodeConfirm(owner, &handle, &dm, &pd, unreadable, 1);
    answer(IDOK);
    cnstMsg_ShowChangeDevmodeConfirm(sparseOwner, &handle, &dm, &pd, changed, 2);
    ASSERT_EQ(Standin_MessageBoxCount(), 4u);
    EXPECT_EQ(str(box(0).text), u"[default]\n\tPaper : A4\n\tOrientation : Portrait");
    EXPECT_EQ(box(0).type, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(str(box(2).text), u"[default fallback]") << "not one line";
    EXPECT_EQ(str(box(3).text), u"[default fallback]");
}

TEST_F(Messages, ChangeTextOfTheWholeDevmodeCheck) {
    // This list has no trailing 0; the count of 2 alone bounds it.
    const WORD changed[] = {DDMID_PAPER_SIZE, DDMID_DUPLEX};
    set(DDMID_DUPLEX, 3);
    // Instead of showing a box, the text is returned in memory that the caller frees with
    // GlobalFree.
    WCHAR* text = cnstMsg_ConfirmUpdatedDEVMODE((HINSTANCE)res, &handle, &dm, &pd, changed, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(str(text), u"[updated]\n\tPaper : A4\n\tDuplex : Short");
    GlobalFree(text);
    // The sparse resource has no such format, and nullptr comes back instead of a text.
    EXPECT_EQ(cnstMsg_ConfirmUpdatedDEVMODE((HINSTANCE)sparse, &handle, &dm, &pd, changed, 2),
              nullptr);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u) << "the caller shows it";
}

} // namespace
