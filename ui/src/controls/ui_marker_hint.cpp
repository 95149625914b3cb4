// The tool tips of the marked buttons of the paper and graphics pages: the
// settings behind a button that differ from their defaults, with their
// values.
#include "entry/ui_internal.h"
#include "controls/ui_marker.h"
#include "controls/ui_page_text.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/cnst_msg.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"

#include <cstring>

namespace {

constexpr int UI_HINT_PIECE_CHARS = 72; // a separator or group string
// add() stops appending after 79 characters, and the final text is cut to this length.
constexpr int UI_HINT_TEXT_CHARS = 79;  // what the tip shows

bool isNumberShown(DDMID id) {
    // These settings are written as numbers instead of being looked up as value names.
    return id == 12 || (id >= 281 && id <= 292) || id == 332 || id == 342 || id == 343 ||
           (id >= 384 && id <= 395) || id == 420;
}

bool isTenthsShown(DDMID id) {
    // These settings are written with a unit of 10, as tenths.
    return id == 269 || id == 270 || id == 423;
}

} // namespace

std::u16string hintMsg_MakeFunctionItemName(HWND page, DDMID id, BOOL withValue) {
    DddHandle* ddd = uiGetFileInfo(page);
    UiMsgInfo info{};
    uiInitMsgInfo(page, GetParent(page), 0, &info);
    // "-" stands for any part of the text that cannot be formed.
    if (!ddd || !ddd->main || !ddd->linked || !info.devmode) return u"-";
    std::u16string out;
    // The DWORD of a non-text value is copied into a zeroed 8-byte key, so the lookup sees the
    // value in the leading bytes and zeros after it.
    alignas(8) BYTE key[8] = {};
    const void* value = nullptr;
    if (withValue) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        if (ddm_GetValue(id, info.devmode, info.printerData, &type, &size, &cell) != DDM_OK)
            return u"-";
        if (isNumberShown(id) || isTenthsShown(id)) {
            WORD unit = isTenthsShown(id) ? 10 : 1;
            // Text values of type 20 pass their string pointer; other values pass the cell.
            if (!cnstUtil_ValueToString(FALSE, &out, unit, type, type == 20 ? cell.str : &cell))
                return u"-";
            return out;
        }
        if (type == 20) {
            value = cell.str;
        } else {
            std::memcpy(key, &cell, sizeof cell.dw);
            value = key;
        }
    }
    WCHAR* name = nullptr;
    // Without a value the lookup receives null.
    if (ddma_GetNameFromDDD(ddd->main, ddd->linked, id, value, &name) != DDD_OK || !name) {
        // A name returned together with a failure code is still freed.
        if (name) cmn_Free(name);
        return u"-";
    }
    size_t n = 0;
    // Only the first line of the name is kept.
    while (name[n] && name[n] != u'\n')
        ++n;
    out.assign(name, n);
    cmn_Free(name);
    return out.empty() ? u"-" : out;
}

namespace {

// Collects the tip text of one button; open and close are the bracket strings from resources.
struct HintText {
    HWND page;
    std::u16string text;
    std::u16string open, close;
    void add(const std::u16string& piece) {
        // The check comes before appending, so one piece may overshoot. At 70 characters a
        // 20-character piece makes 90, later pieces are dropped and the final resize cuts to 79.
        if (text.size() <= UI_HINT_TEXT_CHARS) text += piece;
    }
    std::u16string name(DDMID id) { return hintMsg_MakeFunctionItemName(page, id, FALSE); }
    std::u16string value(DDMID id) { return hintMsg_MakeFunctionItemName(page, id, TRUE); }
    void bracketValue(DDMID id) { add(open + value(id) + close); }
    void bracketNamed(DDMID id) { add(open + name(id) + value(id) + close); }
};

DWORD numberOf(HWND page, DDMID id) {
    UiMsgInfo info{};
    uiInitMsgInfo(page, GetParent(page), 0, &info);
    // The value is read afresh at each call, so the pieces follow the current settings.
    return ddm_GetNumber(id, info.devmode, info.printerData);
}

void appendSetting(HintText& h, DDMID id) {
    switch (id) {
    case 268:
        h.add(h.value(268));
        for (DDMID m : HintFunctionMargin) {
            // The margin 270 piece is left out while setting 16 reads 1.
            if (m == 270 && numberOf(h.page, 16) == 1) continue;
            h.bracketNamed(m);
        }
        return;
    case 273:
        h.add(h.value(396));
        h.bracketValue(274);
        return;
    case 341: {
        h.add(h.value(341));
        // The current choice of setting 341 picks which settings follow in brackets; any other
        // choice adds only its value.
        switch (numberOf(h.page, 341)) {
        case 1:
            for (DDMID m : HintFunctionMnup)
                h.bracketValue(m);
            break;
        case 2:
            h.bracketValue(352);
            break;
        case 3:
            for (DDMID m : {416, 417})
                h.bracketValue((DDMID)m);
            break;
        case 4:
            for (DDMID m : {418, 419, 420, 421, 422, 423})
                h.bracketValue((DDMID)m);
            break;
        default:
            break;
        }
        return;
    }
    case 281:
    case 285:
    case 289:
    case 384:
    case 388:
    case 392:
        // Each group of six ids shares one resource label, placed before the bracketed name and
        // value.
        h.add(uiLoadResString(1679, UI_HINT_PIECE_CHARS));
        h.bracketNamed(id);
        return;
    case 282:
    case 286:
    case 290:
    case 385:
    case 389:
    case 393:
        h.add(uiLoadResString(1680, UI_HINT_PIECE_CHARS));
        h.bracketNamed(id);
        return;
    case 283:
    case 287:
    case 291:
    case 386:
    case 390:
    case 394:
        h.add(uiLoadResString(1681, UI_HINT_PIECE_CHARS));
        h.bracketNamed(id);
        return;
    default:
        // By default a setting adds its name, followed by its value in brackets.
        h.add(h.name(id));
        h.bracketValue(id);
        return;
    }
}

} // namespace

std::u16string uiMarkerHintText(HWND page, int buttonId) {
    const MarkerRow* row = uiMarkerGetButtonID(buttonId);
    if (!row) return {};
    HintText h{page,
               {},
               uiLoadResString(282, UI_HINT_PIECE_CHARS),
               uiLoadResString(283, UI_HINT_PIECE_CHARS)};
    // Each setting is compared again, and only changed ones are appended, in table order;
    // unreadable ones are left out.
    for (int i = 0; i < UI_MARKER_IDS && row->ids[i]; ++i)
        if (uiMarkerCompare(page, row->ids[i]) == UI_MARKER_CHANGED) appendSetting(h, row->ids[i]);
    if (h.text.size() > UI_HINT_TEXT_CHARS) h.text.resize(UI_HINT_TEXT_CHARS);
    return h.text;
}

BOOL uiMakerShowToolHintText(HWND page, int buttonId, NMTTDISPINFOW* request) {
    if (!request) return FALSE;
    // The text pointer is cleared first, so a refused request shows no stale text.
    request->lpszText = nullptr;
    if (!uiMarkerJudge(page, buttonId)) return FALSE;
    std::u16string text = uiMarkerHintText(page, buttonId);
    // szText holds 80 WCHARs and the text at most 79, so the zeroed buffer always keeps a
    // terminating null.
    std::memset(request->szText, 0, sizeof request->szText);
    std::memcpy(request->szText, text.data(), text.size() * sizeof(WCHAR));
    request->lpszText = request->szText;
    return TRUE;
}

BOOL uiMarkerHintADD(HWND tip, HWND page, int buttonId) {
    HWND button = GetDlgItem(page, buttonId);
    if (!tip || !button) return FALSE;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With TTF_IDISHWND the tool is the button itself, TTF_SUBCLASS lets the tip see its mouse
    // messages, and the callback text arrives by TTN_GETDISPINFO, which uiMakerShowToolHintText
    // answers.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = (UINT_PTR)button;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&tool) != 0;
}

HWND uiMarkerHintCreateOnDlg(HWND page, int dlgNo) {
    // The paper and graphics pages get tips; the init page has markers but no tip window.
    if (!page || (dlgNo != UI_DLG_PAPER && dlgNo != UI_DLG_GRAPHICS)) return nullptr;
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, page,
                               nullptr, nullptr, nullptr);
    if (!tip) return nullptr;
    // The tip appears after half a second of hovering.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(500, 0));
    for (int i = 0; MarkerInfo[i].buttonId; ++i)
        if (MarkerInfo[i].dlgNo == dlgNo) uiMarkerHintADD(tip, page, MarkerInfo[i].buttonId);
    return tip;
}
