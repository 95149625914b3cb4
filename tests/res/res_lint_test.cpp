// The resource lint over the library as installed, and over small templates
// that break each rule it checks.
#include "res_fixture.h"
#include "res_lint.h"

#include "internal/standin_dlg_template.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

// Written from the library's own description with the Japanese character set.
#include "dialog_531_japanese.h"

#include <cstring>
#include <filesystem>

namespace {

using rest::joined;

// The library copied into a fresh system root under the name the user
// interface loads.
class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        Standin_User32Reset();
        module = rest::installLibrary(root, "libqovares.so");
        ASSERT_NE(module, nullptr);
        // readExpectations appends any unreadable row to `problems`; the assertion after it stops
        // the test before a partly read list can be used.
        expected =
            reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems);
        ASSERT_TRUE(problems.empty()) << joined(problems);
    }
    // `module` stays null if SetUp's assertion failed, so FreeLibrary is called only for a library
    // that did load.
    void TearDown() override {
        if (module) FreeLibrary(module);
        Standin_SetSystemRoot(nullptr);
        Standin_User32Reset();
    }
    qt::TempDir root;
    HMODULE module = nullptr;
    std::vector<reslint::Expectation> expected;
    std::vector<std::string> problems;
};

TEST_F(Library, EveryTemplateHoldsItsControlsAndIsMadeWithoutComplaint) {
    ASSERT_GT(expected.size(), 300u); // the list was read whole, not its header alone
    // Clearing the miss log here makes the later miss count cover only the template checks.
    Standin_ResetResourceMisses();
    EXPECT_EQ(joined(reslint::checkTemplates(module, expected)), "");
    // The checks create and destroy the dialogs themselves. No "template" complaints and zero live
    // windows afterwards mean each template was built and every dialog made was destroyed again.
    EXPECT_EQ(Standin_User32LogCount("template"), 0u);
    EXPECT_EQ(Standin_ResourceMissCount(), 0u);
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
}

TEST_F(Library, EveryTemplateTheInterfaceAsksForIsThere) {
    // Each id must exist as an RT_DIALOG resource; FindResourceW returns null for any that is
    // absent.
    for (int id : {33,  101, 408, 501, 502, 503, 504, 505, 506, 507, 508, 509,
                   510, 511, 513, 514, 515, 520, 521, 522, 531, 532, 1802})
        EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << id;
}

TEST_F(Library, EveryStringAskedForIsThereWithItsCallersDirectives) {
    // The ranges are inclusive, so {76, 76} asks for the single string 76. The first ranges leave
    // out 77 and 78. An empty joined result means no range had a finding.
    EXPECT_EQ(joined(reslint::checkStrings(module, {{76, 76},
                                                    {79, 82},
                                                    {261, 265},
                                                    {270, 288},
                                                    {372, 401},
                                                    {422, 470},
                                                    {530, 530},
                                                    {1679, 1681},
                                                    {1819, 1823},
                                                    {1839, 1839},
                                                    {2000, 2002},
                                                    {3004, 3082},
                                                    {5008, 5055},
                                                    {5500, 5505},
                                                    {5510, 5510},
                                                    {11910, 11918}})),
              "");
    // The labels of the settings tree, group and row alike.
    std::vector<reslint::IdRange> tree;
    // The tree labels are scattered ids, so each one becomes a range of one id.
    for (UINT id :
         {1500, 1501, 1502, 1505, 1506, 1507, 1508, 1509, 1510, 1512, 1513, 1515, 1516, 1517,
          1518, 1519, 1520, 1521, 1522, 1523, 1524, 1525, 1530, 1533, 1541, 1543, 1560, 1561,
          1562, 1563, 1564, 1565, 1566, 1567, 1568, 1569, 1570, 1571, 1573, 1574, 1575, 1576,
          1578, 1579, 1580, 1581, 1582, 1583, 1584, 1585, 1586, 1587, 1588, 1589, 1590, 1591,
          1592, 1593, 1594, 1595, 1596, 1597, 1598, 1599, 1660, 1661, 1662, 1663, 1664, 1665,
          1666, 1667, 1668, 1669, 1670, 1671, 1672, 1673, 1674, 1675, 1676, 1677, 1678, 1685,
          1686, 1687, 1689, 1690, 1691, 1692, 1693, 1699, 1816, 1817, 1836, 1837, 1838, 1841})
        tree.push_back({id, id});
    EXPECT_EQ(joined(reslint::checkStrings(module, tree)), "");
    // One name where one is inserted, one number for the default conflict; the
    // pieces joined around numbers and the labels carry none.
    EXPECT_EQ(joined(reslint::checkFormats(module, {{3071, {"%s"}},
                                                    {3072, {"%s"}},
                                                    {3073, {"%s"}},
                                                    {3074, {"%s"}},
                                                    {5505, {"%d"}},
                                                    {5055, {"%s", "%s"}},
                                                    {5500, {"%s", "%s", "%s"}},
                                                    {5501, {"%s", "%s", "%s", "%s"}},
                                                    {5502, {"%s", "%s"}},
                                                    {5503, {"%s", "%s"}},
                                                    {5504, {"%s", "%s"}},
                                                    {282, {}},
                                                    {283, {}},
                                                    {284, {}},
                                                    {5010, {}},
                                                    {5016, {}},
                                                    {11918, {}},
                                                    {424, {}}})),
              "");
    // With a buffer length of 0, LoadStringW stores a read-only pointer to the text inside the
    // resource and returns its length. The text need not end in a NUL, which is why the u16string
    // is built from the pointer and `n`.
    const WCHAR* address = nullptr;
    int n = LoadStringW(module, 1839, (LPWSTR)&address, 0);
    // rfind with position 0 can only match at the start, so a result of 0 means the text begins
    // with the prefix.
    EXPECT_EQ(std::u16string(address, (size_t)n).rfind(u"https://", 0), 0u);
    const WCHAR* key = nullptr;
    n = LoadStringW(module, 5016, (LPWSTR)&key, 0);
    ASSERT_GT(n, 0);
    // The text must not start with a backslash.
    EXPECT_NE(key[0], u'\\'); // relative to the user's root key
}

TEST_F(Library, TheCustomResourcesHoldWhatTheirReadersTake) {
    // An empty result means every custom record passed checkCustom.
    EXPECT_EQ(joined(reslint::checkCustom(module)), "");
    // Twenty default stamps, each naming its own id.
    for (WORD n = 0; n < 20; ++n) {
        // The stamps are RCWM resources 256 to 275. The first two bytes of each are a
        // little-endian u16: 256 holds 1 and 275 holds 20.
        HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(256 + n), u"RCWM");
        ASSERT_NE(r, nullptr) << n;
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, r)));
        EXPECT_EQ(data[0] | data[1] << 8, n + 1);
    }
    // With 276 absent, there are exactly twenty stamps, from 256 on.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(276), u"RCWM"), nullptr);
}

TEST(ResLint, RecordsShortOrUnterminatedAreFound) {
    using reslint::Record;
    // The stamp is zeroed and then gets 12 bytes at offset 24. "Arial" fills offsets 24 to 28, a
    // NUL sits at 29, a filler NUL at 30, "TEXT" at 31 to 34, and the literal's own NUL at 35.
    BYTE stamp[40] = {};
    std::memcpy(stamp + 24, "Arial\0\0TEXT", 12); // face, NUL, filler, text, NUL
    // Every byte but offset 26 is zero, so the face name "A" ends within the 32 bytes.
    BYTE font[32] = {};
    font[26] = 'A';
    // Each array holds two little-endian u16 values: 3 and 2, or 3 and 0. The finding "divisor 0"
    // shows that the second value is the divisor.
    const BYTE ascent[] = {3, 0, 2, 0}, divisorZero[] = {3, 0, 0, 0};
    // Thirty bytes hold no NUL at all. They are long enough for the stamp and font headers, since
    // the expected finding is about termination and not length.
    BYTE unterminated[30];
    std::memset(unterminated, 'x', sizeof unterminated);
    struct Case {
        Record kind;
        const BYTE* data;
        size_t size;
        const char* finding;
    } cases[] = {
        {Record::Stamp, stamp, 37, ""},
        {Record::Stamp, stamp, 20, "shorter than its fields"},
        {Record::Stamp, unterminated, sizeof unterminated, "face name not terminated"},
        {Record::Stamp, stamp, 33, "text not terminated"}, // cut inside the text
        {Record::LogFont, font, sizeof font, ""},
        {Record::LogFont, font, 12, "shorter than its fields"},
        {Record::LogFont, unterminated, sizeof unterminated, "face name not terminated"},
        {Record::Ascent, ascent, 4, ""},
        {Record::Ascent, ascent, 2, "not two u16"},
        {Record::Ascent, divisorZero, 4, "divisor 0"},
    };
    // checkRecord returns one finding or an empty string. A size of 33 keeps only "TE" of the
    // text, offsets 31 and 32, so the text has no NUL.
    for (const Case& c : cases)
        EXPECT_EQ(reslint::checkRecord(c.kind, c.data, c.size), c.finding) << c.finding;
}

TEST_F(Library, AFormatWithADirectiveTooManyIsFound) {
    // 5505 inserts one number: right as it is, wrong when the caller passes nothing
    // or a name.
    EXPECT_EQ(joined(reslint::checkFormats(module, {{5505, {"%d"}}})), "");
    // The same string with no directives expected must give a finding that names the string's id.
    EXPECT_NE(joined(reslint::checkFormats(module, {{5505, {}}})).find("string 5505"),
              std::string::npos);
    EXPECT_NE(joined(reslint::checkFormats(module, {{5505, {"%s"}}})), "");
    // String 59 is absent from the library, so checkFormats reports it missing instead of
    // comparing directives.
    EXPECT_NE(joined(reslint::checkFormats(module, {{59, {}}})).find("string 59: missing"),
              std::string::npos);
}

TEST_F(Library, EveryMissIsLoggedWithItsModule) {
    // Misses are logged in call order and kept across calls until reset, so the log is cleared
    // first.
    Standin_ResetResourceMisses();
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(module, 59, text, 8), 0);
    EXPECT_GT(LoadStringW(module, 76, text, 8), 0); // found: not logged
    // A missing dialog template makes CreateDialogParamW fail and is logged under type #5.
    EXPECT_EQ(CreateDialogParamW(module, MAKEINTRESOURCEW(512), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(221), RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(276), u"RCWM"), nullptr);
    // A name given as "#5002" is logged in the same "#number" form as an integer id.
    EXPECT_EQ(FindResourceW(module, u"#5002", u"UIASCENTPARAM"), nullptr);
    // A null module never falls back to another module.
    EXPECT_EQ(LoadStringW(nullptr, 76, text, 8), 0);
    // Both null-module lookups fail and are logged with a null module. Module-not-found is the
    // last error after the final lookup.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(222), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

    // The entries follow the order of the failing calls above; the successful lookup of 76 adds
    // none.
    struct Want {
        HMODULE module;
        std::u16string type, name;
    } want[] = {
        {module, u"#6", u"#59"},
        {module, u"#5", u"#512"},
        {module, u"#2", u"#221"},
        {module, u"RCWM", u"#276"},
        {module, u"UIASCENTPARAM", u"#5002"},
        {nullptr, u"#6", u"#76"},
        {nullptr, u"#2", u"#222"},
    };
    // The count must match exactly, so any extra or missing log entry fails before the per-entry
    // checks.
    ASSERT_EQ(Standin_ResourceMissCount(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        HMODULE m;
        const WCHAR *type, *name;
        ASSERT_TRUE(Standin_ResourceMiss(i, &m, &type, &name));
        EXPECT_EQ(m, want[i].module) << i;
        EXPECT_EQ(std::u16string(type), want[i].type) << i;
        EXPECT_EQ(std::u16string(name), want[i].name) << i;
    }
    // An index past the end returns false, even with null out-pointers.
    EXPECT_FALSE(Standin_ResourceMiss(std::size(want), nullptr, nullptr, nullptr));
    Standin_ResetResourceMisses();
    EXPECT_EQ(Standin_ResourceMissCount(), 0u);
}

// The Japanese copy of the debug-switch dialog holds the same controls, and
// the dialog's font carries the Japanese character set.
INT_PTR quietProc(HWND, UINT, WPARAM, LPARAM) {
    // Returning FALSE for every message leaves all handling to the default dialog code.
    return FALSE;
}

// The character set of a dialog's font, as its procedure reads it.
int charSetOf(HWND d) {
    // WM_GETFONT returns null when the dialog uses the system font; that case and a failed metrics
    // read both give -1.
    HFONT font = (HFONT)SendMessageW(d, WM_GETFONT, 0, 0);
    if (!font) return -1;
    HDC dc = GetDC(d);
    // The font must be selected into the device context for GetTextMetricsW to describe it. The
    // previous object is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    int set = GetTextMetricsW(dc, &tm) ? tm.tmCharSet : -1;
    SelectObject(dc, old);
    ReleaseDC(d, dc);
    return set;
}

TEST_F(Library, TheJapaneseDebugDialogDiffersOnlyInItsCharacterSet) {
    // The in-memory Japanese template must meet the same expectations as dialog 531.
    EXPECT_EQ(joined(reslint::checkTemplate(kDialog531, 531, expected)), "");
    // The template comes from memory, so no module is passed.
    HWND japanese = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(kDialog531), nullptr, quietProc, 0);
    HWND english = CreateDialogParamW(module, MAKEINTRESOURCEW(531), nullptr, quietProc, 0);
    ASSERT_NE(japanese, nullptr);
    ASSERT_NE(english, nullptr);
    // Only the character sets differ: Shift-JIS for the Japanese copy, ANSI for the library's own.
    EXPECT_EQ(charSetOf(japanese), SHIFTJIS_CHARSET);
    EXPECT_EQ(charSetOf(english), ANSI_CHARSET);
    DestroyWindow(japanese);
    DestroyWindow(english);
}

TEST(ResLint, DirectivesAreReadAsAFormatterReadsThem) {
    struct Case {
        std::u16string text;
        std::vector<std::string> want;
    } cases[] = {
        {u"no directive", {}},
        {u"100%% sure", {}},
        {u"%s and %s", {"%s", "%s"}},
        {u"%d of %lu, %-5d", {"%d", "%lu", "%-5d"}},
        {u"%1!s! before %2!d!", {"%1!s!", "%2!d!"}},
        {u"%", {"%"}}, // a lone percent at the end is still a directive to refuse
    };
    // directivesOf returns the directives in text order. "%%" yields none, and positional forms
    // such as "%1!s!" count as one directive each.
    for (const Case& c : cases)
        EXPECT_EQ(reslint::directivesOf(c.text), c.want)
            << std::string(c.text.begin(), c.text.end());
}

// A one-control-per-row template of the kinds given, as a dialog of 900.
std::vector<uint8_t> fixture(std::vector<dlgt::Control> controls) {
    // The dialog is 200 by 200 units. Every control is 100 wide and 12 high at x 4, with rows 16
    // units apart starting at y 4, so they never overlap. Five controls end at y 80, well inside
    // the dialog.
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_CAPTION;
    d.cx = 200;
    d.cy = 200;
    d.face = u"MS Shell Dlg";
    int16_t y = 4;
    for (dlgt::Control& c : controls) {
        // Every control is made a visible child window.
        c.style |= WS_CHILD | WS_VISIBLE;
        c.x = 4;
        c.y = y;
        c.cx = 100;
        c.cy = 12;
        y = (int16_t)(y + 16);
    }
    d.controls = std::move(controls);
    // writeEx turns the description into extended template bytes; the caller asserts they are not
    // empty.
    return dlgt::writeEx(d);
}

dlgt::Control ctl(uint16_t cls, uint32_t style, uint32_t id) {
    dlgt::Control c;
    // The class is given as a numeric id, and position is left for the caller to set.
    c.cls = dlgt::NameOrId::number(cls);
    c.style = style;
    c.id = id;
    return c;
}

TEST(ResLint, NamesTheTemplateAndIdOfEachFault) {
    Standin_User32Reset();
    // The "combo" kind expects this exact style set. Dropping CBS_OWNERDRAWFIXED is the
    // wrong-style case below.
    const uint32_t combo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    // Four controls of template 900 with their kinds; each case changes one thing against this
    // list.
    std::vector<reslint::Expectation> want = {
        {900, 10, "combo"}, {900, 11, "check"}, {900, 12, "radio"}, {900, 13, "edit"}};
    struct Case {
        const char* what;
        std::vector<dlgt::Control> controls;
        std::string finding; // empty: passes
    } cases[] = {
        {"whole",
         {ctl(dlgt::kComboBox, combo, 10), ctl(dlgt::kButton, BS_AUTOCHECKBOX, 11),
          ctl(dlgt::kButton, BS_AUTORADIOBUTTON, 12), ctl(dlgt::kEdit, ES_AUTOHSCROLL, 13)},
         ""},
        {"missing",
         {ctl(dlgt::kComboBox, combo, 10), ctl(dlgt::kButton, BS_AUTOCHECKBOX, 11),
          ctl(dlgt::kEdit, ES_AUTOHSCROLL, 13)},
         "template 900 control 12: missing\n"},
        {"doubled",
         {ctl(dlgt::kComboBox, combo, 10), ctl(dlgt::kButton, BS_AUTOCHECKBOX, 11),
          ctl(dlgt::kButton, BS_AUTOCHECKBOX, 11), ctl(dlgt::kButton, BS_AUTORADIOBUTTON, 12),
          ctl(dlgt::kEdit, ES_AUTOHSCROLL, 13)},
         "template 900 control 11: held 2 times\n"},
        {"wrong class",
         {ctl(dlgt::kListBox, LBS_NOTIFY, 10), ctl(dlgt::kButton, BS_AUTOCHECKBOX, 11),
          ctl(dlgt::kButton, BS_AUTORADIOBUTTON, 12), ctl(dlgt::kEdit, ES_AUTOHSCROLL, 13)},
         "template 900 control 10: ListBox does not fit a combo\n"},
        {"wrong style",
         {ctl(dlgt::kComboBox, CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10),
          ctl(dlgt::kButton, BS_CHECKBOX, 11), ctl(dlgt::kButton, BS_AUTORADIOBUTTON, 12),
          ctl(dlgt::kEdit, ES_AUTOHSCROLL, 13)},
         "template 900 control 10: ComboBox does not fit a combo\n"
         "template 900 control 11: Button does not fit a check\n"},
    };
    // Each case builds a fresh template. Missing, doubled, wrong-class and wrong-style controls
    // are each reported with the template and the control id.
    for (Case& c : cases) {
        std::vector<uint8_t> bytes = fixture(c.controls);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(joined(reslint::checkTemplate(bytes.data(), 900, want)), c.finding) << c.what;
    }
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
    Standin_User32Reset();
}

TEST(ResLint, FindsControlsCoveringOneAnotherOrLeavingTheDialog) {
    Standin_User32Reset();
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_CAPTION;
    d.cx = 200;
    d.cy = 100;
    d.face = u"MS Shell Dlg";
    // Group boxes are 40 high and every other control is 12, so a group box can enclose a checkbox
    // whole.
    auto at = [](DWORD style, uint32_t id, int16_t x, int16_t y, int16_t cx, bool visible = true) {
        dlgt::Control c = ctl(dlgt::kButton, style, id);
        c.style |= WS_CHILD | (visible ? WS_VISIBLE : 0);
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = BS_GROUPBOX == style ? 40 : 12;
        return c;
    };
    // Control 11 spans x 50 to 150 and y 10 to 22, crossing control 10 (x 4 to 104, y 4 to 16).
    // Control 12 reaches x 250, past the width of 200. Control 22 spans y 62 to 74, across the
    // group box's bottom at 70, while 21 lies within 30 to 70. Control 13 is hidden yet still
    // reported.
    d.controls = {at(BS_AUTOCHECKBOX, 10, 4, 4, 100), at(BS_AUTOCHECKBOX, 11, 50, 10, 100),
                  at(BS_AUTOCHECKBOX, 12, 150, 40, 100),
                  at(BS_AUTOCHECKBOX, 13, 4, 4, 100, false), // hidden now, shown by a handler later
                  // A group box holds a control whole; one across its edge covers it.
                  at(BS_GROUPBOX, 20, 4, 30, 90), at(BS_AUTOCHECKBOX, 21, 10, 40, 60),
                  at(BS_AUTOCHECKBOX, 22, 70, 62, 40),
                  // 30 and 32 are shown in turn with 31, at its place: 32 still covers 30.
                  at(BS_AUTOCHECKBOX, 30, 130, 75, 30), at(BS_AUTOCHECKBOX, 31, 130, 75, 30, false),
                  at(BS_AUTOCHECKBOX, 32, 150, 80, 30)};
    std::vector<uint8_t> bytes = dlgt::writeEx(d);
    // Control sets in a stack are shown one at a time, so overlaps between {30, 32} and {31} are
    // not reported. Overlaps within one set still are.
    const std::vector<reslint::Stack> stacks = {{900, {{30, 32}, {31}}, "one set at a time"}};
    // Each finding names the later control as covering the earlier one.
    EXPECT_EQ(joined(reslint::checkTemplate(bytes.data(), 900, {}, stacks)),
              "template 900 control 11: covers control 10\n"
              "template 900 control 12: outside the dialog\n"
              "template 900 control 13: covers control 10\n"
              "template 900 control 13: covers control 11\n"
              "template 900 control 22: covers control 20\n"
              "template 900 control 32: covers control 30\n");
    // Without the stack, 31 covers the two it takes turns with.
    EXPECT_NE(joined(reslint::checkTemplate(bytes.data(), 900, {}))
                  .find("template 900 control 31: covers control 30\n"
                        "template 900 control 32: covers control 30\n"
                        "template 900 control 32: covers control 31\n"),
              std::string::npos);
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
    Standin_User32Reset();
}

// A label row's label stands directly left of or above the control it
// names: beside another control, or beside none, it is found.
TEST(ResLint, FindsALabelAwayFromItsControl) {
    Standin_User32Reset();
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_CAPTION;
    d.cx = 240;
    d.cy = 120;
    d.face = u"MS Shell Dlg";
    // Statics get SS_LEFT and edits ES_AUTOHSCROLL; all controls are visible children.
    auto at = [](uint16_t cls, uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
        dlgt::Control c = ctl(cls, cls == dlgt::kEdit ? ES_AUTOHSCROLL : SS_LEFT, id);
        c.style |= WS_CHILD | WS_VISIBLE;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        return c;
    };
    // Label 10 ends at x 44 and edit 11 starts at 46. Label 20 ends at y 34 and edit 21 starts at
    // 35. Label 30 ends at x 140 with edit 31 at 142, but 30 names 32, which is lower down. Edit
    // 41 starts at 190, 50 units past the end of label 40 at 140.
    d.controls = {at(dlgt::kStatic, 10, 4, 6, 40, 10),   at(dlgt::kEdit, 11, 46, 4, 40, 12),
                  at(dlgt::kStatic, 20, 4, 24, 80, 10),  at(dlgt::kEdit, 21, 4, 35, 80, 12),
                  at(dlgt::kStatic, 30, 100, 6, 40, 10), at(dlgt::kEdit, 31, 142, 4, 40, 12),
                  at(dlgt::kEdit, 32, 142, 40, 40, 12),  at(dlgt::kStatic, 40, 100, 70, 40, 10),
                  at(dlgt::kEdit, 41, 190, 70, 40, 12)};
    std::vector<uint8_t> bytes = dlgt::writeEx(d);
    const std::vector<reslint::Expectation> want = {{900, 10, "label", 11},  // left of its edit
                                                    {900, 20, "label", 21},  // over its edit
                                                    {900, 30, "label", 32},  // beside 31
                                                    {900, 40, "label", 41}}; // too far left
    // A label beside the wrong control names that control; a label beside none says so.
    EXPECT_EQ(joined(reslint::checkTemplate(bytes.data(), 900, want)),
              "template 900 control 30: not directly left of or above 32, but beside 31\n"
              "template 900 control 40: not directly left of or above 41, beside no control\n");
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
    Standin_User32Reset();
}

TEST(ResLint, KindsFitTheirClassesOnly) {
    struct Case {
        const char* kind;
        const char16_t* cls;
        DWORD style;
        bool fits;
    } cases[] = {
        {"icon", u"Static", SS_ICON, true},
        {"icon", u"Static", SS_BITMAP, false},
        {"roedit", u"Edit", ES_AUTOHSCROLL, false},
        {"ecombo", u"ComboBox", CBS_DROPDOWN, true},
        {"ecombo", u"ComboBox", CBS_DROPDOWNLIST, false},
        {"tlist", u"ListBox",
         LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT, false},
        {"spin", u"msctls_updown32", UDS_SETBUDDYINT, false},
        {"scroll", u"ScrollBar", SBS_VERT, false},
        {"odpush", u"Button", BS_PUSHBUTTON, false},
        {"tree", u"SysTreeView32", 0, true},
        {"no such kind", u"Static", 0, false},
    };
    // fitsKind checks a kind name against a class and style; an unknown kind fits nothing.
    for (const Case& c : cases)
        EXPECT_EQ(reslint::fitsKind(c.kind, c.cls, c.style), c.fits) << c.kind;
}

} // namespace
