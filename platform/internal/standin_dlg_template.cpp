// Writing dialog templates in Windows' two layouts, little-endian, each item
// on a DWORD boundary from the template's start.
#include "standin_dlg_template.h"

namespace dlgt {

namespace {

constexpr uint32_t kSetFont = 0x40; // DS_SETFONT

// Appends little-endian values to b, so u32(0x12345678) adds the bytes 78 56 34 12.
struct Out {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    void u32(uint32_t v) {
        u16((uint16_t)v);
        u16((uint16_t)(v >> 16));
    }
    void text(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        u16(0);
    }
    // A non-zero id wins over the name and is written as 0xFFFF then the id; with neither, a
    // single 0 unit is written.
    void nameOrId(const NameOrId& n) {
        if (n.id) {
            u16(0xFFFF);
            u16(n.id);
        } else if (n.name.empty()) {
            u16(0);
        } else {
            text(n.name);
        }
    }
    // Pads with zeros to a multiple of 4 counted from the buffer's start, which is the template's
    // start: 37 bytes become 40.
    void align() {
        while (b.size() % 4)
            b.push_back(0);
    }
};

// The ex layout opens with version 1, signature 0xFFFF and the help id, and puts the extended
// style before the style; the classic layout has the style first.
std::vector<uint8_t> write(const Dialog& d, bool ex) {
    if (d.controls.size() > 0xFFFF) return {};
    Out o;
    uint32_t style = d.style | (d.face.empty() ? 0 : kSetFont);
    if (ex) {
        o.u16(1);
        o.u16(0xFFFF);
        o.u32(d.helpId);
        o.u32(d.exStyle);
        o.u32(style);
    } else {
        o.u32(style);
        o.u32(d.exStyle);
    }
    // The count fits in 16 bits because larger control lists were refused above.
    o.u16((uint16_t)d.controls.size());
    o.u16((uint16_t)d.x);
    o.u16((uint16_t)d.y);
    o.u16((uint16_t)d.cx);
    o.u16((uint16_t)d.cy);
    o.nameOrId(d.menu);
    o.nameOrId(d.cls);
    o.text(d.title);
    // The ex layout puts weight, italic and character set between the point size and the face.
    if (style & kSetFont) {
        o.u16(d.pointSize);
        if (ex) {
            o.u16(d.weight);
            o.u8(d.italic);
            o.u8(d.charSet);
        }
        o.text(d.face);
    }
    for (const Control& c : d.controls) {
        // A control that does not fit returns empty, dropping everything written so far.
        if (c.creationData.size() > 0xFFFF || (!ex && c.id > 0xFFFF)) return {};
        o.align();
        if (ex) {
            o.u32(c.helpId);
            o.u32(c.exStyle);
            o.u32(c.style);
        } else {
            o.u32(c.style);
            o.u32(c.exStyle);
        }
        o.u16((uint16_t)c.x);
        o.u16((uint16_t)c.y);
        o.u16((uint16_t)c.cx);
        o.u16((uint16_t)c.cy);
        if (ex)
            o.u32(c.id);
        else
            o.u16((uint16_t)c.id);
        o.nameOrId(c.cls);
        o.nameOrId(c.title);
        // The creation data follows its 16-bit length unpadded; the next control's align pads it.
        o.u16((uint16_t)c.creationData.size());
        o.b.insert(o.b.end(), c.creationData.begin(), c.creationData.end());
    }
    return o.b;
}

} // namespace

std::vector<uint8_t> writeEx(const Dialog& d) {
    return write(d, true);
}

std::vector<uint8_t> writeClassic(const Dialog& d) {
    return write(d, false);
}

} // namespace dlgt
