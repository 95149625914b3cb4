// The constraint engine's decisions: what happens when a user picks a value
// (const_CheckConstraints), and whether a whole DEVMODE is consistent
// (const_CheckAndSolveDEVMODE), on top of the evaluation core
// (cnst_engine.h) and the messages (cnst_msg.h). User-mode build only.
//
// Results: 1 error, 2 out of memory, 3 nothing changed (the same value,
// refused or cancelled), 4 changed (a changed-setting list is handed out),
// 5 dimmed out (the message shown, nothing changed).
#pragma once

#include "common/cnst_engine.h"
#include "win/user32.h"

#include <string>
#include <vector>

// Answers of the range test in mode 1: the value lies within its limits.
constexpr WORD CNST_IN_RANGE = 9;
// Answers of the poster test's comparison.
constexpr WORD CNST_POSTER_FITS = 0;
constexpr WORD CNST_POSTER_BIG = 13;   // the picture is larger than the tiles
constexpr WORD CNST_POSTER_SMALL = 14; // fewer tiles would do

// ---- Choosing a value ----

// The user picks `value` (in `type`) for setting `ddmid`, whose item state
// is `info`. The value is stored, refused or confirmed as the item's action
// and the setting's range and built-in rules say, messages are shown with
// `owner`'s resource library, and on 4 `*changed` receives the settings that
// changed (0-terminated, a global-memory block the caller frees).
//
// Without a value the caller has stored it already. Then the settings with
// a range test answer 3, action 0 answers 4, actions 1 and 2 show their
// messages, and the built-in setting 278 and every action that would store
// the value (4, and 3 or 5 after OK) fail with 1: a caller that stored the
// value first (the push-button check of the pages) asks for the state of
// the setting, not for its storing.
//
// A constraint whose solutions fail part-way leaves the earlier writes
// stored and answers 1.
WORD const_CheckConstraints(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                            PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                            const void* value, WORD** changed, ConstInfo* info);

// TRUE when `value` differs from the setting's current value (or the
// current value cannot be read or compared with it).
BOOL cnstUtil_IsDevmodeUpdated(const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                               DDMID ddmid, WORD type, const void* value);

// The device-data action of the item's state: 4 stored (and the solutions
// of its constraints applied), 3 refused or cancelled, 5 dimmed, 1 error.
WORD const_DDDCheckConstraints(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                               const void* value, CnstChangedList* changed, const ConstInfo* info);
WORD cnstDDD_CheckConstraintsDIMOUT(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList* changed,
                                    const ConstInfo* info);
WORD cnstDDD_CheckConstraintsERROR(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                   PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                   const void* value, CnstChangedList* changed,
                                   const ConstInfo* info);
WORD cnstDDD_CheckConstraintsWARNING(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                     PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                     const void* value, CnstChangedList* changed,
                                     const ConstInfo* info);
WORD cnstDDD_CheckConstraintsCHANGE(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList* changed,
                                    const ConstInfo* info);
WORD cnstDDD_CheckConstraintsMARGIN(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList* changed,
                                    const ConstInfo* info);
// The solutions of the constraints of the state's device list, then of its
// document list: CNST_CHANGED, CNST_ERROR or CNST_NOMEMORY.
WORD cnstDDD_ApplySolution(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                           const ConstInfo* info, CnstChangedList* changed);

// The range test of a numeric setting: the first two items of its option
// hold the minimum and maximum. In range: 9 in mode 1, else the value is
// stored (4). Outside: the range message (3). No value: 3. 1 when the
// option cannot be read or has fewer than two items.
WORD const_RangeCheckConstraints(WORD mode, HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                 PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                 const void* value, CnstChangedList* changed);
// The built-in setting 278: the value is stored (4); 1 without one.
WORD const_HardCheckConstraints(DddHandle* handle, VrmDevmode* devmode,
                                PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                const void* value, CnstChangedList* changed);

// ---- The poster test ----

// For a poster layout with a fixed zoom: the informational poster message
// when the picture does not fit the tiles or fewer tiles would do. The
// change stands whatever it shows. CNST_DONE, or CNST_ERROR when a setting
// cannot be read.
WORD cnst_HardCheckPOSTER(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, DDMID ddmid, WORD type, const void* value);
// The comparison of the current settings: CNST_POSTER_*, or CNST_ERROR.
WORD cnst_HardCheckPOSTERCheck(DddHandle* handle, const VrmDevmode* devmode,
                               const PrinterDataBlock* printerData);
// `tiles` per side at `scale` percent: the picture of (w1, h1) against tiles
// of (w2, h2), in 64 bits.
WORD cnst_HardCheckPosterSize(DWORD tiles, DWORD scale, DWORD w1, DWORD h1, DWORD w2, DWORD h2);
// The imageable area of a paper: a standard paper's imageable lower size; a
// user paper's size less both default margins, clamped to the imageable
// range of its record. CNST_DONE or CNST_ERROR.
WORD cnstUtil_GetRealImageableArea(DddHandle* handle, const PrinterDataBlock* printerData,
                                   WORD paper, DWORD* width, DWORD* length);

// ---- The whole DEVMODE ----

// Makes a DEVMODE consistent: its paper one of the device's (by the form
// name of the paper id with `byFormName`, else by the id), then the
// constraints of the settings in a fixed order, solutions applied. 4 with
// `*text` a global-memory text listing the changes (the caller shows and
// frees it), 3 when nothing needed changing, 1 error, 2 out of memory. A
// DEVMODE from an application must have gone through cdm_ModifyDevmode.
WORD const_CheckAndSolveDEVMODE(BOOL byFormName, HINSTANCE resources, HANDLE printer,
                                DddHandle* handle, VrmDevmode* devmode,
                                PrinterDataBlock* printerData, WCHAR** text);
// A setting the whole-record check left with another value than it found,
// and the model's sentence for the rule that last changed it (empty for the
// paper, which no rule of the model chose).
struct CnstSolved {
    DDMID id;
    std::u16string reason;
};
// The check without its text: `*solved` receives the settings that hold
// another value afterwards, in the order they first changed. The fixed list
// of settings it settles is `cnstDev_CheckOrder`.
WORD cnstDev_SolveDEVMODE(BOOL byFormName, HANDLE printer, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, std::vector<CnstSolved>* solved);
// The same without the paper step, for a record whose paper is settled.
WORD cnstDev_SolveDDD(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      std::vector<CnstSolved>* solved);
const DDMID* cnstDev_CheckOrder(size_t* count);
WORD cnstDev_CheckPaperSize(BOOL byFormName, HANDLE printer, DddHandle* handle, VrmDevmode* devmode,
                            CnstChangedList* changed);
WORD cnstDev_CheckDDD(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      CnstChangedList* changed);

// The confirmation after the Default button; 1 for a missing argument or a
// count of 0.
WORD const_ShowChengeDevmodeConfirm(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, WORD* changed, WORD count);
