#include "qpr_listing.h"

#include "wide_text.h"

#include "standin/sheets.h"
#include "win/propsheet.h"
#include "win/user32.h"

#include <cstdio>

namespace qprops {
namespace {

std::string classOf(const STANDIN_WINDOW_INFO& info) {
    return qinst::toUtf8(info.className);
}

bool isClass(const STANDIN_WINDOW_INFO& info, const char16_t* name) {
    return std::u16string(info.className) == name;
}

// Only the button-type bits of the style are compared, so BS_PUSHBUTTON and any type not named
// here read as a push button.
std::string buttonKind(DWORD style) {
    switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
        return "default push button";
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return "check box";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return "radio button";
    case BS_3STATE:
    case BS_AUTO3STATE:
        return "3-state box";
    case BS_GROUPBOX:
        return "group box";
    case BS_OWNERDRAW:
        return "owner-drawn button";
    default:
        return "push button";
    }
}

// The button types that carry a check state; for the others no check word is printed.
bool hasCheck(DWORD style) {
    const DWORD t = style & BS_TYPEMASK;
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON ||
           t == BS_AUTORADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE;
}

// Any state other than checked or indeterminate, including values outside the BST_* set, reads as
// unchecked.
std::string checkWord(UINT check) {
    return check == BST_CHECKED         ? "checked"
           : check == BST_INDETERMINATE ? "indeterminate"
                                        : "unchecked";
}

// The items of a list or combo, the selected ones marked, cut after
// kItemsShown.
void listItems(HWND control, std::vector<std::string>& lines) {
    STANDIN_LIST_ITEM item{};
    size_t n = 0;
    for (; Standin_ListItem(control, n, &item); ++n)
        if (n < kItemsShown)
            lines.push_back("  item " + std::to_string(n) + " " +
                            quoted(std::u16string(item.text)) + (item.selected ? " *" : ""));
    if (n > kItemsShown) lines.push_back("  ... " + std::to_string(n - kItemsShown) + " more");
}

// A text of the stand-in's tree or list-view dump, a line each.
template <class Dump>
void dumpLines(HWND control, Dump dump, const char* prefix, std::vector<std::string>& lines) {
    // The first call, with no buffer, gives the length; one extra slot holds the terminator, and
    // the second call's return trims the string to what was written.
    std::u16string text(dump(control, nullptr, 0) + 1, u'\0');
    text.resize(dump(control, text.data(), text.size()));
    size_t at = 0;
    size_t shown = 0, total = 0;
    while (at < text.size()) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(at, end - at);
        at = end + 1;
        ++total;
        // Up to five times kItemsShown lines (100) are printed; the rest are only counted for the
        // "... N more" line.
        if (shown == kItemsShown * 5) continue;
        ++shown;
        // Tabs between columns become '|' so a row reads as one line.
        for (char16_t& c : line)
            if (c == u'\t') c = u'|';
        lines.push_back(std::string("  ") + prefix + " " + qinst::toUtf8(line));
    }
    if (total > shown) lines.push_back("  ... " + std::to_string(total - shown) + " more");
}

// One line describing a control; lines for its items, nodes or rows go into `more` so the caller
// can put them right under it.
std::string controlLine(const STANDIN_WINDOW_INFO& info, std::vector<std::string>& more) {
    const HWND w = info.window;
    std::string line = "control " + std::to_string(info.id) + " " + classOf(info);
    line += info.visible ? " visible" : " hidden";
    line += info.enabled ? " enabled" : " disabled";
    if (info.focused) line += " focused";
    // Built for every class, but only buttons, edits, combos and the fallback append it; list
    // boxes, scroll bars, up-downs, trees and list views show no text.
    const std::string text = " text " + quoted(windowText(w));
    if (isClass(info, u"Button")) {
        line += " (";
        line += buttonKind(info.style);
        line += ")";
        line += text;
        if (hasCheck(info.style)) {
            line += " ";
            line += checkWord(info.check);
        }
    } else if (isClass(info, u"Edit")) {
        line += text + " limit " +
                std::to_string((unsigned long)SendMessageW(w, EM_GETLIMITTEXT, 0, 0));
        if (info.style & ES_READONLY) line += " read-only";
    } else if (isClass(info, u"ListBox")) {
        // A negative result (no selection) prints as "none".
        const LRESULT sel = SendMessageW(w, LB_GETCURSEL, 0, 0);
        line += " items " + std::to_string((long)SendMessageW(w, LB_GETCOUNT, 0, 0)) +
                " selection " + (sel < 0 ? std::string("none") : std::to_string((long)sel));
        listItems(w, more);
    } else if (isClass(info, u"ComboBox")) {
        const LRESULT sel = SendMessageW(w, CB_GETCURSEL, 0, 0);
        line += text + " items " + std::to_string((long)SendMessageW(w, CB_GETCOUNT, 0, 0)) +
                " selection " + (sel < 0 ? std::string("none") : std::to_string((long)sel));
        listItems(w, more);
    } else if (isClass(info, u"ScrollBar")) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        // If the scroll information cannot be read, the line just lacks the position part.
        if (GetScrollInfo(w, SB_CTL, &si))
            line += " pos " + std::to_string(si.nPos) + " range " + std::to_string(si.nMin) +
                    " to " + std::to_string(si.nMax) + " page " + std::to_string(si.nPage);
    } else if (isClass(info, UPDOWN_CLASSW)) {
        int low = 0, high = 0;
        // The 32-bit range message fills both ends through the pointers passed as WPARAM and
        // LPARAM.
        SendMessageW(w, UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
        line += " pos " + std::to_string((int)SendMessageW(w, UDM_GETPOS32, 0, 0)) + " range " +
                std::to_string(low) + " to " + std::to_string(high);
    } else if (isClass(info, WC_TREEVIEWW)) {
        dumpLines(w, Standin_TreeText, "node", more);
    } else if (isClass(info, WC_LISTVIEWW)) {
        dumpLines(w, Standin_ListViewText, "row", more);
    } else {
        line += text;
    }
    return line;
}

// Null for ids not listed here, which messageBoxLine reports as an unknown button, or as a failed
// box when the id is 0.
const char* answerName(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    case IDTRYAGAIN:
        return "Try Again";
    case IDCONTINUE:
        return "Continue";
    default:
        return nullptr;
    }
}

// Masked to the MB_* button group; any group not matched here falls to the last set.
const char* buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return "OK";
    case MB_OKCANCEL:
        return "OK Cancel";
    case MB_ABORTRETRYIGNORE:
        return "Abort Retry Ignore";
    case MB_YESNOCANCEL:
        return "Yes No Cancel";
    case MB_YESNO:
        return "Yes No";
    case MB_RETRYCANCEL:
        return "Retry Cancel";
    default:
        return "Cancel Try Again Continue";
    }
}

} // namespace

// Works byte by byte on UTF-8, so bytes of 0x80 and above pass through and multibyte characters
// survive; only ASCII control bytes and DEL become \xHH, e.g. byte 0x1B gives \x1B.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += (char)c;
            }
        }
    }
    return out + "\"";
}

std::string quoted(const std::u16string& text) {
    return quoted(qinst::toUtf8(text));
}

std::u16string windowText(HWND window) {
    const int n = GetWindowTextLengthW(window);
    if (n <= 0) return {};
    // The buffer is capped at 32767 characters plus the terminator; a GetWindowTextW that returns
    // 0 or less leaves an empty string rather than a negative size.
    std::u16string text((size_t)std::min(n, 32767) + 1, u'\0');
    text.resize((size_t)std::max(0, GetWindowTextW(window, text.data(), (int)text.size())));
    return text;
}

HWND actingWindow(const Frame& frame) {
    // Only a sheet has pages; if it reports no current page, the sheet window itself is used.
    if (frame.kind != STANDIN_MODAL_SHEET) return frame.window;
    HWND page = (HWND)SendMessageW(frame.window, PSM_GETCURRENTPAGEHWND, 0, 0);
    return page ? page : frame.window;
}

std::string frameName(const Frame& f) {
    const std::string caption = quoted(windowText(f.window));
    switch (f.kind) {
    case STANDIN_MODAL_SHEET:
        return "the sheet " + caption;
    case STANDIN_MODAL_MESSAGEBOX:
        return "the message box " + caption;
    case STANDIN_MODAL_COLOR:
        return "the colour dialog " + caption;
    case STANDIN_MODAL_FILE:
        return "the file dialog " + caption;
    default:
        // The template id is added only when nonzero.
        return "the dialog " + caption +
               (f.templateId ? " (template " + std::to_string(f.templateId) + ")" : "");
    }
}

std::vector<std::string> listWindow(const Frame& f) {
    std::vector<std::string> lines;
    const std::string caption = quoted(windowText(f.window));
    switch (f.kind) {
    case STANDIN_MODAL_SHEET: {
        lines.push_back("sheet " + caption);
        const int current = Standin_SheetCurrent(f.window);
        const WCHAR* title = nullptr;
        for (int i = 0; Standin_SheetTab(f.window, i, &title); ++i)
            lines.push_back("  page " + std::to_string(i + 1) + " " +
                            quoted(std::u16string(title ? title : u"")) +
                            (i == current ? " *" : ""));
        break;
    }
    case STANDIN_MODAL_MESSAGEBOX:
        lines.push_back("message box " + caption);
        break;
    case STANDIN_MODAL_COLOR:
        lines.push_back("colour dialog " + caption);
        break;
    case STANDIN_MODAL_FILE:
        lines.push_back("file dialog " + caption);
        break;
    default:
        // As in frameName, the template id appears only when nonzero.
        lines.push_back("dialog " + caption +
                        (f.templateId ? " template " + std::to_string(f.templateId) : ""));
        break;
    }
    const HWND in = actingWindow(f);
    STANDIN_WINDOW_INFO info{};
    // Controls are read from index 1 on; actOnControl reads index 0 for the state of the window
    // passed itself.
    for (size_t i = 1; Standin_WindowInfo(in, i, &info); ++i) {
        std::vector<std::string> more;
        lines.push_back(controlLine(info, more));
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

std::string messageBoxLine(const STANDIN_MESSAGEBOX& box) {
    // oneLine flattens the box text so the whole report stays on one output line.
    const std::string line = qinst::oneLine(box.text);
    const char* answer = answerName(box.answer);
    // A null caption prints as an empty quoted string.
    return "message " + quoted(std::string(box.caption ? qinst::toUtf8(box.caption) : "")) + " " +
           quoted(line) + " buttons " + buttonsOf(box.type) + " answered " +
           (answer            ? answer
            : box.answer == 0 ? "none (the box failed)"
                              : "an unknown button");
}

std::string shellCallLine(const STANDIN_SHELLCALL& call) {
    // A null WCHAR pointer becomes an empty quoted string.
    auto text = [](const WCHAR* s) { return quoted(std::string(s ? qinst::toUtf8(s) : "")); };
    std::string line = "shell " + text(call.verb) + " " + text(call.file);
    // Parameters and directory appear only when present and non-empty.
    if (call.parameters && *call.parameters) line += " parameters " + text(call.parameters);
    if (call.directory && *call.directory) line += " directory " + text(call.directory);
    // The shell's result is printed as a signed number.
    return line + " answered " + std::to_string((long long)call.result);
}

} // namespace qprops
