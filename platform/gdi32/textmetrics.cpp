// Text measurement: extents, metrics and widths of the DC's font in logical
// units, from the same advances text output places glyphs with, and text
// laid out in a rectangle.
#include "fonts_internal.h"
#include "text_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace gdi;

namespace {

// The DC's realised font for a measuring call, or null with the error set.
std::shared_ptr<RealFont> fontOf(Dc& dc) {
    return realise(dc);
}

// Counts the characters before the terminator, so `s` must be non-null and terminated; DrawTextW
// calls it only when count is -1, after rejecting a null text.
size_t length(LPCWSTR s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

QOVA_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "GetTextExtentPoint32W", "%d", count);
    // A zero count with a null text passes this check and measures an empty run.
    if (!size || count < 0 || (count && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    Run run;
    // guarded turns an allocation failure in the layout into FALSE with ERROR_NOT_ENOUGH_MEMORY;
    // `rf` is tested first so a failed realisation never reaches layoutRun.
    if (!rf || !guarded([&] {
            return layoutRun(*dc, *rf, text, (UINT)count, false, nullptr, false, run);
        }))
        return call(FALSE);
    // The width comes from the run laid out with no caller spacing, so it carries the DC's
    // character extra and justification just as drawn text does.
    size->cx = toLogicalX(*rf, run.width);
    // The height is the font's ascent plus descent whatever the text, so a zero count still
    // answers cx 0 with the full line height.
    size->cy = toLogicalY(*rf, rf->ascent + rf->descent);
    return call(TRUE);
}

QOVA_API BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "GetTextMetricsW");
    if (!tm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    if (!rf) return call(FALSE);
    textMetrics(*rf, *tm);
    return call(TRUE);
}

namespace {

// Widths of the characters first..last, each as `put` writes it from the
// glyph's device advance and metrics.
template <class T, class F>
BOOL charWidths(HDC hdc, const char* name, UINT first, UINT last, T* widths, F put) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name, "%u %u", first, last);
    // Characters are narrowed to WCHAR below, so `last` may not pass 0xFFFF; that bound also keeps
    // `c <= last` from wrapping the UINT loop counter.
    if (!widths || first > last || last > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    if (!rf) return call(FALSE);
    for (UINT c = first; c <= last; ++c) {
        STANDIN_GLYPH_METRICS gm;
        LONG adv = 0;
        HGLYPH g = glyphOf(*rf, (WCHAR)c);
        // A glyph without an advance or metrics fails the whole call with ERROR_INVALID_PARAMETER,
        // after the entries before it have already been written.
        if (!advance(*rf, g, adv) || !Standin_FontGlyphMetrics(rf->fo, g, &gm)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return call(FALSE);
        }
        // Entries are indexed from `first`: first 0x41 and last 0x43 fill widths[0] to widths[2].
        put(*rf, adv, gm, widths[c - first]);
    }
    return call(TRUE);
}

} // namespace

QOVA_API BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths) {
    return charWidths(hdc, "GetCharWidth32W", first, last, widths,
                      [](const RealFont& rf, LONG adv, const STANDIN_GLYPH_METRICS&, INT& w) {
                          w = toLogicalX(rf, adv);
                      });
}

QOVA_API BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths) {
    return charWidths(hdc, "GetCharABCWidthsW", first, last, widths,
                      [](const RealFont& rf, LONG adv, const STANDIN_GLYPH_METRICS& gm, ABC& w) {
                          // The ink's edges along the baseline, whole pixels.
                          LONG a = (LONG)std::floor(gm.fxA / 16.0),
                               right = (LONG)std::ceil(gm.fxAB / 16.0);
                          // The ink bounds are fixed point with four fraction bits. With fxA 24
                          // (1.5 px) and fxAB 152 (9.5 px), a is 1, right is 10 and b is 9; b is
                          // held at 0 or more for glyphs with no ink.
                          LONG b = std::max<LONG>(0, right - a);
                          w.abcA = toLogicalX(rf, a);
                          w.abcB = (UINT)toLogicalX(rf, b);
                          // C takes what is left of the logical advance, so A + B + C always
                          // equals it: an advance of 11 with the numbers above gives C = 11 - 1 -
                          // 9 = 1 under a one-to-one mapping.
                          w.abcC = toLogicalX(rf, adv) - w.abcA - (int)w.abcB;
                      });
}

QOVA_API UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* otm) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "GetOutlineTextMetricsW", "%u", size);
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    if (!rf) return call(0u);
    const Face& f = *rf->map.face;
    const IFIMETRICS& ifi = f.metrics();
    const std::u16string* names[] = {&f.family, &f.full, &f.style, &f.unique};
    // The record is followed by the four names, each with its terminator; a 5-character family
    // adds 12 bytes.
    size_t need = sizeof(OUTLINETEXTMETRICW);
    for (const std::u16string* n : names)
        need += (n->size() + 1) * sizeof(WCHAR);
    // A null buffer asks only for the size, and `size` is not checked then.
    if (!otm) return call((UINT)need);
    if (size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return call(0u);
    }
    // Font units scale to device pixels by the em size over units per em: with emY 32 and 2048
    // units, an ascender of 1854 becomes about 28.97 pixels before conversion to logical units,
    // and the int cast truncates.
    double kx = rf->emX / ifi.fwdUnitsPerEm, ky = rf->emY / ifi.fwdUnitsPerEm;
    auto X = [&](double units) { return (int)toLogicalX(*rf, units * kx); };
    auto Y = [&](double units) { return (int)toLogicalY(*rf, units * ky); };
    // The whole block, names included, is zeroed first, so every field not set below reads as
    // zero.
    std::memset(otm, 0, need);
    otm->otmSize = (UINT)need;
    textMetrics(*rf, otm->otmTextMetrics);
    std::memcpy(&otm->otmPanoseNumber, &ifi.panose, sizeof(PANOSE));
    otm->otmfsSelection = ifi.fsSelection;
    otm->otmfsType = ifi.fsType;
    otm->otmsCharSlopeRise = ifi.ptlCaret.y;
    otm->otmsCharSlopeRun = ifi.ptlCaret.x;
    otm->otmItalicAngle = ifi.lItalicAngle;
    otm->otmEMSquare = (UINT)ifi.fwdUnitsPerEm;
    otm->otmAscent = Y(ifi.fwdTypoAscender);
    otm->otmDescent = Y(ifi.fwdTypoDescender);
    otm->otmLineGap = (UINT)Y(ifi.fwdTypoLineGap);
    otm->otmsCapEmHeight = (UINT)Y(ifi.fwdCapHeight);
    otm->otmsXHeight = (UINT)Y(ifi.fwdXHeight);
    otm->otmrcFontBox = {X(ifi.rclFontBox.left), Y(ifi.rclFontBox.top), X(ifi.rclFontBox.right),
                         Y(ifi.rclFontBox.bottom)};
    otm->otmMacAscent = Y(ifi.fwdMacAscender);
    otm->otmMacDescent = Y(ifi.fwdMacDescender);
    otm->otmMacLineGap = (UINT)Y(ifi.fwdMacLineGap);
    otm->otmusMinimumPPEM = (UINT)ifi.fwdLowestPPEm;
    otm->otmptSubscriptSize = {X(ifi.fwdSubscriptXSize), Y(ifi.fwdSubscriptYSize)};
    otm->otmptSubscriptOffset = {X(ifi.fwdSubscriptXOffset), Y(ifi.fwdSubscriptYOffset)};
    otm->otmptSuperscriptSize = {X(ifi.fwdSuperscriptXSize), Y(ifi.fwdSuperscriptYSize)};
    otm->otmptSuperscriptOffset = {X(ifi.fwdSuperscriptXOffset), Y(ifi.fwdSuperscriptYOffset)};
    otm->otmsStrikeoutSize = (UINT)Y(ifi.fwdStrikeoutSize);
    otm->otmsStrikeoutPosition = Y(ifi.fwdStrikeoutPosition);
    otm->otmsUnderscoreSize = Y(ifi.fwdUnderscoreSize);
    otm->otmsUnderscorePosition = Y(ifi.fwdUnderscorePosition);
    // The names follow the record: family, face, style, and the unique name
    // Windows reports as the full one.
    char** slots[] = {&otm->otmpFamilyName, &otm->otmpFaceName, &otm->otmpStyleName,
                      &otm->otmpFullName};
    // Each name pointer holds the byte offset of its string from the start of the record, not an
    // address; the strings lie back to back in the order of `names`, matching the size summed into
    // `need`.
    size_t at = sizeof(OUTLINETEXTMETRICW);
    for (size_t i = 0; i < 4; ++i) {
        *slots[i] = reinterpret_cast<char*>((uintptr_t)at);
        std::memcpy(reinterpret_cast<BYTE*>(otm) + at, names[i]->c_str(),
                    (names[i]->size() + 1) * sizeof(WCHAR));
        at += (names[i]->size() + 1) * sizeof(WCHAR);
    }
    return call((UINT)need);
}

namespace {

// A line is `count` characters from index `start` in the text, with its width in logical units.
struct Line {
    size_t start, count;
    LONG width;
};

// An empty text measures 0, and so does one the layout cannot give.
LONG plainWidth(Dc& dc, const RealFont& rf, LPCWSTR s, size_t n) {
    Run run;
    if (!n || !layoutRun(dc, rf, s, (UINT)n, false, nullptr, false, run)) return 0;
    return toLogicalX(rf, run.width);
}

// Tab stops in logical units from an origin: the stops given, then (or
// without any) one every `step`.
struct Tabs {
    std::vector<LONG> stops;
    LONG step = 0; // 0: tabs are characters like any other
    // Answers the first given stop beyond `at`, else the next multiple of `step` strictly beyond
    // it: with step 64, at 64 and at 70 both give 128, and a negative `at` gives 0. The stops must
    // be sorted, and a zero step counts as 1 so the division cannot fail.
    LONG next(LONG at) const {
        for (LONG s : stops)
            if (s > at) return s;
        LONG st = std::max<LONG>(step, 1);
        return at < 0 ? 0 : (at / st + 1) * st;
    }
};

// The pieces of a text between its tabs, each placed from the origin.
struct Piece {
    size_t start, count;
    LONG x, width;
};

// Produces at least one piece, which widthOf and TabbedTextOutW rely on when they read back().
// With step 64 and "a\tb" where "a" is 7 wide, the pieces are "a" at 0 and "b" at next(7) = 64;
// with step 0 the whole text is one piece.
std::vector<Piece> tabbedPieces(Dc& dc, const RealFont& rf, LPCWSTR s, size_t n, const Tabs& tabs,
                                LONG start) {
    std::vector<Piece> pieces;
    LONG x = start;
    size_t from = 0;
    for (;;) {
        size_t tab = from;
        while (tabs.step && tab < n && s[tab] != u'\t')
            ++tab;
        if (!tabs.step) tab = n;
        LONG w = plainWidth(dc, rf, s + from, tab - from);
        pieces.push_back({from, tab - from, x, w});
        x += w;
        if (tab >= n) break;
        x = tabs.next(x);
        from = tab + 1;
        // A trailing tab leaves an empty piece at its stop, so the measured width reaches that
        // stop.
        if (from == n) pieces.push_back({n, 0, x, 0});
        if (from >= n) break;
    }
    return pieces;
}

LONG widthOf(Dc& dc, const RealFont& rf, LPCWSTR s, size_t n, const Tabs& tabs) {
    if (!tabs.step) return plainWidth(dc, rf, s, n);
    std::vector<Piece> p = tabbedPieces(dc, rf, s, n, tabs, 0);
    // The right end of the last piece, so trailing tabs count up to their stop.
    return p.back().x + p.back().width;
}

// The pieces drawn from (x, y) on, the DC's text alignment set to top
// left; an opaque background also fills the room each tab leaves.
bool drawPieces(Dc& dc, LONG x, LONG y, LONG height, UINT options, const RECT* clip, LPCWSTR s,
                const std::vector<Piece>& pieces) {
    State& st = dc.st;
    UINT align = st.textAlign;
    // Pieces are placed by their top-left corner; the caller's alignment is put back once the
    // pieces are drawn, even after a failure.
    st.textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    bool ok = true;
    LONG end = x;
    for (const Piece& p : pieces) {
        // The first piece starts at `end`, so a gap is filled only where a tab moved the next
        // piece past the previous one's end.
        if (ok && st.bkMode == OPAQUE && x + p.x > end) {
            RECT gap{end, y, x + p.x, y + height};
            if (clip)
                gap = {std::max(gap.left, clip->left), std::max(gap.top, clip->top),
                       std::min(gap.right, clip->right), std::min(gap.bottom, clip->bottom)};
            if (gap.left < gap.right && gap.top < gap.bottom)
                ok = textOut(dc, gap.left, y, ETO_OPAQUE, &gap, s, 0, nullptr) != FALSE;
        }
        if (ok && p.count)
            ok = textOut(dc, x + p.x, y, options, clip, s + p.start, (UINT)p.count, nullptr) !=
                 FALSE;
        // Empty pieces draw nothing but still move `end` to their stop.
        end = x + p.x + p.width;
    }
    st.textAlign = align;
    return ok;
}

// The lines of the text: at line breaks unless DT_SINGLELINE, and with
// DT_WORDBREAK between words where a line would pass the rectangle's width.
std::vector<Line> breakLines(Dc& dc, const RealFont& rf, LPCWSTR text, size_t n, UINT format,
                             LONG maxWidth, const Tabs& tabs) {
    std::vector<Line> lines;
    size_t i = 0;
    // `i <= n` gives empty text one empty line, and a text ending in a break gets an empty last
    // line: "a\n" yields "a" and "".
    while (i <= n) {
        size_t end = i;
        if (format & DT_SINGLELINE)
            end = n;
        else
            while (end < n && text[end] != u'\n' && text[end] != u'\r')
                ++end;
        // One paragraph, broken into lines at spaces when asked.
        size_t s = i;
        while (true) {
            size_t e = end;
            if ((format & DT_WORDBREAK) && widthOf(dc, rf, text + s, e - s, tabs) > maxWidth) {
                size_t fit = s;
                for (size_t k = s; k < end; ++k)
                    if (text[k] == u' ' && widthOf(dc, rf, text + s, k - s, tabs) <= maxWidth)
                        fit = k;
                // A word wider than the line stands on a line of its own.
                if (fit == s)
                    while (fit < end && text[fit] != u' ')
                        ++fit;
                // The break space is left out of this line, and the spaces after it are skipped
                // before the next line starts.
                e = fit;
            }
            lines.push_back({s, e - s, widthOf(dc, rf, text + s, e - s, tabs)});
            if (e >= end) break;
            s = e;
            while (s < end && text[s] == u' ')
                ++s;
            // Spaces alone after a break make no extra line.
            if (s >= end) break;
        }
        if (end >= n) break;
        // "\r\n" is one break.
        i = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
        if (i > n) break;
    }
    return lines;
}

} // namespace

QOVA_API int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "DrawTextW", "%d 0x%X", count, format);
    if (!text || !rect || count < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(0);
    }
    size_t n = count == -1 ? length(text) : (size_t)count;
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    if (!rf) return call(0);
    TEXTMETRICW tm;
    textMetrics(*rf, tm);
    const LONG lineHeight = tm.tmHeight;
    const LONG dir = rf->yUp ? -1 : 1; // logical y of the next line
    // Expanded tabs stop every eight average characters from the line's start.
    Tabs tabs;
    // With an average character width of 7, stops fall every 56 units.
    if (format & DT_EXPANDTABS) tabs.step = 8 * std::max<LONG>(tm.tmAveCharWidth, 1);
    std::vector<Line> lines;
    if (!guarded([&] {
            // The width only matters with DT_WORDBREAK; any other bit leaves it unused.
            lines = breakLines(*dc, *rf, text, n, format, rect->right - rect->left, tabs);
            return true;
        }))
        return call(0);
    const LONG total = lineHeight * (LONG)lines.size();
    LONG top = rect->top;
    if (format & DT_SINGLELINE) {
        LONG room = (rect->bottom - rect->top) * dir;
        if (format & DT_VCENTER)
            top = rect->top + dir * ((room - lineHeight) / 2);
        else if (format & DT_BOTTOM)
            top = rect->bottom - dir * lineHeight;
    }
    // Measures without drawing: the rectangle becomes the widest line by the height of all lines,
    // and the vertical offset is not added to the answer.
    if (format & DT_CALCRECT) {
        LONG widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, l.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + dir * total;
        return call((int)total);
    }
    State& st = dc->st;
    UINT align = st.textAlign;
    st.textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    // Lines are clipped to the rectangle unless DT_NOCLIP.
    UINT options = format & DT_NOCLIP ? 0 : ETO_CLIPPED;
    bool ok = true;
    for (size_t i = 0; i < lines.size() && ok; ++i) {
        const Line& l = lines[i];
        LONG x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - l.width;
        LONG y = top + dir * lineHeight * (LONG)i;
        if (tabs.step)
            ok = guarded([&] {
                return drawPieces(*dc, x, y, lineHeight, options, rect, text + l.start,
                                  tabbedPieces(*dc, *rf, text + l.start, l.count, tabs, 0));
            });
        else
            ok = textOut(*dc, x, y, options, rect, text + l.start, (UINT)l.count, nullptr) != FALSE;
    }
    st.textAlign = align;
    if (!ok) return call(0);
    // The answer is the offset of the first line plus the lines' height: 42 + 16 = 58 in the
    // centred example.
    return call((int)((top - rect->top) * dir + total));
}

QOVA_API LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount,
                             const INT* stops, int origin) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "TabbedTextOutW", "%d %d %d %d", x, y, count, tabCount);
    if (count < 0 || (count && !text) || tabCount < 0 || (tabCount && !stops)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(0);
    }
    std::shared_ptr<RealFont> rf = fontOf(*dc);
    if (!rf) return call(0);
    TEXTMETRICW tm;
    textMetrics(*rf, tm);
    // No stops: one every eight average characters; one: every so many
    // units; more: at each, then every eight average characters. The stops
    // count from `origin`, the pieces are placed from x.
    Tabs tabs;
    tabs.step = 8 * std::max<LONG>(tm.tmAveCharWidth, 1);
    // A single stop that is not positive leaves the default step.
    if (tabCount == 1 && stops[0] > 0) tabs.step = stops[0];
    // Several stops are used as absolute values, sorted so Tabs::next finds the first beyond a
    // position.
    for (int i = 0; tabCount > 1 && i < tabCount; ++i)
        tabs.stops.push_back(std::abs(stops[i]));
    std::sort(tabs.stops.begin(), tabs.stops.end());
    LONG width = 0;
    const bool ok = guarded([&] {
        std::vector<Piece> pieces =
            tabbedPieces(*dc, *rf, text, (size_t)count, tabs, (LONG)x - (LONG)origin);
        for (Piece& p : pieces)
            p.x -= (LONG)x - (LONG)origin;
        width = pieces.back().x + pieces.back().width;
        return drawPieces(*dc, x, y, tm.tmHeight, 0, nullptr, text, pieces);
    });
    if (!ok) return call(0);
    // Width in the low word and line height in the high word, each cut to 16 bits.
    return call((LONG)MAKELONG((WORD)width, (WORD)tm.tmHeight));
}
