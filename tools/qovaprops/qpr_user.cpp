#include "qpr_user.h"

#include "qp_job.h"
#include "qp_output.h"
#include "wide_text.h"

#include "standin/sheets.h"
#include "win/kernel32.h"
#include "win/propsheet.h"
#include "win/user32.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qprops {
namespace {

// A window counts as open only while it exists and is visible, so one that is hidden ends its
// drive loop as a closed one would.
bool isOpen(HWND window) {
    return IsWindow(window) && IsWindowVisible(window);
}

std::u16string className(HWND window) {
    WCHAR name[64] = {};
    const int n = GetClassNameW(window, name, 64);
    // A failed GetClassNameW gives an empty name; longer names are cut to 63 characters.
    return std::u16string(name, n > 0 ? (size_t)n : 0);
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c;
}

// Case folding covers only ASCII A to Z; other letters must match exactly.
bool sameNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The items of a tree in the order its listing shows them: depth first.
void treeItems(HWND tree, HTREEITEM item, std::vector<HTREEITEM>& out) {
    // Each item is followed by all its descendants before its next sibling; an item without
    // children gets null from TVGN_CHILD, which ends the inner call at once.
    for (; item; item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
        out.push_back(item);
        treeItems(tree, (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item),
                  out);
    }
}

std::u16string treeItemText(HWND tree, HTREEITEM item) {
    WCHAR text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 256;
    // A failed read gives an empty text; the last slot is zeroed so a full buffer is still
    // terminated.
    if (!SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv)) return {};
    text[255] = 0;
    return text;
}

// The child of `dialog` with the id, or null; a probe, so unlike GetDlgItem
// it leaves nothing in the stand-in's miss log when there is none.
HWND childWithId(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == id) return child;
    return nullptr;
}

// The push button Enter presses in `dialog`: the one DM_SETDEFID named, else
// the visible default push button of its template; null without one.
HWND defaultButton(HWND dialog) {
    // DM_GETDEFID puts DC_HASDEFID in the high word when an id is set; if no child has that id,
    // the search falls back to the button style.
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID)
        if (HWND named = childWithId(dialog, LOWORD(def))) return named;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // The style's low four bits hold the button type, so only a true default push button
        // matches.
        if (className(child) == u"Button" && (style & 0x0F) == BS_DEFPUSHBUTTON &&
            IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

// Compares the last four characters ignoring case, so a snap name "a.PNG" is kept as it is while
// "a" becomes "a.png".
bool endsInPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = (char)std::tolower((unsigned char)c);
    return end == ".png";
}

} // namespace

// Numbers are zero-padded to three digits, or to the width of the action count if that is wider;
// number 0 is the window as it opened, so with 12 actions it gives "000-open.png", and action 7
// starts "007-", and with 1500 actions "0007-".
std::string actionSnapshotName(size_t number, size_t count, Verb verb) {
    std::string digits = std::to_string(number);
    const size_t width = std::max<size_t>(3, std::to_string(count).size());
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits + "-" + (number ? verbName(verb) : "open") + ".png";
}

User::User(std::vector<Action> actions, Snapshots snapshots, std::ostream& out, std::ostream& err)
    : actions_(std::move(actions)), out_(out), err_(err), snapshots_(std::move(snapshots)) {
    // Reports that already exist count as printed, so printReports shows only the boxes and shell
    // calls that come after.
    boxesPrinted_ = Standin_MessageBoxCount();
    shellPrinted_ = Standin_ShellCallCount();
}

User::~User() {
    Standin_SetModalScript(nullptr, nullptr);
}

void User::start() {
    Standin_SetModalScript(&User::script, this);
}

void User::script(HWND window, const STANDIN_MODAL_INFO* info, void* context) {
    auto* user = static_cast<User*>(context);
    if (!user || !info) return;
    user->drive(Frame{window, info->kind, info->templateId});
}

void User::drive(const Frame& frame) {
    open_.push_back(frame);
    // Only the first window on the stack takes the opening snapshot and decides closed_; nested
    // windows use the same action list.
    const bool outermost = open_.size() == 1;
    // The action after which this window was no longer open; it tells how the outermost window
    // ended.
    const Action* closedBy = nullptr;
    // The window as it opened, or after the action that opened it.
    if (snapshots_.each && outermost && next_ == 0)
        snapshot(frame.window, actionSnapshotName(0, actions_.size(), Verb::kList),
                 "the snapshot of " + frameName(frame) + " as it opened");
    else
        snapshotAfter(frame);
    // next_ is shared with nested drives, so actions used up by an inner window are not repeated
    // here after it closes.
    while (!stopped_ && isOpen(frame.window) && next_ < actions_.size()) {
        const Action& a = actions_[next_++];
        const bool ok = act(a, frame);
        printReports();
        if (!ok) break;
        if (!isOpen(frame.window)) closedBy = &a;
        // A window that closed leaves the snapshot to the one it returns to.
        else if (!snapshotAfter(frame))
            break;
    }
    // Reached when the actions ran out with the window still open; the listing is printed at most
    // once per User and is skipped when the last action was a list, which already showed it.
    if (isOpen(frame.window) && !stopped_) {
        // Nothing more to do here: shown as it is left, then declined.
        if (!listedAtEnd_ && (next_ == 0 || actions_[next_ - 1].verb != Verb::kList))
            for (const std::string& line : listWindow(frame))
                out_ << line << "\n";
        listedAtEnd_ = true;
        err_ << "qovaprops: the actions ended with " << frameName(frame)
             << " open; it is declined (Cancel)\n";
    }
    // No closing action means the window was left open and declined; closing by any verb other
    // than ok or cancel, such as a click, counts as closed by the interface.
    if (outermost)
        closed_ = !closedBy                         ? Closed::kDeclined
                  : closedBy->verb == Verb::kOk     ? Closed::kOk
                  : closedBy->verb == Verb::kCancel ? Closed::kCancelled
                                                    : Closed::kByInterface;
    open_.pop_back();
}

std::string User::where(const Action& a) const {
    std::string w = "action " + quoted(a.words);
    if (a.line) w += " on line " + std::to_string(a.line);
    return w;
}

bool User::refuse(const Action& a, const std::string& why) {
    stopped_ = true;
    err_ << "qovaprops: " << where(a) << " refused: " << why << "\n";
    return false;
}

std::string User::loggedReason(size_t from) const {
    std::string reason;
    const size_t count = Standin_User32LogCount(nullptr);
    // Scans log entries from `from` on and keeps the last "refused" one, cut after its first ": ";
    // e.g. "click on X: disabled" gives "disabled". Empty when the action logged no refusal.
    for (size_t i = from; i < count; ++i) {
        const char* kind = nullptr;
        const WCHAR* text = nullptr;
        if (!Standin_User32LogEntry(i, &kind, &text) || !kind || std::strcmp(kind, "refused") ||
            !text)
            continue;
        // "<action> on <window>: <why>"
        const std::string t = qinst::toUtf8(text);
        const size_t cut = t.find(": ");
        reason = cut == std::string::npos ? t : t.substr(cut + 2);
    }
    return reason;
}

bool User::snapshot(HWND window, const std::string& name, const std::string& what) {
    const std::string path = snapshots_.dir + "/" + name;
    // Under a temporary name of its own, renamed into place: nothing outside
    // the directory is written through a link there, and a PNG that fails
    // leaves no part of itself.
    qp::JobOutput file;
    std::string error;
    // A failing create leaves its message in error; last-error is cleared before the snapshot so a
    // stale code is not reported, and keep may also report through error.
    if (file.create(path, error)) {
        SetLastError(0);
        if (!Standin_SnapshotWindow(window, file.path().c_str()))
            error = path + " could not be written (" + qp::errorText(GetLastError()) + ")";
        else
            file.keep(error);
    }
    if (error.empty()) return true;
    // Any snapshot failure stops all further actions.
    stopped_ = true;
    err_ << "qovaprops: " << what << ": " << error << "\n";
    return false;
}

bool User::snapshotAfter(const Frame& frame) {
    // Each action is pictured at most once: snapped_ holds the highest action pictured, so a
    // parent resuming after a nested window does not picture the same action again.
    if (!snapshots_.each || next_ == 0 || snapped_ >= next_ || stopped_) return true;
    snapped_ = next_;
    const Action& a = actions_[next_ - 1];
    return snapshot(frame.window, actionSnapshotName(next_, actions_.size(), a.verb),
                    "the snapshot after " + where(a));
}

void User::printReports() {
    // The counters move past entries that cannot be fetched, so such an entry is skipped, not
    // retried.
    STANDIN_MESSAGEBOX box{};
    for (; boxesPrinted_ < Standin_MessageBoxCount(); ++boxesPrinted_)
        if (Standin_GetMessageBox(boxesPrinted_, &box)) out_ << messageBoxLine(box) << "\n";
    STANDIN_SHELLCALL call{};
    for (; shellPrinted_ < Standin_ShellCallCount(); ++shellPrinted_)
        if (Standin_GetShellCall(shellPrinted_, &call)) out_ << shellCallLine(call) << "\n";
}

void User::finish() {
    printReports();
    // Leftover actions are reported unless a refusal already stopped the run; closed_ tells
    // whether any window opened at all.
    if (next_ < actions_.size() && !stopped_) {
        const size_t left = actions_.size() - next_;
        err_ << "qovaprops: "
             << (left == 1 ? std::string("1 action") : std::to_string(left) + " actions")
             << " (from " << quoted(actions_[next_].words) << ") not done: "
             << (closed_ == Closed::kNotOpened ? "no window opened" : "the windows had closed")
             << "\n";
    }
    // The boxes shown since the first answer was queued; answers beyond that number were never
    // used, e.g. three answers and one box give "2 answers found no message box".
    const size_t boxes = Standin_MessageBoxCount() - boxesBeforeAnswers_;
    if (answersQueued_ > boxes) {
        const size_t unused = answersQueued_ - boxes;
        err_ << "qovaprops: " << unused << (unused == 1 ? " answer" : " answers")
             << " found no message box\n";
    }
    // What is still queued must not answer a box of another run.
    Standin_ResetMessageBoxes();
    // Counting starts over after the reset.
    boxesPrinted_ = 0;
    answersQueued_ = 0;
}

bool User::press(const Action& a, const Frame& f, int sheetButton, int id) {
    // The log position before pressing, so loggedReason reads only what this press caused.
    const size_t from = Standin_User32LogCount(nullptr);
    if (f.kind == STANDIN_MODAL_SHEET) {
        // A sheet takes the button by its PSBTN_* code; other windows need a control id, which
        // apply (0) lacks.
        if (Standin_SheetPress(f.window, sheetButton)) return true;
        const std::string why = loggedReason(from);
        return refuse(a,
                      why.empty() ? frameName(f) + " has no such button" : "the button is " + why);
    }
    if (!id) return refuse(a, frameName(f) + " is not a property sheet");
    HWND button = childWithId(f.window, id);
    // A dialog whose buttons have ids of their own is closed as the keys
    // close it: OK is its default push button (Enter), Cancel the Escape
    // key's IDCANCEL.
    if (!button && id == IDOK) button = defaultButton(f.window);
    // Escape is used only for plain dialogs; message boxes, colour and file dialogs need a control
    // with the id.
    if (!button && id == IDCANCEL && f.kind == STANDIN_MODAL_DIALOG) {
        if (Standin_Key(f.window, VK_ESCAPE, FALSE)) return true;
        const std::string why = loggedReason(from);
        return refuse(a, "the Escape key is " + (why.empty() ? std::string("refused") : why));
    }
    if (!button)
        return refuse(a, frameName(f) + " has no " + (id == IDOK ? "OK" : "Cancel") + " button");
    if (Standin_Click(button)) return true;
    const std::string why = loggedReason(from);
    return refuse(a, "the button is " + (why.empty() ? std::string("out of reach") : why));
}

bool User::act(const Action& a, const Frame& f) {
    switch (a.verb) {
    case Verb::kList:
        for (const std::string& line : listWindow(f))
            out_ << line << "\n";
        return true;
    case Verb::kSnap: {
        // The name gets ".png" unless it already ends with it, in any case.
        const std::string name = endsInPng(a.text) ? a.text : a.text + ".png";
        if (!snapshot(f.window, name, where(a))) return false;
        // What was pictured, at the window's size, for whoever checks it.
        RECT r{};
        GetWindowRect(f.window, &r);
        // The size is the outer window rectangle, frame included.
        out_ << "snapshot " << quoted(name) << " of " << frameName(f) << " " << r.right - r.left
             << " x " << r.bottom - r.top << "\n";
        return true;
    }
    case Verb::kOk:
        return press(a, f, PSBTN_OK, IDOK);
    case Verb::kApply:
        return press(a, f, PSBTN_APPLYNOW, 0);
    case Verb::kCancel:
        return press(a, f, PSBTN_CANCEL, IDCANCEL);
    case Verb::kAnswer: {
        // These windows have real buttons, found by the ID* code the answer gives.
        if (f.kind == STANDIN_MODAL_MESSAGEBOX || f.kind == STANDIN_MODAL_COLOR ||
            f.kind == STANDIN_MODAL_FILE) {
            HWND button = GetDlgItem(f.window, a.code);
            if (!button) return refuse(a, frameName(f) + " has no such button");
            const size_t from = Standin_User32LogCount(nullptr);
            if (Standin_Click(button)) return true;
            return refuse(a, "the button is " + loggedReason(from));
        }
        // Kept for the next message box, which may come without an owner
        // and so without a window of its own.
        if (!answersQueued_) boxesBeforeAnswers_ = Standin_MessageBoxCount();
        ++answersQueued_;
        const int answer = a.code;
        Standin_QueueMessageBoxAnswers(&answer, 1);
        return true;
    }
    case Verb::kPage: {
        if (f.kind != STANDIN_MODAL_SHEET)
            return refuse(a, frameName(f) + " is not a property sheet");
        int index = -1;
        const WCHAR* title = nullptr;
        if (a.hasNumber) {
            // Page numbers run from 1; a number with no such tab leaves index at -1 and is refused
            // below.
            if (Standin_SheetTab(f.window, (int)a.number - 1, &title)) index = (int)a.number - 1;
        } else {
            const std::u16string want = qinst::toWide(a.text);
            // Titles are compared ignoring ASCII case, and the first match wins.
            for (int i = 0; index < 0 && Standin_SheetTab(f.window, i, &title); ++i)
                if (title && sameNoCase(title, want)) index = i;
        }
        if (index < 0)
            return refuse(a, frameName(f) + " has no page " +
                                 (a.hasNumber ? std::to_string(a.number) : quoted(a.text)));
        const int before = Standin_SheetCurrent(f.window);
        const size_t from = Standin_User32LogCount(nullptr);
        if (Standin_SheetSelect(f.window, index)) return true;
        const std::string why = loggedReason(from);
        // A refusal with a logged reason fails the action; without one the current page would not
        // let go, which is reported as a warning and the actions go on.
        if (!why.empty()) return refuse(a, why);
        // The page's own decision: it keeps the sheet on itself.
        const WCHAR* kept = nullptr;
        Standin_SheetTab(f.window, before, &kept);
        err_ << "qovaprops: " << where(a) << ": the page "
             << quoted(std::u16string(kept ? kept : u"")) << " kept the sheet on itself\n";
        return true;
    }
    default:
        return actOnControl(a, f);
    }
}

bool User::actOnControl(const Action& a, const Frame& f) {
    const HWND in = actingWindow(f);
    // The control is looked for in the current page first, then in the sheet window itself.
    HWND c = GetDlgItem(in, a.id);
    if (!c && in != f.window) c = GetDlgItem(f.window, a.id);
    const std::string control = "control " + std::to_string(a.id);
    if (!c)
        return refuse(a, "there is no " + control + " in " +
                             (in != f.window ? "the current page of " : "") + frameName(f));
    STANDIN_WINDOW_INFO info{};
    // Index 0 gives the control's own state; visibility and enablement gate every action on it.
    Standin_WindowInfo(c, 0, &info);
    if (!info.visible) return refuse(a, control + " is hidden");
    if (!info.enabled) return refuse(a, control + " is disabled");
    const std::u16string cls = className(c);
    const bool list = cls == u"ListBox", combo = cls == u"ComboBox", listView = cls == WC_LISTVIEWW,
               tree = cls == WC_TREEVIEWW;
    const std::u16string text = qinst::toWide(a.text);
    const size_t from = Standin_User32LogCount(nullptr);
    BOOL ok = FALSE;
    switch (a.verb) {
    case Verb::kClick:
        ok = Standin_Click(c);
        break;
    case Verb::kDoubleClick:
        // Without a number the control itself is double-clicked; with one it must be a list box or
        // a list view.
        if (!a.hasNumber)
            ok = Standin_DoubleClick(c);
        else if (list)
            ok = Standin_DoubleClickItem(c, (int)a.number);
        else if (listView)
            ok = Standin_DoubleClickListRow(c, (int)a.number);
        else
            return refuse(a, control + " is a " + qinst::toUtf8(cls) + ", which has no items");
        break;
    case Verb::kSelect:
        if (list || combo) {
            // By index, or by the item's text.
            ok = a.hasNumber ? Standin_SelectItem(c, (int)a.number)
                             : Standin_SelectItemText(c, text.c_str());
        } else if (listView && a.hasNumber) {
            ok = Standin_ClickListRow(c, (int)a.number);
        } else if (tree) {
            std::vector<HTREEITEM> items;
            treeItems(c, (HTREEITEM)SendMessageW(c, TVM_GETNEXTITEM, TVGN_ROOT, 0), items);
            HTREEITEM item = nullptr;
            // By index in depth-first order, or by the first item whose text matches ignoring
            // ASCII case.
            if (a.hasNumber && (size_t)a.number < items.size()) item = items[(size_t)a.number];
            for (size_t i = 0; !a.hasNumber && !item && i < items.size(); ++i)
                if (sameNoCase(treeItemText(c, items[i]), text)) item = items[i];
            if (!item)
                return refuse(a, control + " has no item " +
                                     (a.hasNumber ? std::to_string(a.number) : quoted(a.text)));
            ok = Standin_SelectTreeItem(c, item);
        } else {
            return refuse(
                a, control + " is a " + qinst::toUtf8(cls) +
                       (listView ? ", whose rows are chosen by index" : ", which has no items"));
        }
        // A failed selection that logged no reason is read as a missing item; one with a reason
        // reaches the general refusal below.
        if (!ok && loggedReason(from).empty())
            return refuse(a, control + " has no item " +
                                 (a.hasNumber ? std::to_string(a.number) : quoted(a.text)));
        break;
    case Verb::kType:
        // As after tabbing to it: the dialog manager selects an edit's whole
        // text, which the typing replaces.
        if (cls == u"Edit") SendMessageW(c, EM_SETSEL, 0, -1);
        ok = Standin_Type(c, text.c_str());
        break;
    case Verb::kKey:
        if (list) {
            ok = Standin_ListKey(c, (UINT)a.code);
        } else {
            // The key goes to the control, which has the focus first, as
            // after tabbing to it.
            if (GetFocus() != c) SetFocus(c);
            ok = Standin_Key(c, (UINT)a.code, a.shift);
        }
        break;
    case Verb::kSpin:
        // Spin takes its steps from number; scroll takes its SB_* code from code and its position
        // from number.
        ok = Standin_Spin(c, (int)a.number);
        break;
    case Verb::kScroll:
        ok = Standin_Scroll(c, a.code, (int)a.number);
        break;
    default:
        break;
    }
    if (ok) return true;
    const std::string why = loggedReason(from);
    return refuse(a, why.empty() ? control + " did not take it" : control + ": " + why);
}

} // namespace qprops
