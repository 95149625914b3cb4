// The banner sheet on a bare record: where in the job it goes, its lines of
// text in the printer font with their sizes, places and spacing, its date
// and time from the clock, and the formatter behind them.
#include "floatobj_values.h"
#include "test_support.h"
#include "xl_pdev_record.h"

#include "gdi/layout.h"
#include "gdi/xl_banner.h"
#include "gdi/xl_sprintf.h"

#include "standin/kernel32.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using xlt::D;

// The default model's A4 with 4.2 mm margins as the banner's form.
struct BannerDevice {
    // The model files must outlive the record, since the record keeps pointers to files.main and
    // files.linked.
    xlt::ModelFiles files;
    xlt::Record r;
    // The printer data block the record points at. Its bannerPosition of 1 is the default for
    // these tests.
    PrinterDataBlock data{};
    void* paper = nullptr;
    // Defaults are 600 dpi, one copy, input tray 4 and output bin 1; tests change single fields
    // afterwards.
    explicit BannerDevice(SHORT dpi = 600) {
        r->dddMain = &files.main;
        r->dddLinked = &files.linked;
        r->printerData = &data;
        data.size = sizeof data;
        data.bannerPosition = 1;
        r->devmode.dm.dmPrintQuality = dpi;
        r->devmode.dm.dmDuplex = 1;
        r->devmode.inputTray = 4;
        r->devmode.outputBin = 1;
        r->copyCount = 1;
        // Paper entry 9 of the model is fetched into paper and kept as the banner form's paper.
        // The destructor frees it.
        EXPECT_EQ(ddd_GetDataByIDX(1, &files.main, &files.linked, DDD_CAT_PAPER, 9, 0, &paper),
                  DDD_OK);
        XLFORM& f = r->bannerForm;
        // The form is given in PostScript reals: 210 × 297 mm with 4.2 mm margins, so right = 210
        // − 4.2 = 205.8 mm and top = 297 − 4.2 = 292.8 mm.
        f.width = MicronToPSReal(210000);
        f.height = MicronToPSReal(297000);
        f.left = f.bottom = MicronToPSReal(4200);
        f.right = MicronToPSReal(205800);
        f.top = MicronToPSReal(292800);
        f.paper = (DddPaper*)paper;
    }
    ~BannerDevice() { ddd_Free(&paper, DDD_CAT_ANY); }
    // Copies the title and writes the terminator right after its last character.
    void title(const std::u16string& t) {
        std::copy(t.begin(), t.end(), data.bannerTitle);
        data.bannerTitle[t.size()] = 0;
    }
};

struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};

// One Text of the banner with the font it was set in and where it starts.
struct Line {
    std::u16string text;
    // The character size of the last SetFont before the Text, in device pixels.
    double size;
    double x, y;
    // The Text's XSpacingData, one advance per character.
    std::vector<double> spacing;
};

// Walks the operators in order and carries the last SetFont size and the last SetCursor point
// forward. Each Text is thus paired with the font and position in force when it was written. The
// font name and symbol sets are collected only when their pointers are given.
std::vector<Line> linesOf(const std::vector<xld::Op>& ops, std::string* font = nullptr,
                          std::vector<double>* symbolSets = nullptr) {
    std::vector<Line> out;
    double size = 0, x = 0, y = 0;
    for (const xld::Op& op : ops) {
        if (op.tag == XLO_SetFont) {
            size = xlt::attr(op, XLA_CharSize).at(0);
            if (font) *font = op.find(XLA_FontName)->value.text();
            if (symbolSets) symbolSets->push_back(xlt::attr(op, XLA_SymbolSet).at(0));
        } else if (op.tag == XLO_SetCursor) {
            x = xlt::attr(op, XLA_Point).at(0);
            y = xlt::attr(op, XLA_Point).at(1);
        } else if (op.tag == XLO_Text) {
            Line l{{}, size, x, y, xlt::attr(op, XLA_XSpacingData)};
            // Each TextData value is one UTF-16 code unit.
            for (double c : xlt::attr(op, XLA_TextData))
                l.text += (char16_t)c;
            out.push_back(l);
        }
    }
    return out;
}

// mm in pixels the way the banner counts them: tenths of a millimetre.
LONG mm10(LONG tenths, LONG dpi) {
    // Integer division truncates: 140 tenths at 600 dpi is 84000 / 254 = 330 pixels, not 330.7.
    return tenths * dpi / 254;
}

} // namespace

// Each row gives the banner position, whether the bin reverses, and which side collates, followed
// by where IsBannerPrintedAt must place the sheet. Positions 0 and 3 print at neither end.
TEST(Banner, PlacedAtTheStartOrTheEndOfTheJob) {
    struct Case {
        WORD position;
        bool reverseBin, driverCollates, printerCollates;
        bool atStart, atEnd;
    } cases[] = {
        {0, false, false, false, false, false},
        {0, true, true, true, false, false},
        {3, false, false, false, false, false},
        // Without the printer's collation a face-up bin turns first and last.
        {1, false, false, false, true, false},
        {1, true, false, false, false, true},
        {2, false, false, false, false, true},
        {2, true, false, false, true, false},
        {1, false, true, false, true, false},
        {2, false, true, false, false, true},
        // With it a face-up bin or the driver's collation puts it first.
        {1, false, false, true, true, false},
        {2, false, false, true, false, true},
        {2, true, false, true, true, false},
        {2, false, true, true, true, false},
        {1, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "position " << c.position << " bin " << c.reverseBin << " driver "
                     << c.driverCollates << " printer " << c.printerCollates);
        // The same settings are asked about at the job's start and at its end; no row expects
        // both.
        EXPECT_EQ(IsBannerPrintedAt(XL_BANNER_JOB_START, c.position, c.reverseBin, c.driverCollates,
                                    c.printerCollates),
                  c.atStart);
        EXPECT_EQ(IsBannerPrintedAt(XL_BANNER_JOB_END, c.position, c.reverseBin, c.driverCollates,
                                    c.printerCollates),
                  c.atEnd);
    }
}

// Here the settings come from a whole record (bin, copy count, collation flags and the printer's
// option bit), and the banner is actually written.
TEST(Banner, TheRecordsSettingsChooseThePlace) {
    struct Case {
        const char* what;
        WORD position, bin;
        LONG copies;
        bool driverCollates, printerOption, printerCollation;
        bool atStart;
    } cases[] = {
        {"first", 1, 1, 1, false, false, false, true},
        {"first, bin 2", 1, 2, 1, false, false, false, false},
        {"first, bin 12", 1, 12, 1, false, false, false, false},
        {"first, bin 15", 1, 15, 1, false, false, false, false},
        {"last", 2, 1, 1, false, false, false, false},
        {"last, bin 15", 2, 15, 1, false, false, false, true},
        {"last, printer option, driver collation of 3", 2, 1, 3, true, true, false, true},
        // One copy is no collation.
        {"last, printer option, driver collation of 1", 2, 1, 1, true, true, false, false},
        {"last, printer collation, bin 15", 2, 15, 1, false, false, true, true},
        {"last, printer collation", 2, 1, 1, false, false, true, false},
    };
    for (const Case& c : cases) {
        BannerDevice dev;
        dev.data.bannerPosition = c.position;
        dev.r->devmode.outputBin = c.bin;
        dev.r->copyCount = c.copies;
        dev.r->devmode.collate = c.driverCollates;
        // The option's bit in deviceOptions sits at its id less 769.
        if (c.printerOption) dev.data.deviceOptions |= 1u << (DDMID_PRINTER_COLLATES - 769);
        if (c.printerCollation) dev.data.collation = 2;
        ASSERT_TRUE(OutputBannerPage(dev.r, XL_BANNER_JOB_START)) << c.what;
        // Bytes written by the start call; a BeginPage at a lower offset belongs to the start.
        const size_t afterStart = dev.r.bytes().size();
        ASSERT_TRUE(OutputBannerPage(dev.r, XL_BANNER_JOB_END)) << c.what;
        xld::Dump d = xld::parse(dev.r.bytes(), xld::Mode::Fragment);
        ASSERT_TRUE(d.ok()) << c.what;
        size_t begins = 0, beginsAtStart = 0;
        for (const xld::Op& op : d.ops)
            if (op.tag == XLO_BeginPage) {
                ++begins;
                if (op.offset < afterStart) ++beginsAtStart;
            }
        // Across both calls exactly one banner page is written, either at the start or at the end.
        EXPECT_EQ(begins, 1u) << c.what;
        EXPECT_EQ(beginsAtStart, c.atStart ? 1u : 0u) << c.what;
    }
}

TEST(Banner, TheSheetCarriesItsTextsInThePrinterFont) {
    // The clock is fixed, so the date and time texts are known in advance: 03/04/2026 and
    // 05:06:07.
    qt::FixedClock clock(2026, 3, 4, 5, 6, 7);
    for (SHORT dpi : {600, 300}) {
        SCOPED_TRACE(dpi);
        BannerDevice dev(dpi);
        dev.title(u"Quarterly");
        std::u16string doc = u"report.txt";
        dev.r->docName = doc.data();
        std::u16string port = u"LPT2:";
        std::copy(port.begin(), port.end(), dev.r->portName);
        ASSERT_TRUE(OutputBannerPage(dev.r, XL_BANNER_JOB_START));
        dev.r->docName = nullptr;
        xld::Dump d = xld::parse(dev.r.bytes(), xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());

        // The sheet and its state, up to the first text: no SetClipToPage
        // behind the transform, the text is not clipped.
        std::vector<std::string> names = xlt::opNames(d.ops);
        // The first twenty operators, from the page start up to the first Text.
        std::vector<std::string> head(names.begin(), names.begin() + 20);
        EXPECT_EQ(head,
                  (std::vector<std::string>{
                      "pagestart",       "timestamp",         "Comment",        "BeginPage",
                      "initcgs",         "SetPageDefaultCTM", "SetPageOrigin",  "SetPageScale",
                      "SetPageRotation", "SetColorSpace",     "SetBrushSource", "SetCharBoldValue",
                      "SetCharShear",    "SetCharScale",      "SetCharSubMode", "SetCharAttributes",
                      "SetCharAngle",    "SetFont",           "SetCursor",      "Text"}));
        EXPECT_EQ(names.back(), "EndPage");
        // The banner form on itself: its imageable corner at zoom 1.
        const xld::Op* origin = &d.ops[6];
        // 4.2 mm at 600 dpi is 99.2 pixels, which rounds to 99; at 300 dpi, 49.6 rounds to 50.
        const double corner = std::floor(4.2 / 25.4 * dpi + 0.5);
        EXPECT_EQ(xlt::attr(*origin, XLA_PageOrigin), (xlt::Values{corner, corner}));
        // ops[9] and ops[10] are SetColorSpace and SetBrushSource, with a black brush.
        EXPECT_EQ(xlt::attr(d.ops[9], XLA_ObjectType), xlt::Values{1});
        EXPECT_EQ(xlt::attr(d.ops[10], XLA_RGBColor), (xlt::Values{0, 0, 0}));
        EXPECT_EQ(std::count(names.begin(), names.end(), "SetClipToPage"), 0);

        std::string font;
        std::vector<double> sets;
        std::vector<Line> lines = linesOf(d.ops, &font, &sets);
        // The name Courier, padded with spaces to 16 bytes.
        EXPECT_EQ(font, "Courier         "); // the 16 bytes of a printer font name
        for (double s : sets)
            EXPECT_EQ(s, 590);
        // Point sizes in pixels: at 600 dpi, 16 pt is 133.33, 24 pt is 200 and 12 pt is 100.
        const double pt16 = 16.0 * dpi / 72, pt24 = 24.0 * dpi / 72, pt12 = 12.0 * dpi / 72;
        // At 600 dpi, x = (LONG)99.2 + mm10(140) = 99 + 330 = 429.
        const LONG x = (LONG)(4.2 / 25.4 * dpi) + mm10(140, dpi);
        // At 600 dpi the page height gives (LONG)7015.7 / 2 = 3507 and mm10(440) is 1039, so y =
        // 2468.
        const LONG y = (LONG)(297 / 25.4 * dpi) / 2 - mm10(440, dpi);
        // Labels stand 10 mm right of x, and values a further 65 mm to the right.
        const LONG label = x + mm10(100, dpi), value = label + mm10(650, dpi);
        // The date row is 20 mm plus 40 mm below the title label; each later row is 5 mm lower.
        const LONG dateY = y + mm10(200, dpi) + mm10(400, dpi);
        struct Want {
            std::u16string text;
            double size;
            LONG x, y;
        } want[] = {
            {u"Title:", pt16, x, y},
            {u"Quarterly", pt24, x, y + mm10(200, dpi)},
            {u"Date:", pt12, label, dateY},
            {u"03/04/2026", pt12, value, dateY},
            {u"Time:", pt12, label, dateY + mm10(50, dpi)},
            {u"05:06:07", pt12, value, dateY + mm10(50, dpi)},
            {u"Host Port:", pt12, label, dateY + 2 * mm10(50, dpi)},
            {u"LPT2:", pt12, value, dateY + 2 * mm10(50, dpi)},
            {u"File:", pt12, label, dateY + 3 * mm10(50, dpi)},
            {u"report.txt", pt12, value, dateY + 3 * mm10(50, dpi)},
        };
        ASSERT_EQ(lines.size(), std::size(want));
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(lines[i].text == want[i].text);
            EXPECT_NEAR(lines[i].size, want[i].size, 1e-3);
            EXPECT_EQ(lines[i].x, want[i].x);
            EXPECT_EQ(lines[i].y, want[i].y);
            // Under 1252 every character takes half the size, in whole pixels.
            EXPECT_EQ(lines[i].spacing,
                      xlt::Values(lines[i].text.size(), (double)(LONG)(want[i].size / 2)));
        }
        // The banner leaves the renderer's state as a new sheet finds it.
        EXPECT_EQ(dev.r->clipState, XL_CLIP_RESET);
    }
}

TEST(Banner, WrongLengthDatesAndMissingNamesPrintNothing) {
    // A five-digit year makes an eleven-character date.
    qt::FixedClock clock(12345, 1, 2, 3, 4, 5);
    BannerDevice dev;
    ASSERT_TRUE(OutputBannerPage(dev.r, XL_BANNER_JOB_START));
    xld::Dump d = xld::parse(dev.r.bytes(), xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    std::vector<std::u16string> texts;
    for (const Line& l : linesOf(d.ops))
        texts.push_back(l.text);
    // No title, no date, no port and no document name: only the labels and
    // the time.
    EXPECT_TRUE(texts == (std::vector<std::u16string>{u"Title:", u"Date:", u"Time:", u"03:04:05",
                                                      u"Host Port:", u"File:"}));

    WCHAR date[XL_BANNER_DATE_CHARS + 1], time[XL_BANNER_TIME_CHARS + 1];
    SetDateAndTime(date, time);
    // The date comes back empty, not cut short.
    EXPECT_EQ(date[0], 0);
    EXPECT_TRUE(std::u16string(time) == u"03:04:05");
}

TEST(Banner, TheEngineReadsTheBaseServicesClock) {
    qt::FixedClock clock(2026, 12, 31, 23, 59, 58);
    ENG_TIME_FIELDS t{};
    EngQueryLocalTime(&t);
    EXPECT_EQ(t.usYear, 2026);
    EXPECT_EQ(t.usMonth, 12);
    EXPECT_EQ(t.usDay, 31);
    EXPECT_EQ(t.usHour, 23);
    EXPECT_EQ(t.usMinute, 59);
    EXPECT_EQ(t.usSecond, 58);
    EXPECT_EQ(t.usWeekday, 4); // a Thursday
    WCHAR date[XL_BANNER_DATE_CHARS + 1], time[XL_BANNER_TIME_CHARS + 1];
    SetDateAndTime(date, time);
    // The date is month/day/year with two-digit month and day, and the time uses the 24-hour
    // clock.
    EXPECT_TRUE(std::u16string(date) == u"12/31/2026");
    EXPECT_TRUE(std::u16string(time) == u"23:59:58");
}

TEST(Banner, DoubleByteCharactersTakeTheFullSizeUnderCodePage932) {
    BannerDevice dev;
    BANNERINFO info;
    ASSERT_TRUE(CreateBannerInfo(dev.r, &info));
    // The default banner info has 16 pt characters, 133.33 pixels at 600 dpi.
    EXPECT_NEAR(D(info.gs.charSize), 16.0 * 600 / 72, 1e-3);
    // A, a half-width katakana, a kanji, a full-width digit, a digit.
    const std::u16string text = u"A\uFF71\u6F22\uFF11"
                                u"1";
    for (UINT cp : {932u, 1252u}) {
        SCOPED_TRACE(cp);
        CodePage codePage(cp);
        xlt::Record r;
        r->devmode.dm.dmPrintQuality = 600;
        ASSERT_TRUE(SendBannerText(r, 10, 20, &info, text.c_str()));
        std::vector<Line> lines = linesOf(xld::parse(r.bytes(), xld::Mode::Fragment).ops);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text == text);
        // Half of 133.33, truncated, is 66; the full size, truncated, is 133.
        const double half = 66, full = 133;
        // Under 932 the ASCII characters and the half-width katakana take half, while the kanji
        // and the full-width digit take the full size. Under 1252 all five take half.
        EXPECT_EQ(lines[0].spacing,
                  cp == 932 ? (xlt::Values{half, half, full, full, half}) : xlt::Values(5, half));
    }
    // An empty text writes nothing.
    xlt::Record r;
    ASSERT_TRUE(SendBannerText(r, 0, 0, &info, u""));
    EXPECT_TRUE(r.bytes().empty());
}

TEST(Banner, ABannerThatCannotBeMadeWritesNothing) {
    {
        // No banner font in the device data.
        BannerDevice dev;
        // Without device data the banner cannot be built, and the call fails before writing any
        // byte.
        dev.r->dddMain = nullptr;
        EXPECT_FALSE(OutputBannerPage(dev.r, XL_BANNER_JOB_START));
        EXPECT_TRUE(dev.r.bytes().empty());
    }
    {
        // No paper kept for the banner.
        BannerDevice dev;
        dev.r->bannerForm.paper = nullptr;
        EXPECT_FALSE(OutputBannerPage(dev.r, XL_BANNER_JOB_START));
        EXPECT_TRUE(dev.r.bytes().empty());
    }
    {
        // Asked for at the other end: nothing here, and no failure.
        BannerDevice dev;
        // Position 2 prints only at the job's end, so the start call succeeds without output.
        dev.data.bannerPosition = 2;
        EXPECT_TRUE(OutputBannerPage(dev.r, XL_BANNER_JOB_START));
        EXPECT_TRUE(dev.r.bytes().empty());
    }
}

TEST(Sprintf, ConversionsWidthsAndFill) {
    struct Case {
        std::string want;
        std::string got;
    };
    char b[64];
    // Formats into b and checks that the returned count equals the length of what landed in b.
    auto f = [&](const char* fmt, auto... v) {
        int n = SPRINTF(b, sizeof b, fmt, v...);
        EXPECT_EQ(n, (int)strlen(b)) << fmt;
        return std::string(b);
    };
    Case cases[] = {
        {"03/04/2026", f("%02d/%02d/%04d", 3, 4, 2026)},
        {"12345", f("%02d", 12345)},
        {"   -7|-007", f("%5d|%04l", -7, -7)},
        {"-2147483648", f("%d", INT_MIN)},
        {"4294967295", f("%u", 0xFFFFFFFFu)},
        {"FF 0 00AB1", f("%x %X %05X", 255u, 0u, 0xAB1u)},
        {"[  x]", f("[%3c]", 'x')},
        {"[ab] [  ab] []", f("[%s] [%4s] [%s]", "ab", "ab", (const char*)nullptr)},
        {"true false", f("%b %b", 5, 0)},
        // 24.8 fixed point: up to three decimals, rounded.
        {"1.5 2 0.004 -1.25 003.102", f("%f %f %f %f %07f", 0x180, 0x200, 1, -0x140, 0x31A)},
        {"0.332 -0.004", f("%f %f", 85, -1)},
        {"100% q", f("100%% %q")},
        {"end%", f("end%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Sprintf, BoundedByItsCapacity) {
    char b[8];
    std::memset(b, 'z', sizeof b);
    // Just fits: seven characters and the terminator.
    EXPECT_EQ(SPRINTF(b, sizeof b, "%s", "1234567"), 7);
    EXPECT_STREQ(b, "1234567");
    // Does not fit: cut, terminated, the length written returned.
    EXPECT_EQ(SPRINTF(b, sizeof b, "%d-%d", 12345, 678), 7);
    EXPECT_STREQ(b, "12345-6");
    // A huge zero-fill width stops at the capacity.
    EXPECT_EQ(SPRINTF(b, sizeof b, "%099999999d", 1), 7);
    EXPECT_STREQ(b, "0000000");
    // A capacity of 1 leaves room only for the terminator.
    EXPECT_EQ(SPRINTF(b, 1, "abc"), 0);
    EXPECT_STREQ(b, "");
    b[0] = 'z';
    // A capacity of 0 writes nothing, not even a terminator.
    EXPECT_EQ(SPRINTF(b, 0, "abc"), 0);
    EXPECT_EQ(b[0], 'z');
    {
        // A two-byte character is never cut in half.
        CodePage cp(932);
        const char kanji[] = "\x8A\xBF"; // one character in two bytes
        char c[4];
        EXPECT_EQ(SPRINTF(c, sizeof c, "a%s", kanji), 3);
        EXPECT_STREQ(c, "a\x8A\xBF");
        // "ab" and the two-byte character need four bytes plus the terminator, so the character is
        // dropped whole.
        EXPECT_EQ(SPRINTF(c, sizeof c, "ab%s", kanji), 2);
        EXPECT_STREQ(c, "ab");
    }
    // Under 1252 the same byte is one character.
    char c[4];
    // Under 1252 each byte is a character, so the first byte fits after "ab" and the second is
    // cut.
    EXPECT_EQ(SPRINTF(c, sizeof c, "ab%s", "\x8A\xBF"), 3);
}
