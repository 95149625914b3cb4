// A user-mode writer of renderer streams for the spool-side tests: the same
// byte forms the renderer writes (values, attributes, operators, embedded
// data, the private commands and the SetColorSpace with its ObjectType).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace xlb {

using Bytes = std::vector<uint8_t>;

// Stream gathers its output in b. Each method appends and returns *this so calls chain, with a
// value written before its attribute id and an operator tag after, e.g. u8(3).attr(0x86) appends
// C0 03 F8 86.
struct Stream {
    Bytes b;

    Stream& raw(std::initializer_list<uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    Stream& raw(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Each scalar is a one-byte type tag followed by the value in little-endian order, e.g.
    // u16(0x1234) appends C1 34 12.
    Stream& u8(uint8_t v) { return raw({0xC0, v}); }
    Stream& u16(uint16_t v) { return raw({0xC1, uint8_t(v), uint8_t(v >> 8)}); }
    // The cast to uint16_t before shifting gives the high byte of the two's-complement form, so
    // s16(-2) appends C3 FE FF.
    Stream& s16(int16_t v) { return raw({0xC3, uint8_t(v), uint8_t(uint16_t(v) >> 8)}); }
    Stream& u32(uint32_t v) {
        return raw({0xC2, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    // memcpy takes the float's bit pattern unchanged, which is then written little-endian after
    // C5.
    Stream& r32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return raw({0xC5, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    Stream& u8box(uint8_t a, uint8_t c, uint8_t d, uint8_t e) { return raw({0xE0, a, c, d, e}); }
    // E3 is followed by the four values, each as two little-endian bytes.
    Stream& s16box(int16_t a, int16_t c, int16_t d, int16_t e) {
        raw({0xE3});
        for (int16_t v : {a, c, d, e})
            raw({uint8_t(v), uint8_t(uint16_t(v) >> 8)});
        return *this;
    }
    Stream& u8array(const Bytes& v) {
        // The array header is the element tag, then the length as a C1-tagged 16-bit value; only
        // the low 16 bits of the size are written.
        raw({0xC8, 0xC1, uint8_t(v.size()), uint8_t(v.size() >> 8)});
        return raw(v);
    }
    Stream& u16array(const std::vector<uint16_t>& v) {
        // The length counts elements, not bytes, so three values give a length of 3 and six bytes
        // of payload.
        raw({0xC9, 0xC1, uint8_t(v.size()), uint8_t(v.size() >> 8)});
        for (uint16_t x : v)
            raw({uint8_t(x), uint8_t(x >> 8)});
        return *this;
    }
    Stream& attr(uint8_t id) { return raw({0xF8, id}); }
    Stream& op(uint8_t tag) { return raw({tag}); }
    Stream& data(const Bytes& d) {
        // Under 256 bytes the length fits one byte after FB; otherwise FA takes a four-byte
        // length, e.g. 300 bytes give FA 2C 01 00 00.
        if (d.size() < 256)
            raw({0xFB, uint8_t(d.size())});
        else
            raw({0xFA, uint8_t(d.size()), uint8_t(d.size() >> 8), uint8_t(d.size() >> 16),
                 uint8_t(d.size() >> 24)});
        return raw(d);
    }

    // KMUMComm with its code; data only when given (the renderer's rule).
    Stream& cmd(uint8_t code) { return u8(code).attr(0xFF).op(0xFF); }
    Stream& cmd(uint8_t code, const Bytes& d) { return cmd(code).data(d); }
    // Four bytes always take data's short form, so cmd32 ends in FB 04 and the value's bytes, low
    // first.
    Stream& cmd32(uint8_t code, uint32_t v) {
        return cmd(code, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }

    // Operators in the renderer's forms.
    Stream& beginSession() {
        // D1 tags a pair of 16-bit values, written here as raw bytes.
        return raw({0xD1, 0x58, 0x02, 0x58, 0x02})
            .attr(0x89)
            .u8(0)
            .attr(0x86)
            .u8(3)
            .attr(0x8F)
            .op(0x41);
    }
    Stream& openDataSource() { return u8(0).attr(0x88).u8(1).attr(0x82).op(0x48); }
    Stream& beginPage() { return u8(0).attr(0x28).u8(2).attr(0x25).op(0x43); }
    Stream& endPage() { return u16(1).attr(0x31).op(0x44); }
    Stream& closeDataSource() { return op(0x49); }
    Stream& endSession() { return op(0x42); }
    // ObjectType goes in as attribute 0xFE after the colour space; colorSpaceOut below is the same
    // without it.
    Stream& colorSpace(uint8_t space, uint8_t objectType) {
        return u8(space).attr(0x03).u8(objectType).attr(0xFE).op(0x6A);
    }
    // SetColorSpace as the spool side writes it on: ObjectType taken out.
    Stream& colorSpaceOut(uint8_t space) { return u8(space).attr(0x03).op(0x6A); }
    Stream& colorSpacePalette(uint8_t space, uint8_t depth, const Bytes& palette,
                              uint8_t objectType) {
        return u8(space)
            .attr(0x03)
            .u8(depth)
            .attr(0x02)
            .u8array(palette)
            .attr(0x06)
            .u8(objectType)
            .attr(0xFE)
            .op(0x6A);
    }
    Stream& rgbBrush(uint8_t b_, uint8_t g, uint8_t r) {
        // The three bytes go out in the order given, as a u8array.
        return u8array({b_, g, r}).attr(0x0B).op(0x63);
    }
    Stream& rectangle(int16_t l, int16_t t, int16_t r, int16_t bo) {
        return s16box(l, t, r, bo).attr(0x42).op(0xA1);
    }
    Stream& fillMode(uint8_t m) { return u8(m).attr(0x46).op(0x6E); }
    Stream& rop(uint8_t r) { return u8(r).attr(0x2C).op(0x7B); }
    Stream& penWidth(uint16_t w) { return u16(w).attr(0x4B).op(0x7A); }
    Stream& clipRect(uint8_t region, int16_t l, int16_t t, int16_t r, int16_t bo) {
        return u8(region).attr(0x53).s16box(l, t, r, bo).attr(0x42).op(0x68);
    }
    // The image is three operators: B0 with its size, B1 with the pixels as one data block, then
    // B2. The D1 pair repeats w and h, and B1 is given a value of 0 and h as the row count.
    Stream& image(uint16_t w, uint16_t h, const Bytes& pixels) {
        u8(2).attr(0x62).u8(0).attr(0x64).u16(w).attr(0x6C).u16(h).attr(0x6B);
        raw({0xD1, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)}).attr(0x67).op(0xB0);
        u16(0).attr(0x6D).u16(h).attr(0x63).u8(0).attr(0x65).op(0xB1).data(pixels);
        return op(0xB2);
    }
    Stream& comment(const std::string& text) {
        return u8array(Bytes(text.begin(), text.end())).attr(0x81).op(0x47);
    }
};

// The bytes of a Comment as the spool side builds it.
inline Bytes commentBytes(const std::string& text) {
    // A temporary Stream builds the Comment, and its bytes are returned.
    return Stream().comment(text).b;
}

} // namespace xlb
