// The watermark records between the DEVMODE's dm ids and memory: the
// current watermark, the user's copy and the device data's defaults, their
// comparison, and which record the page's list selection stands for.
#include "watermark/ui_wmedit.h"

#include "common/cdm_fields.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "win/kernel32.h"

#include <cstring>
#include <memory>

// The twelve fields the drawing reads come first.
const WMField kWMFields[WM_FIELDS_ALL] = {
    {DDMID_WM_TEXT, DDMID_USER_WM_TEXT, CDM_TYPE_STRING, offsetof(WMInfoFile, text),
     sizeof(WMInfoFile::text)},
    {DDMID_WM_FIRST_PAGE, DDMID_USER_WM_FIRST_PAGE, CDM_TYPE_LONG, offsetof(WMInfoFile, firstPage),
     4},
    {DDMID_WM_FACE_NAME, DDMID_USER_WM_FACE_NAME, CDM_TYPE_STRING, offsetof(WMInfoFile, faceName),
     sizeof(WMInfoFile::faceName)},
    {DDMID_WM_SIZE, DDMID_USER_WM_SIZE, CDM_TYPE_WORD, offsetof(WMInfoFile, size), 2},
    {DDMID_WM_STYLE, DDMID_USER_WM_STYLE, CDM_TYPE_WORD, offsetof(WMInfoFile, style), 2},
    {DDMID_WM_COLOR, DDMID_USER_WM_COLOR, CDM_TYPE_DWORD, offsetof(WMInfoFile, color), 4},
    {DDMID_WM_ANGLE, DDMID_USER_WM_ANGLE, CDM_TYPE_SHORT, offsetof(WMInfoFile, angle), 2},
    {DDMID_WM_X, DDMID_USER_WM_X, CDM_TYPE_OFFSET, offsetof(WMInfoFile, x), 4},
    {DDMID_WM_Y, DDMID_USER_WM_Y, CDM_TYPE_OFFSET, offsetof(WMInfoFile, y), 4},
    {DDMID_WM_CORNER, DDMID_USER_WM_CORNER, CDM_TYPE_LONG, offsetof(WMInfoFile, corner), 4},
    {DDMID_WM_TRANSPARENT, DDMID_USER_WM_TRANSPARENT, CDM_TYPE_LONG,
     offsetof(WMInfoFile, transparent), 4},
    {DDMID_WM_FRAME, DDMID_USER_WM_FRAME, CDM_TYPE_WORD, offsetof(WMInfoFile, frame), 2},
    {DDMID_WM_CENTER, DDMID_USER_WM_CENTER, CDM_TYPE_LONG, offsetof(WMInfoFile, centre), 4},
    {DDMID_WM_COLOR_CHOICE, DDMID_USER_WM_COLOR_CHOICE, CDM_TYPE_DWORD,
     offsetof(WMInfoFile, colorChoice), 4},
    {DDMID_WM_USER_COLOR, DDMID_USER_WM_USER_COLOR, CDM_TYPE_DWORD, offsetof(WMInfoFile, userColor),
     4},
};

namespace {

// Every lookup below goes through this table: the order of its rows fixes which fields a field
// count covers.
const WMField* const kFields = kWMFields;

BYTE* at(WMInfoFile* wm, const WMField& f) {
    return reinterpret_cast<BYTE*>(wm) + f.offset;
}
const BYTE* at(const WMInfoFile* wm, const WMField& f) {
    return reinterpret_cast<const BYTE*>(wm) + f.offset;
}

// A text of `bytes` bytes at most into a field, terminated within it.
void putText(BYTE* field, size_t fieldBytes, const void* text, size_t bytes) {
    std::memset(field, 0, fieldBytes);
    if (text) std::memcpy(field, text, bytes < fieldBytes ? bytes : fieldBytes);
    field[fieldBytes - 2] = field[fieldBytes - 1] = 0;
}

BOOL readField(const VrmDevmode* devmode, DDMID id, const WMField& f, WMInfoFile* out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    // A stored value of a type other than the table's fails the read.
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, &cell) != DDM_OK || type != f.type)
        return FALSE;
    if (f.type == CDM_TYPE_STRING)
        putText(at(out, f), f.size, cell.str, size);
    else if (size == f.size)
        std::memcpy(at(out, f), &cell, f.size);
    else
        return FALSE;
    return TRUE;
}

BOOL writeField(VrmDevmode* devmode, DDMID id, const WMField& f, const WMInfoFile* in) {
    if (f.type == CDM_TYPE_STRING) {
        // The record's own terminator bounds the text.
        WCHAR text[WM_TEXT_CHARS] = {};
        std::memcpy(text, at(in, f), f.size);
        // Terminates at the field's last WCHAR even when the record's text fills the field.
        text[f.size / 2 - 1] = 0;
        CdmValue cell{};
        cell.str = text;
        // The string's byte size comes from cdmSetParamSize, not from the field size.
        DWORD bytes = cdmSetParamSize(&cell, CDM_TYPE_STRING, 0xFFFFFFFF);
        return ddm_SetValue(id, devmode, nullptr, CDM_TYPE_STRING, bytes, &cell) == DDM_OK;
    }
    BYTE value[4] = {};
    std::memcpy(value, at(in, f), f.size);
    return ddm_SetValue(id, devmode, nullptr, f.type, (DWORD)f.size, value) == DDM_OK;
}

BOOL defaultField(DddHandle* ddd, const WMField& f, WMInfoFile* out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    WORD r = cdmGetDefaultData(ddd, f.current, &type, &size, &cell);
    // A result of 1 means a default was found, 2 means none, and anything else fails the whole
    // default record.
    if (r == 2) return TRUE; // no default: the field stays 0 or empty
    if (r != 1) return FALSE;
    BOOL ok = TRUE;
    if (type == CDM_TYPE_STRING && f.type == CDM_TYPE_STRING) {
        putText(at(out, f), f.size, cell.str, size);
    } else if (type != CDM_TYPE_STRING && f.type != CDM_TYPE_STRING) {
        // Numeric defaults of any type are widened to a DWORD before the field's bytes are taken.
        DWORD v = cdmDmConvertDWORD(type, cdmSetValueData(type, &cell));
        std::memcpy(at(out, f), &v, f.size); // little-endian: the low bytes
    } else {
        ok = FALSE;
    }
    // The default's cell is freed on both the success and the mismatch paths.
    cdmDmIdDefaultDataFree(f.current, &cell, type);
    return ok;
}

const VrmDevmode* devmodeOf(HWND hDlg) {
    VrmDevmode* devmode = nullptr;
    PrinterDataBlock* printerData = nullptr;
    // Null when the dialog's DEVMODE cannot be found; the readers and writers then fail.
    if (!uiGetDdmPrtDataByHDlg(hDlg, &devmode, &printerData)) return nullptr;
    return devmode;
}

VrmDevmode* writableDevmodeOf(HWND hDlg) {
    return const_cast<VrmDevmode*>(devmodeOf(hDlg));
}

BOOL readStamp(HWND hDlg, WMRecordSet set, RegStampData* out) {
    if (!out) return FALSE;
    WMInfoFile wm;
    if (!uiWMReadRecord(devmodeOf(hDlg), set, WM_FIELDS_ALL, &wm)) return FALSE;
    // Only the wm part comes from the DEVMODE; the id is always WM_STAMP_ID_CURRENT.
    out->id = WM_STAMP_ID_CURRENT;
    std::memcpy(&out->wm, &wm, sizeof wm);
    return TRUE;
}

BOOL writeStamp(HWND hDlg, WMRecordSet set, const RegStampData* in) {
    if (!in) return FALSE;
    WMInfoFile wm;
    std::memcpy(&wm, &in->wm, sizeof wm);
    return uiWMWriteRecord(writableDevmodeOf(hDlg), set, WM_FIELDS_ALL, &wm);
}

const RegStampData* stampAt(const StampList* list, int selection) {
    // Null for the default and user entries, and for a position past the list's end.
    if (selection < WM_SEL_FIRST_STAMP) return nullptr;
    StampNode* node = uiWMGetAtList(list, selection - WM_SEL_FIRST_STAMP);
    return node ? node->record : nullptr;
}

} // namespace

BOOL uiWMReadRecord(const VrmDevmode* devmode, WMRecordSet set, WMRecordFields fields,
                    WMInfoFile* out) {
    if (!devmode || !out) return FALSE;
    WMInfoFile scratch{};
    for (int i = 0; i < fields; ++i) {
        const WMField& f = kFields[i];
        if (!readField(devmode, set == WM_RECORD_USER ? f.user : f.current, f, &scratch))
            return FALSE;
    }
    if (fields == WM_FIELDS_ALL) {
        *out = scratch;
    } else {
        // Only the fields read: the rest of the caller's record stays.
        for (int i = 0; i < fields; ++i)
            std::memcpy(at(out, kFields[i]), at(&scratch, kFields[i]), kFields[i].size);
    }
    return TRUE;
}

BOOL uiWMWriteRecord(VrmDevmode* devmode, WMRecordSet set, WMRecordFields fields,
                     const WMInfoFile* in) {
    // Writes with the same table that uiWMReadRecord reads with.
    return uiWMWriteFields(devmode, set, kWMFields, fields, in);
}

BOOL uiWMWriteFields(VrmDevmode* devmode, WMRecordSet set, const WMField* table, int fields,
                     const WMInfoFile* in) {
    if (!devmode || !in || !table) return FALSE;
    // Into a copy first, so that a field that cannot be written leaves no
    // half-written watermark behind.
    auto scratch = std::make_unique<VrmDevmode>(*devmode);
    for (int i = 0; i < fields; ++i) {
        const WMField& f = table[i];
        if (!writeField(scratch.get(), set == WM_RECORD_USER ? f.user : f.current, f, in))
            return FALSE;
    }
    *devmode = *scratch;
    return TRUE;
}

BOOL uiWMReadDefaultRecord(DddHandle* ddd, RegStampData* out) {
    if (!ddd || !out) return FALSE;
    WMInfoFile scratch{};
    // Defaults are read under the current ids only; a field with no default stays zero or empty.
    for (int i = 0; i < WM_FIELDS_ALL; ++i)
        if (!defaultField(ddd, kFields[i], &scratch)) return FALSE;
    out->id = WM_STAMP_ID_CURRENT;
    std::memcpy(&out->wm, &scratch, sizeof scratch);
    return TRUE;
}

BOOL uiWMGetWMInfo(HWND hDlg, WMInfoFile* out) {
    // Only the prefix of fields the drawing reads; the other fields of `out` keep their values.
    return uiWMReadRecord(devmodeOf(hDlg), WM_RECORD_CURRENT, WM_FIELDS_DRAWN, out);
}

BOOL uiWMSetWMInfo(HWND hDlg, const WMInfoFile* in) {
    return uiWMWriteRecord(writableDevmodeOf(hDlg), WM_RECORD_CURRENT, WM_FIELDS_DRAWN, in);
}

BOOL uiWMGetWMInfoFile(HWND hDlg, RegStampData* out) {
    return readStamp(hDlg, WM_RECORD_CURRENT, out);
}

BOOL uiWMSetWMInfoFile(HWND hDlg, const RegStampData* in) {
    return writeStamp(hDlg, WM_RECORD_CURRENT, in);
}

BOOL uiWMGetWMUInfoFile(HWND hDlg, RegStampData* out) {
    return readStamp(hDlg, WM_RECORD_USER, out);
}

BOOL uiWMSetWMUInfoFile(HWND hDlg, const RegStampData* in) {
    return writeStamp(hDlg, WM_RECORD_USER, in);
}

BOOL uiWMGetDefaultWMFile(HWND hDlg, RegStampData* out) {
    return uiWMReadDefaultRecord(uiGetFileInfo(hDlg), out);
}

// Returns 0 when equal, and 1 when any field differs or either side is null; it is not an
// ordering. Ids are ignored.
int CompareWMInfoFile(const RegStampData* a, const RegStampData* b) {
    if (!a || !b) return 1;
    WMInfoFile x, y;
    std::memcpy(&x, &a->wm, sizeof x);
    std::memcpy(&y, &b->wm, sizeof y);
    for (int i = 0; i < WM_FIELDS_ALL; ++i) {
        const WMField& f = kFields[i];
        if (f.type == CDM_TYPE_STRING) {
            // Exactly, up to the terminator within the field.
            const auto* s = reinterpret_cast<const WCHAR*>(at(&x, f));
            const auto* t = reinterpret_cast<const WCHAR*>(at(&y, f));
            size_t chars = f.size / 2;
            for (size_t i = 0; i < chars; ++i) {
                // The last WCHAR is treated as 0, so bytes after a terminator, or an unterminated
                // field, still compare as the stored text.
                WCHAR c = i + 1 < chars ? s[i] : 0, d = i + 1 < chars ? t[i] : 0;
                if (c != d) return 1;
                if (!c) break;
            }
        } else if (std::memcmp(at(&x, f), at(&y, f), f.size) != 0) {
            return 1;
        }
    }
    return 0;
}

int uiWMGetSelection(HWND hDlg) {
    const VrmDevmode* devmode = devmodeOf(hDlg);
    DWORD value = 0;
    if (!devmode || !ddm_ReadNumber(DDMID_WM_SELECT, devmode, nullptr, &value)) return -1;
    // Only the low word counts; -1 means no DEVMODE or no readable value.
    return (int)(WORD)value;
}

BOOL uiWMSetSelection(HWND hDlg, int selection) {
    VrmDevmode* devmode = writableDevmodeOf(hDlg);
    // Negative selections are refused, so -1 is never stored.
    if (!devmode || selection < 0) return FALSE;
    return uiWriteDmNumber(DDMID_WM_SELECT, devmode, nullptr, (DWORD)selection);
}

BOOL uiWMChangeWMInfoFile(HWND hDlg, const StampList* list, int selection) {
    RegStampData record{};
    if (selection == WM_SEL_DEFAULT) {
        if (!uiWMGetDefaultWMFile(hDlg, &record)) return FALSE;
    } else if (selection == WM_SEL_USER) {
        if (!uiWMGetWMUInfoFile(hDlg, &record)) return FALSE;
    } else {
        const RegStampData* stamp = stampAt(list, selection);
        if (!stamp) return FALSE;
        std::memcpy(&record, stamp, sizeof record);
    }
    return uiWMSetWMInfoFile(hDlg, &record);
}

// The default entry keeps nothing. For the user entry and any existing stamp, the current record
// is written into the user copy.
BOOL uiWMSaveWMInfoFile(HWND hDlg, const StampList* list, int selection) {
    if (selection == WM_SEL_DEFAULT) return TRUE;
    if (selection < 0 || (selection >= WM_SEL_FIRST_STAMP && !stampAt(list, selection)))
        return FALSE;
    RegStampData record{};
    return uiWMGetWMInfoFile(hDlg, &record) && uiWMSetWMUInfoFile(hDlg, &record);
}

BOOL uiWMLoadWMInfoFile(HWND hDlg, const StampList* list, int selection) {
    // For a stamp, a user copy with non-empty text takes precedence over the stamp's own record.
    if (selection < WM_SEL_FIRST_STAMP) return uiWMChangeWMInfoFile(hDlg, list, selection);
    RegStampData user{};
    if (!uiWMGetWMUInfoFile(hDlg, &user)) return FALSE;
    if (user.wm.text[0]) return uiWMSetWMInfoFile(hDlg, &user);
    return uiWMChangeWMInfoFile(hDlg, list, selection);
}

BOOL uiWMSaveNowWMInfoFile(HWND hDlg, const StampList* list) {
    int selection = uiWMGetSelection(hDlg);
    return selection >= 0 && uiWMSaveWMInfoFile(hDlg, list, selection);
}

BOOL uiWMLoadNowWMInfoFile(HWND hDlg, const StampList* list) {
    int selection = uiWMGetSelection(hDlg);
    if (selection < 0) return FALSE;
    // A stamp selection is first capped at WM_SEL_LAST, then stepped down to the last existing
    // stamp. With two stamps, WM_SEL_FIRST_STAMP+3 becomes WM_SEL_FIRST_STAMP+1; with none it
    // falls to the entry just before them.
    if (selection >= WM_SEL_FIRST_STAMP) {
        int s = selection < WM_SEL_LAST ? selection : WM_SEL_LAST;
        while (s >= WM_SEL_FIRST_STAMP && !stampAt(list, s))
            --s;
        // The stored selection is rewritten only when the clamp changed it.
        if (s != selection && !uiWMSetSelection(hDlg, s)) return FALSE;
        selection = s;
    }
    return uiWMLoadWMInfoFile(hDlg, list, selection);
}
