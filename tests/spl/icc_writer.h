// A small writer of ICC profiles for the tests: a version-2 header, a tag
// table and tag bodies, all big-endian, with every field open to change so
// that malformed profiles can be made as easily as exact ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icc {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v);
void put16(Bytes& b, size_t at, uint16_t v);
void add32(Bytes& b, uint32_t v);
void add16(Bytes& b, uint16_t v);
uint32_t sig(const char (&s)[5]);
// s15.16
uint32_t fixed(double v);

struct Tag {
    std::string name; // four characters
    Bytes body;
    // Written over the tag table entry when set (offset, size).
    int64_t offset = -1, size = -1;
};

struct Profile {
    std::string cls = "mntr", space = "RGB ", pcs = "XYZ ", signature = "acsp";
    std::vector<Tag> tags;
    int64_t tagCount = -1; // written over the real count when set
    Bytes bytes() const;
    Profile& add(const std::string& name, Bytes body) {
        tags.push_back({name, std::move(body)});
        return *this;
    }
};

Bytes curve(const std::vector<uint16_t>& entries);
Bytes gamma(uint16_t u8f8);
Bytes xyz(double X, double Y, double Z);
// lut16: grid points g, input tables of `in` entries, the grid (g^3 x 3)
// and output tables of `out` entries, each channel given by a function of
// its index; identity tables and a grid of node / (g - 1) unless given.
struct Lut {
    int inputs = 3, outputs = 3, grid = 2, inLen = 2, outLen = 2;
    std::vector<uint16_t> inTable, clut, outTable; // empty: identity ramps
};
Bytes lut16(const Lut& l);
Bytes lut8(const Lut& l); // table lengths 256; values taken >> 8

// A matrix/TRC monitor profile: the colorants and white given, all curves
// the same.
Profile matrixMonitor(const Bytes& trc, const double colorant[3][3], const double white[3]);

} // namespace icc
