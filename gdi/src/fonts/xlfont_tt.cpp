// The TrueType tables of a font the engine hands over. The file image is
// outside input (any application can install or embed a font), so every
// offset, count and length is checked against the image before it is read.
#include "gdi/xlfont_tt.h"

#include "common/cmn_bytes.h"

#include <cstring>

const ULONG TableInfoNames[XL_TT_TABLES_MAX] = {
    xltext_Tag("cmap"), xltext_Tag("cvt "), xltext_Tag("fpgm"), xltext_Tag("glyf"),
    xltext_Tag("GSUB"), xltext_Tag("head"), xltext_Tag("hhea"), xltext_Tag("hmtx"),
    xltext_Tag("loca"), xltext_Tag("maxp"), xltext_Tag("mort"), xltext_Tag("name"),
    xltext_Tag("OS/2"), xltext_Tag("PCLT"), xltext_Tag("post"), xltext_Tag("prep"),
    xltext_Tag("vhea"), xltext_Tag("vmtx"),
};

namespace {

constexpr ULONG kCollectionTag = 0x74746366; // "ttcf"
constexpr ULONG kOffsetTableSize = 12;
constexpr ULONG kDirEntrySize = 16;
constexpr ULONG kNameRecordSize = 12;
constexpr WORD kPlatformWindows = 3;
constexpr WORD kNameFullName = 4;

// Whether `length` bytes at `offset` lie inside `size` bytes.
bool fits(ULONGLONG size, ULONGLONG offset, ULONGLONG length) {
    return offset <= size && length <= size - offset;
}

bool keptTag(ULONG tag) {
    for (ULONG t : TableInfoNames)
        if (t == tag) return true;
    return false;
}

// A unit of a face name, which may lie unaligned in its record.
WCHAR unitAt(const WCHAR* s, ULONG i) {
    WCHAR c;
    std::memcpy(&c, s + i, sizeof c);
    return c;
}

// numTables of the offset table at `at` when it and its whole directory lie
// inside the image, else -1.
long directoryAt(const BYTE* file, ULONG size, ULONGLONG at) {
    if (!fits(size, at, kOffsetTableSize)) return -1;
    const ULONG numTables = cmn_GetBE16(file + at + 4);
    if (!fits(size, at + kOffsetTableSize, (ULONGLONG)numTables * kDirEntrySize)) return -1;
    return (long)numTables;
}

void clearInfo(TTTableInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->tables[0].tag = XL_TT_TABLE_END;
}

// Whether the platform-3 full-name record of a 'name' table of `length`
// bytes equals `face` (`units` UTF-16 units); only bytes of the table are read.
bool nameTableHolds(const BYTE* name, ULONG length, const WCHAR* face, ULONG units) {
    if (length < 6) return false;
    const ULONG count = cmn_GetBE16(name + 2);
    const ULONG strings = cmn_GetBE16(name + 4);
    for (ULONG i = 0; i < count; ++i) {
        const ULONGLONG at = 6 + (ULONGLONG)i * kNameRecordSize;
        if (!fits(length, at, kNameRecordSize)) break; // a truncated record list
        const BYTE* r = name + at;
        if (cmn_GetBE16(r) != kPlatformWindows || cmn_GetBE16(r + 6) != kNameFullName) continue;
        const ULONG bytes = cmn_GetBE16(r + 8);
        const ULONGLONG offset = (ULONGLONG)strings + cmn_GetBE16(r + 10);
        if (bytes != 2 * (ULONGLONG)units || !fits(length, offset, bytes)) continue;
        const BYTE* s = name + offset;
        ULONG k = 0;
        while (k < units && cmn_GetBE16(s + 2 * k) == (WORD)unitAt(face, k))
            ++k;
        if (k == units) return true;
    }
    return false;
}

// The record of `tag` in the info, or null.
const TTTableRecord* findTable(const TTTableInfo* info, ULONG tag) {
    if (!info) return nullptr;
    for (ULONG i = 0; i <= XL_TT_TABLES_MAX && info->tables[i].tag != XL_TT_TABLE_END; ++i)
        if (info->tables[i].tag == tag) return &info->tables[i];
    return nullptr;
}

// A table of at least `need` bytes, or null.
const BYTE* fixedFields(const TTTableInfo* info, const char (&tag)[5], ULONG need) {
    const TTTableRecord* r = findTable(info, xltext_Tag(tag));
    return r && r->length >= need ? r->data : nullptr;
}

} // namespace

int xltext_GetTTFHead(PXLPDEV pdev, const WCHAR* faceName, ULONG faceUnits, const BYTE* file,
                      ULONG size, const BYTE** font) {
    (void)pdev;
    if (font) *font = nullptr;
    if (!file || !font || (!faceName && faceUnits)) return -1;
    if (faceUnits && unitAt(faceName, 0) == u'@') ++faceName, --faceUnits;
    if (size < kOffsetTableSize || cmn_GetBE32(file) != kCollectionTag) return -1;
    const ULONG members = cmn_GetBE32(file + 8);
    if (!fits(size, kOffsetTableSize, 4 * (ULONGLONG)members)) return -1;
    for (ULONG m = 0; m < members; ++m) {
        const ULONG at = cmn_GetBE32(file + kOffsetTableSize + 4 * m);
        const long numTables = directoryAt(file, size, at);
        const BYTE* dir = file + at;
        for (long t = 0; t < numTables; ++t) {
            const BYTE* e = dir + kOffsetTableSize + t * kDirEntrySize;
            if (cmn_GetBE32(e) != xltext_Tag("name")) continue;
            const ULONG offset = cmn_GetBE32(e + 8), length = cmn_GetBE32(e + 12);
            if (!fits(size, offset, length)) continue;
            if (nameTableHolds(file + offset, length, faceName, faceUnits)) {
                *font = dir;
                return 0;
            }
        }
    }
    return -1;
}

int xltext_ReadTableInfo(PXLPDEV pdev, const BYTE* file, ULONG size, const WCHAR* faceName,
                         ULONG faceUnits, TTTableInfo* info) {
    if (!info) return -1;
    clearInfo(info);
    if (!file || size < kOffsetTableSize || (!faceName && faceUnits)) return -1;

    const BYTE* font = file;
    ULONG version = cmn_GetBE32(file);
    if (version == kCollectionTag) {
        if (xltext_GetTTFHead(pdev, faceName, faceUnits, file, size, &font)) return -1;
    }
    const long numTables = directoryAt(file, size, (ULONGLONG)(font - file));
    if (numTables < 0) return -1;

    ULONG kept = 0;
    for (long t = 0; t < numTables; ++t) {
        const BYTE* e = font + kOffsetTableSize + t * kDirEntrySize;
        const ULONG tag = cmn_GetBE32(e);
        // A tag listed twice keeps its first entry, so the records never
        // outnumber the kept names.
        if (!keptTag(tag) || findTable(info, tag)) continue;
        const ULONG offset = cmn_GetBE32(e + 8), length = cmn_GetBE32(e + 12);
        if (!fits(size, offset, length)) {
            clearInfo(info);
            return -1;
        }
        info->tables[kept] = {tag, 0, file + offset, length};
        info->tables[++kept].tag = XL_TT_TABLE_END;
    }
    info->sfntVersion = version;
    info->font = font;

    if (xltext_GetNumGlyphs(pdev, info) || xltext_GetNumOfHMetrics(pdev, info) ||
        xltext_GetLocFormat(pdev, info)) {
        clearInfo(info);
        return -1;
    }
    const BOOL vertical = faceUnits && unitAt(faceName, 0) == u'@';
    if (vertical && findTable(info, xltext_Tag("vmtx")) && xltext_GetNumOfVMetrics(pdev, info) == 0)
        info->verticalMetrics = 1;
    else
        info->numOfLongVerMetrics = 0;
    return 0;
}

namespace {

// The table info of the last few fonts, per thread: a text run reads its
// font's directory (in a collection, every member's names) again for each
// run otherwise. A file image is told by the engine's number for the file,
// which it never gives another file, with its address and size.
struct TableInfoMemo {
    static constexpr ULONG kFaceUnits = 64;
    ULONG_PTR file = 0;
    const BYTE* image = nullptr;
    ULONG size = 0;
    ULONG units = 0;
    WCHAR face[kFaceUnits] = {};
    int rc = -1;
    TTTableInfo info{};
    bool used = false;
};
constexpr int kTableInfoMemos = 4;
thread_local TableInfoMemo t_memos[kTableInfoMemos];
thread_local int t_nextMemo = 0;

bool sameFace(const TableInfoMemo& m, const WCHAR* face, ULONG units) {
    if (m.units != units) return false;
    for (ULONG i = 0; i < units; ++i)
        if (m.face[i] != unitAt(face, i)) return false;
    return true;
}

} // namespace

int xltext_CreateTableInfo(PXLPDEV pdev, FONTOBJ* font, const WCHAR* faceName, TTTableInfo* info) {
    if (info) clearInfo(info);
    if (!font || !info) return -1;
    ULONG size = 0;
    const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    if (!file) return -1;
    // The face name is the font's own, inside its IFIMETRICS: it is read no
    // further than the record.
    ULONG units = 0;
    if (faceName) {
        ULONG room = 0x10000;
        const IFIMETRICS* ifi = FONTOBJ_pifi(font);
        const auto* base = reinterpret_cast<const BYTE*>(ifi);
        const auto* name = reinterpret_cast<const BYTE*>(faceName);
        if (ifi && name >= base && name < base + ifi->cjThis)
            room = (ULONG)(base + ifi->cjThis - name) / sizeof(WCHAR);
        while (units < room && unitAt(faceName, units))
            ++units;
    }
    const ULONG_PTR id = font->iTTUniq;
    for (const TableInfoMemo& m : t_memos)
        if (m.used && m.file == id && m.image == file && m.size == size &&
            sameFace(m, faceName, units)) {
            *info = m.info;
            return m.rc;
        }
    const int rc = xltext_ReadTableInfo(pdev, file, size, faceName, units, info);
    if (id && units <= TableInfoMemo::kFaceUnits) {
        TableInfoMemo& m = t_memos[t_nextMemo];
        t_nextMemo = (t_nextMemo + 1) % kTableInfoMemos;
        m.file = id;
        m.image = file;
        m.size = size;
        m.units = units;
        for (ULONG i = 0; i < units; ++i)
            m.face[i] = unitAt(faceName, i);
        m.rc = rc;
        m.info = *info;
        m.used = true;
    }
    return rc;
}

int xltext_GetTable(PXLPDEV pdev, const TTTableInfo* info, ULONG tag, ULONG* length,
                    const BYTE** data) {
    (void)pdev;
    const TTTableRecord* r = findTable(info, tag);
    if (length) *length = r ? r->length : 0;
    if (data) *data = r ? r->data : nullptr;
    return r ? 0 : -1;
}

int xltext_GetTable_4B(PXLPDEV pdev, const TTTableInfo* info, ULONG tag, ULONGLONG* length,
                       const BYTE** data) {
    ULONG real = 0;
    const int rc = xltext_GetTable(pdev, info, tag, &real, data);
    if (length) *length = ((ULONGLONG)real + 3) & ~3ull;
    return rc;
}

int xltext_GetAllTableSize(PXLPDEV pdev, const TTTableInfo* info, ULONGLONG* total,
                           const ULONG* tags, ULONG count) {
    ULONGLONG sum = 0;
    for (ULONG i = 0; tags && i < count; ++i) {
        ULONGLONG padded = 0;
        if (xltext_GetTable_4B(pdev, info, tags[i], &padded, nullptr) == 0) sum += padded;
    }
    if (total) *total = sum;
    return 0;
}

int xltext_CalcCheckSum(PXLPDEV pdev, ULONG length, const BYTE* data, ULONG* checksum) {
    (void)pdev;
    ULONG sum = 0;
    ULONG i = 0;
    if (data) {
        for (; length - i >= 4; i += 4)
            sum += cmn_GetBE32(data + i);
        if (i < length) {
            BYTE last[4] = {};
            std::memcpy(last, data + i, length - i);
            sum += cmn_GetBE32(last);
        }
    }
    if (checksum) *checksum = sum;
    return 0;
}

int xltext_GetNumGlyphs(PXLPDEV pdev, TTTableInfo* info) {
    (void)pdev;
    if (!info) return -1;
    const BYTE* maxp = fixedFields(info, "maxp", 6);
    info->numGlyphs = maxp ? cmn_GetBE16(maxp + 4) : 0;
    return maxp ? 0 : -1;
}

int xltext_GetNumOfHMetrics(PXLPDEV pdev, TTTableInfo* info) {
    (void)pdev;
    if (!info) return -1;
    const BYTE* hhea = fixedFields(info, "hhea", 36);
    info->numberOfHMetrics = hhea ? cmn_GetBE16(hhea + 34) : 0;
    return hhea ? 0 : -1;
}

int xltext_GetNumOfVMetrics(PXLPDEV pdev, TTTableInfo* info) {
    (void)pdev;
    if (!info) return -1;
    const BYTE* vhea = fixedFields(info, "vhea", 36);
    info->numOfLongVerMetrics = vhea ? cmn_GetBE16(vhea + 34) : 0;
    return vhea ? 0 : -1;
}

int xltext_GetLocFormat(PXLPDEV pdev, TTTableInfo* info) {
    (void)pdev;
    if (!info) return -1;
    const BYTE* head = fixedFields(info, "head", 52);
    info->indexToLocFormat = head ? (SHORT)cmn_GetBE16(head + 50) : 0;
    return head ? 0 : -1;
}
