// The colour-balance fields of each object kind and the colour-table ranges
// of the colour-balance sample. One definition serves the sample picture and
// the colour-balance rows.
#pragma once

#include "common/ddmid.h"

#include "win/types.h"

// The lightness, chroma, contrast, red, green and blue fields of one object
// kind, in this order.
constexpr int UI_LCC_FIELDS = 6;
inline constexpr WORD wDDMIDTEXT[UI_LCC_FIELDS] = {DDMID_BRIGHTNESS_FIRST, DDMID_CHROMA_FIRST,
                                                   DDMID_CONTRAST_FIRST,   DDMID_RED_FIRST,
                                                   DDMID_GREEN_FIRST,      DDMID_BLUE_FIRST};
inline constexpr WORD wDDMIDGRAPH[UI_LCC_FIELDS] = {
    DDMID_BRIGHTNESS_GRAPHICS, DDMID_CHROMA_GRAPHICS, DDMID_CONTRAST_GRAPHICS,
    DDMID_RED_GRAPHICS,        DDMID_GREEN_GRAPHICS,  DDMID_BLUE_GRAPHICS};
inline constexpr WORD wDDMIDIMAGE[UI_LCC_FIELDS] = {DDMID_BRIGHTNESS_IMAGE, DDMID_CHROMA_IMAGE,
                                                    DDMID_CONTRAST_IMAGE,   DDMID_RED_IMAGE,
                                                    DDMID_GREEN_IMAGE,      DDMID_BLUE_IMAGE};
inline constexpr WORD wDDMIDALL[UI_LCC_FIELDS] = {DDMID_BRIGHTNESS_ALL, DDMID_CHROMA_ALL,
                                                  DDMID_CONTRAST_ALL,   DDMID_RED_ALL,
                                                  DDMID_GREEN_ALL,      DDMID_BLUE_ALL};

// Object kinds, the selectors of the tables above.
constexpr WORD UI_LCC_TEXT = 0, UI_LCC_GRAPHICS = 1, UI_LCC_IMAGE = 2, UI_LCC_ALL = 3;

// The fields of selector 0 (text), 1 (graphics), 2 (image) or 3 (all
// objects); null for another selector.
inline const WORD* uiLccFields(WORD selector) {
    switch (selector) {
    case UI_LCC_TEXT:
        return wDDMIDTEXT;
    case UI_LCC_GRAPHICS:
        return wDDMIDGRAPH;
    case UI_LCC_IMAGE:
        return wDDMIDIMAGE;
    case UI_LCC_ALL:
        return wDDMIDALL;
    default:
        return nullptr;
    }
}

// A range of the sample's colour table that one object kind's fields adjust:
// {selector, first entry, last entry}.
struct UiLccRange {
    WORD selector;
    WORD first;
    WORD last;
};
// Without per-object adjustment: every object's fields on entries 2-127.
inline constexpr UiLccRange AllData = {UI_LCC_ALL, 2, 127};
// Per object: image 2-97, text 98-113, graphics 114-127, then the end entry.
inline constexpr UiLccRange ObjectData[4] = {
    {UI_LCC_IMAGE, 2, 97}, {UI_LCC_TEXT, 98, 113}, {UI_LCC_GRAPHICS, 114, 127}, {0xFFFF, 0, 0}};
