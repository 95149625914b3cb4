/*
 * Builds big-endian ICC profile bytes. The put helpers overwrite a word at a position, and the add
 * helpers append one. The tag builders return self-contained bodies, and Profile::bytes assembles
 * the 128-byte header and count, the tag table, then the bodies. Offsets and sizes are filled into
 * the table as each body is appended. Any count, offset or size set on the profile or a tag
 * replaces the computed value.
 */
#include "icc_writer.h"

#include <cmath>

namespace icc {

// Most significant byte first; b must already hold at + 4 bytes.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}
void add32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}
void add16(Bytes& b, uint16_t v) {
    b.resize(b.size() + 2);
    put16(b, b.size() - 2, v);
}
uint32_t sig(const char (&s)[5]) {
    return (uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 |
           (uint32_t)(uint8_t)s[2] << 8 | (uint8_t)s[3];
}
// For example, 1.0 gives 0x00010000, and a negative value wraps through int32, so -0.5 gives
// 0xFFFF8000.
uint32_t fixed(double v) {
    return (uint32_t)(int32_t)std::lround(v * 65536);
}

namespace {
// Shorter names are padded with spaces and longer ones cut to four, so "XYZ" becomes "XYZ ".
uint32_t sig4(const std::string& s) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | (uint8_t)(i < (int)s.size() ? s[i] : ' ');
    return v;
}
} // namespace

Bytes Profile::bytes() const {
    Bytes b(132, 0);
    put32(b, 8, 0x02100000); // version 2.1
    put32(b, 12, sig4(cls));
    put32(b, 16, sig4(space));
    put32(b, 20, sig4(pcs));
    put32(b, 36, sig4(signature));
    put32(b, 128, tagCount >= 0 ? (uint32_t)tagCount : (uint32_t)tags.size());
    size_t table = b.size();
    // The table is reserved before any body is appended, so every computed offset lands past it.
    b.resize(table + 12 * tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        // Padding goes before each body, never after the last, so the size at offset 0 counts no
        // trailing pad. With two tags the table ends at 156. A 14-byte first body then ends at
        // 170, and the second starts at 172.
        while (b.size() % 4)
            b.push_back(0);
        const size_t at = b.size();
        b.insert(b.end(), tags[i].body.begin(), tags[i].body.end());
        const size_t e = table + 12 * i;
        put32(b, e, sig4(tags[i].name));
        put32(b, e + 4, tags[i].offset >= 0 ? (uint32_t)tags[i].offset : (uint32_t)at);
        put32(b, e + 8, tags[i].size >= 0 ? (uint32_t)tags[i].size : (uint32_t)tags[i].body.size());
    }
    put32(b, 0, (uint32_t)b.size());
    return b;
}

Bytes curve(const std::vector<uint16_t>& entries) {
    Bytes b;
    add32(b, sig("curv"));
    add32(b, 0);
    add32(b, (uint32_t)entries.size());
    for (uint16_t e : entries)
        add16(b, e);
    return b;
}

// A one-entry curve is a u8.8 gamma, so 0x0233 is 2 + 51/256, about 2.2.
Bytes gamma(uint16_t u8f8) {
    return curve({u8f8});
}

Bytes xyz(double X, double Y, double Z) {
    Bytes b;
    add32(b, sig("XYZ "));
    add32(b, 0);
    add32(b, fixed(X));
    add32(b, fixed(Y));
    add32(b, fixed(Z));
    return b;
}

namespace {
// n must be at least 2. For n = 3 this gives 0, 32768 and 65535.
uint16_t ramp(int i, int n) {
    return (uint16_t)std::lround(65535.0 * i / (n - 1));
}
void lutBody(Bytes& b, const Lut& l, bool wide, int inLen, int outLen) {
    auto value = [&](uint16_t v) {
        if (wide)
            add16(b, v);
        else
            b.push_back((uint8_t)(v >> 8));
    };
    for (int ch = 0; ch < l.inputs; ++ch)
        for (int i = 0; i < inLen; ++i)
            value(l.inTable.empty() ? ramp(i, inLen) : l.inTable[ch * inLen + i]);
    const int g = l.grid;
    size_t nodes = 1;
    for (int d = 0; d < l.inputs; ++d)
        nodes *= (size_t)g;
    for (size_t n = 0; n < nodes; ++n)
        for (int k = 0; k < l.outputs; ++k) {
            if (!l.clut.empty()) {
                value(l.clut[n * l.outputs + k]);
                continue;
            }
            // Output k follows input k (for three inputs).
            size_t idx = n;
            // Nodes run with the last input fastest, and dividing by g once per later input
            // isolates input k's index. With g = 3 and n = 5 (indices 0,1,2), k = 0 gives 0, k = 1
            // gives 32768 and k = 2 gives 65535.
            for (int d = l.inputs - 1; d > k; --d)
                idx /= (size_t)g;
            value(ramp((int)(idx % (size_t)g), g));
        }
    for (int ch = 0; ch < l.outputs; ++ch)
        for (int i = 0; i < outLen; ++i)
            value(l.outTable.empty() ? ramp(i, outLen) : l.outTable[ch * outLen + i]);
}
Bytes lutHead(const char (&type)[5], const Lut& l) {
    Bytes b;
    add32(b, sig(type));
    add32(b, 0);
    b.push_back((uint8_t)l.inputs);
    b.push_back((uint8_t)l.outputs);
    b.push_back((uint8_t)l.grid);
    b.push_back(0);
    const double unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (double v : unit)
        add32(b, fixed(v));
    return b;
}
} // namespace

// Only lut16 writes the table lengths, as two 16-bit words. lut8 has no length fields and always
// writes 256 entries per channel.
Bytes lut16(const Lut& l) {
    Bytes b = lutHead("mft2", l);
    add16(b, (uint16_t)l.inLen);
    add16(b, (uint16_t)l.outLen);
    lutBody(b, l, true, l.inLen, l.outLen);
    return b;
}

Bytes lut8(const Lut& l) {
    Bytes b = lutHead("mft1", l);
    lutBody(b, l, false, 256, 256);
    return b;
}

// Returns the Profile rather than bytes so that callers can change header fields or tags first.
Profile matrixMonitor(const Bytes& trc, const double c[3][3], const double w[3]) {
    Profile p;
    p.add("rXYZ", xyz(c[0][0], c[0][1], c[0][2]))
        .add("gXYZ", xyz(c[1][0], c[1][1], c[1][2]))
        .add("bXYZ", xyz(c[2][0], c[2][1], c[2][2]))
        .add("rTRC", trc)
        .add("gTRC", trc)
        .add("bTRC", trc)
        .add("wtpt", xyz(w[0], w[1], w[2]));
    return p;
}

} // namespace icc
