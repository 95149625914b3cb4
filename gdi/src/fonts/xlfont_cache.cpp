// The downloaded-font cache and the font-stream cache of a device. A font
// stays in the printer while it is cached: one removed from the cache is
// removed from the printer first.
#include "gdi/xlfont_cache.h"

#include <cstring>

namespace {

// The engine's pool sets no error: a failed allocation says why here, so the
// drawing call that answers FALSE passes it on.
template <class T> T noMemory(T result) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return result;
}

ULONG nameLength(const CHAR* name) {
    return (ULONG)strnlen(name, XLFONT_NAME_SIZE - 1);
}

bool sameName(const XLFONTNODE* node, const CHAR* name) {
    const ULONG n = nameLength(name);
    return nameLength(node->name) == n && std::memcmp(node->name, name, n) == 0;
}

void freeNode(XLFONTNODE* node) {
    if (node->ownTable) EngFreeMem(node->ownTable);
    if (node->codeIndex) EngFreeMem(node->codeIndex);
    EngFreeMem(node);
}

ULONG slotOf(const XLFONTNODE* node, ULONG glyph) {
    return (glyph * 0x9E3779B1u >> 7) & (node->indexSlots - 1);
}

void indexCode(XLFONTNODE* node, ULONG glyph, WORD code) {
    ULONG at = slotOf(node, glyph);
    while (node->codeIndex[at])
        at = (at + 1) & (node->indexSlots - 1);
    node->codeIndex[at] = (WORD)(code + 1);
    ++node->indexUsed;
}

// An index of room for the table's codes and one more, at most half full;
// false when there is no memory for it.
bool readyIndex(XLFONTNODE* node, const ULONG* table) {
    if (node->codeIndex && (node->indexUsed + 1) * 2 <= node->indexSlots) return true;
    ULONG slots = 64;
    while (slots < (node->count + 1u) * 2u)
        slots *= 2;
    auto* index =
        static_cast<WORD*>(EngAllocMem(FL_ZERO_MEMORY, slots * (ULONG)sizeof(WORD), XL_POOL_TAG));
    if (!index) return noMemory(false);
    if (node->codeIndex) EngFreeMem(node->codeIndex);
    node->codeIndex = index;
    node->indexSlots = slots;
    node->indexUsed = 0;
    for (ULONG i = 0; i < node->count; ++i)
        indexCode(node, table[i], (WORD)i);
    return true;
}

// The code of a glyph among the table's first `count`, or -1.
LONG findCode(const XLFONTNODE* node, const ULONG* table, ULONG glyph) {
    for (ULONG at = slotOf(node, glyph); node->codeIndex[at];
         at = (at + 1) & (node->indexSlots - 1)) {
        // A code given back (count lowered) may stand in the index still.
        const ULONG code = node->codeIndex[at] - 1u;
        if (code < node->count && table[code] == glyph) return (LONG)code;
    }
    return -1;
}

// Takes the node out of the list and tells the printer to forget its font.
int removeNode(PXLPDEV pdev, XLFONTNODE** link) {
    XLFONTNODE* node = *link;
    *link = node->next;
    if (pdev->dlFontCount) --pdev->dlFontCount;
    const int rc =
        xl_RemoveFont(&pdev->xl, nameLength(node->name), reinterpret_cast<const BYTE*>(node->name));
    freeNode(node);
    return rc ? -1 : 0;
}

} // namespace

void xlfont_FreeCache(PXLPDEV pdev) {
    if (!pdev) return;
    while (XLFONTNODE* node = pdev->dlFontList) {
        pdev->dlFontList = node->next;
        freeNode(node);
    }
    pdev->dlFontCount = 0;
}

void xlfont_InitCache(PXLPDEV pdev) {
    if (!pdev) return;
    // Fonts a failed job left behind are not in the new job's printer.
    xlfont_FreeCache(pdev);
    pdev->dlFontBytes = 0;
    pdev->dlFontLimit = XLFONT_CACHE_LIMIT;
}

XLFONTNODE* xlfont_FindFont(PXLPDEV pdev, const CHAR* name) {
    if (!pdev || !name) return nullptr;
    for (XLFONTNODE* node = pdev->dlFontList; node; node = node->next)
        if (sameName(node, name)) return node;
    return nullptr;
}

int xlfont_CheckAndAddFont(PXLPDEV pdev, BYTE kind, BOOL ownTable, ULONG declared, const CHAR* name,
                           BOOL* downloaded) {
    if (!pdev || !name || !downloaded) return -1;
    *downloaded = FALSE;
    for (XLFONTNODE** link = &pdev->dlFontList; *link; link = &(*link)->next) {
        XLFONTNODE* node = *link;
        if (!sameName(node, name)) continue;
        *link = node->next;
        node->next = pdev->dlFontList;
        pdev->dlFontList = node;
        *downloaded = TRUE;
        return 0;
    }
    // Char codes are 16 bits and 0xFFFF belongs to composite components.
    if (ownTable ? declared == 0 || declared > 0xFFFF : declared != XLFONT_FIXED_GLYPHS) return -1;
    auto* node =
        static_cast<XLFONTNODE*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(XLFONTNODE), XL_POOL_TAG));
    if (!node) return noMemory(-1);
    if (ownTable) {
        node->ownTable = static_cast<ULONG*>(
            EngAllocMem(FL_ZERO_MEMORY, declared * (ULONG)sizeof(ULONG), XL_POOL_TAG));
        if (!node->ownTable) {
            EngFreeMem(node);
            return noMemory(-1);
        }
        node->ownTableFlag = 1;
    }
    node->capacity = declared;
    std::memcpy(node->name, name, nameLength(name));
    node->kind = kind;
    node->next = pdev->dlFontList;
    pdev->dlFontList = node;
    ++pdev->dlFontCount;
    return 0;
}

BOOL xlfont_CheckOverflow(PXLPDEV pdev, const CHAR* name, ULONG n) {
    const XLFONTNODE* node = xlfont_FindFont(pdev, name);
    return node && !node->ownTableFlag && (ULONGLONG)node->count + n > XLFONT_FIXED_LIMIT;
}

int xlfont_CheckAndAddGlyphID(PXLPDEV pdev, ULONG glyph, WORD* code, const CHAR* name, BOOL* sent) {
    if (!code || !sent) return -1;
    *code = 0;
    *sent = FALSE;
    XLFONTNODE* node = xlfont_FindFont(pdev, name);
    return node ? xlfont_NodeGlyphID(node, glyph, code, sent) : -1;
}

int xlfont_NodeGlyphID(XLFONTNODE* node, ULONG glyph, WORD* code, BOOL* sent) {
    if (!node || !code || !sent) return -1;
    *code = 0;
    *sent = FALSE;
    ULONG* table = node->ownTableFlag ? node->ownTable : node->fixedTable;
    const bool indexed = readyIndex(node, table);
    LONG found = -1;
    if (indexed) {
        found = findCode(node, table, glyph);
    } else {
        for (ULONG i = 0; i < node->count && found < 0; ++i)
            if (table[i] == glyph) found = (LONG)i;
    }
    if (found >= 0) {
        *code = (WORD)found;
        *sent = TRUE;
        return 0;
    }
    // A code beyond the table would name a character the font never got.
    if (node->count >= node->capacity || node->count >= 0xFFFF) return -1;
    table[node->count] = glyph;
    *code = node->count++;
    if (indexed) indexCode(node, glyph, *code);
    return 0;
}

int xlfont_DeleteFont(PXLPDEV pdev, const CHAR* name) {
    if (!pdev || !name) return -1;
    for (XLFONTNODE** link = &pdev->dlFontList; *link; link = &(*link)->next)
        if (sameName(*link, name)) return removeNode(pdev, link);
    return -1;
}

int xlfont_DeleteLastFont(PXLPDEV pdev) {
    if (!pdev || !pdev->dlFontList) return -1;
    XLFONTNODE** link = &pdev->dlFontList;
    while ((*link)->next)
        link = &(*link)->next;
    const int rc = removeNode(pdev, link);
    if (!pdev->dlFontList) xlfont_InitXLCGS(&pdev->xl);
    return rc;
}

int xlfont_DeleteCache(PXLPDEV pdev) {
    if (!pdev || xl_OutputFailed(&pdev->xl)) return -1;
    while (pdev->dlFontList)
        if (xlfont_DeleteLastFont(pdev)) return -1;
    return 0;
}

WORD fts_new_data(FtsData** block) {
    if (!block) return FTS_NOMEMORY;
    *block = static_cast<FtsData*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(FtsData), XL_POOL_TAG));
    return *block ? FTS_OK : noMemory(FTS_NOMEMORY);
}

WORD fts_free_data(FtsData* block) {
    if (block) EngFreeMem(block);
    return FTS_OK;
}

WORD fts_init_cache(FtsCache* cache, ULONG size) {
    FtsData* block = nullptr;
    if (!cache || fts_new_data(&block) != FTS_OK) return FTS_NOMEMORY;
    cache->capacity = size & ~63u;
    block->length = cache->capacity;
    cache->first = cache->current = block;
    return FTS_OK;
}

WORD fts_release_cache(FtsCache* cache) {
    if (!cache) return FTS_OK;
    while (FtsData* block = cache->first) {
        cache->first = block->next;
        fts_free_data(block);
    }
    cache->current = nullptr;
    return FTS_OK;
}

WORD fts_init(FtsCache** field, ULONG size) {
    if (!field) return FTS_NOMEMORY;
    *field = nullptr;
    auto* cache =
        static_cast<FtsCache*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(FtsCache), XL_POOL_TAG));
    if (!cache) return noMemory(FTS_NOMEMORY);
    if (fts_init_cache(cache, size) != FTS_OK) {
        EngFreeMem(cache);
        return FTS_NOMEMORY;
    }
    *field = cache;
    return FTS_OK;
}

WORD fts_release(FtsCache* cache) {
    if (!cache) return FTS_OK;
    fts_release_cache(cache);
    EngFreeMem(cache);
    return FTS_OK;
}
