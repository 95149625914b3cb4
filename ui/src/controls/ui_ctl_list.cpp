// List and combo rows: a list of the items of the row's current field (kind
// 1) or one line per field (kind 2), owner drawn with state bitmaps, on/off
// icons or colour swatches, committed through the write path when the user
// picks, double-clicks or moves with the keyboard.
#include "controls/ui_controls.h"
#include "entry/ui_internal.h"
#include "tables/ui_tables.h"
#include "controls/ui_marker.h"

#include "common/cdm_apply.h"
#include "common/cddd.h"
#include "common/ddd_records.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "ui/uires.h"

#include "win/gdi32.h"
#include "win/user32.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

const UiLbCbCmdRow UiLbCbCmd[2] = {
    {LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETTEXT, LB_GETCURSEL, LB_GETTEXTLEN,
     LB_RESETCONTENT, LB_SETCURSEL, LB_SETTABSTOPS, LBN_SELCHANGE, 0, LB_ERR, LB_ERRSPACE},
    {CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETLBTEXT, CB_GETCURSEL, CB_GETLBTEXTLEN,
     CB_RESETCONTENT, CB_SETCURSEL, 0, CBN_SELENDOK, CBN_CLOSEUP, CB_ERR, CB_ERRSPACE},
};

namespace {

constexpr UINT kLineHeight = 15;
constexpr int kTextInset = 3;
constexpr int kTextInsetPictures = 19;
constexpr ULONG_PTR kNoSwatch = CLR_INVALID;

const UiLbCbTbl* descOf(const UiIdTbl* row) {
    return row ? static_cast<const UiLbCbTbl*>(row->aux) : nullptr;
}

HWND controlOf(const UiMsgInfo* info, const UiIdTbl* row) {
    return info && row ? GetDlgItem(info->hDlg, row->controlId) : nullptr;
}

bool isError(const UiLbCbCmdRow& cmd, LRESULT r) {
    return r == cmd.err || r == cmd.errSpace;
}

// The text of line `pos`; empty when there is none.
std::u16string lineText(HWND control, const UiLbCbCmdRow& cmd, LRESULT pos) {
    if (pos < 0) return {};
    LRESULT len = SendMessageW(control, cmd.getTextLen, (WPARAM)pos, 0);
    if (len <= 0) return {};
    std::u16string text((size_t)len + 1, u'\0');
    LRESULT got = SendMessageW(control, cmd.getText, (WPARAM)pos, (LPARAM)text.data());
    if (got < 0) return {};
    text.resize(std::min((size_t)got, (size_t)len));
    return text;
}

// The session's presets, the document-type list shows only these.
const DocTypeFileW* presetOf(const UiData* data, DWORD index) {
    if (!data || !data->docTypes || data->docTypeCount <= 0 || index >= (DWORD)data->docTypeCount)
        return nullptr;
    return &data->docTypes[index];
}

// A number of a cell of `type` as the write path takes it.
struct Number {
    CdmValue cell{};
    WORD type = 0;
    const void* pointer() const { return cdmSetValueData(type, &cell); }
};

// Item `i` of a list, its value inverted (0 <-> 1) when asked.
bool itemValue(const CdmSelectInfo* sel, int i, bool invert, Number* out) {
    const CdmSelectItem* item = i >= 0 ? cdmGetSelectItemData(sel, (WORD)i) : nullptr;
    const CdmValue* value = i >= 0 ? cdmGetSelectItemDevData(sel, (WORD)i) : nullptr;
    if (!item || !value) return false;
    out->type = item->type;
    out->cell = *value;
    if (invert) {
        if (item->type == CDM_TYPE_STRING) return false;
        DWORD v = cdmDmConvertDWORD(item->type, cdmSetValueData(item->type, value)) ? 0 : 1;
        if (item->type == CDM_TYPE_SHORT || item->type == CDM_TYPE_WORD) {
            WORD w = (WORD)v;
            return cdmSetData(item->type, &out->cell, &w);
        }
        return cdmSetData(item->type, &out->cell, &v);
    }
    return true;
}

// The page shown again without a change: every row refreshed, the labels.
void refreshPage(UiMsgInfo* info) {
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    int count = uiGetControlInfoNum(info->dlgNo);
    uiAllControl(info, UIM_REFRESH, 0, 0, rows, count, 0);
    uiFuncNameSet(info->hDlg, rows, count);
}

// The binding of a kind-2 line: the field whose display name begins it.
int fieldOfLine(const UiIdTbl* row, std::u16string_view line) {
    int prefixMatch = -1;
    for (int i = 0; i < row->fieldCount; ++i) {
        const WCHAR* name = uiGetPosFuncName(row, i);
        if (!name || !*name) continue;
        std::u16string_view n(name);
        if (line.substr(0, n.size()) != n) continue;
        if (line.size() == n.size() || line[n.size()] == u'\t') return i;
        if (prefixMatch < 0) prefixMatch = i;
    }
    return prefixMatch;
}

// The default choice of a paper setting as an item position; -1 none.
int paperDefaultItem(HWND hDlg, DDMID id) {
    DddHandle* ddd = uiGetFileInfo(hDlg);
    WORD kind = 0, count = 0, error = 0;
    DWORD lead = 0;
    void* record = nullptr;
    if (!ddd || !cdddGetSelectItemInfo(ddd, id, &kind, &count, &lead, &record, &error) || !record)
        return -1;
    int item = (int)static_cast<const DddOption*>(record)->defaultIndex - 1;
    cdddSelectItemInfoFree(record);
    return item;
}

// Stores a value for the row's binding `field`. The answer of the write
// path; the refresh follows an accepted change.
int store(UiMsgInfo* info, const UiIdTbl* row, const DevSel* field, const Number& value) {
    WORD* changed = nullptr;
    int r = uiSetRightData(info, field, value.type, value.pointer(), &changed);
    if (r == UI_SET_ACCEPTED || r == UI_SET_FOLLOW_UP_FAILED) uiUpdateDisplay(row, changed, info);
    return r;
}

bool accepted(int answer) {
    return answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED;
}

// The colour buttons' change markers follow the graphics-mode lists.
void invalidateColourMarkers(const UiIdTbl* row) {
    if (row->controlId != UI_ID_GRAPHICS_MODE && row->controlId != 1093) return;
    for (int id : {1087, 1088, 1089})
        uiMarkerInvalidate(id);
}

} // namespace

// ---- On/off icons ----

namespace {

constexpr WCHAR kIconClickProp[] = u"qova.iconClick";
// Where an option list puts the state after the option's name, in dialog
// units, when its description gives no tab stop.
constexpr int kStateTabStop = 110;

bool showsState(const UiLbCbTbl* desc) {
    return desc && (desc->picFlags & UI_LB_PIC_ICON) && desc->kind == UI_LB_KIND_FIELDS &&
           (desc->textFlags & UI_LB_TEXT_NAME);
}

int tabStopOf(const UiLbCbTbl* desc) {
    return desc->tabStop || !showsState(desc) ? desc->tabStop : kStateTabStop;
}

// A press on the icon of the selected line switches its option, as a double
// click on the line does; the list box has chosen the line first.
LRESULT iconClickProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = (WNDPROC)GetPropW(list, kIconClickProp);
    if (!previous) return DefWindowProcW(list, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(list, GWLP_WNDPROC, (LONG_PTR)previous);
        RemovePropW(list, kIconClickProp);
        return CallWindowProcW(previous, list, message, wParam, lParam);
    }
    LRESULT r = CallWindowProcW(previous, list, message, wParam, lParam);
    if (message == WM_LBUTTONDOWN && (SHORT)LOWORD(lParam) >= 0 &&
        (SHORT)LOWORD(lParam) < kTextInsetPictures && IsWindowEnabled(list)) {
        LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit) == 0 && (LRESULT)LOWORD(hit) == SendMessageW(list, LB_GETCURSEL, 0, 0))
            SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK),
                         (LPARAM)list);
    }
    return r;
}

void watchIconClicks(HWND list) {
    if (!list || GetPropW(list, kIconClickProp)) return;
    auto previous = (WNDPROC)GetWindowLongPtrW(list, GWLP_WNDPROC);
    if (!previous || !SetPropW(list, kIconClickProp, (HANDLE)previous)) return;
    SetWindowLongPtrW(list, GWLP_WNDPROC, (LONG_PTR)iconClickProc);
}

} // namespace

// ---- Constraint data and filling ----

BOOL uiLbCbConstUpData(UiMsgInfo* info, const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    if (!info || !field || !uiGetNowSelInfo(row)) return FALSE;
    return uiConstraintsUpdate(info->hDlg, field, UI_CONST_ACTIVE, nullptr);
}

namespace {

// The picture or colour a line of item `item` carries as its item data;
// false when the row's lines carry none (their data stays 0).
bool pictureData(const UiIdTbl* row, const CdmSelectInfo* sel, int item, HWND control,
                 BOOL disabled, ULONG_PTR* out) {
    const UiLbCbTbl* desc = descOf(row);
    WORD flags = desc->picFlags;
    if (disabled) flags &= UI_LB_PIC_COLOUR;
    if (!(flags & (UI_LB_PIC_ICON | UI_LB_PIC_STATE | UI_LB_PIC_COLOUR))) return false;
    auto commonBitmap = [](int i) {
        if (!uiGetCommonBitmap(i)) uiLoadCommonPic(ghInstance);
        return uiGetCommonBitmap(i);
    };
    auto commonIcon = [](int i) {
        if (!uiGetCommonIcon(i)) uiLoadCommonPic(ghInstance);
        return uiGetCommonIcon(i);
    };
    ULONG_PTR data = 0;
    if (flags & UI_LB_PIC_STATE) {
        WORD action = 0;
        if (item >= 0 && cdmGetItemConstAction(sel, (WORD)item, &action, nullptr)) {
            if (action == CNST_ACT_FORBIDDEN) data = (ULONG_PTR)commonBitmap(0);
            if (action == CNST_ACT_WARNING || action == CNST_ACT_MARGIN)
                data = (ULONG_PTR)commonBitmap(1);
        }
    }
    const CdmSelectItem* entry = item >= 0 ? cdmGetSelectItemData(sel, (WORD)item) : nullptr;
    const CdmValue* value = item >= 0 ? cdmGetSelectItemDevData(sel, (WORD)item) : nullptr;
    if (flags & UI_LB_PIC_ICON) {
        bool on = entry && value && entry->type != CDM_TYPE_STRING &&
                  cdmDmConvertDWORD(entry->type, cdmSetValueData(entry->type, value)) != 0;
        data = (ULONG_PTR)commonIcon(on ? 1 : 0);
    }
    if (flags & UI_LB_PIC_COLOUR) {
        data = kNoSwatch;
        if (entry && value && entry->type != CDM_TYPE_STRING) {
            DWORD colour = cdmDmConvertDWORD(entry->type, cdmSetValueData(entry->type, value));
            if (colour != CLR_INVALID) {
                data = colour;
            } else {
                // The custom colour, kept as a double word of its own.
                HWND hDlg = GetParent(control);
                VrmDevmode* dm = nullptr;
                PrinterDataBlock* pd = nullptr;
                WORD type = 0;
                DWORD size = 0;
                CdmValue custom{};
                if (uiGetDdmPrtDataByHDlg(hDlg, &dm, &pd) &&
                    ddm_GetValue(DDMID_WM_USER_COLOR, dm, pd, &type, &size, &custom) == DDM_OK &&
                    type == CDM_TYPE_DWORD)
                    data = custom.dw;
            }
        }
    }
    *out = data;
    return true;
}

// Where a fill puts its lines: into the control, or, gathering, into a list
// of what it would put, to see whether a combo box already shows them.
struct Fill {
    HWND control = nullptr;
    const UiLbCbCmdRow* cmd = nullptr;
    struct Line {
        std::u16string text;
        ULONG_PTR data = 0;
    };
    bool gathering = false;
    std::vector<Line> lines;
    // Gathering: whether the control showed the lines gathered when the
    // selection was set.
    bool kept = false;

    LRESULT add(const std::u16string& text) {
        if (!gathering) return SendMessageW(control, cmd->addString, 0, (LPARAM)text.c_str());
        lines.push_back({text, 0});
        return (LRESULT)lines.size() - 1;
    }
    void picture(const UiIdTbl* row, const CdmSelectInfo* sel, int item, LRESULT pos,
                 BOOL disabled) {
        if (!gathering) {
            uiLbCbInsertBitmap(row, sel, item, control, cmd == &UiLbCbCmd[0] ? 0 : 1, pos,
                               disabled);
            return;
        }
        ULONG_PTR data = 0;
        if (pictureData(row, sel, item, control, disabled, &data)) lines[(size_t)pos].data = data;
    }
    // The selection, set last. Gathering, it is set only on a control that
    // already shows the lines; otherwise nothing is touched and the answer
    // is to be thrown away.
    LRESULT select(LRESULT pos) {
        if (gathering && !(kept = shows())) return 0;
        return SendMessageW(control, cmd->setCurSel, (WPARAM)pos, 0);
    }
    // Whether the combo box holds exactly the lines gathered, texts and data
    // in order.
    bool shows() const {
        if (SendMessageW(control, CB_GETCOUNT, 0, 0) != (LRESULT)lines.size()) return false;
        std::u16string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            LRESULT len = SendMessageW(control, cmd->getTextLen, (WPARAM)i, 0);
            if (len != (LRESULT)lines[i].text.size()) return false;
            text.assign((size_t)len + 1, u'\0');
            if (SendMessageW(control, cmd->getText, (WPARAM)i, (LPARAM)text.data()) != len ||
                text.compare(0, (size_t)len, lines[i].text) != 0)
                return false;
            if ((ULONG_PTR)SendMessageW(control, cmd->getItemData, (WPARAM)i, 0) != lines[i].data)
                return false;
        }
        return true;
    }
};

int normalFill(UiMsgInfo* info, const UiIdTbl* row, int index, BOOL disabled, Fill& fill);

// Whether a fill of the row may leave the control as it is when it already
// shows the lines: a combo box of the current field's items (not the
// document-type list, which is filled only when asked), unsorted and
// holding its texts, so that its lines are the fill's in the fill's order.
bool refillsInPlace(const UiIdTbl* row, int index, HWND control) {
    if (index != 1 || row->controlId == UI_ID_DOC_TYPE_LIST) return false;
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    if (style & CBS_SORT) return false;
    return !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
}

} // namespace

BOOL uiLbCbInsertBitmap(const UiIdTbl* row, const CdmSelectInfo* sel, int item, HWND control,
                        int index, LRESULT pos, BOOL disabled) {
    if (!descOf(row) || !control) return FALSE;
    ULONG_PTR data = 0;
    if (!pictureData(row, sel, item, control, disabled, &data)) return TRUE;
    return !isError(UiLbCbCmd[index],
                    SendMessageW(control, UiLbCbCmd[index].setItemData, (WPARAM)pos, (LPARAM)data));
}

int uiLbCbNormalDisp(UiMsgInfo* info, const UiIdTbl* row, int index, BOOL disabled) {
    Fill fill;
    fill.control = controlOf(info, row);
    fill.cmd = &UiLbCbCmd[index];
    return normalFill(info, row, index, disabled, fill);
}

namespace {

int normalFill(UiMsgInfo* info, const UiIdTbl* row, int index, BOOL disabled, Fill& fill) {
    const UiLbCbCmdRow& cmd = UiLbCbCmd[index];
    HWND control = fill.control;
    CdmSelectInfo* sel = uiGetNowSelInfo(row);
    const DevSel* field = uiGetNowDmData(row);
    if (!control || !sel || !field) return 0;
    int selected = uiGetNowSelItemPos(row);

    bool docType = row->controlId == UI_ID_DOC_TYPE_LIST;
    UiData* data = uiGetHwndUiData(info->hDlg);
    DWORD graphicsKind = 0, showAll = 0;
    if (docType) {
        if (!data || !data->presetListRebuild) return 1;
        data->presetListRebuild = FALSE;
        SendMessageW(control, cmd.resetContent, 0, 0);
        graphicsKind = ddm_GetNumber(DDMID_GRAPHICS_KIND, info->devmode, info->printerData);
        showAll = ddm_GetNumber(DDMID_DOC_TYPE_SHOW_ALL, info->devmode, info->printerData);
    }

    std::vector<int> itemOfLine;
    LRESULT selectedPos = -1;
    for (int i = 0; i < (int)cdmGetSelectItemNum(sel); ++i) {
        const WCHAR* name = cdmGetSelectItemName(sel, (WORD)i);
        if (!name || !*name) continue;
        if (docType) {
            const DocTypeFileW* preset = presetOf(data, (DWORD)i);
            if (!preset) continue;
            if ((preset->graphicsKind == 3 && graphicsKind == 1) ||
                (preset->graphicsKind == 2 && graphicsKind == 2))
                continue;
            if (showAll == 0 && preset->showAll == 2) continue;
        }
        WORD action = 0;
        if (!cdmGetItemConstAction(sel, (WORD)i, &action, nullptr) || action == CNST_ACT_DIMOUT)
            continue;
        std::u16string shown(uiSplitItemName(name).shown);
        LRESULT pos = fill.add(shown);
        if (isError(cmd, pos)) return 0;
        fill.picture(row, sel, i, pos, disabled);
        if ((size_t)pos >= itemOfLine.size()) itemOfLine.resize((size_t)pos + 1, -1);
        itemOfLine[(size_t)pos] = i;
        if (i == selected) selectedPos = pos;
    }

    bool listBoxDisabled = disabled && index == 0;
    if (selectedPos >= 0) {
        if (listBoxDisabled) return 1;
        return isError(cmd, fill.select(selectedPos)) ? 0 : 1;
    }
    // A range lists only its limits, which its value in force is seldom:
    // the control is left without a line rather than storing a limit over
    // the value.
    if (uiIsRangeMethod(cdmGetSelMethod(sel))) {
        fill.select(-1);
        return 1;
    }
    // The value in force is not listed: a paper list takes the line of the
    // device data's default paper, any other list its first line.
    LRESULT substitute = 0;
    if (field->ddmid == DDMID_PAPER_SIZE || field->ddmid == DDMID_OUTPUT_PAPER) {
        int item = paperDefaultItem(info->hDlg, field->ddmid);
        for (size_t pos = 0; pos < itemOfLine.size(); ++pos)
            if (item >= 0 && itemOfLine[pos] == item) substitute = (LRESULT)pos;
    }
    if (listBoxDisabled) return 1;
    return isError(cmd, fill.select(substitute)) ? 0 : 2;
}

} // namespace

BOOL uiLbCbManyDisp(UiMsgInfo* info, const UiIdTbl* row, int index) {
    const UiLbCbCmdRow& cmd = UiLbCbCmd[index];
    const UiLbCbTbl* desc = descOf(row);
    HWND control = controlOf(info, row);
    if (!control || !desc) return FALSE;
    // An option list names each option's state (its item: "Installed")
    // after the name, as the value of a name and value list.
    bool state = showsState(desc);
    bool both = state || (desc->textFlags & (UI_LB_TEXT_NAME | UI_LB_TEXT_ITEM)) ==
                             (UI_LB_TEXT_NAME | UI_LB_TEXT_ITEM);
    if (both && cmd.setTabStops) {
        int stop = tabStopOf(desc);
        SendMessageW(control, cmd.setTabStops, 1, (LPARAM)&stop);
    }
    int current = uiGetNowDevSelPos(row);
    LRESULT currentLine = -1;
    int lines = 0;
    for (int i = 0; i < row->fieldCount; ++i) {
        CdmSelectInfo* sel = uiGetPosSelInfo(row, i);
        if (!sel) continue;
        WORD action = 0;
        if (cdmGetFuncConstAction(sel, &action, nullptr) && action == CNST_ACT_DIMOUT) continue;
        int item = uiGetSelDevPosNowSelItemPos(row, i);
        std::u16string line;
        if ((desc->textFlags & UI_LB_TEXT_NAME) && sel->name) line += sel->name;
        if (both) line += u'\t';
        if ((desc->textFlags & UI_LB_TEXT_ITEM) || state) {
            const WCHAR* name = item >= 0 ? cdmGetSelectItemName(sel, (WORD)item) : nullptr;
            if (name) line += uiSplitItemName(name).shown;
        }
        LRESULT pos = SendMessageW(control, cmd.addString, 0, (LPARAM)line.c_str());
        if (isError(cmd, pos)) return FALSE;
        ++lines;
        uiLbCbInsertBitmap(row, sel, item, control, index, pos, FALSE);
        if (i == current) currentLine = pos;
    }
    if (lines == 0) {
        WCHAR text[256] = {};
        LoadStringW(ghInstance, IDS_NO_LINES, text, 256);
        return !isError(cmd, SendMessageW(control, cmd.addString, 0, (LPARAM)text));
    }
    if (currentLine >= 0) SendMessageW(control, cmd.setCurSel, (WPARAM)currentLine, 0);
    return TRUE;
}

BOOL uiLbCbDspApply(UiMsgInfo* info, const UiIdTbl* row, int index) {
    const UiLbCbTbl* desc = descOf(row);
    HWND control = controlOf(info, row);
    if (!control || !desc) return FALSE;
    if (desc->kind == UI_LB_KIND_FIELDS) {
        SendMessageW(control, UiLbCbCmd[index].resetContent, 0, 0);
        return uiLbCbManyDisp(info, row, index);
    }
    if (!uiGetNowSelInfo(row)) {
        if (row->controlId != UI_ID_DOC_TYPE_LIST)
            SendMessageW(control, UiLbCbCmd[index].resetContent, 0, 0);
        EnableWindow(control, FALSE);
        return FALSE;
    }
    BOOL disabled = FALSE;
    WORD action = 0;
    bool enableChanged = false;
    if (info->permission && row->controlId != UI_ID_GRAPHICS_MODE &&
        uiGetNowFuncConst(row, &action, nullptr)) {
        disabled = action == CNST_ACT_DIMOUT;
        enableChanged = (EnableWindow(control, !disabled) != FALSE) != (disabled != FALSE);
    }
    int r = -1;
    if (refillsInPlace(row, index, control) && !enableChanged) {
        // A combo box that already shows the very lines keeps them (and the
        // field it drew); only the selection is set, which redraws the field
        // when it moves. Any difference fills it again as before.
        Fill gather;
        gather.control = control;
        gather.cmd = &UiLbCbCmd[index];
        gather.gathering = true;
        const int answer = normalFill(info, row, index, disabled, gather);
        if (gather.kept) r = answer;
    }
    if (r < 0) {
        if (row->controlId != UI_ID_DOC_TYPE_LIST)
            SendMessageW(control, UiLbCbCmd[index].resetContent, 0, 0);
        r = uiLbCbNormalDisp(info, row, index, disabled);
    }
    if (r != 2) return r == 1;
    // A substitute that cannot be stored fills the control again, which
    // would choose it again: the second time the control is left without a
    // selection rather than showing what the working data does not hold.
    static std::vector<const UiIdTbl*> committing;
    if (std::find(committing.begin(), committing.end(), row) != committing.end()) {
        SendMessageW(control, UiLbCbCmd[index].setCurSel, (WPARAM)-1, 0);
        return FALSE;
    }
    committing.push_back(row);
    BOOL ok = uiLbCbSelEndOK(info, row, index);
    committing.erase(std::find(committing.begin(), committing.end(), row));
    return ok;
}

// ---- Committing ----

BOOL uiLbCbSelEndOK(UiMsgInfo* info, const UiIdTbl* row, int index) {
    const UiLbCbCmdRow& cmd = UiLbCbCmd[index];
    const UiLbCbTbl* desc = descOf(row);
    HWND control = controlOf(info, row);
    if (!control || !desc) return FALSE;
    LRESULT pos = SendMessageW(control, cmd.getCurSel, 0, 0);
    if (pos < 0) return FALSE;
    std::u16string line = lineText(control, cmd, pos);

    int previous = uiGetNowDevSelPos(row);
    Number value;
    if (desc->kind == UI_LB_KIND_FIELDS) {
        int field = fieldOfLine(row, line);
        if (field < 0) return FALSE;
        // Choosing a line chooses the field the page shows; an option is
        // switched by its icon, Space or a double click (uiLbCbToggle).
        uiSetNowDevSelPos(row, field);
        refreshPage(info);
        return TRUE;
    } else {
        CdmSelectInfo* sel = uiGetNowSelInfo(row);
        // Lines of the same text (the user sizes share one name until they
        // are named) are told apart by their order: the n-th such line
        // holds the n-th listed item of that name.
        int nth = 0;
        for (LRESULT p = 0; p < pos; ++p)
            if (lineText(control, cmd, p) == line) ++nth;
        int found = -1;
        for (int i = 0; sel && i < (int)cdmGetSelectItemNum(sel) && found < 0; ++i) {
            const WCHAR* name = cdmGetSelectItemName(sel, (WORD)i);
            if (!name || !*name || uiSplitItemName(name).shown != line) continue;
            WORD action = 0;
            bool listed =
                cdmGetItemConstAction(sel, (WORD)i, &action, nullptr) && action != CNST_ACT_DIMOUT;
            if (!listed && nth > 0) continue;
            if (nth-- == 0) found = i;
        }
        if (!itemValue(sel, found, false, &value)) return FALSE;
    }
    const DevSel* field = uiGetNowDmData(row);
    if (!field) return FALSE;

    WORD* changed = nullptr;
    int r = uiSetRightData(info, field, value.type, value.pointer(), &changed);
    bool docType = row->controlId == UI_ID_DOC_TYPE_LIST;
    bool graphicsMode = row->controlId == UI_ID_GRAPHICS_MODE;
    UiData* data = uiGetHwndUiData(info->hDlg);
    if (accepted(r)) {
        if (docType) uiWriteDmNumber(DDMID_ROP_PROTECT, info->devmode, info->printerData, 0);
        if (graphicsMode && data) data->presetListRebuild = TRUE;
    }
    if (accepted(r) || r == UI_SET_UNCHANGED) {
        // What follows from the stored choice, before the page shows it.
        if (docType) {
            DWORD index277 = ddm_GetNumber(DDMID_DOC_TYPE_PRESET, info->devmode, info->printerData);
            if (const DocTypeFileW* preset = presetOf(data, index277)) {
                if (DocTypeBlock* block = dtf_Block(info->devmode))
                    std::memcpy(block, preset->block, DTF_BLOCK_SIZE);
                cdmDtResotoPQReso(info->devmode, info->printerData);
                cdmIcmModeToIcmMethod(info->devmode, info->printerData);
                DWORD mode =
                    preset->graphicsKind == 2
                        ? 1
                        : ddm_GetNumber(DDMID_GRAPHICS_KIND, info->devmode, info->printerData);
                uiWriteDmNumber(DDMID_RENDER_MODE, info->devmode, info->printerData, mode);
            }
        }
        if (graphicsMode)
            uiWriteDmNumber(DDMID_RENDER_MODE, info->devmode, info->printerData,
                            ddm_GetNumber(DDMID_GRAPHICS_KIND, info->devmode, info->printerData));
    }
    if (accepted(r)) {
        uiUpdateDisplay(row, changed, info);
        return TRUE;
    }
    if (r == UI_SET_UNCHANGED) return TRUE;
    // Refused or failed: the control shows what the working data holds.
    if (desc->kind == UI_LB_KIND_FIELDS) uiSetNowDevSelPos(row, previous);
    uiLbCbDspApply(info, row, index);
    return r == UI_SET_REFUSED;
}

BOOL uiLbCbToggle(UiMsgInfo* info, const UiIdTbl* row, int index) {
    const UiLbCbTbl* desc = descOf(row);
    HWND control = controlOf(info, row);
    if (!control || !desc || !(desc->textFlags & UI_LB_TEXT_NAME)) return FALSE;
    int field = uiGetNowDevSelPos(row);
    if (desc->kind == UI_LB_KIND_FIELDS) {
        const UiLbCbCmdRow& cmd = UiLbCbCmd[index];
        field =
            fieldOfLine(row, lineText(control, cmd, SendMessageW(control, cmd.getCurSel, 0, 0)));
    }
    CdmSelectInfo* sel = uiGetPosSelInfo(row, field);
    if (!sel) return FALSE;
    int count = (int)cdmGetSelectItemNum(sel);
    int from = uiGetSelDevPosNowSelItemPos(row, field);
    // One full cycle at most: with no other named item the value stays.
    int next = -1;
    for (int step = 1; step < count && next < 0; ++step) {
        int i = ((from < 0 ? -1 : from) + step) % count;
        const WCHAR* name = cdmGetSelectItemName(sel, (WORD)i);
        if (name && *name) next = i;
    }
    if (next < 0) return TRUE;
    Number value;
    if (!itemValue(sel, next, false, &value)) return FALSE;
    int previous = uiGetNowDevSelPos(row);
    uiSetNowDevSelPos(row, field);
    int r = store(info, row, uiGetPosDevSel(row, field), value);
    if (accepted(r) || r == UI_SET_UNCHANGED) return TRUE;
    uiSetNowDevSelPos(row, previous);
    uiLbCbDspApply(info, row, index);
    return r == UI_SET_REFUSED;
}

int uiLbCbVkeyToItem(UiMsgInfo* info, const UiIdTbl* row, int index, WPARAM wParam) {
    UINT key = LOWORD(wParam);
    if (index != 0 || key < VK_SPACE || key > VK_DOWN) return -1;
    const UiLbCbTbl* desc = descOf(row);
    HWND control = controlOf(info, row);
    if (!control || !desc) return -2;
    LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    LRESULT cur = (LRESULT)(SHORT)HIWORD(wParam);
    if (cur < 0 || cur >= count) cur = SendMessageW(control, LB_GETCURSEL, 0, 0);
    LRESULT target = cur;
    switch (key) {
    case VK_HOME:
    case VK_PRIOR:
        target = 0;
        break;
    case VK_END:
    case VK_NEXT:
        target = count - 1;
        break;
    case VK_LEFT:
    case VK_UP:
        target = cur - 1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        target = cur + 1;
        break;
    default:
        break; // Space stays
    }
    if (target < 0 || target >= count) return -2;
    SendMessageW(control, LB_SETCURSEL, (WPARAM)target, 0);
    if (key == VK_SPACE && (desc->picFlags & UI_LB_PIC_ICON)) {
        uiLbCbToggle(info, row, index);
        return -2;
    }
    if (desc->kind == UI_LB_KIND_FIELDS && key != VK_SPACE) {
        int field = fieldOfLine(row, lineText(control, UiLbCbCmd[0], target));
        if (field >= 0) {
            uiSetNowDevSelPos(row, field);
            refreshPage(info);
        }
        return -2;
    }
    uiLbCbSelEndOK(info, row, index);
    return -2;
}

// ---- Drawing ----

BOOL uiLbCbDrawItem(const UiIdTbl* row, const DRAWITEMSTRUCT* item, int index) {
    const UiLbCbTbl* desc = descOf(row);
    if (!desc || !item || item->itemID == (UINT)-1 || !item->hDC ||
        !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return FALSE;
    HDC hdc = item->hDC;
    std::u16string text = lineText(item->hwndItem, UiLbCbCmd[index], (LRESULT)item->itemID);
    bool disabled = (item->itemState & ODS_DISABLED) || !IsWindowEnabled(item->hwndItem);
    int back = COLOR_WINDOW, fore = COLOR_WINDOWTEXT;
    if (disabled) {
        back = index == 0 ? COLOR_WINDOW : COLOR_MENU;
        fore = COLOR_GRAYTEXT;
    } else if (item->itemState & ODS_SELECTED) {
        back = COLOR_HIGHLIGHT;
        fore = COLOR_HIGHLIGHTTEXT;
    }
    SetBkColor(hdc, GetSysColor(back));
    SetTextColor(hdc, GetSysColor(fore));
    const RECT& rc = item->rcItem;
    int height = rc.bottom - rc.top;
    // The line's height, as its text's extent gives it, without laying out
    // the text.
    TEXTMETRICW metrics{};
    const int lineHeight = GetTextMetricsW(hdc, &metrics) ? metrics.tmHeight : 0;
    bool pictures = (desc->picFlags & (UI_LB_PIC_ICON | UI_LB_PIC_STATE | UI_LB_PIC_COLOUR)) != 0;
    int x = rc.left + (pictures ? kTextInsetPictures : kTextInset);
    int y = rc.top + (height - lineHeight) / 2;
    if (text.find(u'\t') == std::u16string::npos) {
        ExtTextOutW(hdc, x, y, ETO_OPAQUE, &rc, text.c_str(), (UINT)text.size(), nullptr);
    } else {
        // A name and its value: the value at the row's tab stop, which the
        // list was given in dialog units, from the line's left.
        ExtTextOutW(hdc, x, y, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        RECT units{0, 0, tabStopOf(desc), 0};
        MapDialogRect(GetParent(item->hwndItem), &units);
        INT stop = units.right;
        int mode = SetBkMode(hdc, TRANSPARENT);
        TabbedTextOutW(hdc, x, y, text.c_str(), (int)text.size(), stop > 0 ? 1 : 0, &stop, rc.left);
        SetBkMode(hdc, mode);
    }

    ULONG_PTR data = item->itemData;
    if (desc->picFlags & UI_LB_PIC_STATE) {
        if (auto bitmap = (HBITMAP)data) {
            BITMAP bm{};
            HDC mem = CreateCompatibleDC(nullptr);
            if (mem && GetObjectW(bitmap, sizeof bm, &bm)) {
                HGDIOBJ old = SelectObject(mem, bitmap);
                BitBlt(hdc, rc.left, rc.top + (height - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
                       mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
            }
            if (mem) DeleteDC(mem);
        }
    } else if (desc->picFlags & UI_LB_PIC_COLOUR) {
        if (data != kNoSwatch) {
            HBRUSH brush = CreateSolidBrush((COLORREF)data);
            HGDIOBJ oldBrush = SelectObject(hdc, brush);
            HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
            int side = lineHeight;
            int top = rc.top + (height - side) / 2;
            Rectangle(hdc, rc.left + 1, top, rc.left + 1 + side, top + side);
            SelectObject(hdc, oldPen);
            SelectObject(hdc, oldBrush);
            DeleteObject(brush);
        }
    } else if (auto icon = (HICON)data) {
        DrawIcon(hdc, rc.left, rc.top, icon);
    }
    return TRUE;
}

// ---- The row handlers ----

int uiLbCbMessage(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                  int index) {
    const UiLbCbTbl* desc = descOf(row);
    if (!info || !desc || index < 0 || index > 1) return 0;
    const UiLbCbCmdRow& cmd = UiLbCbCmd[index];
    switch (message) {
    case WM_DRAWITEM:
        return uiLbCbDrawItem(row, (const DRAWITEMSTRUCT*)lParam, index);
    case WM_MEASUREITEM:
        if (auto* measure = (MEASUREITEMSTRUCT*)lParam) measure->itemHeight = kLineHeight;
        return 1;
    case WM_VKEYTOITEM:
        return uiLbCbVkeyToItem(info, row, index, wParam);
    case WM_INITDIALOG:
        if (index == 0 && (desc->picFlags & UI_LB_PIC_ICON)) watchIconClicks(controlOf(info, row));
        return 0;
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        if (!hdr || hdr->code != (UINT)PSN_SETACTIVE) return 0;
        if (index == 0 && desc->kind == UI_LB_KIND_ITEMS) uiLbCbConstUpData(info, row);
        uiLbCbDspApply(info, row, index);
        return 0;
    }
    case UIM_REFRESH:
        if (index == 0 && desc->kind == UI_LB_KIND_ITEMS) uiLbCbConstUpData(info, row);
        uiLbCbDspApply(info, row, index);
        return 1;
    case UIM_RESET:
        uiLbCbDspApply(info, row, index);
        return 0;
    case WM_COMMAND: {
        UINT code = HIWORD(wParam);
        BOOL ok = TRUE;
        if (code == 2)
            ok = uiLbCbToggle(info, row, index);
        else if (code == cmd.selNotify)
            ok = uiLbCbSelEndOK(info, row, index);
        else if (cmd.refillNotify && code == cmd.refillNotify)
            ok = uiLbCbDspApply(info, row, index);
        else if (index == 1 && code == CBN_DROPDOWN)
            ok = uiLbCbConstUpData(info, row) && uiLbCbDspApply(info, row, index) &&
                 uiLbCbSelEndOK(info, row, index);
        else
            return 0;
        invalidateColourMarkers(row);
        return ok ? 0 : 1;
    }
    default:
        return 0;
    }
}

int uiListBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    return uiLbCbMessage(info, message, wParam, lParam, row, 0);
}

int uiComboBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    return uiLbCbMessage(info, message, wParam, lParam, row, 1);
}

// ---- The document-type list ----

int uiGrDocType(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info) return 0;
    UINT code = message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0;
    CdmSelectInfo* sel = cdmGetSelectInfo(DDMID_DOC_TYPE_PRESET);
    const UiData* data = uiGetHwndUiData(info->hDlg);
    if (sel && (message == WM_INITDIALOG || code == (UINT)PSN_SETACTIVE)) {
        // The items are named after the session's presets; an item without
        // a preset has no name and is not listed.
        for (int i = 0; i < (int)cdmGetSelectItemNum(sel); ++i) {
            const DocTypeFileW* preset = presetOf(data, (DWORD)i);
            cdmSetSelectItemName(sel, (WORD)i, preset ? preset->name : nullptr);
        }
    }
    int r = uiListBox(info, message, wParam, lParam, row);
    // The names point into the session's presets: the list does not keep
    // them past the page.
    if (sel && (code == (UINT)PSN_KILLACTIVE || code == (UINT)PSN_APPLY || code == (UINT)PSN_RESET))
        for (int i = 0; i < (int)cdmGetSelectItemNum(sel); ++i)
            cdmSetSelectItemName(sel, (WORD)i, nullptr);
    return r;
}
