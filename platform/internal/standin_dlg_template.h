// The dialog template writer: a dialog described as data in, the bytes of a
// DLGTEMPLATEEX (or of the classic DLGTEMPLATE) out, as a resource library
// carries them. Tests write their small templates with it; the resource
// library's generator writes the interface's dialogs with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dlgt {

// A class, a title or a menu: a number (0xFFFF and the number) or a name;
// empty means none.
struct NameOrId {
    std::u16string name;
    uint16_t id = 0; // used when non-zero
    static NameOrId number(uint16_t n) {
        NameOrId v;
        v.id = n;
        return v;
    }
    static NameOrId text(std::u16string s) {
        NameOrId v;
        v.name = std::move(s);
        return v;
    }
};

// The predefined classes' numbers.
constexpr uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083,
                   kScrollBar = 0x0084, kComboBox = 0x0085;

struct Control {
    NameOrId cls;
    NameOrId title;
    uint32_t style = 0; // WS_CHILD is added by the dialog manager
    uint32_t exStyle = 0;
    uint32_t helpId = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
    uint32_t id = 0;                      // 16 bits in the classic layout
    std::vector<uint8_t> creationData;
};

struct Dialog {
    uint32_t style = 0; // DS_SETFONT is set when `face` is not empty
    uint32_t exStyle = 0;
    uint32_t helpId = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;
    NameOrId cls;
    std::u16string title;
    uint16_t pointSize = 8;
    uint16_t weight = 400;
    uint8_t italic = 0;
    uint8_t charSet = 1;
    std::u16string face;
    std::vector<Control> controls;
};

// Fails (empty) only for what the layout cannot hold: more than 65535
// controls, creation data over 65535 bytes, a classic id over 16 bits.
std::vector<uint8_t> writeEx(const Dialog& d);
std::vector<uint8_t> writeClassic(const Dialog& d);

} // namespace dlgt
