// Raster operations of the stand-in's own drawing (the graphics engine's
// punted blits, GDI's blits between memory DCs): a ROP3 evaluated over bytes
// and a ROP4 over rows of 24- or 32-bpp pixels. Only the platform's own
// libraries use this.
//
// A ROP3 code is the truth table of its function: bit (p << 2 | s << 1 | d)
// of the code is the result for pattern bit p, source bit s and destination
// bit d (so the pattern alone is 0xF0, the source 0xCC, the destination
// 0xAA). Every operation is bitwise, so one evaluation serves a whole byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin_rop {

// One ROP3 prepared for evaluation: a mask per minterm, all ones when the
// code's bit for that combination of pattern, source and destination is set.
class Rop3 {
  public:
    explicit Rop3(uint8_t code) : code_(code) {
        for (int i = 0; i < 8; ++i)
            term_[i] = (code >> i & 1) ? 0xFF : 0x00;
    }

    uint8_t code() const { return code_; }
    // Whether the result depends on the pattern, the source or the
    // destination at all (the code differs when that operand is flipped).
    bool usesPattern() const { return ((code_ >> 4) ^ code_) & 0x0F; }
    bool usesSource() const { return ((code_ >> 2) ^ code_) & 0x33; }
    bool usesDestination() const { return ((code_ >> 1) ^ code_) & 0x55; }

    uint8_t operator()(uint8_t p, uint8_t s, uint8_t d) const {
        const uint8_t np = (uint8_t)~p, ns = (uint8_t)~s, nd = (uint8_t)~d;
        return (uint8_t)((term_[0] & np & ns & nd) | (term_[1] & np & ns & d) |
                         (term_[2] & np & s & nd) | (term_[3] & np & s & d) |
                         (term_[4] & p & ns & nd) | (term_[5] & p & ns & d) |
                         (term_[6] & p & s & nd) | (term_[7] & p & s & d));
    }

    // dst[i] = rop(pat[i], src[i], dst[i]) for `bytes` bytes; a null source
    // or pattern counts as zero bytes.
    void row(uint8_t* dst, const uint8_t* src, const uint8_t* pat, size_t bytes) const {
        for (size_t i = 0; i < bytes; ++i)
            dst[i] = (*this)(pat ? pat[i] : 0, src ? src[i] : 0, dst[i]);
    }

  private:
    uint8_t code_;
    uint8_t term_[8];
};

// A ROP4: the foreground ROP3 in its low byte applies where the mask bit is
// 1, the background ROP3 in its second byte where it is 0.
class Rop4 {
  public:
    explicit Rop4(uint32_t rop4) : fg_((uint8_t)rop4), bg_((uint8_t)(rop4 >> 8)) {}

    const Rop3& foreground() const { return fg_; }
    const Rop3& background() const { return bg_; }
    bool usesMask() const { return fg_.code() != bg_.code(); }

    // One row of `pixels` pixels of `bytesPerPixel` bytes (3 or 4) each, all
    // bytes of a pixel under the same ROP3. The mask is one bit a pixel, the
    // first pixel at bit `maskBit` of mask[0] counted from bit 7 (as a 1-bpp
    // bitmap row); a null mask selects the foreground everywhere. A null
    // source or pattern counts as zero bytes.
    void row(uint8_t* dst, const uint8_t* src, const uint8_t* pat, const uint8_t* mask,
             unsigned maskBit, size_t pixels, unsigned bytesPerPixel) const {
        for (size_t x = 0; x < pixels; ++x) {
            const size_t bit = maskBit + x;
            const bool fore = !mask || (mask[bit >> 3] >> (7 - (bit & 7)) & 1);
            const Rop3& r = fore ? fg_ : bg_;
            const size_t o = x * bytesPerPixel;
            r.row(dst + o, src ? src + o : nullptr, pat ? pat + o : nullptr, bytesPerPixel);
        }
    }

  private:
    Rop3 fg_, bg_;
};

} // namespace standin_rop
