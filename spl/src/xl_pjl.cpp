// The PJL job header: value tables, cleaning of outside texts, the header
// text, and its output at BeginSession with the tail after EndSession. Both
// go straight to the port, never into the job recording, so a replayed job
// still has one header and one tail.
#include "spl/xl_pjl.h"

#include "spl/spl_helpers.h"
#include "spl/xl_jobinfo.h"
#include "spl/xl_settings.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "common/textconv.h"

#include "win/kernel32_runtime.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Each table maps a setting value to its PJL word and ends with a null word. An unknown value
// takes the first row, so order matters: an unknown NUP layout prints UP1.
const XlPjlTbl NupTBL[] = {{0, "UP1"},     {1, "UPMN"},   {2, "REPEAT"},
                           {4, "BOOKLET"}, {3, "POSTER"}, {-1, nullptr}};
const XlPjlTbl PaperDirectionTBL[] = {{0, "SEF"}, {1, "LEF"}, {-1, nullptr}};
const XlPjlTbl SlipSheetTBL[] = {{0, "OFF"}, {1, "BLANK"}, {2, "COPY"}, {-1, nullptr}};
const XlPjlTbl SlipSheetFeederTBL[] = {{1, "AUTO"},  {2, "MPTRAY"}, {4, "TRAY1"},   {5, "TRAY2"},
                                       {7, "TRAY3"}, {8, "TRAY4"},  {201, "AUTO2"}, {-1, nullptr}};
const XlPjlTbl CollateTBL[] = {
    {0, "OFF"}, {1, "COLLATENORMAL"}, {2, "INVERSE"}, {3, "COLLATEINVERSE"}, {-1, nullptr}};
const XlPjlTbl CBannerTBL[] = {{0, "OFF"}, {1, "TOP"}, {2, "BOTTOM"}, {-1, nullptr}};
// 12 and 13 both give COAT, and 16 and 17 both give COATBACK; an unknown type prints NORMAL.
const XlPjlTbl MediaTypeTBL[] = {{0, "NORMAL"},       {21, "FINE"},        {10, "LABEL"},
                                 {12, "COAT"},        {1, "THICK"},        {2, "THICK2"},
                                 {9, "ENVELOPE"},     {3, "TRANSPARENCY"}, {11, "PCMEDIA"},
                                 {13, "COAT"},        {14, "NORMALBACK"},  {16, "COATBACK"},
                                 {15, "THICKBACK"},   {19, "THICK2BACK"},  {20, "ENVELOPEBACK"},
                                 {18, "PCMEDIABACK"}, {17, "COATBACK"},    {-1, nullptr}};
const XlPjlTbl RenderModeTBL[] = {{0, "AUTOCOLOR"}, {2, "COLOR"}, {1, "GRAYSCALE"}, {-1, nullptr}};
// 0 and other unknown values fall to the first row, OFF.
const XlPjlTbl RopProtectTBL[] = {{2, "OFF"}, {1, "ON"}, {-1, nullptr}};
const XlPjlTbl PrintQualityTBL[] = {
    {3, "NORMAL"}, {2, "HIGH"}, {4, "SUPERHIGH"}, {1, "PDC"}, {-1, nullptr}};
const XlPjlTbl ColorCorrectTBL[] = {{1, "PRINTER"}, {2, "HOST"}, {3, "DEVELOPER"}, {-1, nullptr}};
// The first row is ON, so an unknown lossy value prints ON.
const XlPjlTbl XlLossyTBL[] = {{1, "ON"}, {0, "OFF"}, {-1, nullptr}};
const XlPjlTbl PhotoEnhanceTBL[] = {{0, "OFF"}, {1, "ON"}, {-1, nullptr}};
// Bit 16 is set by the header for media types 13 and 17: gloss word 2 becomes 65538, giving HIGH.
// An unknown value prints NORMAL.
const XlPjlTbl GrossTBL[] = {
    {1, "NORMAL"}, {65537, "HIGH"}, {2, "HIGH"}, {65538, "HIGH"}, {-1, nullptr}};
const XlPjlTbl ImagingModeTBL[] = {{1, "BILEVEL"}, {2, "CONTONE"}, {3, "QCI"}, {-1, nullptr}};
const XlPjlTbl QciTBL[] = {{1, "FAST"}, {2, "QUALITY"}, {3, "COMPATIBILITY"}, {-1, nullptr}};
const XlPjlTbl TrappingTBL[] = {{1, "ON"}, {0, "OFF"}, {-1, nullptr}};
const XlPjlTbl FastCmsTBL[] = {{1, "ON"}, {0, "OFF"}, {-1, nullptr}};
const XlPjlTbl TonerSaveTBL[] = {{0, "OFF"}, {1, "ON"}, {-1, nullptr}};
const XlPjlTbl GrayCmsTBL[] = {{1, "NTSC"}, {2, "SRGB"}, {3, "BILEVEL"}, {-1, nullptr}};
const XlPjlTbl SmoothingTBL[] = {{0, "OFF"}, {1, "ON"}, {-1, nullptr}};
// Inverted: a blank-page setting of 0 prints NULLPRINT=ON.
const XlPjlTbl SaveWhitePaperTBL[] = {{0, "ON"}, {1, "OFF"}, {-1, nullptr}};
// The empty word leaves the line out.
const XlPjlTbl FastPrintTBL[] = {{0, ""}, {1, "OFF"}, {2, "ON"}, {-1, nullptr}};
// The empty first row also makes unknown values leave the line out.
const XlPjlTbl SubstituteTrayTBL[] = {{0, ""},      {1, "ADJNEAR"}, {2, "NEAR"},  {3, "ADJLARGE"},
                                      {4, "LARGE"}, {5, "OFF"},     {-1, nullptr}};

// Gives null only for a null or empty table. An unknown value yields the first row's word, which
// can be empty.
const char* XlPjlId2Str(const XlPjlTbl* table, LONG value) {
    if (!table || !table[0].str) return nullptr;
    for (const XlPjlTbl* row = table; row->str; ++row)
        if (row->id == value) return row->str;
    return table[0].str;
}

// Names of 16 characters or fewer are kept whole. Longer ones keep what follows the first " - ",
// unless nothing does: "Editor - report.txt" (19 characters) becomes "report.txt".
const char* RemoveAppName(const char* name) {
    constexpr size_t kKeptWhole = 16;
    if (!name || std::strlen(name) <= kKeptWhole) return name;
    const char* dash = std::strstr(name, " - ");
    if (!dash || !dash[3]) return name;
    return dash + 3;
}

// Stops at the first control byte or when room-1 characters are written. Double quotes are dropped
// and do not use room, and bytes of 0x80 and above are kept. Example: "a\"b\nc" gives "ab". A null
// source gives an empty string, and the return value is the length.
size_t RemoveCtrlCode(char* destination, size_t room, const char* source) {
    if (!destination || room == 0) return 0;
    size_t n = 0;
    if (source)
        for (const BYTE* p = reinterpret_cast<const BYTE*>(source); n + 1 < room; ++p) {
            if (*p < 0x20 || *p == 0x7F) break;
            if (*p != '"') destination[n++] = (char)*p;
        }
    destination[n] = '\0';
    return n;
}

namespace {

// A header that needs more than 7999 characters is refused whole.
constexpr DWORD kHeadBytes = 8000;
constexpr DWORD kTailBytes = 50;
constexpr WORD kWinsockVersion = 0x0101;

// Fixed offsets of the document-type block in the devmode.
constexpr DWORD AT_PRINT_QUALITY = 1098, AT_GLOSS = 1102, AT_ROP_PROTECT = 1106,
                AT_COLOR_CORRECT = 1104, AT_XL_LOSSY = 1108, AT_PHOTO_ENHANCE = 1110,
                AT_YELLOW = 1116, AT_MAGENTA = 1118, AT_CYAN = 1120, AT_BLACK = 1122,
                AT_IMAGING_MODE = 1124, AT_QCI = 1126, AT_SMOOTHING = 1128, AT_TONER_SAVE = 1130,
                AT_TONER_SAVE_LEVELS = 1132, AT_UFLAG = 1324, AT_USER_VALUES = 1328,
                AT_FILTER = 1374;

// The per-object records of the document-type block, 18 bytes each.
struct ObjectRecord {
    const char* word;
    DWORD at;
};
// The records are 18 bytes apart. Fields sit at +0 screen, +2 UCR, +4 PTRC, +6 ATRC, +8 DLUT, +10
// GTRC, +12 a DWORD DMAX and +16 GRAYCMS.
constexpr ObjectRecord kObjects[] = {{"TEXT", 1140}, {"GRAPHIC", 1158}, {"IMAGE", 1176}};

// The block's words are signed unless said otherwise.
SHORT i16At(const VrmDevmode* dm, DWORD at) {
    // The signed cast makes a stored 0xFFFF print as -1.
    return (SHORT)XLGetDevmodeWord(dm, at);
}

// The header text, line by line, bounded by its buffer; once a line does not
// fit, nothing more is added and the text is refused.
class PjlText {
  public:
    PjlText(char* buffer, DWORD capacity) : buf_(buffer), cap_(capacity) {
        // Terminated at once so a refused text leaves an empty string.
        if (cap_) buf_[0] = '\0';
    }
    // The format attribute counts the implicit this as argument 1, which is why the format is
    // argument 2.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        if (!ok_) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf_ + len_, cap_ - len_, format, args);
        va_end(args);
        // vsnprintf reports the full length it wanted. With cap 10, len 4 and a 6-character line,
        // n=6 is not below the 6 bytes left, so the line is refused. The cut line stays in the
        // buffer, but length() reports 0.
        if (n < 0 || (size_t)n >= cap_ - len_) {
            ok_ = false;
            return;
        }
        len_ += (size_t)n;
    }
    // A line with a word of a table; none for the empty word.
    void word(const char* format, const XlPjlTbl* table, LONG value) {
        const char* w = XlPjlId2Str(table, value);
        if (w && *w) line(format, w);
    }
    DWORD length() const { return ok_ ? (DWORD)len_ : 0; }

  private:
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
    // Initialised after cap_ because cap_ is declared first; zero capacity refuses every line.
    bool ok_ = cap_ > 0;
};

// Maps the layout code to pages per sheet: code 5 gives 4, code 17 gives 32, and 0 or anything
// above 18 gives 1.
int nupPages(WORD code) {
    if (code >= 1 && code <= 2) return 2;
    if (code >= 3 && code <= 6) return 4;
    if (code >= 7 && code <= 10) return 8;
    if (code >= 11 && code <= 14) return 16;
    if (code >= 15 && code <= 18) return 32;
    return 1;
}

// The value is reverse*2+collate. A reverse bin with 3 copies collated gives 3, COLLATEINVERSE.
// CBANNER is printed only when either flag is set, and CCOPIES only when collating.
void collation(PjlText& t, const VrmDevmode* dm, const PrinterDataBlock* pd) {
    if (!XlPrinterCollates(dm, pd)) {
        // The driver orders and repeats the pages itself.
        t.line("@PJL SET COLLATE=%s\n", "OFF");
        return;
    }
    SHORT copies = (SHORT)XLGetWORD(dm, pd, DDMID_COPIES);
    // copies is signed, so a word above 0x7FFF counts as negative and disables collation.
    int collate = XLGetBOOL(dm, pd, DDMID_PRIVATE_COLLATE) == 1 && copies > 1 ? 1 : 0;
    int reverse = XlIsReverseBin(XLGetWORD(dm, pd, DDMID_OUTPUT_BIN)) ? 1 : 0;
    t.word("@PJL SET COLLATE=%s\n", CollateTBL, reverse * 2 + collate);
    if (reverse || collate)
        t.word("@PJL SET CBANNER=%s\n", CBannerTBL, XLGetWORD(dm, pd, DDMID_BANNER_POSITION));
    if (collate) t.line("@PJL SET CCOPIES=%d\n", copies);
}

void objectRecord(PjlText& t, const VrmDevmode* dm, const ObjectRecord& o) {
    t.line("@PJL SET SCREEN%s=%d\n", o.word, i16At(dm, o.at));
    t.line("@PJL SET UCR%s=%d\n", o.word, i16At(dm, o.at + 2));
    // The default PTRC of 100 is left out, the value the colour tables treat as no pre-table; GTRC
    // follows the same rule.
    if (i16At(dm, o.at + 4) != 100) t.line("@PJL SET PTRC%s=%d\n", o.word, i16At(dm, o.at + 4));
    t.line("@PJL SET ATRC%s=%d\n", o.word, i16At(dm, o.at + 6));
    t.line("@PJL SET DLUT%s=%d\n", o.word, i16At(dm, o.at + 8));
    if (i16At(dm, o.at + 10) != 100) t.line("@PJL SET GTRC%s=%d\n", o.word, i16At(dm, o.at + 10));
    if (DWORD dmax = XLGetDevmodeDWORD(dm, o.at + 12))
        t.line("@PJL SET DMAX%s=0x%x\n", o.word, dmax);
    // An unknown gray CMS value prints NTSC, the first row.
    t.line("@PJL SET GRAYCMS%s=%s\n", o.word, XlPjlId2Str(GrayCmsTBL, i16At(dm, o.at + 16)));
}

// The devmode's device name as ANSI, cleaned like every outside text.
void deviceName(const VrmDevmode* dm, char* out, size_t room) {
    // Zeroed with one spare WCHAR, so a full dmDeviceName still ends in a terminator.
    WCHAR wide[CCHDEVICENAME + 1] = {};
    std::memcpy(wide, dm->dm.dmDeviceName, sizeof dm->dm.dmDeviceName);
    char ansi[2 * CCHDEVICENAME + 1];
    CopyUnicode2Str(ansi, wide, (int)sizeof ansi);
    RemoveCtrlCode(out, room, ansi);
}

} // namespace

DWORD xlpcl_bufferSizeHead(const VrmDevmode*, const PrinterDataBlock*) {
    return kHeadBytes;
}

DWORD xlpcl_bufferSizeTail(const VrmDevmode*, const PrinterDataBlock*) {
    return kTailBytes;
}

// Gives the text length, or 0 when an argument is null or the text does not fit. The language word
// is PCLXL in either HP-compatible mode and KPR5 otherwise.
DWORD xlpcl_getQJCLCommandsHead(const VrmDevmode* dm, const PrinterDataBlock* pd,
                                const char* docName, const char* userName, const char* hostName,
                                const char* userId, const char* jobClientId, char* buffer,
                                DWORD capacity) {
    if (!dm || !pd || !buffer) return 0;
    PjlText t(buffer, capacity);
    const bool hp =
        XLGetBOOL(dm, pd, EXTRA_HP_COMPATIBLE) || XLGetBOOL(dm, pd, EXTRA_HP_COMPATIBLE_PJL_ONLY);
    const char* language = hp ? "PCLXL" : "KPR5";

    t.line("%s", XLPJL_UEL);
    t.line("@PJL COMMENT Tovi Velmo KPR5 Driver for WindowsNT\n");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    t.line("@PJL COMMENT DATE=%02d/%02d/%04d\n", now.wMonth, now.wDay, now.wYear);
    t.line("@PJL COMMENT TIME=%02d:%02d:%02d\n", now.wHour, now.wMinute, now.wSecond);

    // Every outside text is cleaned in here before it meets a format.
    char clean[XLPJL_DOCNAME_BYTES];
    if (docName && *docName) {
        RemoveCtrlCode(clean, sizeof clean, RemoveAppName(docName));
        // The precision bounds the document name to 260 characters.
        t.line("@PJL COMMENT DNAME=%.260s\n", clean);
    }
    const struct {
        const char* format;
        const char* text;
    } names[] = {{"@PJL COMMENT UNAME=%.256s\n", userName},
                 {"@PJL COMMENT HNAME=%.256s\n", hostName},
                 {"@PJL COMMENT UID=%.256s\n", userId}};
    for (const auto& n : names)
        if (n.text && *n.text) {
            RemoveCtrlCode(clean, XLPJL_NAME_BYTES, n.text);
            t.line(n.format, clean);
        }

    DWORD ip = 0;
    // ip stays 0 without the function. Its bytes print in memory order with zero padding: bytes
    // 10,0,0,1 give 010.000.000.001.
    if (gpfnJvGetIpAddress) gpfnJvGetIpAddress(&ip, kWinsockVersion);
    BYTE a[4];
    std::memcpy(a, &ip, sizeof a);
    t.line("@PJL COMMENT IP=%03d.%03d.%03d.%03d\n", a[0], a[1], a[2], a[3]);

    if (jobClientId && *jobClientId) {
        RemoveCtrlCode(clean, XLPJL_JOBCLIENTID_BYTES, jobClientId);
        t.line("@PJL COMMENT JOBCLIENTID=%s\n", clean);
    }

    // A nonzero layout picks a table word; 0 prints UP with a page count, so NUP code 7 gives UP8.
    if (WORD layout = XLGetWORD(dm, pd, DDMID_LAYOUT))
        t.word("@PJL SET NUP=%s\n", NupTBL, layout);
    else
        t.line("@PJL SET NUP=UP%d\n", nupPages(XLGetWORD(dm, pd, DDMID_NUP)));
    t.word("@PJL SET PAPERDIRECTION=%s\n", PaperDirectionTBL,
           XLGetWORD(dm, pd, DDMID_PAPER_DIRECTION));
    // 0 is off; otherwise 1 plus the kind, so kind 0 gives BLANK and kind 1 gives COPY. The feeder
    // line is printed only when the slip sheet is on.
    LONG slip = (LONG)XLGetBOOL(dm, pd, DDMID_SLIP_SHEET);
    if (slip) slip += XLGetWORD(dm, pd, DDMID_SLIP_SHEET_KIND);
    t.word("@PJL SET SLIPSHEET=%s\n", SlipSheetTBL, slip);
    if (slip)
        t.word("@PJL SET SLIPSHEETFEEDER=%s\n", SlipSheetFeederTBL,
               XLGetWORD(dm, pd, DDMID_SLIP_SHEET_FEEDER));
    collation(t, dm, pd);

    const WORD media = XLGetWORD(dm, pd, DDMID_PRIVATE_MEDIA_TYPE);
    t.word("@PJL SET MEDIATYPE=%s\n", MediaTypeTBL, media);
    t.word("@PJL SET RENDERMODE=%s\n", RenderModeTBL, XLGetWORD(dm, pd, DDMID_RENDER_MODE));
    t.word("@PJL SET PRINTQUALITY=%s\n", PrintQualityTBL, i16At(dm, AT_PRINT_QUALITY));
    t.word("@PJL SET COLORCORRECT=%s\n", ColorCorrectTBL, i16At(dm, AT_COLOR_CORRECT));
    // Printed through line, not word, so this line is never left out.
    t.line("@PJL SET LPARM:%s XLLOSSY=%s\n", language,
           XlPjlId2Str(XlLossyTBL, i16At(dm, AT_XL_LOSSY)));
    const SHORT imaging = i16At(dm, AT_IMAGING_MODE);
    // PHOTOENHANCE, like SMOOTHING and ECONOMODE below, is printed only in imaging mode 1.
    if (imaging == 1)
        t.word("@PJL SET PHOTOENHANCE=%s\n", PhotoEnhanceTBL, i16At(dm, AT_PHOTO_ENHANCE));
    // Example: media 17 with gloss word 1 gives 65537, HIGH, while media 0 with gloss 1 gives
    // NORMAL.
    LONG gloss = (media == 13 || media == 17 ? 1L << 16 : 0) | XLGetDevmodeWord(dm, AT_GLOSS);
    t.word("@PJL SET GLOSS=%s\n", GrossTBL, gloss);
    const struct {
        const char* format;
        size_t at;
    } colours[] = {{"@PJL SET YELLOW=%d\n", AT_YELLOW},
                   {"@PJL SET MAGENTA=%d\n", AT_MAGENTA},
                   {"@PJL SET CYAN=%d\n", AT_CYAN},
                   {"@PJL SET BLACK=%d\n", AT_BLACK}};
    for (const auto& c : colours)
        if (SHORT v = i16At(dm, c.at)) t.line(c.format, v);
    t.word("@PJL SET IMAGINGMODE=%s\n", ImagingModeTBL, imaging);
    t.word("@PJL SET QCI=%s\n", QciTBL, i16At(dm, AT_QCI));
    const SHORT tonerSave = i16At(dm, AT_TONER_SAVE);
    if (imaging == 1) {
        t.word("@PJL SET SMOOTHING=%s\n", SmoothingTBL, i16At(dm, AT_SMOOTHING));
        t.word("@PJL SET ECONOMODE=%s\n", TonerSaveTBL, tonerSave);
    }
    // The four levels are printed whenever toner save is 1, in any imaging mode. They are words 2
    // bytes apart from offset 1132, printed in hex.
    if (tonerSave == 1) {
        const char* const levels[] = {"@PJL SET TSY=0x%x\n", "@PJL SET TSM=0x%x\n",
                                      "@PJL SET TSC=0x%x\n", "@PJL SET TSK=0x%x\n"};
        for (size_t i = 0; i < 4; ++i)
            t.line(levels[i], XLGetDevmodeWord(dm, AT_TONER_SAVE_LEVELS + 2 * i));
    }
    WORD rop = XLGetWORD(dm, pd, DDMID_ROP_PROTECT);
    // A nonzero setting wins; 0 falls back to the devmode word, and an unknown value prints OFF.
    t.word("@PJL SET ROPPROTECT=%s\n", RopProtectTBL, rop ? rop : i16At(dm, AT_ROP_PROTECT));
    if (WORD filter = XLGetDevmodeWord(dm, AT_FILTER)) t.line("@PJL SET FILTER=%d\n", filter);
    for (const ObjectRecord& o : kObjects)
        objectRecord(t, dm, o);
    // A nonzero flag adds nine signed values, U00 to U08, read 4 bytes apart from offset 1328.
    if (SHORT uflag = i16At(dm, AT_UFLAG)) {
        t.line("@PJL SET UFLAG=%d\n", uflag);
        for (int i = 0; i < 9; ++i)
            t.line("@PJL SET U%02d=%d\n", i,
                   (LONG)XLGetDevmodeDWORD(dm, AT_USER_VALUES + 4 * (DWORD)i));
    }
    t.word("@PJL SET TRAPPING=%s\n", TrappingTBL, (LONG)XLGetBOOL(dm, pd, DDMID_TRAPPING));
    t.word("@PJL SET FASTCMS=%s\n", FastCmsTBL, (LONG)XLGetBOOL(dm, pd, DDMID_FAST_CMS));
    t.word("@PJL SET OVERRIDE=%s\n", SubstituteTrayTBL, XLGetWORD(dm, pd, DDMID_TRAY_SUBSTITUTION));
    t.line("@PJL SET TIMEOUT=%d\n", XLGetWORD(dm, pd, DDMID_TIMEOUT));
    t.word("@PJL SET NULLPRINT=%s\n", SaveWhitePaperTBL, (LONG)XLGetBOOL(dm, pd, DDMID_BLANK_PAGE));
    t.word("@PJL SET FASTPRINT=%s\n", FastPrintTBL, XLGetWORD(dm, pd, DDMID_FAST_PRINT));
    // Only the full HP-compatible mode, not the PJL-only one, can add the paper line.
    if (XLGetBOOL(dm, pd, EXTRA_HP_COMPATIBLE) && XLGetBOOL(dm, pd, EXTRA_OUTPUT_ERROR_PAGE))
        t.line("@PJL SET PAPER=%s\n", "A4");
    t.line("@PJL ENTER LANGUAGE=%s\n", language);

    // The version word splits 4/4/8 bits: 0x1203 prints as 1.2.3.
    const WORD v = XLGetWORD(dm, pd, DDMID_DRIVER_VERSION);
    char device[2 * CCHDEVICENAME + 1];
    deviceName(dm, device, sizeof device);
    t.line(") %s;2;0;WINDOWS-%x,XLDRV-%d.%d.%d-%d,%s\n", hp ? "HP-PCL XL" : "KPR5",
           XLGetWORD(dm, pd, DDMID_SPEC_VERSION), v >> 12, (v >> 8) & 15, v & 255, 0, device);
    return t.length();
}

// The settings are not read: the tail is only the UEL text, or 0 when the buffer is null or too
// small.
DWORD xlpcl_getQJCLCommandsTail(const VrmDevmode*, const PrinterDataBlock*, char* buffer,
                                DWORD capacity) {
    if (!buffer) return 0;
    PjlText t(buffer, capacity);
    t.line("%s", XLPJL_UEL);
    return t.length();
}

// The user name is read before XlGetJobClientID, which receives it. The wide texts are converted
// within each buffer's size. The result reflects only whether a header was built, not whether
// PutData wrote it.
int OutputPJL(XlComContext* ctx) {
    char doc[XLPJL_DOCNAME_BYTES], user[XLPJL_NAME_BYTES], host[XLPJL_NAME_BYTES],
        userId[XLPJL_NAME_BYTES], port[XLPJL_PATH_BYTES], printer[XLPJL_PATH_BYTES],
        dest[XLPJL_DEST_BYTES], jobClientId[XLPJL_JOBCLIENTID_BYTES];
    CopyUnicode2Str(doc, ctx->docName, (int)sizeof doc);
    CopyUnicode2Str(port, ctx->portName, (int)sizeof port);
    CopyUnicode2Str(printer, ctx->printerName, (int)sizeof printer);
    XlGetUserName(ctx, user, sizeof user);
    XlGetHostName(ctx, host, sizeof host);
    XlGetUserID(ctx, userId, sizeof userId);
    XlGetDestName(ctx, dest, sizeof dest);
    XlGetJobClientID(ctx, user, printer, dest, doc, port, jobClientId);

    // A job without its header is no job for the printer: the caller fails it.
    DWORD size = xlpcl_bufferSizeHead(&ctx->devmode, &ctx->printerData);
    // Zeroed heap buffer, freed after the write on every path past this check.
    char* head = (char*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, size);
    if (!head) return 0;
    DWORD n = xlpcl_getQJCLCommandsHead(&ctx->devmode, &ctx->printerData, doc, user, host, userId,
                                        jobClientId, head, size);
    // A refused write is the port's failure, which the abort flag carries.
    if (n) PutData(ctx, head, n);
    HeapFree(ctx->heap, 0, head);
    return n ? 1 : 0;
}

// A job without its closing UEL leaves the printer inside the job: a tail
// that cannot be built or written loses output like a failed port.
int OutputUEL(XlComContext* ctx) {
    // A failed allocation or build is reported as out of memory. Only a write of the full length
    // counts as success, so a partial write also makes ParseOperator stop the job.
    DWORD size = xlpcl_bufferSizeTail(&ctx->devmode, &ctx->printerData);
    char* tail = (char*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, size);
    DWORD n = tail ? xlpcl_getQJCLCommandsTail(&ctx->devmode, &ctx->printerData, tail, size) : 0;
    if (!n) {
        XlCom_HeapFree(ctx, tail);
        XlCom_FailOutput(ctx, ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // A refused write is the port's failure (or the spooler's abort), which
    // the job already carries.
    LONG put = PutData(ctx, tail, n);
    HeapFree(ctx->heap, 0, tail);
    return put == (LONG)n ? 1 : 0;
}
