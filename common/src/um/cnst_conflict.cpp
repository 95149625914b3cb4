// The conflict dialog (template 532): what the chosen value conflicts with
// and what would be changed to resolve it, in two list views, OK only when
// there is something to change. Its tables live in process-wide variables,
// so one dialog is open at a time.
#include "cnst_msg_internal.h"

#include "common/cmn_user.h"

#include "win/help.h"
#include "win/kernel32.h"

#include <cstring>
#include <new>

namespace {

// Help topics of the dialog's controls (the topics of the help file; the
// template holds the controls).
constexpr DWORD kHelpIds[] = {
    IDC_CNST_CONFLICT_LIST,
    53300,
    IDC_CNST_SOLUTION_LIST,
    53400,
    IDOK,
    53001,
    IDCANCEL,
    53002,
    0,
    0,
};

// Each table holds CNST_TABLE_ROWS rows; the builders drop rows past that.
constexpr size_t kTableBytes = CNST_TABLE_ROWS * sizeof(CnstTableRow);

// State of the one open conflict dialog, shared by its procedure and the row builders.
struct ConflictState {
    // Set by cnstMsg_ConfirmWarning around the dialog; a second request while it is set is
    // cancelled.
    bool open = false;
    CnstTableRow* conflicts = nullptr;
    CnstTableRow* solutions = nullptr;
    WORD conflictRows = 0;
    WORD solutionRows = 0;
    WORD unchangedSolutions = 0; // solutions that leave their setting as it is: no row
    // Non-null only while the dialog runs; the help lookup and the count of unchanged solutions
    // depend on it.
    const CnstConflictRequest* request = nullptr;
};
ConflictState g_conflict;

// Pointers are nulled after freeing, so endConflict, WM_DESTROY and the caller can each run this
// without freeing twice.
void freeTables() {
    if (g_conflict.conflicts) GlobalFree(g_conflict.conflicts);
    if (g_conflict.solutions) GlobalFree(g_conflict.solutions);
    g_conflict.conflicts = g_conflict.solutions = nullptr;
    g_conflict.conflictRows = g_conflict.solutionRows = 0;
    g_conflict.unchangedSolutions = 0;
}

// A text into a cell: cut to 127 characters, never inside a surrogate pair.
void putCell(WCHAR* cell, const std::u16string& text) {
    // Leaves room for the terminator. If the cut would end on a high surrogate, that is dropped
    // too: a 200-character text with one at index 126 keeps 126 characters.
    size_t n = text.size() < CNST_TABLE_CELL - 1 ? text.size() : CNST_TABLE_CELL - 1;
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.copy(cell, n);
    cell[n] = 0;
}

// Rows are equal when all three cells match as text.
bool sameRow(const CnstTableRow& a, const CnstTableRow& b) {
    for (int c = 0; c < 3; ++c)
        if (std::u16string_view(a.cell[c]) != std::u16string_view(b.cell[c])) return false;
    return true;
}

// The rows of named settings (setting and value).
bool namedRows(const CnstMsgContext* ctx, const std::vector<CnstNamed>& named, CnstTableRow* rows,
               WORD* count) {
    // Stops at the row limit without failing. A failed row ends the fill, and the rows before it
    // are kept.
    for (const CnstNamed& n : named) {
        if (*count >= CNST_TABLE_ROWS) break;
        if (!cnstMsgXL_MakeConditionString(ctx, n.size, n.id, n.value.type,
                                           n.value.type ? n.value.value() : nullptr, FALSE,
                                           &rows[*count]))
            return false;
        ++*count;
    }
    return true;
}

// Each column as wide as its widest text and header; what the list has left
// of its width (less a twentieth) is shared in proportion to those widths.
// Texts wider than the list together keep their widths, and the list
// scrolls.
void fitColumns(HWND list, int columns) {
    RECT r{};
    GetClientRect(list, &r);
    int width = r.right - r.left;
    // The room is the client width less a twentieth; for example, 400 pixels leave 380.
    int room = width - width / 20;
    int wanted[3] = {}, sum = 0;
    for (int c = 0; c < columns && c < 3; ++c) {
        SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(c), LPARAM(LVSCW_AUTOSIZE_USEHEADER));
        wanted[c] = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
        sum += wanted[c];
    }
    // When nothing was measured, or the autosized widths already fill the room, the columns keep
    // their measured widths.
    if (sum <= 0 || sum >= room) return;
    int given = 0;
    for (int c = 0; c < columns && c < 3; ++c) {
        // The last column takes the remainder, so the widths add up to the room exactly. For
        // example, wanted widths of 100 and 60 with a room of 380 give 237 and 143.
        int w = c == columns - 1 ? room - given : int(long(wanted[c]) * room / sum);
        given += w;
        SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(c), LPARAM(w));
    }
}

void insertColumns(HWND list, UINT firstTitle, int columns, HINSTANCE instance) {
    RECT r{};
    GetClientRect(list, &r);
    int width = r.right - r.left;
    // Equal starting widths, which fitColumns replaces once the rows are in.
    int each = (width - width / 20) / columns;
    for (int c = 0; c < columns; ++c) {
        std::u16string title;
        // Column titles are consecutive string resources starting at firstTitle.
        cnstLoadText(instance, firstTitle + UINT(c), &title);
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.cx = each;
        col.pszText = const_cast<WCHAR*>(title.c_str());
        col.iSubItem = c;
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&col));
    }
}

// One row of a list: its cells in the order of `cells`.
void insertRow(HWND list, int row, CnstTableRow& cells, const int* order, int columns) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = cells.cell[order[0]];
    // Sub-item texts go to the index the list returned; if the insert fails, the row's other cells
    // are skipped.
    int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) return;
    for (int c = 1; c < columns; ++c) {
        LVITEMW sub{};
        sub.iSubItem = c;
        sub.pszText = cells.cell[order[c]];
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), reinterpret_cast<LPARAM>(&sub));
    }
}

void showHelp(HWND window, UINT command) {
    // Without an open request there is no setting data to find the help file from.
    if (!g_conflict.request) return;
    WCHAR file[260];
    if (!uiGetHelpFileName(g_conflict.request->ctx.devmode, file, sizeof file / sizeof file[0]))
        return;
    // The help table pairs control ids with topics and ends with two zeros.
    WinHelpW(window, file, command, reinterpret_cast<ULONG_PTR>(kHelpIds));
}

void endConflict(HWND dialog, INT_PTR result) {
    // Tables are freed before the dialog ends; WM_DESTROY frees again and finds nothing left.
    freeTables();
    EndDialog(dialog, result);
}

} // namespace

BOOL cnstMsgXL_MakeConditionString(const CnstMsgContext* ctx, BOOL withSize, DDMID ddmid, WORD type,
                                   const void* value, BOOL current, CnstTableRow* row) {
    if (!ctx || !row) return FALSE;
    // The row is cleared first, so unfilled cells stay empty: cell 0 is the setting's name, cell 1
    // the given value, and cell 2 the current one.
    std::memset(row, 0, sizeof *row);
    try {
        std::u16string text;
        cnstMsg_MakeFunctionItemName(FALSE, ctx, &text, ddmid, 0, nullptr);
        putCell(row->cell[0], text);
        if (value) {
            cnstMsg_MakeFunctionItemName(withSize, ctx, &text, ddmid, type, value);
            putCell(row->cell[1], text);
        }
        if (current) {
            CnstSetting now;
            // If the current setting can't be read, the unknown-value text is shown in its cell
            // instead.
            if (cnstReadSetting(ddmid, ctx->devmode, ctx->printerData, &now) == DDM_OK)
                cnstMsg_MakeFunctionItemName(withSize, ctx, &text, ddmid, now.type, now.value());
            else
                cnstLoadText(ctx->instance, IDS_CNST_UNKNOWN_VALUE, &text);
            putCell(row->cell[2], text);
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

void cnstMsgXL_MakeUniqueList(CnstTableRow* rows, WORD* count) {
    if (!rows || !count) return;
    // Keeps the first of equal rows in their order and zeroes the slots freed at the end; for
    // example, rows A, B, A, C become A, B, C with a count of 3.
    WORD n = *count < CNST_TABLE_ROWS ? *count : WORD(CNST_TABLE_ROWS);
    WORD kept = 0;
    for (WORD i = 0; i < n; ++i) {
        bool repeat = false;
        for (WORD k = 0; k < kept && !repeat; ++k)
            repeat = sameRow(rows[k], rows[i]);
        if (repeat) continue;
        if (kept != i) rows[kept] = rows[i];
        ++kept;
    }
    for (WORD i = kept; i < n; ++i)
        std::memset(&rows[i], 0, sizeof rows[i]);
    *count = kept;
}

BOOL cnstMsgXL_MakeConstraintsItemString(const CnstConflictRequest* request, CnstListedIds* listed,
                                         CnstTableRow* rows, WORD* count) {
    if (!request || !rows || !count) return FALSE;
    try {
        std::vector<CnstNamed> named;
        // The same listed set is passed here and then to the paper-tray rows.
        bool ok = cnstConflictSettings(&request->ctx, request->ddmid, request->type, request->value,
                                       request->info, false, false, listed, &named);
        // The rows of what could be read stand even when a later one failed.
        return namedRows(&request->ctx, named, rows, count) && ok;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL cnstMsgXL_MakePaperTrayConstString(const CnstConflictRequest* request, CnstListedIds* listed,
                                        CnstTableRow* rows, WORD* count) {
    if (!request || !request->info || !rows || !count) return FALSE;
    try {
        std::vector<CnstNamed> named;
        // Adds the paper size conflicts after the rows already in the table.
        bool ok = cnstSizeSettings(&request->ctx, request->ddmid, request->info, listed, &named);
        return namedRows(&request->ctx, named, rows, count) && ok;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL cnstMsgXL_MakeSolutionItemString(const CnstConflictRequest* request, CnstTableRow* rows,
                                      WORD* count) {
    if (!request || !request->info || !rows || !count) return FALSE;
    // Called once per solution item; a null item marks the end, when repeated rows are removed.
    return cnstEachSolution(&request->ctx, request->info, [&](const DddITEM* item) {
        if (!item) {
            cnstMsgXL_MakeUniqueList(rows, count);
            return true;
        }
        if (*count >= CNST_TABLE_ROWS) return true; // dropped
        // A solution that would not change its setting gets no row, but it is counted so OK can
        // still accept the dialog.
        if (!cnstSolutionChanges(&request->ctx, item)) {
            if (g_conflict.request == request) ++g_conflict.unchangedSolutions;
            return true;
        }
        CnstSetting value;
        // A copy with type 0 passes no value, which leaves the row's new-value cell empty.
        cnstCopyValue(item->type, cnstUtil_ItemValue(item), &value);
        if (!cnstMsgXL_MakeConditionString(&request->ctx, FALSE, item->ddmid, value.type,
                                           value.type ? value.value() : nullptr, TRUE,
                                           &rows[*count]))
            return false;
        ++*count;
        return true;
    });
}

BOOL cnstMsgXL_MakeMujyunString(const CnstConflictRequest* request, CnstTableRow* conflicts,
                                WORD* conflictRows, CnstTableRow* solutions, WORD* solutionRows) {
    if (!request || !request->info || !conflicts || !conflictRows || !solutions || !solutionRows)
        return FALSE;
    *conflictRows = *solutionRows = 0;
    const CnstConflictRequest& r = *request;
    // Row 0 of the conflicts is the chosen value itself, with its size shown when the info has a
    // size result.
    if (!cnstMsgXL_MakeConditionString(&r.ctx, r.info->sizeResult != 0, r.ddmid, r.type, r.value,
                                       FALSE, &conflicts[0]))
        return FALSE;
    *conflictRows = 1;
    CnstListedIds listed{};
    // The paper-tray rows are built only if the constraint rows succeeded, while the solutions are
    // built either way.
    bool ok = cnstMsgXL_MakeConstraintsItemString(request, &listed, conflicts, conflictRows) &&
              cnstMsgXL_MakePaperTrayConstString(request, &listed, conflicts, conflictRows);
    return cnstMsgXL_MakeSolutionItemString(request, solutions, solutionRows) && ok;
}

void ShowList_ConflictItem(HWND dialog) {
    // Column titles load from the request's module, or from none when there is no request.
    HINSTANCE instance = g_conflict.request ? g_conflict.request->ctx.instance : nullptr;
    HWND conflicts = GetDlgItem(dialog, IDC_CNST_CONFLICT_LIST);
    HWND solutions = GetDlgItem(dialog, IDC_CNST_SOLUTION_LIST);
    try {
        if (conflicts) {
            static constexpr int kOrder[] = {0, 1};
            insertColumns(conflicts, IDS_CNST_CONFLICT_COLUMN_FIRST, 2, instance);
            // Rows go in before the columns are fitted, so autosizing measures their texts.
            for (WORD i = 0; g_conflict.conflicts && i < g_conflict.conflictRows; ++i)
                insertRow(conflicts, i, g_conflict.conflicts[i], kOrder, 2);
            fitColumns(conflicts, 2);
        }
        if (solutions) {
            // The lists show setting, current value, new value.
            static constexpr int kOrder[] = {0, 2, 1};
            insertColumns(solutions, IDS_CNST_SOLUTION_COLUMN_FIRST, 3, instance);
            for (WORD i = 0; g_conflict.solutions && i < g_conflict.solutionRows; ++i)
                insertRow(solutions, i, g_conflict.solutions[i], kOrder, 3);
            fitColumns(solutions, 3);
        }
    } catch (const std::bad_alloc&) {
    }
}

BOOL InitConflict(HWND dialog, const CnstConflictRequest* request) {
    // Tables from an earlier dialog are dropped before new zeroed ones are allocated.
    freeTables();
    g_conflict.request = request;
    g_conflict.conflicts = static_cast<CnstTableRow*>(GlobalAlloc(GPTR, kTableBytes));
    g_conflict.solutions = static_cast<CnstTableRow*>(GlobalAlloc(GPTR, kTableBytes));
    if (!g_conflict.conflicts || !g_conflict.solutions) {
        freeTables();
        return FALSE;
    }
    // What could be filled is shown, also when a setting could not be read.
    cnstMsgXL_MakeMujyunString(request, g_conflict.conflicts, &g_conflict.conflictRows,
                               g_conflict.solutions, &g_conflict.solutionRows);
    ShowList_ConflictItem(dialog);
    return TRUE;
}

INT_PTR uiDlgConflict(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // A failed start ends the dialog with -1, which cnstMsg_ConfirmWarning treats as the
        // dialog not having run.
        if (!InitConflict(dialog, reinterpret_cast<const CnstConflictRequest*>(lParam)))
            endConflict(dialog, -1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK accepts only when some solution exists, whether shown or unchanged; otherwise the
            // dialog closes as cancel.
            endConflict(dialog,
                        g_conflict.solutionRows || g_conflict.unchangedSolutions ? IDOK : IDCANCEL);
            return TRUE;
        case IDCANCEL:
        case IDC_CNST_CLOSE:
            endConflict(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        // Help for the control the info names, or for the dialog when no info comes.
        showHelp(info ? static_cast<HWND>(info->hItemHandle) : dialog, HELP_WM_HELP);
        return TRUE;
    }
    case WM_CONTEXTMENU:
        showHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU);
        return TRUE;
    case WM_DESTROY:
        freeTables();
        return FALSE;
    default:
        return FALSE;
    }
}

WORD cnstMsg_ConfirmWarning(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                            const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                            const void* value, const ConstInfo* info) {
    // Only one conflict dialog at a time: a second call, or one without info, is cancelled.
    if (g_conflict.open || !info) return CNST_MSG_CANCEL;
    CnstConflictRequest request{
        {cnstInstanceOf(owner), handle, devmode, printerData}, ddmid, type, value, info};
    g_conflict.open = true;
    INT_PTR result = DialogBoxParamW(request.ctx.instance, MAKEINTRESOURCEW(IDD_CNST_CONFLICT),
                                     owner, uiDlgConflict, reinterpret_cast<LPARAM>(&request));
    // The request lives in this frame, so the shared pointer to it is cleared before returning;
    // freeing finds nothing if the dialog already did.
    freeTables();
    g_conflict.request = nullptr;
    // A result of -1 or 0 means the dialog did not run, and the same conflict is then asked in a
    // message box.
    if (result == -1 || result == 0) {
        // Without the dialog the conflict text asks instead.
        std::u16string text;
        cnstMsg_MakeMujyunString(TRUE, &request.ctx, ddmid, type, value, info, &text);
        try {
            cnstAppendReasons(&request.ctx, info, &text);
        } catch (const std::bad_alloc&) {
        }
        std::u16string solutions;
        // In the message box, OK accepts only when at least one solution text was built.
        bool any =
            cnstMsg_MakeSolutionItemString(&request.ctx, info, &solutions) && !solutions.empty();
        int answer = cnstShowBox(owner, request.ctx.instance, text, MB_OKCANCEL | MB_ICONWARNING);
        g_conflict.open = false;
        return answer == IDOK && any ? CNST_MSG_OK : CNST_MSG_CANCEL;
    }
    g_conflict.open = false;
    return result == IDOK ? CNST_MSG_OK : CNST_MSG_CANCEL;
}
