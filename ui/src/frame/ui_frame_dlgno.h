// The dialog numbers of the directory (the tab pages first) and the kinds
// of sheet the page list serves.
#pragma once

constexpr int UI_DLG_NONE = -1; // a dialog without a control table
constexpr int UI_DLG_PAPER = 0;
constexpr int UI_DLG_GRAPHICS = 1;
constexpr int UI_DLG_WATERMARK = 2;
constexpr int UI_DLG_FONT = 3;
constexpr int UI_DLG_INIT = 4;
constexpr int UI_DLG_OPTION = 5;
constexpr int UI_DLG_MONITOR = 6;
constexpr int UI_DLG_USER_SETTING = 7;
constexpr int UI_DLG_US_NEW = 8;
constexpr int UI_DLG_US_CHANGE = 9;
constexpr int UI_DLG_VERSION = 10;
constexpr int UI_DLG_BD_VERSION = 11;
constexpr int UI_DLG_OHP = 12;
constexpr int UI_DLG_COLOR = 13;
constexpr int UI_DLG_DETAIL = 14;
constexpr int UI_DLG_MARGIN = 15;
constexpr int UI_DLG_EXTRA_LAYOUT = 16;
constexpr int UI_DLG_MSI_ORIENT = 17;
constexpr int UI_DLG_DEBUG = 18; // the debug-switch dialog: no row of the directory
constexpr int UI_DIALOG_COUNT = 18;
constexpr int UI_TAB_PAGE_COUNT = 8; // dialog numbers 0..7 are tab pages

// Sheet kinds (page-list masks).
constexpr int UI_SHEET_DEVICE = 1;
constexpr int UI_SHEET_DOCUMENT = 2;
