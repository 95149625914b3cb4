// A watermark record for tests: the 302 bytes as the DEVMODE holds them at
// byte 1386, built field by field from a readable start (DejaVu Sans, 72
// points, black, centred, nothing else).
#pragma once

#include "common/cmn_bytes.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace qt {

struct WmRecord {
    static constexpr size_t kSize = 302;
    static constexpr size_t kDevmodeOffset = 1386;

    std::array<BYTE, kSize> bytes{};

    WmRecord() {
        text(u"DRAFT");
        face(u"DejaVu Sans");
        size(720);
    }
    // Writes at most `room` characters and the terminator when it fits; a
    // text of `room` characters or more is left unterminated.
    WmRecord& wide(size_t at, size_t room, const std::u16string& s) {
        for (size_t i = 0; i < room; ++i)
            cmn_PutLE16(&bytes[at + 2 * i], i < s.size() ? (WORD)s[i] : 0);
        return *this;
    }
    WmRecord& text(const std::u16string& s) { return wide(0, 65, s); }
    WmRecord& firstPage(DWORD v) { return put32(130, v); }
    WmRecord& face(const std::u16string& s) { return wide(134, 64, s); }
    WmRecord& size(WORD v) { return put16(262, v); }
    WmRecord& style(WORD v) { return put16(264, v); }
    WmRecord& color(DWORD v) { return put32(266, v); }
    WmRecord& angle(SHORT v) { return put16(270, (WORD)v); }
    WmRecord& offset(LONG x, LONG y) {
        put32(272, (DWORD)x);
        return put32(276, (DWORD)y);
    }
    WmRecord& corner(DWORD v) { return put32(280, v); }
    WmRecord& transparent(DWORD v) { return put32(284, v); }
    WmRecord& frame(WORD v) { return put16(288, v); }
    WmRecord& customColor(DWORD v) { return put32(298, v); }

    // Into a whole DEVMODE of the driver (at least 1688 bytes).
    void writeTo(void* devmode) const {
        std::memcpy(static_cast<BYTE*>(devmode) + kDevmodeOffset, bytes.data(), kSize);
    }
    // As a stored stamp: the id in front of the record.
    template <typename T> T asStamp(WORD id) const {
        static_assert(sizeof(T) == kSize + 2, "a stamp record");
        T t;
        BYTE* p = reinterpret_cast<BYTE*>(&t);
        cmn_PutLE16(p, id);
        std::memcpy(p + 2, bytes.data(), kSize);
        return t;
    }
    template <typename T> T as() const {
        static_assert(sizeof(T) == kSize, "a watermark record");
        T t;
        std::memcpy(&t, bytes.data(), kSize);
        return t;
    }

  private:
    WmRecord& put16(size_t at, WORD v) {
        cmn_PutLE16(&bytes[at], v);
        return *this;
    }
    WmRecord& put32(size_t at, DWORD v) {
        cmn_PutLE32(&bytes[at], v);
        return *this;
    }
};

} // namespace qt
