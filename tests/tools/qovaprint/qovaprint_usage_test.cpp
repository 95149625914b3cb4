// Bad usage and settings: every mistake is exit status 2 with a message and
// touches neither the root nor the output; values are read by the field's
// type and written where the field lies.
#include "qovaprint_run.h"
#include "qp_settings.h"

#include "common/ddm_field.h"
#include "common/textconv.h"

#include "win/devmode.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The same q serves every case, so the root and output paths checked after each run are the same
// paths each time.
TEST(QovaprintUsage, MistakesAreStatusTwoWithAMessageAndWriteNothing) {
    qt::QovaprintRun q;
    // The one input path is reused, so {in, in} names a single file twice and still counts as more
    // than one input.
    const std::string in = q.input("text");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The font-size cases 0 and 501 sit just outside the accepted 1 to 500. "dmcopies=70000" fails
    // on range rather than as an unknown field, so the lowercase name is still matched to
    // dmCopies, and 70000 is above the SHORT maximum 32767.
    const Case cases[] = {
        {{"--bogus", in}, "unknown option --bogus"},
        {{in, in}, "more than one input"},
        {{"--set"}, "option --set needs a value"},
        {{}, "no input file given"},
        {{"--test-page", in}, "--test-page takes no input file"},
        {{"--test-page", "--list-settings"}, "--test-page excludes --list-settings"},
        {{"--font-size", "0", in}, "--font-size takes 1 to 500 points"},
        {{"--font-size", "501", in}, "--font-size takes 1 to 500 points"},
        {{"--font-size", "ten", in}, "Could not convert: --font-size"},
        {{"--font", "", in}, "--font needs a face name"},
        {{"--set", "600=1", in}, "unknown field 600"},
        {{"--set", "dmCopies", in}, "setting dmCopies is not FIELD=VALUE"},
        {{"--set", "dmCopies=1x", in}, "dmCopies=1x is refused: 1x is not a number"},
        {{"--set", "dmcopies=70000", in},
         "dmcopies=70000 is refused: dmcopies takes a whole number from -32768 to 32767"},
        {{"--list-settings", in}, "--list-settings takes no input file"},
        {{"--show-settings", in}, "--show-settings takes no input file"},
        {{"--list-settings", "--set", "dmCopies=2"},
         "--list-settings shows the printer's defaults and takes no --set"},
        {{"--list-settings", "--show-settings"}, "--list-settings excludes --show-settings"},
        {{"--set", "32769=1", in}, "unknown field 32769"},
    };
    for (const Case& c : cases) {
        qt::Printed p = q.run(c.args);
        EXPECT_EQ(p.status, 2) << c.message;
        // find, not equality: other text may surround the message, but it must carry the
        // "qovaprint: " prefix.
        EXPECT_NE(p.err.find(std::string("qovaprint: ") + c.message), std::string::npos) << p.err;
        EXPECT_FALSE(fs::exists(q.root())) << c.message;
        EXPECT_FALSE(fs::exists(q.output())) << c.message;
    }
}

// Forty characters exceed the 31 that dmFormName accepts, which leaves room for a terminator in
// its 32-unit buffer, the size CopyStringW is given further down.
TEST(QovaprintUsage, ASettingTheFieldRefusesIsStatusTwo) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--set", "dmFormName=" + std::string(40, 'x'), q.input("text")});
    EXPECT_EQ(p.status, 2);
    // The expected text ends in a newline, so the message must end right after "characters".
    EXPECT_NE(p.err.find("qovaprint: dmFormName=" + std::string(40, 'x') +
                         " is refused: dmFormName takes at most 31 characters\n"),
              std::string::npos)
        << p.err;
    EXPECT_FALSE(fs::exists(q.output()));
}

TEST(QovaprintUsage, HelpListsTheOptions) {
    qt::QovaprintRun q;
    // Help exits with status 0 and its text comes on out, not err.
    qt::Printed p = q.run({"--help"}, false);
    EXPECT_EQ(p.status, 0);
    for (const char* option : {"-o FILE", "--root DIR", "--printer NAME", "--doc NAME",
                               "--font FACE", "--font-size PT", "--pass-jpeg", "--test-page",
                               "--set FIELD=VALUE", "--list-settings", "--show-settings", "--help"})
        EXPECT_NE(p.out.find(option), std::string::npos) << option;
}

// What --help says of the settings, its lines joined.
TEST(QovaprintUsage, HelpSaysHowListValuesAreGivenAndWhatIsStoredWithThePrinter) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--help"}, false);
    ASSERT_EQ(p.status, 0);
    // Each run of whitespace becomes one space, and leading whitespace is dropped, so phrases
    // wrapped across help lines still match; for example "a\n   b" becomes "a b".
    std::string text;
    for (char c : p.out)
        if (!std::isspace((unsigned char)c) || (!text.empty() && text.back() != ' '))
            text += std::isspace((unsigned char)c) ? ' ' : c;
    for (const char* part :
         {"a number for a list is the value of a choice as --list-settings shows it",
          "(\"Pages per Sheet=3\" is 4 Pages, Left to Right, Top to Bottom)",
          "a setting that does nothing without another is named",
          "are stored with the printer and stay for later jobs, each named when stored",
          "display name (any case)"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// A number as the field's type holds it, read back through the field model.
TEST(QovaprintSettings, NumbersAreReadByTheFieldsType) {
    struct Case {
        const char* text;
        bool ok;
        // This is the cell's value after cdmDmConvertDWORD, so a signed field reads back
        // sign-extended.
        DWORD read; // as ddm_GetValue gives it back
    };
    // Decimal values are checked against the field's signed or unsigned range, but hex gives the
    // raw bit pattern: "dmCopies=32768" is refused while "dmCopies=0xFFFF" is stored and reads
    // back as 0xFFFFFFFF. A field can be named by number ("12=0x10"), but ids 0 and 0x10000 are
    // refused. An empty value, a bare "0x" and trailing letters are refused too.
    const Case cases[] = {
        {"dmCopies=7", true, 7},
        {"12=0x10", true, 16},
        {"dmOrientation=-2", true, 0xFFFFFFFEu}, // SHORT, sign-extended on reading
        {"dmCopies=32767", true, 32767},
        {"dmCopies=32768", false, 0},
        {"dmCopies=0xFFFF", true, 0xFFFFFFFFu}, // hex is the field's bit pattern
        {"dmCopies=0x10000", false, 0},
        {"dmSpecVersion=-1", false, 0}, // WORD
        {"dmSpecVersion=65535", true, 65535},
        {"dmFields=4294967295", true, 0xFFFFFFFFu}, // DWORD
        {"dmFields=4294967296", false, 0},
        {"dmFields=-1", false, 0},
        {"EXTRA_NO_XL_COMMENT=1", true, 1},
        {"DEBUG_FONT_HEADER_SPACING=1", true, 1},
        {"dmCopies=", false, 0},
        {"dmCopies=0x", false, 0},
        {"dmCopies=1x", false, 0},
        {"0=1", false, 0},
        {"0x10000=1", false, 0},
    };
    for (const Case& c : cases) {
        qp::Setting s;
        std::string error;
        // A failed parse must still explain itself with a non-empty error; a success goes on to be
        // written and read back.
        ASSERT_EQ(qp::parseSetting(c.text, s, error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        // Each case writes into a fresh zeroed record, so the value read back comes only from this
        // setting.
        VrmDevmode dm{};
        ASSERT_TRUE(qp::applySetting(s, &dm, nullptr, error)) << c.text << ": " << error;
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        ASSERT_EQ(ddm_GetValue(s.id, &dm, nullptr, &type, &size, &cell), DDM_OK);
        EXPECT_EQ(cdmDmConvertDWORD(type, &cell), c.read) << c.text;
        // A value read as a number never leaves a choice name for the device data to resolve.
        EXPECT_TRUE(s.choice.empty()) << c.text;
    }
    // A value that does not start as a number does is the name of a choice,
    // which the printer's device data resolves; a text field takes it as text.
    for (const char* text : {"dmCopies= 1", "dmOrientation=Landscape", "dmFormName=Letter"}) {
        qp::Setting s;
        std::string error;
        ASSERT_TRUE(qp::parseSetting(text, s, error)) << text << ": " << error;
        // For "dmCopies= 1", strchr finds '=' and the expected choice is " 1", leading blank kept.
        // A string-typed field such as dmFormName keeps an empty choice.
        EXPECT_EQ(s.choice, s.type == CDM_TYPE_STRING ? "" : std::strchr(text, '=') + 1) << text;
    }
}

TEST(QovaprintSettings, TextsAreStoredInTheFieldsEncoding) {
    // s and dm are reused by each parse and apply below.
    qp::Setting s;
    std::string error;
    VrmDevmode dm{};
    // A UTF-16 field, from UTF-8.
    ASSERT_TRUE(qp::parseSetting("dmFormName=Lettre \xC3\xA9t\xC3\xA9", s, error)) << error;
    ASSERT_TRUE(qp::applySetting(s, &dm, nullptr, error)) << error;
    // The UTF-8 pair C3 A9 becomes the single UTF-16 unit U+00E9 in the record.
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"Lettre \u00E9t\u00E9");
    // The one ANSI field, in the system code page.
    ASSERT_TRUE(qp::parseSetting("357=caf\xC3\xA9", s, error)) << error;
    ASSERT_TRUE(qp::applySetting(s, &dm, nullptr, error)) << error;
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    ASSERT_EQ(ddm_GetValue(357, &dm, nullptr, &type, &size, &cell), DDM_OK);
    // Field 357 stores "caf\xC3\xA9" as four bytes, the é as the one byte 0xE9.
    EXPECT_EQ(std::string((const char*)cell.str), "caf\xE9");
    // Not UTF-8, or not in the code page: refused before anything is written.
    EXPECT_FALSE(qp::parseSetting("dmFormName=\xFF", s, error));
    EXPECT_FALSE(qp::parseSetting("357=\xE2\x82\xAC\xE4\xB8\x80", s, error));
}

// Choosing a paper field names the paper that way only, as an application
// does; the last choice stands.
TEST(QovaprintSettings, APaperFieldDropsTheOtherWaysOfNamingThePaper) {
    // These are the four paper bits of dmFields; each case starts with all of them set plus
    // DM_COPIES.
    const DWORD all = DM_FORMNAME | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    struct Case {
        std::vector<std::string> sets;
        DWORD paper; // the paper bits of dmFields afterwards
    } cases[] = {
        {{"dmFormName=Letter"}, DM_FORMNAME},
        {{"dmPaperSize=256"}, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH},
        {{"dmPaperWidth=2000"}, DM_PAPERWIDTH | DM_PAPERLENGTH},
        {{"dmPaperWidth=2000", "dmPaperLength=2500", "dmPaperSize=256"},
         DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH},
        {{"dmPaperSize=256", "dmPaperLength=2500"}, DM_PAPERWIDTH | DM_PAPERLENGTH},
        {{"dmPaperWidth=2000", "dmFormName=Letter"}, DM_FORMNAME},
        {{"dmCopies=2"}, all},
    };
    for (const Case& c : cases) {
        VrmDevmode dm{};
        // Starting with every paper bit set shows which bits choosePaperField clears; DM_COPIES
        // must survive each case.
        dm.dm.dmFields = all | DM_COPIES;
        for (const std::string& text : c.sets) {
            qp::Setting s;
            std::string error;
            ASSERT_TRUE(qp::parseSetting(text, s, error)) << error;
            ASSERT_TRUE(qp::applySetting(s, &dm, nullptr, error)) << error;
            // It runs after each apply, so the order of sets decides the result: "dmPaperSize=256"
            // then "dmPaperLength=2500" ends with width and length only, while adding a size last
            // restores DM_PAPERSIZE with width and length.
            qp::choosePaperField(s, &dm);
        }
        EXPECT_EQ(dm.dm.dmFields & all, c.paper) << c.sets[0];
        EXPECT_TRUE(dm.dm.dmFields & DM_COPIES) << c.sets[0];
    }
}

TEST(QovaprintSettings, EverySettingTheDriverChangedIsNamedOnce) {
    std::vector<qp::Setting> sets;
    for (const char* text : {"dmCopies=5", "dmCopies=2", "dmPrintQuality=0x4B0", "dmFormName=Nope",
                             "dmOrientation=2", "357=abc"}) {
        qp::Setting s;
        std::string error;
        ASSERT_TRUE(qp::parseSetting(text, s, error)) << error;
        sets.push_back(s);
    }
    VrmDevmode kept{};
    kept.dm.dmCopies = 2;
    kept.dm.dmPrintQuality = 600;
    CopyStringW(kept.dm.dmFormName, u"A4", 32);
    kept.dm.dmOrientation = 2;
    // Four bytes copy the terminator too. The expected line shows that field 357 reads from
    // jobClientId.
    std::memcpy(kept.jobClientId, "abd", 4);
    std::vector<std::string> lines;
    // Only settings whose last requested value differs from the kept record are returned. dmCopies
    // is asked as 5 and then 2, and the kept 2 matches the last, so it is not named.
    // dmOrientation=2 matches too. The kept value is written in the request's notation: 0x4B0
    // (1200) against 600, shown as 0x258.
    for (const qp::Changed& c : qp::settingsChanged(sets, &kept))
        lines.push_back(c.setting->text + " kept " + c.keptText);
    EXPECT_EQ(lines, (std::vector<std::string>{"dmPrintQuality=0x4B0 kept 0x258",
                                               "dmFormName=Nope kept A4", "357=abc kept abd"}));
}

} // namespace
