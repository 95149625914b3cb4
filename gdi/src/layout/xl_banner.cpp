// The banner sheet: where in the job it goes, its page and its lines of
// text in a printer font.
#include "gdi/xl_banner.h"

#include "gdi/job.h"
#include "gdi/layout.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xl_path.h"
#include "gdi/xl_sprintf.h"

#include "common/ddd.h"
#include "common/ddmid.h"

#include <cstring>

namespace {

bool ok(int r) {
    return r == 0;
}

LONG dpiOf(const XLPDEV* pdev) {
    return DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
}

// Tenths of a millimetre in pixels.
LONG tenthsMm(LONG tenths, LONG dpi) {
    return tenths * dpi / 254;
}

FLOATOBJ charSizeOf(LONG points, LONG dpi) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, points * dpi);
    FLOATOBJ_DivLong(&f, 72);
    return f;
}

// Length of a text held in a field of at most `max` units.
ULONG unitsOf(const WCHAR* text, ULONG max) {
    ULONG n = 0;
    if (text)
        while (n < max && text[n])
            ++n;
    return n;
}

// A text of exactly `length` units converted from the ANSI form, else empty.
void toWide(const CHAR* text, int length, WCHAR* out, ULONG chars) {
    out[0] = 0;
    if (length != (int)chars) return;
    WCHAR wide[32] = {};
    ULONG bytes = 0;
    EngMultiByteToUnicodeN(wide, sizeof wide - sizeof(WCHAR), &bytes, (PCHAR)text, (ULONG)length);
    if (bytes != chars * sizeof(WCHAR)) return;
    std::memcpy(out, wide, bytes);
    out[chars] = 0;
}

// The banner's own state for text: black, opaque, and the char state of
// the text state.
BOOL sendTextState(PXLPDEV pdev, const FontGS& gs) {
    PXLENC xl = &pdev->xl;
    return ok(xl_setrop(xl, 252)) && ok(xl_setpainttxmode(xl, 0)) &&
           ok(xl_setsourcetxmode(xl, 0)) &&
           ok(xl_setcolorspace_simple(xl, XL_OBJ_TEXT, XL_COLORSPACE_RGB)) &&
           ok(xl_setbrushsource_rgb(xl, 0, 0, 0)) && ok(xl_SetCharBoldValue(xl, &gs.bold)) &&
           ok(xl_SetCharShear(xl, &gs.shearX, &gs.shearY)) &&
           ok(xl_SetCharScale(xl, &gs.scaleX, &gs.scaleY)) &&
           ok(xl_SetCharSubMode(xl, 1, &gs.subMode)) &&
           ok(xl_SetCharAttributes(xl, gs.writingMode)) && ok(xl_SetCharAngle(xl, gs.charAngle));
}

BOOL sendLines(PXLPDEV pdev, BANNERINFO& info, const WCHAR* date, const WCHAR* time) {
    const LONG dpi = dpiOf(pdev);
    const LONG x = info.x;
    LONG y = info.y;
    // Each line is placed below the one before it.
    if (!SendBannerText(pdev, x, y, &info, u"Title:")) return FALSE;
    info.gs.charSize = charSizeOf(24, dpi);
    y += tenthsMm(200, dpi);
    const WCHAR* title = DDMS_GetPStr(pdev, DDMID_BANNER_TITLE);
    WCHAR titleText[sizeof(PrinterDataBlock::bannerTitle) / sizeof(WCHAR) + 1] = {};
    std::memcpy(titleText, title ? title : u"",
                unitsOf(title, (ULONG)(sizeof titleText / sizeof(WCHAR) - 1)) * sizeof(WCHAR));
    if (!SendBannerText(pdev, x, y, &info, titleText)) return FALSE;

    info.gs.charSize = charSizeOf(12, dpi);
    const LONG label = x + tenthsMm(100, dpi);
    const LONG value = label + tenthsMm(650, dpi);
    const WCHAR* doc = pdev->docName ? pdev->docName : u"";
    WCHAR port[XLPDEV_NAME_CHARS + 1] = {};
    std::memcpy(port, pdev->portName, unitsOf(pdev->portName, XLPDEV_NAME_CHARS) * sizeof(WCHAR));
    const struct {
        LONG lower; // tenths of a millimetre below the line before
        const WCHAR* label;
        const WCHAR* value;
    } lines[] = {
        {400, u"Date:", date},
        {50, u"Time:", time},
        {50, u"Host Port:", port},
        {50, u"File:", doc},
    };
    for (const auto& line : lines) {
        y += tenthsMm(line.lower, dpi);
        if (!SendBannerText(pdev, label, y, &info, line.label) ||
            !SendBannerText(pdev, value, y, &info, line.value))
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL IsBannerPrintedAt(ULONG when, WORD position, BOOL reverseBin, BOOL driverCollates,
                       BOOL printerCollates) {
    if (position != 1 && position != 2) return FALSE;
    ULONG at;
    if (printerCollates) {
        // With the printer collating, a face-up bin or the driver's own
        // collation keeps the banner at the start of the job.
        at = reverseBin || driverCollates ? XL_BANNER_JOB_START
             : position == 1              ? XL_BANNER_JOB_START
                                          : XL_BANNER_JOB_END;
    } else {
        // A face-up bin turns the order of the sheets round.
        const bool first = position == 1;
        at = first != (bool)reverseBin ? XL_BANNER_JOB_START : XL_BANNER_JOB_END;
    }
    return at == when;
}

BOOL CreateBannerInfo(PXLPDEV pdev, BANNERINFO* info) {
    if (!pdev || !info) return FALSE;
    *info = BANNERINFO{};
    char name[17] = {};
    if (ddd_GetBannerFontName(pdev->dddMain, name) != DDD_OK || !name[0]) return FALSE;
    FontGS& gs = info->gs;
    std::memcpy(gs.fontName, name, sizeof name);
    gs.symbolSet = XL_BANNER_SYMSET;
    const LONG dpi = dpiOf(pdev);
    gs.charSize = charSizeOf(16, dpi);
    FLOATOBJ_SetLong(&gs.scaleX, 1);
    FLOATOBJ_SetLong(&gs.scaleY, 1);
    FLOATOBJ_SetLong(&gs.shearX, 0);
    FLOATOBJ_SetLong(&gs.shearY, 0);
    FLOATOBJ_SetLong(&gs.bold, 0);
    gs.subMode = 0;
    gs.writingMode = 0;
    gs.charAngle = 0;
    info->x = PSRealToPixel(pdev->bannerForm.left, dpi) + tenthsMm(140, dpi);
    info->y = PSRealToPixel(pdev->bannerForm.height, dpi) / 2 - tenthsMm(440, dpi);
    return TRUE;
}

BOOL SendBannerText(PXLPDEV pdev, LONG x, LONG y, const BANNERINFO* info, const WCHAR* text) {
    if (!pdev || !info || !text) return FALSE;
    ULONG n = 0;
    while (text[n])
        ++n;
    if (n == 0) return TRUE;
    XlPoolArray<WORD> codes(n);
    XlPoolArray<SHORT> spacing(n);
    if (!codes.p || !spacing.p) return FALSE;

    FLOATOBJ halfSize = info->gs.charSize;
    FLOATOBJ_DivLong(&halfSize, 2);
    const LONG full = FLOATOBJ_GetLong(&info->gs.charSize);
    const LONG half = FLOATOBJ_GetLong(&halfSize);
    const UINT cp = MyGetACP();
    for (ULONG i = 0; i < n; ++i) {
        codes.p[i] = (WORD)text[i];
        LONG advance = half;
        if (cp == 932) {
            // Characters that take two bytes in Shift-JIS are full width.
            CHAR mb[4] = {};
            WCHAR c = text[i];
            INT bytes = EngWideCharToMultiByte(932, &c, sizeof c, mb, sizeof mb);
            BYTE b = (BYTE)mb[0];
            bool single = bytes == 1 && (b <= 0x7F || (b >= 0xA1 && b <= 0xDF));
            advance = single ? half : full;
        }
        spacing.p[i] = (SHORT)(advance > 32767 ? 32767 : advance);
    }
    PXLENC xl = &pdev->xl;
    const FontGS& gs = info->gs;
    const ULONG nameLength = (ULONG)strnlen(gs.fontName, sizeof gs.fontName);
    return ok(xl_SetFont(xl, nameLength, (const BYTE*)gs.fontName, &gs.charSize, gs.symbolSet)) &&
           ok(xl_setcursor(xl, x, y)) &&
           ok(xl_Text(xl, n, codes.p, TRUE, FALSE, spacing.p, nullptr));
}

void SetDateAndTime(WCHAR date[XL_BANNER_DATE_CHARS + 1], WCHAR time[XL_BANNER_TIME_CHARS + 1]) {
    ENG_TIME_FIELDS now{};
    EngQueryLocalTime(&now);
    CHAR text[32];
    int n = SPRINTF(text, sizeof text, "%02d/%02d/%04d", now.usMonth, now.usDay, now.usYear);
    toWide(text, n, date, XL_BANNER_DATE_CHARS);
    n = SPRINTF(text, sizeof text, "%02d:%02d:%02d", now.usHour, now.usMinute, now.usSecond);
    toWide(text, n, time, XL_BANNER_TIME_CHARS);
}

BOOL OutputBannerPage(PXLPDEV pdev, ULONG when) {
    if (!pdev) return FALSE;
    const WORD bin = DDMS_GetWord(pdev, DDMID_OUTPUT_BIN);
    const BOOL reverseBin = bin == 2 || bin == 12 || bin == 15;
    const BOOL driverCollates = DDMS_GetBool(pdev, DDMID_PRIVATE_COLLATE) && pdev->copyCount > 1;
    const BOOL printerCollates =
        DDMS_GetBool(pdev, DDMID_PRINTER_COLLATES) || DDMS_GetWord(pdev, DDMID_COLLATION) == 2;
    if (!IsBannerPrintedAt(when, DDMS_GetWord(pdev, DDMID_BANNER_POSITION), reverseBin,
                           driverCollates, printerCollates))
        return TRUE;

    // Everything that can fail without writing comes first, so that a
    // banner that cannot be made leaves no sheet begun.
    BANNERINFO info;
    if (!pdev->bannerForm.paper || !CreateBannerInfo(pdev, &info)) return FALSE;
    WCHAR date[XL_BANNER_DATE_CHARS + 1], time[XL_BANNER_TIME_CHARS + 1];
    SetDateAndTime(date, time);

    XlInitCgs(pdev);
    if (!XlBannerPageInit(pdev)) return FALSE;
    PXLENC xl = &pdev->xl;
    BOOL good = ok(xl_nt_initcgs(xl)) && BannerPageLayout(pdev) && sendTextState(pdev, info.gs) &&
                sendLines(pdev, info, date, time);
    // A begun sheet is always ended.
    good = XlBannerPageEnd(pdev) && good;
    XlInitCgs(pdev);
    return good;
}
