// The downloaded-font cache and the font-stream cache of a device.
#pragma once

#include "gdi/xlpdev.h"

// Bytes of a downloaded font's name in its cache node, terminator included.
constexpr ULONG XLFONT_NAME_SIZE = 96;
// Entries of the table every font of fewer than that many glyphs per run
// is declared with.
constexpr ULONG XLFONT_FIXED_GLYPHS = 1024;
// The most glyphs a fixed-table font takes before it is sent again.
constexpr ULONG XLFONT_FIXED_LIMIT = XLFONT_FIXED_GLYPHS - 1;
// The cache's byte limit; kept for the record, nothing consults it.
constexpr ULONG XLFONT_CACHE_LIMIT = 8000000;

// One font in the printer: its glyphs by char code. A TrueType font holds
// glyph ids, a bitmap font the engine's whole 32-bit glyph handles.
struct XLFONTNODE {
    XLFONTNODE* next; // the next older font
    CHAR name[XLFONT_NAME_SIZE];
    BYTE kind;  // FontKind of the download
    WORD count; // glyphs downloaded so far, the next free char code
    LONG size;  // always 0
    ULONG fixedTable[XLFONT_FIXED_GLYPHS];
    ULONG ownTableFlag; // 1: the glyphs are in ownTable
    ULONG capacity;     // entries of the table in use
    ULONG* ownTable;
    // Finds a glyph's code: open addressing over codes + 1 (0 free), each
    // checked against the table; made on the first lookup.
    WORD* codeIndex;
    ULONG indexSlots; // a power of two
    ULONG indexUsed;
};

void xlfont_InitCache(PXLPDEV pdev);
// A RemoveFont for every downloaded font, oldest first; 0 or -1 (a failed
// RemoveFont stops it).
int xlfont_DeleteCache(PXLPDEV pdev);
// Forgets every cached font without telling the printer (the record goes).
void xlfont_FreeCache(PXLPDEV pdev);
// The cached font of that name; null when it is not cached.
XLFONTNODE* xlfont_FindFont(PXLPDEV pdev, const CHAR* name);
// A cached font moves to the head and *downloaded is set; a new one is
// added at the head with a table of `declared` entries (its own with
// `ownTable`, else the fixed one). 0 or -1.
int xlfont_CheckAndAddFont(PXLPDEV pdev, BYTE kind, BOOL ownTable, ULONG declared, const CHAR* name,
                           BOOL* downloaded);
// TRUE when the font is cached with the fixed table and cannot take n more
// glyphs.
BOOL xlfont_CheckOverflow(PXLPDEV pdev, const CHAR* name, ULONG n);
// The char code of a glyph of the font: the one it has, with *sent set, or
// the next free one. -1 when the font is not cached or its table is full.
int xlfont_CheckAndAddGlyphID(PXLPDEV pdev, ULONG glyph, WORD* code, const CHAR* name, BOOL* sent);
// The same for a cached font's node.
int xlfont_NodeGlyphID(XLFONTNODE* node, ULONG glyph, WORD* code, BOOL* sent);
// RemoveFont for the font of that name and out of the cache; 0 or -1.
int xlfont_DeleteFont(PXLPDEV pdev, const CHAR* name);
// The same for the oldest font; the char state goes invalid when the cache
// empties. 0 or -1.
int xlfont_DeleteLastFont(PXLPDEV pdev);

// ---- The font-stream cache of a job -------------------------------------------------
// Pool blocks: the cache and its chain of blocks, the first one free and
// covering the whole capacity. Nothing stores into it.
struct FtsData {
    ULONG start;
    ULONG length;
    WORD reserved1;
    WORD reserved2;
    BYTE used;
    FtsData* next;
    ULONG reserved3;
};
struct FtsCache {
    ULONG capacity; // the configured size, a multiple of 64
    FtsData* first;
    FtsData* current;
};
constexpr WORD FTS_OK = 0;
constexpr WORD FTS_NOMEMORY = 2;

// Makes the cache of `size` bytes (rounded down to a multiple of 64) into
// *field; on failure the field is null and nothing is kept.
WORD fts_init(FtsCache** field, ULONG size);
// Frees the blocks and the cache; the caller clears its field.
WORD fts_release(FtsCache* cache);
WORD fts_init_cache(FtsCache* cache, ULONG size);
WORD fts_release_cache(FtsCache* cache);
WORD fts_new_data(FtsData** block);
WORD fts_free_data(FtsData* block);
