// The PJL job header's text from a devmode and printer data: every line in
// its order for one set of settings, the words of the value tables, the
// collation and language rules, the document-name rules, and texts from
// outside that try to add a line or break the stream header.
#include "spl/xl_pjl.h"
#include "test_support.h"

#include "common/ddm_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The five outside texts handed to the header builder, all empty unless a test sets them; an empty
// document name gives no DNAME line at all, as DocumentNameRules checks.
struct Texts {
    const char* doc = "";
    const char* user = "";
    const char* host = "";
    const char* uid = "";
    const char* jobClientId = "";
};

// A zero devmode and printer data with the default versions; fields are set
// by DDMID or at their fixed offsets of the document-type block.
struct Settings {
    // Both blocks start zero-filled, so any field a test does not set reads as zero; the cases
    // below rely on zero dropping lines such as DMAX, OVERRIDE and the U values.
    VrmDevmode dm{};
    PrinterDataBlock pd{};

    // Ids 2 and 3 get the spec and driver versions through set, so every test starts from a
    // devmode that carries them.
    Settings() { set(2, VRM_SPEC_VERSION).set(3, VRM_DRIVER_VERSION); }
    // Reads the field's current type and size first and writes the new value back with that same
    // type and size, so one DWORD argument serves fields of any width; the old value is not used,
    // and a failed write reports the id.
    Settings& set(DDMID id, DWORD value) {
        WORD type = 0;
        DWORD size = 0, old = 0;
        ddm_GetValue(id, &dm, &pd, &type, &size, &old);
        EXPECT_EQ(ddm_SetValue(id, &dm, &pd, type, size, &value), DDM_OK) << id;
        return *this;
    }
    // Writes two raw bytes at a byte offset from the start of the whole devmode, in host byte
    // order, without going through the DDMID layer.
    Settings& at(size_t offset, WORD value) {
        std::memcpy(reinterpret_cast<BYTE*>(&dm) + offset, &value, 2);
        return *this;
    }
    // The four-byte form of at, used for the DMAX value at 1152 and the nine values from 1328.
    Settings& at32(size_t offset, DWORD value) {
        std::memcpy(reinterpret_cast<BYTE*>(&dm) + offset, &value, 4);
        return *this;
    }
    // Clears the whole name, then copies at most CCHDEVICENAME - 1 UTF-16 units (two bytes each),
    // so the last unit stays zero as a terminator however long the name is.
    Settings& device(const std::u16string& name) {
        std::memset(dm.dm.dmDeviceName, 0, sizeof dm.dm.dmDeviceName);
        std::memcpy(dm.dm.dmDeviceName, name.data(),
                    std::min(name.size(), (size_t)CCHDEVICENAME - 1) * 2);
        return *this;
    }
    std::string text(const Texts& t = {}) const {
        // Sized by the library's own estimate and filled with 'x', so a terminator that was not
        // written shows up as a failed check of buf[n].
        std::vector<char> buf(xlpcl_bufferSizeHead(&dm, &pd), 'x');
        DWORD n = xlpcl_getQJCLCommandsHead(&dm, &pd, t.doc, t.user, t.host, t.uid, t.jobClientId,
                                            buf.data(), (DWORD)buf.size());
        // A zero count means the builder refused the buffer, as the last test shows for a buffer
        // one byte short.
        EXPECT_GT(n, 0u);
        EXPECT_EQ(buf[n], '\0');
        return std::string(buf.data(), n);
    }
    // The lines after the opening UEL, without their line ends.
    Lines lines(const Texts& t = {}) const {
        std::string s = text(t);
        // Every header opens with the UEL, which the split below skips so the first line is the
        // first @PJL line.
        EXPECT_EQ(s.compare(0, XLPJL_UEL_BYTES, XLPJL_UEL), 0);
        EXPECT_EQ(s.back(), '\n');
        Lines v;
        // Since the text ends in '\n', each search from a position before the end finds one, so nl
        // is never npos and the loop stops with at equal to s.size().
        for (size_t at = XLPJL_UEL_BYTES; at < s.size();) {
            size_t nl = s.find('\n', at);
            v.push_back(s.substr(at, nl - at));
            at = nl + 1;
        }
        return v;
    }
};

// The values of the lines that start with `key`, in order.
std::vector<std::string> values(const Lines& lines, const std::string& key) {
    std::vector<std::string> v;
    // A prefix match; the key itself is cut off, so for the key "@PJL SET NUP=" the line "@PJL SET
    // NUP=UP4" gives "UP4".
    for (const std::string& l : lines)
        if (l.compare(0, key.size(), key) == 0) v.push_back(l.substr(key.size()));
    return v;
}
std::string value(const Lines& lines, const std::string& key) {
    auto v = values(lines, key);
    // Anything other than exactly one match turns into a count such as "0 lines" or "2 lines", so
    // a missing or doubled line fails with a readable value.
    return v.size() == 1 ? v[0] : std::to_string(v.size()) + " lines";
}

TEST(XlPjl, EveryLineInItsOrder) {
    // The clock is pinned so the DATE and TIME comments come out the same on every run.
    qt::FixedClock clock(2024, 3, 5, 6, 7, 8);
    Settings s;
    // HP compatibility picks PCLXL as the language word, the error page together with it gives the
    // PAPER line, and the device name ends the stream header.
    s.set(EXTRA_HP_COMPATIBLE, 1).set(EXTRA_OUTPUT_ERROR_PAGE, 1).device(u"Qova Laser");
    s.set(263, 3).set(397, 1).set(273, 1).set(396, 1).set(274, 5);
    s.set(267, 1).set(275, 2).set(324, 1).set(1073, 2).set(1063, 30).set(1066, 1).set(1069, 2);
    s.at(1098, 2).at(1104, 2).at(1108, 1).at(1124, 1).at(1110, 1).at(1102, 2).at(1116, 5);
    s.at(1126, 2).at(1128, 1).at(1130, 1).at(1132, 0x10).at(1134, 0x20).at(1136, 0x30);
    s.at(1138, 0xFFFF).at(1106, 1).at(1374, 3);
    // TEXT: PTRC 90, GTRC 100 (left out), DMAX set; GRAPHIC and IMAGE zero.
    s.at(1140, 1).at(1142, 2).at(1144, 90).at(1146, 4).at(1148, 5).at(1150, 100);
    // DMAX is a four-byte field printed in lowercase hex, 0xABC as 0xabc; when it is zero its line
    // is left out.
    s.at32(1152, 0xABC).at(1156, 2);
    s.at(1324, 1);
    // Nine four-byte values follow the flag at 1324; the one at index 3 is stored as (DWORD)-5 and
    // comes out as U03=-5, so the value is printed signed.
    for (int i = 0; i < 9; ++i)
        s.at32(1328 + 4 * (size_t)i, i == 3 ? (DWORD)-5 : (DWORD)(i * 10));
    Texts t;
    t.doc = "Writer - letter.txt";
    t.user = "alice";
    t.host = "HOSTA";
    t.uid = "alice2";
    t.jobClientId = "C1.J2";
    // The document name here is longer than 16 characters, so the application part before " - " is
    // dropped and DNAME is only letter.txt.
    const Lines want = {
        "@PJL COMMENT Tovi Velmo KPR5 Driver for WindowsNT",
        "@PJL COMMENT DATE=03/05/2024",
        "@PJL COMMENT TIME=06:07:08",
        "@PJL COMMENT DNAME=letter.txt",
        "@PJL COMMENT UNAME=alice",
        "@PJL COMMENT HNAME=HOSTA",
        "@PJL COMMENT UID=alice2",
        "@PJL COMMENT IP=000.000.000.000", // no address library bound
        "@PJL COMMENT JOBCLIENTID=C1.J2",
        "@PJL SET NUP=UP4",
        "@PJL SET PAPERDIRECTION=LEF",
        "@PJL SET SLIPSHEET=COPY",
        "@PJL SET SLIPSHEETFEEDER=TRAY2",
        "@PJL SET COLLATE=OFF",
        "@PJL SET MEDIATYPE=THICK",
        "@PJL SET RENDERMODE=COLOR",
        "@PJL SET PRINTQUALITY=HIGH",
        "@PJL SET COLORCORRECT=HOST",
        "@PJL SET LPARM:PCLXL XLLOSSY=ON",
        "@PJL SET PHOTOENHANCE=ON",
        "@PJL SET GLOSS=HIGH",
        "@PJL SET YELLOW=5",
        "@PJL SET IMAGINGMODE=BILEVEL",
        "@PJL SET QCI=QUALITY",
        "@PJL SET SMOOTHING=ON",
        "@PJL SET ECONOMODE=ON",
        "@PJL SET TSY=0x10",
        "@PJL SET TSM=0x20",
        "@PJL SET TSC=0x30",
        "@PJL SET TSK=0xffff",
        "@PJL SET ROPPROTECT=ON",
        "@PJL SET FILTER=3",
        "@PJL SET SCREENTEXT=1",
        "@PJL SET UCRTEXT=2",
        "@PJL SET PTRCTEXT=90",
        "@PJL SET ATRCTEXT=4",
        "@PJL SET DLUTTEXT=5",
        "@PJL SET DMAXTEXT=0xabc",
        "@PJL SET GRAYCMSTEXT=SRGB",
        "@PJL SET SCREENGRAPHIC=0",
        "@PJL SET UCRGRAPHIC=0",
        "@PJL SET PTRCGRAPHIC=0",
        "@PJL SET ATRCGRAPHIC=0",
        "@PJL SET DLUTGRAPHIC=0",
        "@PJL SET GTRCGRAPHIC=0",
        "@PJL SET GRAYCMSGRAPHIC=NTSC",
        "@PJL SET SCREENIMAGE=0",
        "@PJL SET UCRIMAGE=0",
        "@PJL SET PTRCIMAGE=0",
        "@PJL SET ATRCIMAGE=0",
        "@PJL SET DLUTIMAGE=0",
        "@PJL SET GTRCIMAGE=0",
        "@PJL SET GRAYCMSIMAGE=NTSC",
        "@PJL SET UFLAG=1",
        "@PJL SET U00=0",
        "@PJL SET U01=10",
        "@PJL SET U02=20",
        "@PJL SET U03=-5",
        "@PJL SET U04=40",
        "@PJL SET U05=50",
        "@PJL SET U06=60",
        "@PJL SET U07=70",
        "@PJL SET U08=80",
        "@PJL SET TRAPPING=ON",
        "@PJL SET FASTCMS=OFF",
        "@PJL SET OVERRIDE=NEAR",
        "@PJL SET TIMEOUT=30",
        "@PJL SET NULLPRINT=OFF",
        "@PJL SET FASTPRINT=ON",
        "@PJL SET PAPER=A4",
        "@PJL ENTER LANGUAGE=PCLXL",
        ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.0.1-0,Qova Laser",
    };
    // The whole vector is compared, so an extra, missing or reordered line fails this test.
    EXPECT_EQ(s.lines(t), want);
}

// A value missing from a table gives the word of its first row: 99 is not a media type and gives
// NORMAL, and 9 gives the empty first word of the fast-print table.
TEST(XlPjl, ValueTablesFallBackToTheirFirstRow) {
    struct Case {
        const XlPjlTbl* table;
        LONG value;
        const char* word;
    } cases[] = {
        {MediaTypeTBL, 17, "COATBACK"}, {MediaTypeTBL, 99, "NORMAL"},
        {CollateTBL, 7, "OFF"},         {GrossTBL, 65538, "HIGH"},
        {GrossTBL, 5, "NORMAL"},        {SlipSheetFeederTBL, 201, "AUTO2"},
        {RopProtectTBL, 0, "OFF"},      {FastPrintTBL, 9, ""},
        {NupTBL, 3, "POSTER"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(XlPjlId2Str(c.table, c.value), c.word) << c.value;
    // A table made of the end row alone; its -1 key is the end marker and is never looked up as a
    // value.
    const XlPjlTbl empty[] = {{-1, nullptr}};
    EXPECT_EQ(XlPjlId2Str(empty, -1), nullptr); // the end row never matches
    EXPECT_EQ(XlPjlId2Str(nullptr, 0), nullptr);
}

TEST(XlPjl, SettingsThatChooseOrDropLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<DDMID, DWORD>> ids;
        std::vector<std::pair<size_t, WORD>> offsets;
        std::string key;
        std::vector<std::string> want;
    } cases[] = {
        {"N-up code 5", {{263, 5}}, {}, "@PJL SET NUP=", {"UP4"}},
        {"N-up code 19", {{263, 19}}, {}, "@PJL SET NUP=", {"UP1"}},
        {"N-up code 15", {{263, 15}}, {}, "@PJL SET NUP=", {"UP32"}},
        {"a layout wins over N-up", {{263, 5}, {341, 4}}, {}, "@PJL SET NUP=", {"BOOKLET"}},
        {"unknown layout", {{341, 9}}, {}, "@PJL SET NUP=", {"UP1"}},
        {"unknown media type", {{267, 99}}, {}, "@PJL SET MEDIATYPE=", {"NORMAL"}},
        {"gloss of coated media", {{267, 13}}, {{1102, 1}}, "@PJL SET GLOSS=", {"HIGH"}},
        {"gloss of plain media", {{267, 0}}, {{1102, 1}}, "@PJL SET GLOSS=", {"NORMAL"}},
        {"unknown gloss", {}, {{1102, 7}}, "@PJL SET GLOSS=", {"NORMAL"}},
        {"no slip sheet, no feeder", {{274, 5}}, {}, "@PJL SET SLIPSHEETFEEDER=", {}},
        {"PTRC 100 left out", {}, {{1144, 100}}, "@PJL SET PTRCTEXT=", {}},
        {"DMAX 0 left out", {}, {}, "@PJL SET DMAX", {}},
        {"photo enhance only bilevel", {}, {{1124, 2}, {1110, 1}}, "@PJL SET PHOTOENHANCE=", {}},
        {"toner levels whatever the mode",
         {},
         {{1124, 2}, {1130, 1}},
         "@PJL SET TS",
         {"Y=0x0", "M=0x0", "C=0x0", "K=0x0"}},
        {"economode only bilevel", {}, {{1124, 2}, {1130, 1}}, "@PJL SET ECONOMODE=", {}},
        {"ROP protection setting wins", {{353, 2}}, {{1106, 1}}, "@PJL SET ROPPROTECT=", {"OFF"}},
        {"no tray override", {}, {}, "@PJL SET OVERRIDE=", {}},
        {"no fast print", {}, {}, "@PJL SET FASTPRINT=", {}},
        {"error page without compatibility",
         {{EXTRA_OUTPUT_ERROR_PAGE, 1}},
         {},
         "@PJL SET PAPER=",
         {}},
        {"no user values", {}, {}, "@PJL SET U0", {}},
        {"no colour levels", {}, {}, "@PJL SET YELLOW=", {}},
    };
    // Each case starts from fresh default settings, applies its ids and then its raw offsets, and
    // compares every matching value in order; an empty want means the line must not appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        for (auto [id, v] : c.ids)
            s.set(id, v);
        for (auto [at, v] : c.offsets)
            s.at(at, v);
        // With the key "@PJL SET TS" the values keep the rest of the key, so the four toner lines
        // read "Y=0x0" through "K=0x0".
        EXPECT_EQ(values(s.lines(), c.key), c.want);
    }
}

// The lines between COLLATE and MEDIATYPE depend on whether the printer collates (771 or the
// printer-data value 1070), the copies, the collate request, the bin and the banner position;
// CCOPIES appears only when the job is collated.
TEST(XlPjl, CollationOnlyWhenThePrinterCollates) {
    struct Case {
        const char* what;
        DWORD collates, collation, copies, collate, bin, banner;
        Lines want; // the lines from COLLATE to MEDIATYPE, not included
    } cases[] = {
        {"collating printer, 3 copies, bin 12",
         1,
         0,
         3,
         1,
         12,
         2,
         {"@PJL SET COLLATE=COLLATEINVERSE", "@PJL SET CBANNER=BOTTOM", "@PJL SET CCOPIES=3"}},
        {"collation through the printer data",
         0,
         2,
         2,
         1,
         0,
         1,
         {"@PJL SET COLLATE=COLLATENORMAL", "@PJL SET CBANNER=TOP", "@PJL SET CCOPIES=2"}},
        {"one copy is never collated",
         1,
         0,
         1,
         1,
         15,
         0,
         {"@PJL SET COLLATE=INVERSE", "@PJL SET CBANNER=OFF"}},
        {"nothing asked", 1, 0, 3, 0, 1, 1, {"@PJL SET COLLATE=OFF"}},
        {"printer cannot collate", 0, 0, 3, 1, 12, 2, {"@PJL SET COLLATE=OFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.set(771, c.collates).set(1070, c.collation).set(12, c.copies).set(334, c.collate);
        s.set(265, c.bin).set(1061, c.banner);
        Lines l = s.lines();
        // rfind with position 0 matches only at the start of the string, so this finds the first
        // line that begins with the key.
        auto from = std::find_if(l.begin(), l.end(), [](const std::string& x) {
            return x.rfind("@PJL SET COLLATE=", 0) == 0;
        });
        auto to = std::find_if(l.begin(), l.end(), [](const std::string& x) {
            return x.rfind("@PJL SET MEDIATYPE=", 0) == 0;
        });
        // Stops the case before the range is built if COLLATE is missing (from is the end) or
        // comes after MEDIATYPE.
        ASSERT_LT(from, to);
        EXPECT_EQ(Lines(from, to), c.want);
    }
}

// HP compatibility, or its PJL-only form, gives PCLXL in ENTER LANGUAGE and LPARM but HP-PCL XL in
// the stream header; with neither set, all three places say KPR5.
TEST(XlPjl, LanguageWordInAllThreePlaces) {
    struct Case {
        DWORD hp, pjlOnly;
        const char* pjl;
        const char* stream;
    } cases[] = {
        {1, 0, "PCLXL", "HP-PCL XL"}, {0, 1, "PCLXL", "HP-PCL XL"}, {0, 0, "KPR5", "KPR5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pjl);
        Settings s;
        s.set(EXTRA_HP_COMPATIBLE, c.hp).set(EXTRA_HP_COMPATIBLE_PJL_ONLY, c.pjlOnly).device(u"P");
        Lines l = s.lines();
        EXPECT_EQ(value(l, "@PJL ENTER LANGUAGE="), c.pjl);
        EXPECT_EQ(value(l, "@PJL SET LPARM:"), std::string(c.pjl) + " XLLOSSY=OFF");
        EXPECT_EQ(l.back(), ") " + std::string(c.stream) + ";2;0;WINDOWS-401,XLDRV-1.0.1-0,P");
    }
}

TEST(XlPjl, DocumentNameRules) {
    struct Case {
        const char* doc;
        const char* want; // null: no DNAME line
    } cases[] = {
        {"Text Editor - notes.txt", "notes.txt"},   // more than 16: the application goes
        {"App - a - b.txt long", "a - b.txt long"}, // after the first " - " only
        {"Edit - notes.txt", "Edit - notes.txt"},   // 16 characters are kept
        {"Some Long Application - ", "Some Long Application - "}, // nothing after it
        {"Long Document Name\twith tab", "Long Document Name"},   // cut at the tab
        {"\x7F"
         "deleted",
         ""},
        {"Caf\xE9 \"menu\".doc", "Caf\xE9 menu.doc"}, // quotes go, high bytes stay
        {"", nullptr},
    };
    // The DEL case's literal is split so that 'd' is not read as part of the hex escape; that name
    // comes out empty while its DNAME line is still written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        Texts t;
        t.doc = c.doc;
        auto v = values(Settings().lines(t), "@PJL COMMENT DNAME=");
        // A null want means no DNAME line at all, which only the empty document name gives.
        if (c.want)
            EXPECT_EQ(v, std::vector<std::string>{c.want});
        else
            EXPECT_TRUE(v.empty());
    }
    // The longest name the context holds comes out whole.
    std::string longest(XLPJL_DOCNAME_BYTES - 1, 'd');
    Texts t;
    t.doc = longest.c_str();
    EXPECT_EQ(value(Settings().lines(t), "@PJL COMMENT DNAME="), longest);
}

TEST(XlPjl, OutsideTextsCannotAddALineOrBreakTheStreamHeader) {
    // Each of the user, host and uid texts comes out as just "eve": nothing from the quote onward
    // survives into the line.
    const char* hostile = "eve\"\n@PJL SET COPIES=99\r\n";
    Texts t;
    t.doc = "a much longer document\n@PJL SET COPIES=99";
    t.user = hostile;
    t.host = hostile;
    t.uid = hostile;
    // An ESC starting a UEL ends the job client id, leaving "J".
    t.jobClientId = "J\x1B%-12345X@PJL SET COPIES=99";
    Settings s;
    // In the device name the quote is removed rather than cut at, and the text stops at the
    // newline, so the stream header ends in "Device".
    s.device(u"Dev\"ice\n@PJL SET COPIES=99");
    Lines l = s.lines(t);
    EXPECT_TRUE(values(l, "@PJL SET COPIES").empty());
    for (const std::string& line : l)
        EXPECT_EQ(line.find('"'), std::string::npos) << line;
    EXPECT_EQ(value(l, "@PJL COMMENT UNAME="), "eve");
    EXPECT_EQ(value(l, "@PJL COMMENT HNAME="), "eve");
    EXPECT_EQ(value(l, "@PJL COMMENT UID="), "eve");
    EXPECT_EQ(value(l, "@PJL COMMENT JOBCLIENTID="), "J");
    EXPECT_EQ(value(l, "@PJL COMMENT DNAME="), "a much longer document");
    EXPECT_EQ(l.back(), ") KPR5;2;0;WINDOWS-401,XLDRV-1.0.1-0,Device");
    // A text at its full room is bounded, not carried into the next line.
    std::string longUser(600, 'u');
    // Resetting the texts clears the hostile ones, but s keeps its hostile device name from above.
    t = {};
    t.user = longUser.c_str();
    // 600 characters are more than the room, so exactly XLPJL_NAME_BYTES - 1 of them are kept.
    EXPECT_EQ(value(s.lines(t), "@PJL COMMENT UNAME="), std::string(XLPJL_NAME_BYTES - 1, 'u'));
}

TEST(XlPjl, AHeaderThatDoesNotFitIsRefusedAndTheTailIsTheUel) {
    Settings s;
    const std::string whole = s.text();
    // Exactly the text's length, one byte too small because the terminator needs room too; the
    // builder must return 0 rather than write a partial header.
    std::vector<char> buf(whole.size(), 'x'); // no room for the terminator
    EXPECT_EQ(
        xlpcl_getQJCLCommandsHead(&s.dm, &s.pd, "", "", "", "", "", buf.data(), (DWORD)buf.size()),
        0u);
    buf.resize(whole.size() + 1);
    EXPECT_EQ(
        xlpcl_getQJCLCommandsHead(&s.dm, &s.pd, "", "", "", "", "", buf.data(), (DWORD)buf.size()),
        whole.size());

    // The vector is zero-filled, and std::string(tail.data()) below reads up to the terminator the
    // builder writes.
    std::vector<char> tail(xlpcl_bufferSizeTail(&s.dm, &s.pd));
    ASSERT_EQ(xlpcl_getQJCLCommandsTail(&s.dm, &s.pd, tail.data(), (DWORD)tail.size()), 9u);
    EXPECT_EQ(std::string(tail.data()), "\x1B%-12345X");
    // Nine bytes hold the UEL but not its terminator, so the tail is refused in the same way as
    // the head.
    EXPECT_EQ(xlpcl_getQJCLCommandsTail(&s.dm, &s.pd, tail.data(), 9), 0u);
}

} // namespace
