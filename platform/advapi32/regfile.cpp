// The registry file: "QOVAREG1", the payload length and its CRC-32, then the
// machine hive and the users' hives as nested key records. Everything is
// little-endian and length-prefixed, so a reader never trusts a count it has
// not checked against the bytes that remain.
#include "regtree.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include <cstring>
#include <ctime>
#include <zlib.h>

namespace reg {
namespace {

constexpr char kMagic[8] = {'Q', 'O', 'V', 'A', 'R', 'E', 'G', '1'};
constexpr size_t kHeader = 16;

// The payload's CRC-32 (the common one: reflected, polynomial 0xEDB88320).
uint32_t crc32(const BYTE* p, size_t n) {
    return (uint32_t)::crc32_z(0, p, n);
}

struct Writer {
    std::vector<BYTE> out;
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void u64(uint64_t v) { raw(&v, 8); }
    void raw(const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        out.insert(out.end(), b, b + n);
    }
    void name(const std::u16string& s) {
        u16((uint16_t)s.size());
        raw(s.data(), s.size() * 2);
    }
    void key(const Key& k) {
        name(k.name);
        u64(k.lastWrite);
        u32((uint32_t)k.values.size());
        for (const Value& v : k.values) {
            name(v.name);
            u32(v.type);
            u32((uint32_t)v.data.size());
            raw(v.data.data(), v.data.size());
        }
        uint32_t n = 0;
        for (const auto& [_, sub] : k.subkeys)
            if (!sub->isVolatile) ++n;
        u32(n);
        for (const auto& [_, sub] : k.subkeys)
            if (!sub->isVolatile) key(*sub);
    }
};

struct Reader {
    const BYTE* p;
    size_t left;
    bool get(void* dst, size_t n) {
        if (n > left) return false;
        // An empty value has no buffer to copy into.
        if (n) std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u16(uint16_t& v) { return get(&v, 2); }
    bool u32(uint32_t& v) { return get(&v, 4); }
    bool u64(uint64_t& v) { return get(&v, 8); }
    // A name holding a NUL unit is damage: the registry calls take names
    // as C strings, so such a name would be read as a shorter one (a key
    // "\0" as its parent, a value as another value).
    bool name(std::u16string& s, size_t max) {
        uint16_t n;
        if (!u16(n) || n > max || (size_t)n * 2 > left) return false;
        s.resize(n);
        return get(s.data(), (size_t)n * 2) && s.find(u'\0') == std::u16string::npos;
    }
    bool key(Key& k, int depth) {
        if (depth > kMaxDepth) return false;
        if (!name(k.name, kMaxKeyName) || !u64(k.lastWrite)) return false;
        if (k.name.find(u'\\') != std::u16string::npos) return false;
        uint32_t nv;
        // Each value takes at least 10 bytes, each key at least 18.
        if (!u32(nv) || nv > left / 10) return false;
        k.values.resize(nv);
        for (Value& v : k.values) {
            uint32_t len;
            if (!name(v.name, kMaxValueName) || !u32(v.type) || !u32(len) || len > left)
                return false;
            v.data.resize(len);
            if (!get(v.data.data(), len)) return false;
        }
        uint32_t ns;
        if (!u32(ns) || ns > left / 18) return false;
        for (uint32_t i = 0; i < ns; ++i) {
            auto sub = std::make_shared<Key>();
            if (!key(*sub, depth + 1) || sub->name.empty()) return false;
            sub->parent = &k;
            if (!k.subkeys.emplace(standin::fold(sub->name), sub).second) return false;
        }
        return true;
    }
};

} // namespace

std::vector<BYTE> serialize(const Store& store) {
    Writer body;
    body.key(*store.machine);
    body.key(*store.users);
    Writer w;
    w.raw(kMagic, sizeof kMagic);
    w.u32((uint32_t)body.out.size());
    w.u32(crc32(body.out.data(), body.out.size()));
    w.raw(body.out.data(), body.out.size());
    return w.out;
}

bool parse(const std::vector<BYTE>& image, Store& out) {
    if (image.size() < kHeader || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0)
        return false;
    uint32_t len, crc;
    std::memcpy(&len, &image[8], 4);
    std::memcpy(&crc, &image[12], 4);
    if (len != image.size() - kHeader || crc32(&image[kHeader], len) != crc) return false;
    Reader r{&image[kHeader], len};
    Store s;
    if (!r.key(*s.machine, 0) || !r.key(*s.users, 0) || r.left != 0) return false;
    out = std::move(s);
    return true;
}

uint64_t nowFileTime() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // 100-ns ticks since 1601-01-01.
    return (uint64_t)ts.tv_sec * 10000000ull + (uint64_t)ts.tv_nsec / 100 + 116444736000000000ull;
}

} // namespace reg
