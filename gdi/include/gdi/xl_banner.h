// The banner sheet's text: its text state, its lines and its date and time.
#pragma once

#include "gdi/xltext.h"

// The symbol set of the banner's printer font.
constexpr WORD XL_BANNER_SYMSET = 590;
// "MM/DD/YYYY" and "HH:MM:SS".
constexpr ULONG XL_BANNER_DATE_CHARS = 10;
constexpr ULONG XL_BANNER_TIME_CHARS = 8;

// The banner's text state: the printer font by name, and where the first
// line starts, in pixels.
struct BANNERINFO {
    FontGS gs;
    LONG x, y;
};

// The font name from the device data, symbol set, char size (16 points),
// scale, shear, bold and the start point. FALSE when the font name cannot
// be read.
BOOL CreateBannerInfo(PXLPDEV pdev, BANNERINFO* info);
// One line at (x, y) in the state's font and size: SetFont, SetCursor and
// Text with the x spacing of each character. Nothing for an empty text.
BOOL SendBannerText(PXLPDEV pdev, LONG x, LONG y, const BANNERINFO* info, const WCHAR* text);
// The local date and time as UTF-16 texts, terminated; a text whose
// conversion is not exactly its length stays empty.
void SetDateAndTime(WCHAR date[XL_BANNER_DATE_CHARS + 1], WCHAR time[XL_BANNER_TIME_CHARS + 1]);
