// Every control-table row bound to a setting, round-tripped on the default
// model: each value its list or range offers is set through the control as
// a user sets it (an item picked, a box or button clicked, a number typed,
// an up-down spun, a bar scrolled), the sheet confirmed, and the setting
// read back from the DEVMODE that document properties hand back or from
// the printer data the device sheet stores. Values outside the range or
// refused by a constraint leave the setting as it was; Cancel hands back the
// caller's DEVMODE. The rows come from the real tables, so a row added later
// is either driven here or named among the known dead ones.
#include "controls/ui_buttons_nest.h"
#include "controls/ui_controls.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"
#include "tables/ui_tables.h"

#include "jbw_fake.h"

#include "common/cdm_userpaper.h"
#include "common/dtf_presets.h"
#include "common/cnst_check.h"
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"

#include "standin/sheets.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

namespace {

// Controls the painting procedure and the list handler serve that no
// control table holds, so nothing ever reaches them.
struct DeadId {
    int control;
    const char* reason;
};
const DeadId kDeadIds[] = {
    {1212, "page-layout picture over the button-face colour: painted by id, but no table binds "
           "the control, so it is never subclassed"},
    {1340, "page-layout picture over the button-face colour: painted by id, but no table binds "
           "the control, so it is never subclassed"},
    {1650, "document-type name: painted by id, but no table binds the control, so it is never "
           "subclassed"},
    {1093, "the second graphics-mode list whose change invalidates the markers of buttons 1087, "
           "1088 and 1089: named by the list handler, but no table has the row"},
};

bool drivable(int type) {
    switch (type) {
    case UI_CTL_COMBO:
    case UI_CTL_LIST:
    case UI_CTL_EDIT:
    case UI_CTL_RADIO:
    case UI_CTL_CHECK:
    case UI_CTL_SCROLL:
    case UI_CTL_SPIN:
        return true;
    default:
        return false;
    }
}

bool bound(const UiIdTbl& row) {
    return row.controlId != -1 && drivable(row.type) && row.fieldCount > 0 && row.fields &&
           row.fields[0].ddmid != UI_NO_DDMID;
}

const UiLbCbTbl* listDesc(const UiIdTbl& row) {
    return row.type == UI_CTL_COMBO || row.type == UI_CTL_LIST
               ? static_cast<const UiLbCbTbl*>(row.aux)
               : nullptr;
}

// A list of one line per field that only chooses which field the rows of
// its binding show: it stores nothing itself.
bool selectorOnly(const UiIdTbl& row) {
    const UiLbCbTbl* d = listDesc(row);
    return d && d->kind == UI_LB_KIND_FIELDS && !(d->picFlags & UI_LB_PIC_ICON);
}

// ---- Values as the returned records hold them ----

struct Value {
    bool text = false;
    long number = 0;
    std::u16string str;
    bool operator==(const Value& o) const {
        return text == o.text && (text ? str == o.str : number == o.number);
    }
};

std::ostream& operator<<(std::ostream& os, const Value& v) {
    if (!v.text) return os << v.number;
    os << '"';
    for (char16_t c : v.str)
        os << (c < 128 ? (char)c : '?');
    return os << '"';
}

Value fromCell(WORD type, const CdmValue& cell) {
    Value v;
    switch (type) {
    case CDM_TYPE_SHORT:
        v.number = cell.s;
        break;
    case CDM_TYPE_WORD:
        v.number = cell.w;
        break;
    case CDM_TYPE_STRING:
        v.text = true;
        if (cell.str) v.str = (const WCHAR*)cell.str;
        break;
    default:
        v.number = cell.l;
        break;
    }
    return v;
}

std::optional<Value> readValue(DDMID id, VrmDevmode* dm, PrinterDataBlock* pd) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(id, dm, pd, &type, &size, &cell) != DDM_OK) return std::nullopt;
    return fromCell(type, cell);
}

// ---- Where a dialog is ----

struct Place {
    bool device = false;
    int tab = -1;                    // the page of the sheet
    const UiIdTbl* opener = nullptr; // the page's button that opens the child
    int nestedPage = -1;             // a nested sheet's page, else a child dialog
    bool viaBypassTray = false;      // opened by a paper of the bypass tray chosen on the page
};

// `monitor`: the sheet has the document-monitor page.
int tabOf(int dlgNo, bool* device, bool monitor = false) {
    for (bool dev : {false, true}) {
        int index = 0;
        for (const UiTabSheet& t : uiTabSheet) {
            if (!(t.kindMask & (dev ? UI_SHEET_DEVICE : UI_SHEET_DOCUMENT))) continue;
            if (t.dlgNo == UI_DLG_MONITOR && !monitor) continue;
            if (t.dlgNo == dlgNo) {
                *device = dev;
                return index;
            }
            ++index;
        }
    }
    return -1;
}

std::optional<Place> placeOf(int dlgNo, bool monitor = false) {
    Place p;
    p.tab = tabOf(dlgNo, &p.device, monitor);
    if (p.tab >= 0) return p;
    if (dlgNo == UI_DLG_MSI_ORIENT) {
        // The write path opens it after a paper that feeds from the bypass
        // tray.
        p.tab = tabOf(UI_DLG_PAPER, &p.device);
        p.viaBypassTray = true;
        return p;
    }
    for (int page = 0; page < UI_DIALOG_COUNT; ++page) {
        bool device = false;
        int tab = tabOf(page, &device);
        if (tab < 0) continue;
        const UiIdTbl* rows = uiGetControlInfo(page);
        for (int i = 0; i < uiGetControlInfoNum(page); ++i) {
            const UiIdTbl& r = rows[i];
            const auto* b =
                r.type == UI_CTL_BUTTON ? static_cast<const ButtonInfo*>(r.aux) : nullptr;
            if (!b || (b->kind != UI_BTN_DIALOG && b->kind != UI_BTN_SHEET) || !b->dialogs)
                continue;
            for (int k = 0; k < b->count; ++k) {
                if (b->dialogs[k].dlgNo != dlgNo) continue;
                // A sheet's button that starts on another page still opens it.
                if (b->kind == UI_BTN_SHEET && p.opener &&
                    b->startTemplate != b->dialogs[k].templateId)
                    continue;
                p.device = device;
                p.tab = tab;
                p.opener = &r;
                p.nestedPage = b->kind == UI_BTN_SHEET ? k : -1;
            }
        }
    }
    if (p.opener) return p;
    return std::nullopt;
}

// ---- The user's hands ----

HWND currentPage(HWND sheet) {
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

bool usable(HWND c) {
    STANDIN_WINDOW_INFO info{};
    return c && Standin_WindowInfo(c, 0, &info) && info.visible && info.enabled;
}

std::vector<std::u16string> lines(HWND c) {
    std::vector<std::u16string> out;
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(c, i, &item); ++i)
        out.emplace_back(item.text);
    return out;
}

int selectedLine(HWND c) {
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(c, i, &item); ++i)
        if (item.selected) return (int)i;
    return -1;
}

// Picks a line as a user does; a line already chosen is left for another
// one first, so that the pick is a change.
bool pickLine(HWND c, int line) {
    if (selectedLine(c) == line) {
        int n = (int)lines(c).size();
        if (n > 1) Standin_SelectItem(c, line == 0 ? 1 : 0);
    }
    return Standin_SelectItem(c, line);
}

// Types a number or text into an edit and leaves it, as tabbing away does.
// An edit that takes every keystroke at once gets the whole text pasted in,
// so that no shorter prefix is stored on the way.
void typeInto(HWND edit, const std::u16string& text, bool live) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (live)
        SendMessageW(edit, EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    else
        Standin_Type(edit, text.c_str());
    Standin_Key(edit, VK_TAB, FALSE);
}

std::u16string numberText(long v, int places) {
    std::string s;
    bool negative = v < 0;
    unsigned long a = negative ? -(unsigned long)v : (unsigned long)v;
    if (places == 0) {
        s = std::to_string(a);
    } else {
        unsigned long scale = 1;
        for (int i = 0; i < places; ++i)
            scale *= 10;
        std::string frac = std::to_string(a % scale);
        s = std::to_string(a / scale) + "." + std::string(places - frac.size(), '0') + frac;
    }
    if (negative) s = "-" + s;
    return std::u16string(s.begin(), s.end());
}

// ---- Driving a row ----

// What a step of a run found: the value the record must hold afterwards,
// and whether the step could act at all.
struct Step {
    DDMID id = 0; // the setting read back
    bool acted = false;
    std::string why; // why it could not act
    std::optional<Value> expect;
    size_t choices = 0; // how many values the row offers
    std::string what;   // the value set, for the trace
};

// The working value of a setting in the dialog's session.
std::optional<Value> working(HWND dlg, DDMID id) {
    VrmDevmode* dm = nullptr;
    PrinterDataBlock* pd = nullptr;
    if (!uiGetDdmPrtDataByHDlg(dlg, &dm, &pd)) return std::nullopt;
    return readValue(id, dm, pd);
}

std::u16string shownName(const CdmSelectInfo* sel, int item) {
    const WCHAR* name = cdmGetSelectItemName(sel, (WORD)item);
    return name ? std::u16string(uiSplitItemName(name).shown) : std::u16string();
}

// The item a line shows: lines of the same text hold the listed items of
// that name in order.
int itemOfLine(const CdmSelectInfo* sel, const std::vector<std::u16string>& ls, size_t line) {
    int nth = (int)std::count(ls.begin(), ls.begin() + (long)line, ls[line]);
    for (int i = 0; i < cdmGetSelectItemNum(sel); ++i) {
        WORD action = 0;
        if (shownName(sel, i) != ls[line] ||
            !cdmGetItemConstAction(sel, (WORD)i, &action, nullptr) || action == CNST_ACT_DIMOUT)
            continue;
        if (nth-- == 0) return i;
    }
    return -1;
}

Value itemValue(const CdmSelectInfo* sel, int item) {
    const CdmSelectItem* it = cdmGetSelectItemData(sel, (WORD)item);
    return fromCell(it->type, *cdmGetSelectItemDevData(sel, (WORD)item));
}

// An item the constraints turn away: forbidden, or a warning or margin
// question that the user declines.
bool refusedItem(const CdmSelectInfo* sel, int item) {
    WORD action = 0;
    return cdmGetItemConstAction(sel, (WORD)item, &action, nullptr) &&
           (action == CNST_ACT_FORBIDDEN || action == CNST_ACT_WARNING ||
            action == CNST_ACT_MARGIN);
}

bool rangeOf(const CdmSelectInfo* sel, long* min, long* max) {
    if (!sel || !uiIsRangeMethod(cdmGetSelMethod(sel)) || cdmGetSelectItemNum(sel) < 2)
        return false;
    *min = itemValue(sel, 0).number;
    *max = itemValue(sel, 1).number;
    return true;
}

class Driver {
  public:
    Driver(HWND dlg, int dlgNo) : dlg_(dlg), dlgNo_(dlgNo) {}

    // Sets a setting through the row of this dialog that shows it, as a
    // prerequisite of another row.
    bool set(DDMID id, const std::function<bool(const Value&)>& wanted) {
        const UiIdTbl* rows = uiGetControlInfo(dlgNo_);
        for (int i = 0; i < uiGetControlInfoNum(dlgNo_); ++i) {
            const UiIdTbl& r = rows[i];
            if (!bound(r) || selectorOnly(r)) continue;
            for (int f = 0; f < r.fieldCount; ++f) {
                if (r.fields[f].ddmid != id) continue;
                std::optional<Value> now = working(dlg_, id);
                if (now && wanted(*now)) return true;
                if (!makeCurrent(r, f)) return false;
                HWND c = GetDlgItem(dlg_, r.controlId);
                CdmSelectInfo* sel = cdmGetSelectInfo(id);
                if (!usable(c) || !sel) continue;
                if (r.type == UI_CTL_RADIO) {
                    int item = radioPosition(r);
                    if (item >= 0 && wanted(itemValue(sel, item))) Standin_Click(c);
                } else if (r.type == UI_CTL_CHECK) {
                    Standin_Click(c);
                } else if (listDesc(r) && listDesc(r)->kind == UI_LB_KIND_ITEMS) {
                    std::vector<std::u16string> ls = lines(c);
                    for (size_t k = 0; k < ls.size(); ++k) {
                        int item = itemOfLine(sel, ls, k);
                        if (item >= 0 && wanted(itemValue(sel, item))) {
                            Standin_SelectItem(c, (int)k);
                            break;
                        }
                    }
                }
                now = working(dlg_, id);
                if (now && wanted(*now)) return true;
            }
        }
        return false;
    }

    // Makes field `f` the one a row of several fields shows.
    bool makeCurrent(const UiIdTbl& row, int f) {
        if (row.fieldCount == 1) return true;
        if (row.sub == &SubIdTblClrtHVC) {
            // The last field is for all objects at once; the others follow
            // the object chosen while each object is adjusted on its own.
            bool each = f + 1 < row.fieldCount;
            if (!set(DDMID_ADJUST_EACH_OBJECT,
                     [each](const Value& v) { return (v.number != 0) == each; }))
                return false;
            return !each ||
                   set(DDMID_ADJUST_OBJECT_CHOICE, [f](const Value& v) { return v.number == f; });
        }
        const UiIdTbl* rows = uiGetControlInfo(dlgNo_);
        for (int i = 0; i < uiGetControlInfoNum(dlgNo_); ++i) {
            const UiIdTbl& s = rows[i];
            if (!selectorOnly(s) || s.fields != row.fields) continue;
            HWND c = GetDlgItem(dlg_, s.controlId);
            const CdmSelectInfo* sel = cdmGetSelectInfo(row.fields[f].ddmid);
            if (!usable(c) || !sel || !sel->name) return false;
            std::u16string name = sel->name;
            std::vector<std::u16string> ls = lines(c);
            for (size_t k = 0; k < ls.size(); ++k)
                if (ls[k].compare(0, name.size(), name) == 0 &&
                    (ls[k].size() == name.size() || ls[k][name.size()] == u'\t'))
                    return Standin_SelectItem(c, (int)k) != FALSE;
            return false;
        }
        return false;
    }

    // Shows a row that its sub-function shows only for some settings.
    bool reveal(const UiIdTbl& row) {
        // The object to adjust is chosen only while each object is adjusted
        // on its own.
        if (row.fields[0].ddmid == DDMID_ADJUST_OBJECT_CHOICE &&
            !set(DDMID_ADJUST_EACH_OBJECT, [](const Value& v) { return v.number != 0; }))
            return false;
        const SubFunc* func = row.sub ? row.sub->func : nullptr;
        if (!func || !func->userData) return true;
        if (func == &SubFuncInitMNup || func == &SubFuncInitRensha || func == &SubFuncInitPoster ||
            func == &SubFuncInitBooklet) {
            WORD layout = static_cast<const UiExLayoutTbl*>(func->userData)->layout;
            return set(DDMID_LAYOUT, [layout](const Value& v) { return v.number == layout; });
        }
        if (func == &SubFuncInitUserName || func == &SubFuncInitHostName ||
            func == &SubFuncInitBannerTitle) {
            const auto* t = static_cast<const UiShowWindowTbl*>(func->userData);
            bool equal = func != &SubFuncInitBannerTitle;
            DDMID id = (DDMID)(int)t->ddmid;
            if (!set(id, [&](const Value& v) { return (v.number == t->value) == equal; }))
                return false;
            // The list shows the field, so that the row follows it.
            const UiIdTbl* rows = uiGetControlInfo(dlgNo_);
            for (int i = 0; i < uiGetControlInfoNum(dlgNo_); ++i)
                if (selectorOnly(rows[i]) && rows[i].controlId == t->list)
                    for (int f = 0; f < rows[i].fieldCount; ++f)
                        if (rows[i].fields[f].ddmid == t->ddmid) return makeCurrent(rows[i], f);
            return false;
        }
        return true;
    }

    int radioPosition(const UiIdTbl& row) {
        const auto* group = static_cast<const UiRadioTbl*>(row.aux);
        for (int i = 0; group && i < group->count; ++i)
            if (group->ids[i] == row.controlId) return i;
        return -1;
    }

    // Sets choice `k` of field `f` of the row.
    Step drive(const UiIdTbl& row, int f, size_t k) {
        Step st;
        if (row.handler == uiEditZoom &&
            !set(DDMID_FIXED_ZOOM, [](const Value& v) { return v.number != 0; }))
            return fail(st, "the fixed zoom could not be set");
        DDMID id = row.fields[f].ddmid;
        st.id = id;
        if (!reveal(row)) return fail(st, "its row could not be shown");
        const bool toggles = listDesc(row) && listDesc(row)->kind == UI_LB_KIND_FIELDS;
        if (!toggles && !makeCurrent(row, f))
            return fail(st, "its field could not be made current");
        HWND c = GetDlgItem(dlg_, row.controlId);
        if (!c) return fail(st, "the dialog has no such control");
        if (!usable(c)) return fail(st, "the control is hidden or disabled");
        CdmSelectInfo* sel = cdmGetSelectInfo(id);
        std::optional<Value> before = working(dlg_, id);
        if (!sel && listDesc(row) && row.handler && before) {
            // A list of the row's own making, without a list of the device
            // data: the line's position is the setting.
            std::vector<std::u16string> ls = lines(c);
            if (ls.empty()) return fail(st, "the list is empty");
            st.acted = true;
            st.choices = ls.size();
            pickLine(c, (int)k);
            st.expect = Value{false, (long)k, {}};
            st.what = "line " + std::to_string(k);
            return st;
        }
        if (!sel) return fail(st, "the setting has no list");
        if (!before) return fail(st, "the setting cannot be read");
        st.acted = true;
        switch (row.type) {
        case UI_CTL_CHECK: {
            st.choices = cdmGetSelectItemNum(sel);
            Value v = itemValue(sel, (int)k);
            bool on = v.number != 0;
            bool checked = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (checked == on) Standin_Click(c); // away first, then back
            Standin_Click(c);
            st.expect = refusedItem(sel, (int)k) ? *before : v;
            st.what = "clicked to " + std::to_string(v.number);
            break;
        }
        case UI_CTL_RADIO: {
            st.choices = 1;
            int item = radioPosition(row);
            if (item < 0 || item >= cdmGetSelectItemNum(sel)) return fail(st, "not in its group");
            if (SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                const auto* group = static_cast<const UiRadioTbl*>(row.aux);
                for (int i = 0; i < group->count; ++i) {
                    HWND other = GetDlgItem(dlg_, group->ids[i]);
                    if (i != item && usable(other)) {
                        Standin_Click(other);
                        break;
                    }
                }
            }
            before = working(dlg_, id);
            Standin_Click(c);
            st.expect = refusedItem(sel, item) ? *before : itemValue(sel, item);
            st.what = "radio item " + std::to_string(item);
            break;
        }
        case UI_CTL_COMBO:
        case UI_CTL_LIST: {
            std::vector<std::u16string> ls = lines(c);
            st.choices = ls.size();
            if (ls.empty()) return fail(st, "the list is empty");
            k = std::min(k, ls.size() - 1);
            const UiLbCbTbl* d = listDesc(row);
            if (d->kind == UI_LB_KIND_FIELDS) {
                // Each line toggles its own field, found by its name, and
                // then back: chosen, then switched with Space.
                st.choices = 2 * ls.size();
                k %= ls.size();
                st.id = 0;
                for (int g = 0; g < row.fieldCount && !st.id; ++g) {
                    const CdmSelectInfo* fs = cdmGetSelectInfo(row.fields[g].ddmid);
                    if (fs && fs->name && ls[k].rfind(fs->name, 0) == 0)
                        st.id = row.fields[g].ddmid;
                }
                if (!st.id) return fail(st, "a line names no field");
                before = working(dlg_, st.id);
                if (selectedLine(c) != (int)k) Standin_SelectItem(c, (int)k);
                Standin_ListKey(c, VK_SPACE);
                st.expect = Value{false, before->number ? 0 : 1, {}};
                st.what = "toggled line " + std::to_string(k);
                break;
            }
            int item = itemOfLine(sel, ls, k);
            if (item < 0 && cdmGetSelMethod(sel) == CDM_SEL_TEXT) {
                // A text chosen from a list of the row's own making.
                pickLine(c, (int)k);
                st.expect = Value{true, 0, ls[k]};
                st.what = "line " + std::to_string(k);
                break;
            }
            if (item < 0) return fail(st, "a line names no item");
            pickLine(c, (int)k);
            st.expect = refusedItem(sel, item) ? *before : itemValue(sel, item);
            // The user colour opens the colour chooser, which the user
            // declines: the choice goes back.
            if (id == DDMID_WM_COLOR_CHOICE && st.expect->number == -1) st.expect = *before;
            st.what = "line " + std::to_string(k);
            break;
        }
        case UI_CTL_EDIT:
            return edit(st, row, sel, c, *before, k);
        case UI_CTL_SPIN: {
            long min = 0, max = 0;
            if (!rangeOf(sel, &min, &max)) return fail(st, "the setting has no range");
            long unit =
                row.aux && (static_cast<const SpinTbl*>(row.aux)->flags & UI_SPIN_TENS) ? 10 : 1;
            int steps = (int)((max - min) / unit) + 1;
            st.choices = 3;
            if (k == 0) {
                Standin_Spin(c, -steps);
                st.expect = Value{false, min, {}};
            } else if (k == 1) {
                Standin_Spin(c, steps);
                st.expect = Value{false, max, {}};
            } else {
                Standin_Spin(c, -steps);
                Standin_Spin(c, 1);
                st.expect = Value{false, min + unit, {}};
            }
            st.what = "spun to choice " + std::to_string(k);
            break;
        }
        case UI_CTL_SCROLL: {
            long min = 0, max = 0;
            if (!rangeOf(sel, &min, &max)) return fail(st, "the setting has no range");
            st.choices = 4;
            long mid = (min + max) / 2;
            if (k == 0) {
                Standin_Scroll(c, SB_LEFT, 0);
                st.expect = Value{false, min, {}};
            } else if (k == 1) {
                Standin_Scroll(c, SB_RIGHT, 0);
                st.expect = Value{false, max, {}};
            } else if (k == 2) {
                Standin_Scroll(c, SB_THUMBPOSITION, (int)(min < 0 ? mid - min : mid));
                st.expect = Value{false, mid, {}};
            } else {
                Standin_Scroll(c, SB_LEFT, 0);
                Standin_Scroll(c, SB_LINERIGHT, 0);
                st.expect = Value{false, min + 1, {}};
            }
            st.what = "scrolled to choice " + std::to_string(k);
            break;
        }
        default:
            return fail(st, "no way to drive its type");
        }
        return st;
    }

  private:
    static Step fail(Step& st, const char* why) {
        st.acted = false;
        st.why = why;
        return st;
    }

    Step edit(Step& st, const UiIdTbl& row, CdmSelectInfo* sel, HWND c, const Value& before,
              size_t k) {
        const auto* d = static_cast<const EditTbl*>(row.aux);
        if (cdmGetSelMethod(sel) == CDM_SEL_TEXT) {
            long shortest = itemValue(sel, 0).number, longest = itemValue(sel, 1).number;
            // The longest text, the shortest non-empty one, and one past the
            // longest, which the edit's limit cuts.
            std::vector<std::pair<std::u16string, std::u16string>> texts = {
                {std::u16string((size_t)longest, u'W'), std::u16string((size_t)longest, u'W')},
                {u"a", u"a"},
                {std::u16string((size_t)longest + 1, u'x'), std::u16string((size_t)longest, u'x')},
            };
            if (shortest > 1) texts.erase(texts.begin() + 1);
            st.choices = texts.size();
            typeInto(c, texts[k].first, d && (d->flags & UI_EDIT_LIVE));
            st.expect = Value{true, 0, texts[k].second};
            st.what = "typed " + std::to_string(texts[k].first.size()) + " characters";
            return st;
        }
        long min = 0, max = 0;
        if (!rangeOf(sel, &min, &max)) return fail(st, "the setting has no range");
        long unit = d && (d->flags & UI_EDIT_TENFOLD) ? 10 : 1;
        int places = d ? d->places : 0;
        auto typeable = [&](long v) {
            if (v < 0 && d && !(d->flags & UI_EDIT_SIGNED)) return false;
            std::u16string t = numberText(unit == 10 ? v / 10 : v, places);
            return !d || d->maxLength == 0 || t.size() <= d->maxLength;
        };
        std::vector<long> values = {min, max, min + unit, (min + max) / 2 / unit * unit,
                                    max - unit};
        std::vector<long> outside;
        for (long v : {min - unit, max + unit})
            if (typeable(v)) outside.push_back(v);
        std::vector<long> all;
        for (long v : values)
            if (std::find(all.begin(), all.end(), v) == all.end() && v >= min && v <= max)
                all.push_back(v);
        size_t inside = all.size();
        all.insert(all.end(), outside.begin(), outside.end());
        st.choices = all.size();
        long v = all[k];
        typeInto(c, numberText(unit == 10 ? v / 10 : v, places), d && (d->flags & UI_EDIT_LIVE));
        st.expect = k < inside ? Value{false, v, {}} : before;
        st.what = "typed " + std::to_string(v);
        return st;
    }

    HWND dlg_;
    int dlgNo_;
};

// ---- One round trip ----

struct RowOf {
    int dlgNo;
    int index;
    const UiIdTbl* row;
};

class RoundTrip : public ::testing::Test {
  protected:
    explicit RoundTrip(const std::string& model = {}) : fx_(model) {}
    void SetUp() override {
        ft::loadResources();
        Standin_User32Reset();
        Standin_SetModalScript(&RoundTrip::modal, this);
        printer_ = fx_.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        DddHandle* ddd = cddd_Open(printer_);
        ASSERT_NE(ddd, nullptr);
        ASSERT_TRUE(UpgradePrinterProperties(printer_, ddd));
        cddd_Close(ddd);
        name_ = fx_.printerName();
    }
    void TearDown() override {
        Standin_SetModalScript(nullptr, nullptr);
        if (printer_) ClosePrinter(printer_);
        Standin_User32Reset();
    }

    static void modal(HWND window, const STANDIN_MODAL_INFO* info, void* self) {
        auto* t = static_cast<RoundTrip*>(self);
        if (info->kind == STANDIN_MODAL_MESSAGEBOX) return; // declined
        auto it = t->scripts_.find(info->depth);
        if (it == t->scripts_.end() || !it->second) {
            // The bypass-tray orientation that a paper choice asks for is
            // confirmed as shown.
            if (info->templateId == 1802) Standin_Click(GetDlgItem(window, 1092));
            return;
        }
        auto script = std::move(it->second);
        t->scripts_.erase(it);
        script(window);
    }

    VrmDevmode printerDevmode() {
        VrmDevmode dm{};
        EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)&dm, nullptr,
                                        DM_COPY),
                  IDOK);
        return dm;
    }
    PrinterDataBlock stored() {
        PrinterDataBlock pd{};
        DddHandle* ddd = cddd_Open(printer_);
        EXPECT_NE(ddd, nullptr);
        EXPECT_EQ(pd_GetPrinterData(printer_, &pd, ddd), 1);
        cddd_Close(ddd);
        return pd;
    }

    // Opens the place's sheet, lets `act` work in the dialog that holds the
    // row, confirms (or cancels) everything and reads `id` back.
    // `returned`: the output buffer as the caller hands it, and what it
    // holds afterwards.
    std::optional<Value> run(const Place& place, const DDMID& id,
                             const std::function<void(HWND)>& act, bool confirm = true,
                             VrmDevmode* returned = nullptr) {
        int sheetButton = confirm ? PSBTN_OK : PSBTN_CANCEL;
        scripts_[1] = [&](HWND sheet) {
            if (!Standin_SheetSelect(sheet, place.tab)) ADD_FAILURE() << "tab " << place.tab;
            HWND page = currentPage(sheet);
            if (place.opener || place.viaBypassTray) {
                scripts_[2] = [&](HWND child) {
                    if (place.nestedPage >= 0) {
                        Standin_SheetSelect(child, place.nestedPage);
                        act(currentPage(child));
                        Standin_SheetPress(child,
                                           confirm && !childCancel_ ? PSBTN_OK : PSBTN_CANCEL);
                    } else {
                        act(child);
                        Standin_Click(GetDlgItem(child, confirm && !childCancel_ ? 1092 : 1091));
                    }
                };
                if (place.viaBypassTray)
                    selectBypassTray(page);
                else
                    Standin_Click(GetDlgItem(page, place.opener->controlId));
                scripts_.erase(2);
            } else {
                act(page);
            }
            Standin_SheetPress(sheet, sheetButton);
        };
        std::optional<Value> out;
        if (place.device) {
            EXPECT_TRUE(PrinterProperties(nullptr, printer_));
            PrinterDataBlock pd = stored();
            VrmDevmode dm = printerDevmode();
            out = readValue(id, &dm, &pd);
        } else {
            VrmDevmode in = input_ ? *input_ : printerDevmode();
            const VrmDevmode given = in;
            VrmDevmode dm = returned ? *returned : VrmDevmode{};
            LONG r =
                DrvDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)&dm,
                                      (DEVMODEW*)&in, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
            EXPECT_EQ(r, confirm ? IDOK : IDCANCEL);
            PrinterDataBlock pd = stored();
            out = readValue(id, &dm, &pd);
            if (returned) *returned = dm;
            EXPECT_EQ(std::memcmp(&in, &given, sizeof in), 0) << "the caller's DEVMODE was written";
        }
        scripts_.clear();
        return out;
    }

    std::vector<std::string> roundTrip(const std::vector<RowOf>& rows, bool monitor);

    // The first user-defined size, which feeds from the bypass tray and
    // fits it either way, chosen as the paper size.
    static void selectBypassTray(HWND page) {
        const UiIdTbl* rows = uiGetControlInfo(UI_DLG_PAPER);
        for (int i = 0; i < uiGetControlInfoNum(UI_DLG_PAPER); ++i) {
            if (!bound(rows[i]) || rows[i].fields[0].ddmid != DDMID_PAPER_SIZE) continue;
            HWND c = GetDlgItem(page, rows[i].controlId);
            CdmSelectInfo* sel = cdmGetSelectInfo(DDMID_PAPER_SIZE);
            std::vector<std::u16string> ls = lines(c);
            for (size_t k = 0; sel && k < ls.size(); ++k) {
                int item = itemOfLine(sel, ls, k);
                if (item >= 0 && itemValue(sel, item).number == CDM_USER_PAPER_FIRST_ID) {
                    Standin_SelectItem(c, (int)k);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no user-defined paper size to choose";
    }

    qt::PrinterFixture fx_;
    HANDLE printer_ = nullptr;
    std::u16string name_;
    std::map<size_t, std::function<void(HWND)>> scripts_;
    const VrmDevmode* input_ = nullptr;
    bool childCancel_ = false; // a child dialog or nested sheet is cancelled
};

// Rows that are bound to a setting but that the sheets of the default model
// cannot drive, each with its reason.
struct KnownRow {
    int dlgNo;
    int control;
    const char* reason;
};
const KnownRow kUnreached[] = {
    {UI_DLG_GRAPHICS, 1086,
     "the chosen preset's comment, read-only: shown by the document-type test below"},
};

const char* knownReason(int dlgNo, int control) {
    for (const KnownRow& k : kUnreached)
        if (k.dlgNo == dlgNo && k.control == control) return k.reason;
    return nullptr;
}

// The device's paper that a returned DEVMODE names: the user-defined sizes
// go out as the numbers of their forms, which the whole-DEVMODE check by form
// name maps back.
long devicePaper(HANDLE printer, VrmDevmode dm) {
    DddHandle* ddd = cddd_Open(printer);
    CnstChangedList changed;
    EXPECT_EQ(cnstDev_CheckPaperSize(TRUE, printer, ddd, &dm, &changed), CNST_DONE);
    cddd_Close(ddd);
    return (long)ddm_GetNumber(DDMID_PAPER_SIZE, &dm, nullptr);
}

// The device sheet's rows last: what they store stays for the document
// sheets that follow.
std::vector<RowOf> boundRows() {
    std::vector<RowOf> out;
    for (int n : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 4, 5}) {
        const UiIdTbl* rows = uiGetControlInfo(n);
        for (int i = 0; i < uiGetControlInfoNum(n); ++i)
            if (bound(rows[i]) && !selectorOnly(rows[i])) out.push_back({n, i, &rows[i]});
    }
    return out;
}

std::string nameOf(const RowOf& r, int f) {
    std::ostringstream os;
    os << "dialog " << r.dlgNo << " row " << r.index << " control " << r.row->controlId << " DDMID "
       << (int)r.row->fields[f].ddmid;
    return os.str();
}

TEST(RoundTripTables, TheDeadIdsHaveNoRowAndEveryUnreachedRowIsStillInATable) {
    for (const DeadId& d : kDeadIds) {
        SCOPED_TRACE(d.reason);
        for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
            const UiIdTbl* rows = uiGetControlInfo(n);
            for (int i = 0; i < uiGetControlInfoNum(n); ++i)
                EXPECT_NE(rows[i].controlId, d.control)
                    << "control " << d.control << " now has a row in dialog " << n
                    << ": drive it and take it off the dead list";
        }
    }
    for (const KnownRow& k : kUnreached) {
        const UiIdTbl* rows = uiGetControlInfo(k.dlgNo);
        bool found = false;
        for (int i = 0; i < uiGetControlInfoNum(k.dlgNo); ++i)
            found = found || (rows[i].controlId == k.control && bound(rows[i]));
        EXPECT_TRUE(found) << "control " << k.control << " of dialog " << k.dlgNo
                           << " is no longer a bound row";
    }
}

// Drives every value of every row of `rows`; names the rows that could not
// be driven.
std::vector<std::string> RoundTrip::roundTrip(const std::vector<RowOf>& rows, bool monitor) {
    std::vector<std::string> unexercised;
    for (const RowOf& r : rows) {
        const char* known = knownReason(r.dlgNo, r.row->controlId);
        std::optional<Place> place = placeOf(r.dlgNo, monitor);
        if (!place) {
            if (!known) unexercised.push_back(nameOf(r, 0) + ": its dialog cannot be reached");
            continue;
        }
        // A list of on/off lines toggles each of its fields by its line.
        const bool toggles = listDesc(*r.row) && listDesc(*r.row)->kind == UI_LB_KIND_FIELDS;
        for (int f = 0; f < (toggles ? 1 : r.row->fieldCount); ++f) {
            DDMID id = r.row->fields[f].ddmid;
            for (size_t k = 0;; ++k) {
                Step st;
                DDMID readBack = id;
                VrmDevmode returned{};
                std::optional<Value> got = run(
                    *place, readBack,
                    [&](HWND dlg) {
                        st = Driver(dlg, r.dlgNo).drive(*r.row, f, k);
                        readBack = st.id ? st.id : id;
                    },
                    true, &returned);
                if (got && readBack == DDMID_PAPER_SIZE && !place->device)
                    got->number = devicePaper(printer_, returned);
                if (!st.acted) {
                    if (!known) unexercised.push_back(nameOf(r, f) + ": " + st.why);
                    break;
                }
                EXPECT_TRUE(got.has_value()) << nameOf(r, f);
                if (got && st.expect) {
                    EXPECT_EQ(*got, *st.expect) << nameOf(r, f) << ", " << st.what;
                }
                if (k + 1 >= st.choices) break;
            }
            if (!unexercised.empty() && unexercised.back().rfind(nameOf(r, f), 0) == 0) break;
        }
    }
    return unexercised;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& u : lines)
        all += "\n  " + u;
    return all;
}

// One dialog's rows a test, each on a printer of its own, so the device
// sheet's stored options never reach the document sheet's runs.
class RoundTripOf : public RoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTripOf, EveryBoundRowTakesEachValueItsListOrRangeOffers) {
    std::vector<RowOf> rows;
    for (const RowOf& r : boundRows())
        if (r.dlgNo == GetParam()) rows.push_back(r);
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> unexercised = roundTrip(rows, false);
    EXPECT_TRUE(unexercised.empty()) << "rows that could not be driven:" << listed(unexercised);
}

// Every dialog with a bound row; the document-monitor page's rows have a
// model of their own below.
std::vector<int> dialogsWithBoundRows() {
    std::vector<int> out;
    for (const RowOf& r : boundRows())
        if (r.dlgNo != UI_DLG_MONITOR && std::find(out.begin(), out.end(), r.dlgNo) == out.end())
            out.push_back(r.dlgNo);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, RoundTripOf, ::testing::ValuesIn(dialogsWithBoundRows()),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "dialog" + std::to_string(i.param);
                         });

TEST(RoundTripTables, EveryDialogWithABoundRowIsRoundTripped) {
    // The instantiation above reads the tables before any test runs; a
    // directory that came up empty would leave nothing to drive.
    EXPECT_FALSE(dialogsWithBoundRows().empty());
}

// A model whose printer has a document-monitor client shows its page.
class MonitorRoundTrip : public RoundTrip {
  protected:
    MonitorRoundTrip() : RoundTrip(qt::modelWithMonitorPage()) {}
};

TEST_F(MonitorRoundTrip, TheMonitorPagesRowsTakeEachValue) {
    qt::JbwFake fake;
    qt::jbwInstall(qt::jbwFakePath("jbwfake"));
    std::vector<RowOf> rows;
    for (const RowOf& r : boundRows())
        if (r.dlgNo == UI_DLG_MONITOR) rows.push_back(r);
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> unexercised = roundTrip(rows, true);
    EXPECT_TRUE(unexercised.empty()) << "rows that could not be driven:" << listed(unexercised);
    qt::jbwUninstall();
}

// Every row of a dialog changed once, then Cancel: the caller's buffer and
// DEVMODE, or the printer's stored data, are as they were.
TEST_F(RoundTrip, CancelAfterEveryRowOfADialogChangedKeepsWhatTheCallerHolds) {
    for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
        std::optional<Place> place = placeOf(n);
        if (!place) continue;
        std::vector<RowOf> rows;
        for (const RowOf& r : boundRows())
            if (r.dlgNo == n && !knownReason(n, r.row->controlId)) rows.push_back(r);
        if (rows.empty()) continue;
        SCOPED_TRACE("dialog " + std::to_string(n));
        const VrmDevmode input = printerDevmode();
        const PrinterDataBlock storedBefore = stored();
        bool changed = false;
        auto act = [&](HWND dlg) {
            // The second value each row offers: off-by-default boxes on,
            // another item, the greatest number.
            for (const RowOf& r : rows)
                Driver(dlg, n).drive(*r.row, 0, 1);
            VrmDevmode* dm = nullptr;
            PrinterDataBlock* pd = nullptr;
            ASSERT_TRUE(uiGetDdmPrtDataByHDlg(dlg, &dm, &pd));
            changed = place->device ? std::memcmp(pd, &storedBefore, sizeof *pd) != 0
                                    : std::memcmp(dm, &input, sizeof *dm) != 0;
        };
        VrmDevmode out;
        std::memset(&out, 0xCD, sizeof out);
        const VrmDevmode untouched = out;
        input_ = &input;
        run(*place, DDMID_ORIENTATION, act, false, &out);
        input_ = nullptr;
        EXPECT_TRUE(changed) << "the rows changed nothing to cancel";
        if (!place->device) {
            EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
        }
        PrinterDataBlock after = stored();
        EXPECT_EQ(std::memcmp(&after, &storedBefore, sizeof after), 0);
    }
}

// A child dialog or nested sheet cancelled after every row of it changed,
// the sheet confirmed: the caller gets what an untouched sheet gives.
TEST_F(RoundTrip, CancellingAChildUndoesItsRowsUnderAConfirmedSheet) {
    size_t children = 0;
    for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
        std::optional<Place> place = placeOf(n);
        if (!place || place->device || (!place->opener && !place->viaBypassTray)) continue;
        std::vector<RowOf> rows;
        for (const RowOf& r : boundRows())
            if (r.dlgNo == n && !knownReason(n, r.row->controlId)) rows.push_back(r);
        if (rows.empty()) continue;
        SCOPED_TRACE("dialog " + std::to_string(n));
        ++children;
        VrmDevmode plain{}, undone{};
        bool changed = false;
        run(
            *place, DDMID_ORIENTATION, [](HWND) {}, true, &plain);
        childCancel_ = true;
        run(
            *place, DDMID_ORIENTATION,
            [&](HWND dlg) {
                VrmDevmode* dm = nullptr;
                PrinterDataBlock* pd = nullptr;
                ASSERT_TRUE(uiGetDdmPrtDataByHDlg(dlg, &dm, &pd));
                const VrmDevmode before = *dm;
                for (const RowOf& r : rows)
                    Driver(dlg, n).drive(*r.row, 0, 1);
                changed = std::memcmp(dm, &before, sizeof before) != 0;
            },
            true, &undone);
        childCancel_ = false;
        EXPECT_TRUE(changed) << "the rows changed nothing to undo";
        EXPECT_EQ(std::memcmp(&undone, &plain, sizeof plain), 0);
    }
    EXPECT_GT(children, 0u);
}

// A list that only chooses which field its page shows stores nothing: each
// of its lines chosen in turn, with a setting between its limits stored
// first, leaves the stored data as it was.
TEST_F(RoundTrip, ChoosingTheFieldAPageShowsStoresNothing) {
    PrinterDataBlock pd = stored();
    VrmDevmode dm{};
    WORD timeout = 60; // a time-out other than the default
    ASSERT_EQ(ddm_SetValue(DDMID(1063), &dm, &pd, CDM_TYPE_WORD, 2, &timeout), DDM_OK);
    ASSERT_EQ(pd_SetPrinterData(printer_, &pd), 1);
    size_t selectors = 0;
    for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
        const UiIdTbl* rows = uiGetControlInfo(n);
        for (int i = 0; i < uiGetControlInfoNum(n); ++i) {
            if (!bound(rows[i]) || !selectorOnly(rows[i])) continue;
            std::optional<Place> place = placeOf(n);
            ASSERT_TRUE(place.has_value()) << "dialog " << n;
            ++selectors;
            const PrinterDataBlock before = stored();
            size_t chosen = 0;
            run(*place, DDMID_ORIENTATION, [&](HWND dlg) {
                HWND c = GetDlgItem(dlg, rows[i].controlId);
                for (size_t k = 0; k < lines(c).size(); ++k)
                    chosen += Standin_SelectItem(c, (int)k) ? 1 : 0;
            });
            EXPECT_GT(chosen, 1u) << "control " << rows[i].controlId;
            PrinterDataBlock after = stored();
            EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0)
                << "control " << rows[i].controlId;
            EXPECT_EQ(ddm_GetNumber(DDMID(1063), nullptr, &after), 60u);
        }
    }
    EXPECT_GT(selectors, 0u);
}

// Each document type of the default model's presets, chosen in the list,
// shows its comment and hands back its settings in the document-type block.
TEST_F(RoundTrip, EachDocumentTypeShowsItsCommentAndHandsBackItsSettings) {
    DocTypeFileW presets[8] = {};
    const std::u16string dir = qt::W(fx_.driverDir());
    const int count = LoadDocTypeListV3((const WCHAR*)dir.c_str(), u"QVXLDT", presets, 8);
    ASSERT_GE(count, 4);
    std::optional<Place> place = placeOf(UI_DLG_GRAPHICS);
    ASSERT_TRUE(place.has_value());
    for (int k = 0; k < count; ++k) {
        const std::u16string name(presets[k].name), comment(presets[k].comment);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::u16string shown;
        VrmDevmode returned{};
        std::optional<Value> got = run(
            *place, DDMID_DOC_TYPE_PRESET,
            [&](HWND dlg) {
                HWND list = GetDlgItem(dlg, 1224);
                const std::vector<std::u16string> l = lines(list);
                const auto at = std::find(l.begin(), l.end(), name);
                ASSERT_NE(at, l.end());
                EXPECT_TRUE(Standin_SelectItem(list, (int)(at - l.begin())));
                WCHAR text[200] = {};
                GetWindowTextW(GetDlgItem(dlg, 1086), text, 200);
                shown = text;
            },
            true, &returned);
        EXPECT_EQ(shown, comment);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->number, (long)k);
        // The preset's block, the word carried to 1096 aside.
        EXPECT_EQ(std::memcmp(returned.docTypeBlock + 2, presets[k].block + 2, DTF_BLOCK_SIZE - 2),
                  0);
    }
}

// The printer's Fonts dialog offers the default model's printer fonts for a
// TrueType face; the one chosen is stored with the printer for that face.
TEST_F(RoundTrip, TheFontsDialogPairsAFaceWithAPrinterFontOfTheModel) {
    std::vector<std::u16string> offered;
    std::optional<Place> place = placeOf(UI_DLG_INIT);
    ASSERT_TRUE(place && place->device);
    scripts_[1] = [&](HWND sheet) {
        EXPECT_TRUE(Standin_SheetSelect(sheet, place->tab));
        scripts_[2] = [&](HWND dialog) {
            HWND faces = GetDlgItem(dialog, 1223), fonts = GetDlgItem(dialog, 1268);
            ASSERT_NE(faces, nullptr);
            ASSERT_NE(fonts, nullptr);
            EXPECT_TRUE(Standin_SelectItem(faces, 0));
            offered = lines(fonts);
            const auto at = std::find(offered.begin(), offered.end(), u"Qova Serif");
            ASSERT_NE(at, offered.end());
            EXPECT_TRUE(Standin_SelectItem(fonts, (int)(at - offered.begin())));
            Standin_Click(GetDlgItem(dialog, 1307));
        };
        Standin_Click(GetDlgItem(currentPage(sheet), 1064));
        scripts_.erase(2);
        Standin_SheetPress(sheet, PSBTN_OK);
    };
    EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    for (const char16_t* font : {u"Qova Sans", u"Qova Serif", u"Qova Mono"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), font), offered.end());
    WCHAR* table = ttsb_CurrentTrueTypeSubstTable(printer_, 0, nullptr);
    ASSERT_NE(table, nullptr);
    std::vector<std::u16string> pairs;
    for (const WCHAR* at = table; *at; at += pairs.back().size() + 1)
        pairs.emplace_back((const char16_t*)at);
    ttsb_FreeTrueTypeSubstTable(table);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], u"Qova Serif");
}

} // namespace
