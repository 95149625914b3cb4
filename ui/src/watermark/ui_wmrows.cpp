// The watermark page's edit rows: text, size, face and style are checked
// against the 50-inch limit on a copy of the current watermark before they
// are taken; the comment line says why a change was refused or what the
// page allows; the preview follows every change; the face list is built
// from the screen's TrueType families.
#include "entry/ui_internal.h"
#include "watermark/ui_wmedit.h"
#include "controls/ui_controls.h"

#include "common/cdm_fields.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "win/gdi_text.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <string>

namespace {

constexpr int kStringChars = 128;
constexpr int kComboItemHeight = 15;

// ---- Shared pieces ----

UINT commandCode(UINT message, WPARAM wParam) {
    // Gives the notification code of a WM_COMMAND. Any other message gives 0xFFFFFFFF, which no
    // HIWORD can equal. 0 would not do here: BN_CLICKED is 0, so uiCheckWMCenter would take every
    // message as a click.
    return message == WM_COMMAND ? HIWORD(wParam) : 0xFFFFFFFFu;
}

// Gives the code of a WM_NOTIFY, and 0 for anything else or a null header. The PSN_ codes compared
// against it are nonzero, so 0 matches none of them.
UINT notification(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0;
}

void showString(HWND hDlg, int control, int id) {
    WCHAR text[kStringChars] = {};
    // A string that cannot be loaded clears the control instead of leaving its earlier text in
    // place.
    if (LoadStringW(ghInstance, (UINT)id, text, kStringChars) <= 0) text[0] = 0;
    SetDlgItemTextW(hDlg, control, text);
}

// Every row bound to the centre flag (the comment line among them) shows
// itself again.
void refreshComment(const UiIdTbl* row, UiMsgInfo* info) {
    // Zero ends the list of changed ids.
    static WORD changed[] = {DDMID_WM_CENTER, 0};
    uiWMCommentControl(row, changed, info);
}

void repaintPreview(HWND hDlg) {
    // Erases and redraws the preview on its next paint. A page without the preview control is left
    // alone.
    if (HWND preview = GetDlgItem(hDlg, IDC_WM_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// Takes the watermark part of the dialog's record. When the read fails it returns false and leaves
// `*wm` untouched, so callers start from a zeroed value.
bool current(HWND hDlg, WMInfoFile* wm) {
    RegStampData record{};
    if (!uiWMGetWMInfoFile(hDlg, &record)) return false;
    std::memcpy(wm, &record.wm, sizeof *wm);
    return true;
}

// Whether the current watermark with one field changed still fits.
template <class Change> bool fits(HWND hDlg, const WMInfoFile& now, Change change) {
    // Only a copy is changed. Whether the change fits is decided by CheckMeasureText, measured
    // against the preview control's rectangle.
    WMInfoFile copy = now;
    change(copy);
    return CheckMeasureText(hDlg, &copy, &uiWMPreviewState().sRctWMPreviewCtl) != 0;
}

bool sizeFits(HWND hDlg, const WMInfoFile& now, long size) {
    // The range check keeps the WORD cast from wrapping. For example, typing 7000 gives 70000,
    // which is refused here without being measured.
    return size >= 0 && size <= 0xFFFF &&
           fits(hDlg, now, [&](WMInfoFile& w) { w.size = (WORD)size; });
}

void refuse(HWND hDlg, int stringId, HWND focus) {
    showString(hDlg, IDC_WM_COMMENT, stringId);
    // Spin and combo rows pass null and keep their focus as it is.
    if (focus) SetFocus(focus);
}

// An edit row checked on each change: `check` answers whether the change
// stands (it shows a refusal itself); a refused change goes no further.
template <class Check>
int checkedEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                Check check) {
    if (!info || !row) return 0;
    UINT code = commandCode(message, wParam);
    if (code == EN_KILLFOCUS) refreshComment(row, info);
    // EN_KILLFOCUS refreshes the comment line and is still passed on. Every code other than
    // EN_CHANGE reaches uiEdit unchecked.
    if (code != EN_CHANGE) return uiEdit(info, message, wParam, lParam, row);
    // A refused change returns before uiEdit, so the refused value is not passed on and the
    // preview is not redrawn.
    if (!check(info->hDlg)) return 0;
    repaintPreview(info->hDlg);
    return uiEdit(info, message, wParam, lParam, row);
}

bool writeText(VrmDevmode* devmode, DDMID id, const WCHAR* text) {
    CdmValue cell{};
    cell.str = text;
    // Returns whether the string field was stored in the device data.
    return cdm_SetValue(id, devmode, nullptr, 0xFFFFFFFF, CDM_TYPE_STRING, &cell) != FALSE;
}

// ---- The face list ----

struct WMFaceEntry {
    // Sized as LF_FULLFACESIZE and LF_FACESIZE, so facesOfFamily copies whole fields.
    WCHAR fullName[64];
    WCHAR faceName[32];
    LOGFONTW logFont; // lfWidth 0
};

// The kept faces in a GlobalAlloc block. The face combo's items carry pointers into `entries`,
// which are set by fillFaces.
struct WMFaceList {
    int count = 0;
    WMFaceEntry* entries = nullptr;
};

WMFaceList& faceList() {
    // One list, shared by every caller in the process.
    static WMFaceList list;
    return list;
}

// Used in two passes: first with `out` null to count the faces, then to fill at most `room`
// entries.
struct FaceScan {
    HDC dc;
    WMFaceEntry* out; // null: count only
    int room;
    int found;
};

bool sameName(const WCHAR* a, size_t aChars, const WCHAR* b, size_t bChars) {
    // Compares up to the first NUL within both bounds. When one field is full with no NUL, its end
    // counts as 0. For example, two identical 32-character unterminated names compare equal.
    size_t i = 0;
    for (; i < aChars && i < bChars; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    WCHAR x = i < aChars ? a[i] : 0, y = i < bChars ? b[i] : 0;
    return x == y;
}

int facesOfFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    auto* scan = (FaceScan*)lParam;
    const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
    // The plain face: its full name is the family's name.
    if (!sameName(elf->elfFullName, LF_FULLFACESIZE, lf->lfFaceName, LF_FACESIZE)) return 1;
    if (scan->out) {
        // Returning 0 ends the enumeration once the filling pass has used every entry it has room
        // for.
        if (scan->found >= scan->room) return 0;
        WMFaceEntry& e = scan->out[scan->found];
        std::memcpy(e.fullName, elf->elfFullName, sizeof e.fullName);
        // Fields copied whole are cut to end within the entry.
        e.fullName[63] = 0;
        std::memcpy(e.faceName, lf->lfFaceName, sizeof e.faceName);
        e.faceName[31] = 0;
        e.logFont = *lf;
        e.logFont.lfWidth = 0;
    }
    ++scan->found;
    return 1;
}

int families(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    auto* scan = (FaceScan*)lParam;
    // Fonts that are not TrueType are skipped.
    if (!(type & TRUETYPE_FONTTYPE)) return 1;
    WCHAR family[LF_FACESIZE];
    std::memcpy(family, lf->lfFaceName, sizeof family);
    // The family's name is terminated before it is used as the name to enumerate.
    family[LF_FACESIZE - 1] = 0;
    EnumFontFamiliesW(scan->dc, family, facesOfFamily, lParam);
    // Stops the outer enumeration when the filling pass is full. The counting pass always goes on.
    return !scan->out || scan->found < scan->room;
}

void freeFaceList() {
    WMFaceList& l = faceList();
    if (l.entries) GlobalFree(l.entries);
    // Resetting both members makes a second call harmless.
    l = WMFaceList{};
}

void fillFaces(HWND hDlg) {
    HWND combo = GetDlgItem(hDlg, IDC_WM_FACE);
    if (!combo) return;
    const WMFaceList& l = faceList();
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < l.count; ++i) {
        // The combo may place items in its own order, so the item data is set at the index the add
        // returns.
        LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)l.entries[i].faceName);
        // CB_ERR and CB_ERRSPACE are negative and end the filling.
        if (at < 0) break;
        SendMessageW(combo, CB_SETITEMDATA, (WPARAM)at, (LPARAM)&l.entries[i]);
    }
    WMInfoFile wm{};
    LRESULT selected = -1;
    if (current(hDlg, &wm))
        selected = SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)WMTexts(&wm).face);
    // When the current face is not found, or cannot be read, the -1 clears the selection.
    SendMessageW(combo, CB_SETCURSEL, (WPARAM)selected, 0);
    InvalidateRect(combo, nullptr, TRUE);
}

// The stored face when it is installed, else the device data's default face.
void chooseFace(HWND hDlg, VrmDevmode* devmode) {
    HWND combo = GetDlgItem(hDlg, IDC_WM_FACE);
    if (!combo) return;
    // With no TrueType faces, the combo is disabled and not filled.
    if (faceList().count == 0) {
        EnableWindow(combo, FALSE);
        return;
    }
    WMInfoFile wm{};
    if (!current(hDlg, &wm)) return;
    WMTexts stored(&wm);
    bool installed = false;
    for (int i = 0; i < faceList().count && !installed; ++i)
        installed = sameName(faceList().entries[i].faceName, 32, stored.face, WM_FACE_CHARS);
    if (!installed) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        if (cdmGetDefaultData(uiGetFileInfo(hDlg), DDMID_WM_FACE_NAME, &type, &size, &cell) == 1) {
            if (type == CDM_TYPE_STRING && cell.str) {
                WCHAR face[WM_FACE_CHARS] = {};
                // At most all but the last character is copied. That last character stays 0 from
                // the initializer, so an unterminated default still ends within the field.
                std::memcpy(face, cell.str,
                            size < sizeof face - sizeof(WCHAR) ? size
                                                               : sizeof face - sizeof(WCHAR));
                writeText(devmode, DDMID_WM_FACE_NAME, face);
            }
            // Freed whether or not the default turned out to be a usable string.
            cdmDmIdDefaultDataFree(DDMID_WM_FACE_NAME, &cell, type);
        }
    }
    // Fills and selects from the current watermark, which by now may hold the default face just
    // written.
    fillFaces(hDlg);
}

} // namespace

BOOL uiMakeTTFontList(HWND hDlg) {
    (void)hDlg;
    // Any earlier list is freed first. With no faces, the list stays empty and the result is still
    // TRUE.
    freeFaceList();
    HDC dc = GetDC(nullptr);
    if (!dc) return FALSE;
    FaceScan scan{dc, nullptr, 0, 0};
    EnumFontFamiliesW(dc, nullptr, families, (LPARAM)&scan);
    int count = scan.found;
    WMFaceList& l = faceList();
    if (count > 0) {
        l.entries = (WMFaceEntry*)GlobalAlloc(GPTR, (SIZE_T)count * sizeof(WMFaceEntry));
        if (!l.entries) {
            ReleaseDC(nullptr, dc);
            return FALSE;
        }
        // Fonts added since the count are left out.
        scan = FaceScan{dc, l.entries, count, 0};
        EnumFontFamiliesW(dc, nullptr, families, (LPARAM)&scan);
        // A fill pass that finds fewer faces than were counted lowers the count.
        count = scan.found < count ? scan.found : count;
    }
    ReleaseDC(nullptr, dc);
    // The first of each name, in the order found.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j)
            seen = sameName(l.entries[j].faceName, 32, l.entries[i].faceName, 32);
        // Later duplicates are dropped and the first ones are moved up. For example, A, B, A
        // becomes A, B with a count of 2.
        if (!seen) l.entries[kept++] = l.entries[i];
    }
    l.count = kept;
    return TRUE;
}

int uiWMGetFaceCount() {
    return faceList().count;
}

void uiWMFreeTTFontList() {
    freeFaceList();
}

int uiWMComment(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    // The text is chosen again only on refresh, on reset and when the page becomes active. Every
    // other message goes to uiStaticString.
    if (message != UIM_REFRESH && message != UIM_RESET &&
        notification(message, lParam) != PSN_SETACTIVE)
        return uiStaticString(info, message, wParam, lParam, row);
    WORD action = 0;
    const CnstRelatedList* related = nullptr;
    // When the row's current constraint gives action 1, the comment line is left empty.
    if (uiGetNowFuncConst(row, &action, &related) && action == 1) {
        SetDlgItemTextW(info->hDlg, row->controlId, u"");
        return 0;
    }
    // A centred or cornered watermark shows the fixed-position text.
    bool fixed = ddm_GetBool(DDMID_WM_CENTER, info->devmode, nullptr) ||
                 ddm_GetBool(DDMID_WM_CORNER, info->devmode, nullptr);
    showString(info->hDlg, row->controlId, fixed ? IDS_WM_COMMENT_FIXED : IDS_WM_COMMENT);
    return 0;
}

int uiWMStringsEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row) {
    return checkedEdit(info, message, wParam, lParam, row, [&](HWND hDlg) {
        WCHAR typed[WM_TEXT_CHARS] = {};
        GetDlgItemTextW(hDlg, row->controlId, typed, WM_TEXT_CHARS);
        WMInfoFile now{};
        if (!current(hDlg, &now)) return true;
        WMTexts stored(&now);
        // Unchanged text passes without being measured.
        if (std::u16string_view(typed) == std::u16string_view(stored.text)) return true;
        bool ok = fits(hDlg, now, [&](WMInfoFile& w) {
            std::memset(w.text, 0, sizeof w.text);
            std::memcpy(w.text, typed, sizeof typed);
        });
        if (!ok) {
            refuse(hDlg, IDS_WM_TEXT_REFUSED, GetDlgItem(hDlg, row->controlId));
            // Putting the stored text back may raise EN_CHANGE again. That pass matches the stored
            // text and is let through.
            SetDlgItemTextW(hDlg, row->controlId, stored.text);
            return false;
        }
        refreshComment(row, info);
        return true;
    });
}

int uiWMFontSizeEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row) {
    return checkedEdit(info, message, wParam, lParam, row, [&](HWND hDlg) {
        BOOL number = FALSE;
        // The watermark keeps ten times the typed number. Typing 12 is compared as 120, and a
        // stored 125 is shown again as 12.
        int typed = (int)GetDlgItemInt(hDlg, row->controlId, &number, TRUE);
        WMInfoFile now{};
        // What is not a number is not checked.
        if (!number || !current(hDlg, &now) || (long)typed * 10 == (long)now.size) return true;
        if (!sizeFits(hDlg, now, (long)typed * 10)) {
            refuse(hDlg, IDS_WM_SIZE_REFUSED, GetDlgItem(hDlg, row->controlId));
            SetDlgItemInt(hDlg, row->controlId, now.size / 10, TRUE);
            return false;
        }
        refreshComment(row, info);
        return true;
    });
}

int uiWMFontSizeSpin(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    if (message == WM_VSCROLL) {
        HWND spin = GetDlgItem(hDlg, row->controlId);
        // The position is read as signed. A negative position gives a negative size, which
        // sizeFits refuses. For example, -3 becomes -30.
        auto position = (SHORT)LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0));
        WMInfoFile now{};
        long size = (long)position * 10;
        if (spin && current(hDlg, &now) && size != (long)now.size) {
            if (!sizeFits(hDlg, now, size)) {
                refuse(hDlg, IDS_WM_SIZE_REFUSED, nullptr);
                // The spin is moved back to the stored size. The message still reaches uiSpin
                // below.
                SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(now.size / 10, 0));
            } else {
                refreshComment(row, info);
            }
        }
    }
    return uiSpin(info, message, wParam, lParam, row);
}

int uiWMFontFace(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    HWND combo = GetDlgItem(hDlg, row->controlId);
    switch (notification(message, lParam)) {
    // The face list lives while the page is active. It is built on activation and freed when the
    // page is left, applied or reset.
    case PSN_SETACTIVE:
        if (combo) SendMessageW(combo, CB_SETITEMHEIGHT, 0, kComboItemHeight);
        uiMakeTTFontList(hDlg);
        chooseFace(hDlg, info->devmode);
        return 0;
    case PSN_KILLACTIVE:
    case PSN_APPLY:
    case PSN_RESET:
        freeFaceList();
        return 0;
    default:
        break;
    }
    switch (commandCode(message, wParam)) {
    case CBN_SELENDOK: {
        LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        auto* entry = at < 0
                          ? nullptr
                          : (const WMFaceEntry*)SendMessageW(combo, CB_GETITEMDATA, (WPARAM)at, 0);
        WMInfoFile now{};
        // Without a selected entry, a readable item, or a current watermark, nothing changes.
        if (!entry || entry == (const WMFaceEntry*)(intptr_t)CB_ERR || !current(hDlg, &now))
            return 0;
        WMTexts old(&now);
        // The face is written before it is measured. A refusal writes the old face back below.
        if (!writeText(info->devmode, DDMID_WM_FACE_NAME, entry->faceName)) return 0;
        // Choosing the same face again does not mark the sheet as changed.
        if (std::u16string_view(old.face) == std::u16string_view(entry->faceName)) return 0;
        // PSM_CHANGED tells the property sheet that the page has changes to apply.
        SendMessageW(GetParent(hDlg), PSM_CHANGED, (WPARAM)hDlg, 0);
        bool ok = fits(hDlg, now, [&](WMInfoFile& w) {
            std::memset(w.faceName, 0, sizeof w.faceName);
            std::memcpy(w.faceName, entry->faceName, sizeof entry->faceName);
        });
        if (!ok) {
            refuse(hDlg, IDS_WM_FACE_REFUSED, nullptr);
            writeText(info->devmode, DDMID_WM_FACE_NAME, old.face);
            // The combo is put back on the old face, found by its name.
            SendMessageW(
                combo, CB_SETCURSEL,
                (WPARAM)SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)old.face), 0);
        } else {
            refreshComment(row, info);
        }
        repaintPreview(hDlg);
        return 0;
    }
    case CBN_CLOSEUP:
        // Closing the list fills the combo again and selects the face now in force.
        fillFaces(hDlg);
        return 0;
    case CBN_KILLFOCUS:
        refreshComment(row, info);
        return 0;
    default:
        return 0;
    }
}

int uiWMFontStyle(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    UINT code = commandCode(message, wParam);
    if (code == CBN_KILLFOCUS) refreshComment(row, info);
    if (code == CBN_SELENDOK) {
        HWND combo = GetDlgItem(hDlg, row->controlId);
        CdmSelectInfo* list = uiGetNowSelInfo(row);
        LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // The chosen index picks the style's value from the row's selection list. Without a list
        // or a selection, nothing is checked.
        const CdmValue* value = list && at >= 0 ? cdmGetSelectItemDevData(list, (WORD)at) : nullptr;
        WMInfoFile now{};
        if (value && current(hDlg, &now) && value->w != now.style) {
            WORD style = value->w;
            if (!fits(hDlg, now, [&](WMInfoFile& w) { w.style = style; })) {
                refuse(hDlg, IDS_WM_STYLE_REFUSED, nullptr);
                CdmValue old{};
                old.w = now.style;
                // The item holding the old style is found so that the refused choice is replaced
                // by it.
                int item =
                    uiSelectSearchSelPos(list, &old, CDM_TYPE_WORD, cdmGetSelectItemNum(list));
                SendMessageW(combo, CB_SETCURSEL, (WPARAM)item, 0);
            } else {
                refreshComment(row, info);
            }
        }
        repaintPreview(hDlg);
    }
    // Unlike the edit rows, a refused style still reaches uiComboBox, after the old item has been
    // selected.
    return uiComboBox(info, message, wParam, lParam, row);
}

int uiEditWMPrevewUpDate(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiIdTbl* row) {
    if (!info || !row) return 0;
    // Each change to the edit redraws the preview before uiEdit takes it.
    if (commandCode(message, wParam) == EN_CHANGE) repaintPreview(info->hDlg);
    return uiEdit(info, message, wParam, lParam, row);
}

int uiCbWMPreviewUpDate(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row) {
    if (!info || !row) return 0;
    // Each final selection redraws the preview before uiComboBox takes it.
    if (commandCode(message, wParam) == CBN_SELENDOK) repaintPreview(info->hDlg);
    return uiComboBox(info, message, wParam, lParam, row);
}

int uiCheckWMCenter(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row) {
    if (!info || !row) return 0;
    // Checking the centre box sets the X and Y offsets to 0 before the click is passed on.
    // Unchecking it leaves them as they are.
    if (commandCode(message, wParam) == BN_CLICKED &&
        IsDlgButtonChecked(info->hDlg, row->controlId) == BST_CHECKED) {
        uiWriteDmNumber(DDMID_WM_X, info->devmode, info->printerData, 0);
        uiWriteDmNumber(DDMID_WM_Y, info->devmode, info->printerData, 0);
    }
    return uiCheckBox(info, message, wParam, lParam, row);
}
