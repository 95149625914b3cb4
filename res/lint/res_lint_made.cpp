// A made dialog's controls and the places of its labels.
#include "res_lint_made.h"

#include "win/resources.h"

#include <algorithm>

namespace reslint::made {

namespace {

// Returns FALSE for every message, so nothing of the lint's own runs inside the dialog and only
// the dialog manager's defaults decide how its controls come out.
INT_PTR quietProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

} // namespace

// The pointer is captured but the template bytes are not, so the memory it points to must outlive
// every call of the returned Make.
Make fromTemplate(const void* data) {
    return [data](HWND host) {
        return CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(data), host,
                                          quietProc, 0);
    };
}

// Each call loads the template by its numeric id from the module's resources; MAKEINTRESOURCEW
// turns the number into the name form the call takes.
Make fromModule(HMODULE module, int dialog) {
    return [module, dialog](HWND host) {
        return CreateDialogParamW(module, MAKEINTRESOURCEW(dialog), host, quietProc, 0);
    };
}

std::vector<std::string> inHost(
    const Make& make, int dialog,
    const std::function<void(HWND d, const std::string& where, std::vector<std::string>& problems)>&
        check) {
    std::vector<std::string> problems;
    const std::string where = "template " + std::to_string(dialog);
    // The host is a hidden 400 by 400 popup of the standard dialog class, with no owner.
    HWND host = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                                nullptr, nullptr);
    // The dialog is made even when the host could not be created; d goes first, while its host
    // still exists, and only a host that was created is destroyed after it.
    if (HWND d = make(host)) {
        check(d, where, problems);
        DestroyWindow(d);
    } else {
        problems.push_back(where + ": cannot be created");
    }
    if (host) DestroyWindow(host);
    return problems;
}

std::vector<Child> childrenOf(HWND d) {
    std::vector<Child> out;
    // Mapping through the dialog's font turns bottom into the pixel height of 14 dialog units,
    // used below to cut each combo box to its closed field.
    RECT field{0, 0, 0, 14}; // a combo's closed field is 14 units high
    MapDialogRect(d, &field);
    // Walks the direct children in z-order from the first; children of children are not visited.
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        Child k;
        k.id = GetDlgCtrlID(c);
        WCHAR buf[256] = {};
        GetClassNameW(c, buf, 64);
        k.cls = buf;
        // Cleared so that a control whose text is not written here ends with an empty text rather
        // than keeping the class name still in buf.
        buf[0] = 0;
        GetWindowTextW(c, buf, 256);
        k.text = buf;
        k.style = (DWORD)GetWindowLongW(c, GWL_STYLE);
        RECT r{};
        GetWindowRect(c, &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        // GetWindowRect gives screen coordinates; mapping both corners into d makes r relative to
        // the dialog's client area.
        MapWindowPoints(nullptr, d, corners, 2);
        k.r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        // A combo box's window rect includes its drop-down list; capping the bottom at top plus
        // the field height keeps only the closed field, so the list does not count as overlapping
        // the controls under it.
        if (qova_res::sameName(k.cls.c_str(), u"ComboBox"))
            k.r.bottom = std::min(k.r.bottom, k.r.top + field.bottom);
        out.push_back(std::move(k));
    }
    return out;
}

bool holdsOthers(const Child& c) {
    // Of buttons only group boxes hold others; of statics, the black, gray and white frames (a
    // contiguous range of static types) and the etched frame.
    if (qova_res::sameName(c.cls.c_str(), u"Button")) return (c.style & BS_TYPEMASK) == BS_GROUPBOX;
    if (!qova_res::sameName(c.cls.c_str(), u"Static")) return false;
    DWORD type = c.style & SS_TYPEMASK;
    return (type >= SS_BLACKFRAME && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME;
}

bool isLabel(const Child& c) {
    if (!qova_res::sameName(c.cls.c_str(), u"Static")) return false;
    std::u16string t = c.text;
    // Only trailing spaces are dropped, so "Name: " is a label while "Name" and "Name:x" are not;
    // an empty or all-space text never is.
    while (!t.empty() && t.back() == u' ')
        t.pop_back();
    return !t.empty() && t.back() == u':';
}

bool isPushButton(const Child& c) {
    if (!qova_res::sameName(c.cls.c_str(), u"Button")) return false;
    DWORD type = c.style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

int besideOf(HWND d, const std::vector<Child>& kids, size_t label,
             const std::function<bool(int id)>& away) {
    // "Just right of" and "just under": within 8 and 6 dialog units.
    RECT gap{0, 0, 8, 6};
    // The 8 by 6 dialog-unit reach becomes pixels through the dialog's own font, the same units as
    // the children's rects.
    MapDialogRect(d, &gap);
    const RECT& l = kids[label].r;
    int right = -1, under = -1;
    // Starting one past the reach and keeping only strictly smaller gaps admits gaps from 0 up to
    // the reach inclusive, and among equal gaps keeps the earliest child.
    long rightGap = gap.right + 1, underGap = gap.bottom + 1;
    for (size_t i = 0; i < kids.size(); ++i) {
        const RECT& c = kids[i].r;
        if (i == label || holdsOthers(kids[i]) || away(kids[i].id)) continue;
        // Rows and columns overlap only when the ranges truly intersect; edges that merely touch
        // do not count.
        bool sameRow = l.top < c.bottom && c.top < l.bottom;
        bool sameColumn = l.left < c.right && c.left < l.right;
        if (sameRow && c.left >= l.right && c.left - l.right < rightGap) {
            rightGap = c.left - l.right;
            right = (int)i;
        }
        if (sameColumn && c.top >= l.bottom && c.top - l.bottom < underGap) {
            underGap = c.top - l.bottom;
            under = (int)i;
        }
    }
    if (right < 0) return under;
    if (under < 0) return right;
    // With both found the smaller gap wins and a tie goes right: right 4 px and under 4 px away
    // returns the right one, under 3 px returns the under one.
    return underGap < rightGap ? under : right;
}

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        // One byte below 0x80, two below 0x800, otherwise three; 0xE9 becomes 0xC3 0xA9, since
        // 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | (0xE9 & 0x3F) is 0xA9.
        if (c < 0x80) {
            out.push_back((char)c);
        } else if (c < 0x800) {
            out.push_back((char)(0xC0 | (c >> 6)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        } else {
            out.push_back((char)(0xE0 | (c >> 12)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace reslint::made
