// The plain look of the built-in controls, painted on WM_PAINT through their
// window DCs: faces and edges in the system colours, the parent's
// WM_CTLCOLOR* brush and text colour behind text, the font WM_SETFONT set,
// disabled text in COLOR_GRAYTEXT, and WM_DRAWITEM for owner-drawn ones.
#include "user32_internal.h"
#include "win/gdi32.h"
#include "win/propsheet.h"

#include <algorithm>

namespace u32 {
namespace {

// Fills the rectangle with the system brush of a COLOR_* index.
void fill(HDC dc, const RECT& r, int colour) {
    FillRect(dc, &r, GetSysColorBrush(colour));
}

} // namespace

// Draws a solid triangle centred in r: way 0 points up, 1 right, 2 down, any other value left;
// grey when disabled.
void paintArrow(HDC dc, const RECT& r, int way, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The half-width is a quarter of the shorter side, at least 2: a 16 by 16 rectangle gives s =
    // 4, so an up arrow spans cx-4 to cx+4 across and cy-3 to cy+2 down.
    const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT p[3];
    switch (way) {
    case 0:
        p[0] = {cx - s, cy + s / 2}, p[1] = {cx + s, cy + s / 2}, p[2] = {cx, cy - s / 2 - 1};
        break;
    case 2:
        p[0] = {cx - s, cy - s / 2}, p[1] = {cx + s, cy - s / 2}, p[2] = {cx, cy + s / 2 + 1};
        break;
    case 1:
        p[0] = {cx - s / 2, cy - s}, p[1] = {cx - s / 2, cy + s}, p[2] = {cx + s / 2 + 1, cy};
        break;
    default:
        p[0] = {cx + s / 2, cy - s}, p[1] = {cx + s / 2, cy + s}, p[2] = {cx - s / 2 - 1, cy};
        break;
    }
    // The null pen leaves the triangle without an outline; the old brush and pen go back in
    // reverse order of selection.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ brush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    Polygon(dc, p, 3);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

// Fills the face in COLOR_BTNFACE, then a raised edge, or a sunken one while pushed.
void paintFace(HDC dc, RECT r, bool sunken) {
    fill(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

namespace {

// Asks the parent to paint the control through WM_DRAWITEM over its whole client rectangle;
// without a parent nothing is painted. The state adds ODS_DISABLED when enabledChain reports the
// control disabled and ODS_FOCUS when it holds the focus.
void ownerDraw(const Window& w, HDC dc, UINT type, UINT state) {
    if (!w.parent) return;
    DRAWITEMSTRUCT di{};
    di.CtlType = type;
    di.CtlID = (UINT)w.id;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState =
        state | (enabledChain(w) ? 0 : ODS_DISABLED) | (GetFocus() == w.handle ? ODS_FOCUS : 0);
    di.hwndItem = w.handle;
    di.hDC = dc;
    GetClientRect(w.handle, &di.rcItem);
    send(w.parent, WM_DRAWITEM, (WPARAM)w.id, reinterpret_cast<LPARAM>(&di));
}

void paintButton(const Window& w, HDC dc, const RECT& rc) {
    const UINT type = w.style & BS_TYPEMASK;
    // The button's own procedure answers and may destroy the button, so each send here is followed
    // by a find before w is used again.
    const LRESULT st = send(w.handle, BM_GETSTATE, 0, 0);
    if (!find(w.handle)) return;
    if (type == BS_OWNERDRAW) {
        ownerDraw(w, dc, ODT_BUTTON, (st & BST_PUSHED) ? ODS_SELECTED : 0);
        return;
    }
    const bool enabled = enabledChain(w);
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                       type == BS_AUTO3STATE;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        // The parent may set the DC's colours, but the face keeps the system button colours
        // whatever brush it answers.
        controlBrush(w, dc, WM_CTLCOLORBTN);
        RECT r = rc;
        // The default button gets a one-pixel frame and its face is inset by one pixel inside it.
        if (type == BS_DEFPUSHBUTTON) {
            // The default button's frame.
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        paintFace(dc, r, (st & BST_PUSHED) != 0);
        // Set after controlBrush so the text follows the enabled state even if the parent changed
        // the text colour.
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        plainText(dc, w.text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled, true);
        return;
    }
    HBRUSH back = controlBrush(w, dc, WM_CTLCOLORSTATIC);
    if (!find(w.handle)) return;
    if (type == BS_GROUPBOX) {
        // A frame under the middle of the caption's line; the inside is left
        // as the parent painted it.
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // The frame's top sits half a text height down, so the caption's line crosses it.
        RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!w.text.empty()) {
            RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            RECT measured = label;
            // DT_CALCRECT only measures. The patch behind the caption is 2 pixels wider on the
            // left and up to 4 on the right, clipped at the label, so the frame line is hidden
            // around the text.
            plainText(dc, w.text, measured, DT_SINGLELINE | DT_CALCRECT, enabled, false);
            measured.right = std::min(measured.right + 4, label.right);
            measured.left -= 2;
            FillRect(dc, &measured, back);
            plainText(dc, w.text, label, DT_SINGLELINE, enabled, true);
        }
        return;
    }
    // Other buttons fill their whole client area with the static brush; a type that is neither
    // check nor radio shows nothing more.
    FillRect(dc, &rc, back);
    if (!check && !radio) return;
    // The box or the circle, 13 pixels, at the left and in the middle.
    const int box = 13, top = (rc.top + rc.bottom - box) / 2;
    const RECT mark{rc.left, top, rc.left + box, top + box};
    const LRESULT state = send(w.handle, BM_GETCHECK, 0, 0);
    if (!find(w.handle)) return;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // The radio's dot is inset 4 pixels on each side, leaving a 5-pixel dot inside the 13-pixel
    // circle.
    if (radio) {
        Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (state == BST_CHECKED) {
            SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
        }
    } else {
        Rectangle(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (state == BST_INDETERMINATE) {
            // The indeterminate state shows a grey square inset 3 pixels, 7 pixels wide.
            RECT in{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3};
            fill(dc, in, COLOR_GRAYTEXT);
        } else if (state == BST_CHECKED) {
            // A tick two pixels thick.
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            const POINT tick[6] = {{mark.left + 3, mark.top + 6},  {mark.left + 5, mark.top + 8},
                                   {mark.left + 10, mark.top + 3}, {mark.left + 10, mark.top + 6},
                                   {mark.left + 5, mark.top + 11}, {mark.left + 3, mark.top + 9}};
            Polygon(dc, tick, 6);
        }
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // The label starts 4 pixels right of the 13-pixel mark.
    RECT label{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    plainText(dc, w.text, label, DT_VCENTER | DT_SINGLELINE, enabled, true);
}

void paintStatic(const Window& w, HDC dc, const RECT& rc) {
    const UINT type = w.style & SS_TYPEMASK;
    // A static with the sheet's tab id is drawn as property-sheet tabs when paintSheetTabs reports
    // it did; otherwise it paints as an ordinary static.
    if (w.id == IDC_PS_TABS && paintSheetTabs(w.handle, dc)) return;
    if (type == SS_OWNERDRAW) {
        ownerDraw(w, dc, ODT_STATIC, 0);
        return;
    }
    // Rectangles and frames take fixed system colours, with no text and no WM_CTLCOLORSTATIC to
    // the parent.
    switch (type) {
    case SS_BLACKRECT:
        fill(dc, rc, COLOR_WINDOWFRAME);
        return;
    case SS_GRAYRECT:
        fill(dc, rc, COLOR_BTNSHADOW);
        return;
    case SS_WHITERECT:
        fill(dc, rc, COLOR_WINDOW);
        return;
    case SS_BLACKFRAME:
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        return;
    case SS_ETCHEDFRAME: {
        RECT r = rc;
        DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
        return;
    }
    default:
        break;
    }
    HBRUSH back = controlBrush(w, dc, WM_CTLCOLORSTATIC);
    if (!find(w.handle)) return;
    FillRect(dc, &rc, back);
    const bool enabled = enabledChain(w);
    if (type == SS_ICON || type == SS_BITMAP) {
        HANDLE image = reinterpret_cast<HANDLE>(
            send(w.handle, STM_GETIMAGE, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, 0));
        // An icon static without an icon falls back to the cursor image it may hold.
        if (type == SS_ICON && !image)
            image = reinterpret_cast<HANDLE>(send(w.handle, STM_GETIMAGE, IMAGE_CURSOR, 0));
        if (!image || !find(w.handle)) return;
        if (type == SS_ICON) {
            ICONINFO ii{};
            int x = rc.left, y = rc.top;
            // The icon's size, read from its colour bitmap, is needed only to centre it;
            // GetIconInfo hands back bitmaps the caller deletes, so both are released.
            if (GetIconInfo(reinterpret_cast<HICON>(image), &ii)) {
                BITMAP bm{};
                GetObjectW(ii.hbmColor, sizeof bm, &bm);
                if (w.style & SS_CENTERIMAGE)
                    x = (rc.left + rc.right - bm.bmWidth) / 2,
                    y = (rc.top + rc.bottom - bm.bmHeight) / 2;
                DeleteObject(ii.hbmMask);
                DeleteObject(ii.hbmColor);
            }
            DrawIconEx(dc, x, y, reinterpret_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
        } else {
            BITMAP bm{};
            auto b = reinterpret_cast<HBITMAP>(image);
            if (!GetObjectW(b, sizeof bm, &bm)) return;
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, b);
            // Uncentred bitmaps go at the client's origin; centred, a 40-pixel bitmap in a
            // 100-pixel client starts at x = 30.
            const int x = (w.style & SS_CENTERIMAGE) ? (rc.left + rc.right - bm.bmWidth) / 2 : 0;
            const int y = (w.style & SS_CENTERIMAGE) ? (rc.top + rc.bottom - bm.bmHeight) / 2 : 0;
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    // The sunken edge is drawn on a copy; the text still uses the whole client rectangle.
    if (w.style & SS_SUNKEN) {
        RECT r = rc;
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    }
    // A static's text expands its tabs, as message boxes' texts need.
    UINT format = (type == SS_CENTER  ? DT_CENTER
                   : type == SS_RIGHT ? DT_RIGHT
                                      : DT_LEFT) |
                  DT_EXPANDTABS;
    // Left, centre and right statics wrap at words; SS_CENTERIMAGE instead gives one vertically
    // centred line.
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format |= DT_WORDBREAK;
    if (w.style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
    RECT r = rc;
    plainText(dc, w.text, r, format, enabled, !(w.style & SS_NOPREFIX));
}

void paintEdit(const Window& w, HDC dc, const RECT& rc) {
    const bool enabled = enabledChain(w);
    // Read-only and disabled edits ask for the static colours, as in Windows.
    const bool readOnly = (w.style & ES_READONLY) || !enabled;
    HBRUSH back = controlBrush(w, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (!find(w.handle)) return;
    RECT r = rc;
    FillRect(dc, &r, back);
    // A border or client edge takes 2 pixels on each side, then a further pixel of margin left and
    // right.
    if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE)) {
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        InflateRect(&r, -2, -2);
    }
    InflateRect(&r, -1, 0);
    std::u16string text = w.text;
    // A password shows one '*' per character.
    if (w.style & ES_PASSWORD) text.assign(text.size(), u'*');
    UINT format = (w.style & ES_CENTER) ? DT_CENTER : (w.style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
    format |= (w.style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    plainText(dc, text, r, format, enabled, false);
}

void paintScrollBar(const Window& w, HDC dc, const RECT& rc) {
    HBRUSH back = controlBrush(w, dc, WM_CTLCOLORSCROLLBAR);
    if (!find(w.handle)) return;
    FillRect(dc, &rc, back);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    send(w.handle, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    if (!find(w.handle)) return;
    const bool vert = (w.style & SBS_VERT) != 0, enabled = enabledChain(w);
    const int length = vert ? rc.bottom - rc.top : rc.right - rc.left;
    const int thick = vert ? rc.right - rc.left : rc.bottom - rc.top;
    // The arrow buttons are square at the bar's thickness but at most half its length, so both
    // fit: a bar 17 thick and 20 long gets buttons of 10.
    const int button = std::min(thick, length / 2);
    auto part = [&](int from, int to) {
        return vert ? RECT{rc.left, rc.top + from, rc.right, rc.top + to}
                    : RECT{rc.left + from, rc.top, rc.left + to, rc.bottom};
    };
    RECT first = part(0, button), last = part(length - button, length);
    paintFace(dc, first, false);
    paintFace(dc, last, false);
    paintArrow(dc, first, vert ? 0 : 3, enabled);
    paintArrow(dc, last, vert ? 2 : 1, enabled);
    // The thumb: its share of the track as the page is of the range.
    const int track = length - 2 * button;
    const long span = (long)si.nMax - si.nMin + 1;
    // No thumb when the track is under 8 pixels, the range is empty or the bar is disabled.
    if (track < 8 || span <= 0 || !enabled) return;
    // A page of 0 gives a thumb as long as the bar is thick. With a track of 100, range 0 to 99
    // and page 10, the thumb is 100 * 10 / 100 = 10; at position 45, room is 90, so it starts 90 *
    // 45 / 90 = 45 pixels into the track.
    const int thumb = std::clamp(si.nPage ? (int)((long)track * si.nPage / span) : thick,
                                 std::min(8, track), track);
    const long room = span - std::max<long>(si.nPage, 1);
    const int at = room > 0 ? (int)((long)(track - thumb) * (si.nPos - si.nMin) / room) : 0;
    RECT t = part(button + at, button + at + thumb);
    paintFace(dc, t, false);
}

void paintUpDown(const Window& w, HDC dc, const RECT& rc) {
    const bool horz = (w.style & UDS_HORZ) != 0, enabled = enabledChain(w);
    // The up-down is split in half: up and down arrows, or left and right with UDS_HORZ.
    RECT a = rc, b = rc;
    if (horz)
        a.right = b.left = (rc.left + rc.right) / 2;
    else
        a.bottom = b.top = (rc.top + rc.bottom) / 2;
    paintFace(dc, a, false);
    paintFace(dc, b, false);
    paintArrow(dc, a, horz ? 3 : 0, enabled);
    paintArrow(dc, b, horz ? 1 : 2, enabled);
}

} // namespace

// Sets transparent text and the kind's default text colour first, so the parent's handler can
// override both.
HBRUSH controlBrush(const Window& w, HDC dc, UINT message) {
    // The parent may set the DC's colours and answer its brush; without an
    // answer the system's for the kind of control.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX
                                     ? COLOR_WINDOWTEXT
                                     : COLOR_BTNTEXT));
    LRESULT brush = 0;
    HWND handle = w.handle;
    if (w.parent && find(w.parent))
        brush =
            send(w.parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(handle));
    // The parent's brush counts only when it is non-zero and the control survived the send.
    if (brush && find(handle)) return reinterpret_cast<HBRUSH>(brush);
    return GetSysColorBrush(
        message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
}

void plainText(HDC dc, const std::u16string& text, RECT& r, UINT format, bool enabled,
               bool prefixes) {
    std::u16string shown;
    shown.reserve(text.size());
    // "Sa&ve" shows "Save" and "&&" shows "&"; a lone '&' at the end stays. Without prefixes the
    // text is drawn as it is.
    for (size_t i = 0; i < text.size(); ++i) {
        // "&x" marks a mnemonic and shows "x"; "&&" shows one "&".
        if (prefixes && text[i] == u'&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i]);
    }
    // Grey overrides whatever text colour the caller or parent set.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, shown.c_str(), (int)shown.size(), &r, format);
}

// Returns the previous font for the caller to restore; SYSTEM_FONT when WM_SETFONT set none.
HGDIOBJ selectControlFont(const Window& w, HDC dc) {
    return SelectObject(dc, w.font ? (HGDIOBJ)w.font : GetStockObject(SYSTEM_FONT));
}

// Paints only windows of built-in classes, chosen by class name, and returns false for any other;
// the font is restored either way.
bool paintBuiltin(HWND window, HDC dc) {
    WindowPtr w = find(window);
    if (!w || !w->cls->builtin) return false;
    RECT rc;
    GetClientRect(window, &rc);
    HGDIOBJ font = selectControlFont(*w, dc);
    bool painted = true;
    if (isClass(*w, u"Button"))
        paintButton(*w, dc, rc);
    else if (isClass(*w, u"Static"))
        paintStatic(*w, dc, rc);
    else if (isClass(*w, u"Edit"))
        paintEdit(*w, dc, rc);
    else if (isClass(*w, u"ScrollBar"))
        paintScrollBar(*w, dc, rc);
    else if (isClass(*w, u"msctls_updown32"))
        paintUpDown(*w, dc, rc);
    else
        painted = false;
    SelectObject(dc, font);
    return painted;
}

} // namespace u32
