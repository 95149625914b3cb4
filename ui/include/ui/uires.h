// Resource identifiers of the user interface: its own string table, and what
// it asks of the resource library (ghInstance). A range names the lowest and
// the highest id asked for; the ids between need not all exist.
#pragma once

// qovaui's own string table: its only string is the resource library's file name.
#define IDS_RESOURCE_LIBRARY 7000

// ---- Resource library: strings
#define IDS_ADJUST_OBJECT_FIRST 60 // names of the adjustment-object choices 0..2: 60..62
#define IDS_ADJUST_OBJECT_LAST 62
#define IDS_PROPSHEET_CAPTION 76
#define IDS_NO_PROFILE 79
#define IDS_PRINTER_PROFILE 80 // the image profile is the printer's standard one
// The colour-matching page's file dialog and warnings.
#define IDS_ICC_PATH_TOO_LONG 380
#define IDS_ICC_NOT_FOUND 381 // then 382, a line break and the path
#define IDS_ICC_NOT_FOUND_2 382
#define IDS_ICC_DIALOG_TITLE 386
#define IDS_ICC_UNUSABLE 388
#define IDS_NO_SUBSTITUTION 81     // first printer-font choice
#define IDS_COLOR_GROUP_FIRST 1679 // prefixes naming the object group of a colour setting
#define IDS_COLOR_GROUP_LAST 1681
#define IDS_RANGE_FIRST 261     // pieces of a range warning: 261..263
#define IDS_WARNING_CAPTION 265 // caption of every warning box
#define IDS_RANGE_TO 284        // between the limits of a range text
#define IDS_NO_LINES 391        // the one line of a field list without fields
#define IDS_UNIT_INCH 5017      // unit names of the margins
#define IDS_UNIT_MM 5018
// The spool-side module name is missing from the printer data: two boxes, one
// pair for a user who may not change printer settings, one for one who may.
#define IDS_SPLNAME_MISSING_USER 397
#define IDS_SPLNAME_MISSING_USER_HINT 398
#define IDS_SPLNAME_MISSING_ADMIN 399
#define IDS_SPLNAME_MISSING_ADMIN_HINT 400
#define IDS_DEFAULT_USER_SETTING 530 // name of the one entry of a fresh settings list
// A dialog's OK could not store its settings (the printer, its data or its
// forms refused the write).
#define IDS_SETTINGS_NOT_STORED 5510
// A saved setting that cannot be applied ("%s" its name), and the registry
// refusing the saved settings.
#define IDS_US_ENTRY_UNUSABLE 3083
#define IDS_US_NOT_SAVED 3084
// A setting's default stays constrained after it was set again; "%d" is its id.
#define IDS_DEFAULT_SET_ERROR 5505

// Also asked for, and named here by the code that asks: strings 80, 82,
// 262-264, 270-288, 372-396, 401, 422-470 (labels and edit texts of the
// control table), 1819-1823, 1839, 2000-2002, 3004-3082, 5008-5055,
// 5500-5504, 11910-11917; dialog templates 33, 101, 408, 501-511, 513-515,
// 520-522, 531, 532, 1802; bitmaps 225, 374 and the preview pictures; icons
// 126, 127, 254 and the preview icons.

// ---- Resource library: pictures
#define IDB_LOGO 222 // paper page logo
#define IDB_COMMON_2 223
#define IDB_COMMON_1 224
#define IDB_BRIGHTDESK 226
#define IDI_COMMON_1 252
#define IDI_COMMON_2 253
#define IDC_CURSOR_ON_TEXT 11920   // over a watermark text
#define IDC_CURSOR_DRAG_TEXT 11921 // while dragging it

// ---- Resource library: custom resources
#define RT_QOVA_STAMP u"RCWM" // default stamps, ids 256..275; the first missing id ends the list
#define IDR_STAMP_FIRST 256
#define IDR_STAMP_LAST 275
#define RT_QOVA_LOGFONT u"UILOGFONT" // a LOGFONT
#define IDR_QOVA_LOGFONT u"#5000"
#define RT_QOVA_ASCENT u"UIASCENTPARAM" // two u16
#define IDR_QOVA_ASCENT u"#5001"
