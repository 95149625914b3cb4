// The loader's store of data blocks. Every copy into a block is bounded by
// the block's own sizes.
#include "qovaimg.h"
#include "tpe_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// GHND gives moveable, zero-filled memory. If GlobalLock fails the handle is freed at once, so
// both failures return null with nothing kept.
void* tpe_allocLocked(SIZE_T bytes) {
    HGLOBAL mem = GlobalAlloc(GHND, bytes);
    if (!mem) return nullptr;
    void* p = GlobalLock(mem);
    if (!p) GlobalFree(mem);
    return p;
}

// GlobalHandle recovers the handle from the pointer, so p must come from tpe_allocLocked; null is
// ignored.
void tpe_freeLocked(void* p) {
    if (!p) return;
    HGLOBAL mem = GlobalHandle(p);
    if (!mem) return;
    GlobalUnlock(mem);
    GlobalFree(mem);
}

namespace {

// Items never stored are still null and are skipped by tpe_freeLocked.
void freeBlock(TpeImgBlock* b) {
    tpe_freeLocked(b->data1);
    tpe_freeLocked(b->data2);
    tpe_freeLocked(b->image);
    tpe_freeLocked(b);
}

} // namespace

// The size is worked in 64 bits, so 65535 x 65535 x 3, about 12.9 billion bytes, is refused
// instead of wrapping; 640 x 480 gives 921600. The new block is appended at the tail, so the list
// keeps creation order.
QOVA_API TpeImgBlock* TPE_CreateImgBlock32(TpeLoaderHandle* h, WORD width, WORD height) {
    if (!h) return nullptr;
    // Positions into the image are returned as LONG.
    uint64_t size = (uint64_t)width * height * 3;
    if (size > (uint64_t)INT32_MAX) return nullptr;
    // The zero fill leaves writePos at 0, next null and both items absent, which the code below
    // relies on.
    auto* b = static_cast<TpeImgBlock*>(tpe_allocLocked(sizeof(TpeImgBlock)));
    if (!b) return nullptr;
    b->image = static_cast<BYTE*>(tpe_allocLocked((SIZE_T)size));
    if (!b->image) {
        tpe_freeLocked(b);
        return nullptr;
    }
    b->imageSize = (DWORD)size;
    TpeImgBlock** tail = &h->head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = b;
    return b;
}

QOVA_API TpeImgBlock* TPE_GetHeadImgBlock32(TpeLoaderHandle* h) {
    return h ? h->head : nullptr;
}

QOVA_API TpeImgBlock* TPE_GetNextImgBlock32(TpeImgBlock* b) {
    return b ? b->next : nullptr;
}

QOVA_API SHORT TPE_StoreData32(TpeImgBlock* b, WORD kind, const void* src, DWORD length) {
    if (!b || !src) return -1;
    if (kind == TPE_DATA_FIRST || kind == TPE_DATA_SECOND) {
        BYTE*& data = kind == TPE_DATA_FIRST ? b->data1 : b->data2;
        DWORD& stored = kind == TPE_DATA_FIRST ? b->length1 : b->length2;
        if (data) return -1; // an item is kept once
        data = static_cast<BYTE*>(tpe_allocLocked(length));
        if (!data) return -1;
        std::memcpy(data, src, length);
        stored = length;
        return 0;
    }
    // writePos grows only by accepted lengths, so imageSize - writePos never wraps. With imageSize
    // 100 and writePos 90, a 20-byte append is refused and writePos stays 90.
    if (kind == TPE_DATA_IMAGE) {
        // Appends that do not fit the buffer are refused whole.
        if (length > b->imageSize - b->writePos) return -1;
        std::memcpy(b->image + b->writePos, src, length);
        b->writePos += length;
        return 0;
    }
    return -1;
}

QOVA_API LONG TPE_GetStoredData32(TpeImgBlock* b, WORD kind, void* dst, DWORD capacity,
                                  DWORD* length, DWORD position) {
    // This is cleared before any check, so every failure reports 0.
    if (length) *length = 0;
    if (!b || !length || (!dst && capacity)) return -1;
    if (kind == TPE_DATA_FIRST || kind == TPE_DATA_SECOND) {
        const BYTE* data = kind == TPE_DATA_FIRST ? b->data1 : b->data2;
        DWORD stored = kind == TPE_DATA_FIRST ? b->length1 : b->length2;
        if (!data) return -1;
        // A longer item is cut to capacity; *length gives what was copied.
        DWORD n = std::min(stored, capacity);
        std::memcpy(dst, data, n);
        *length = n;
        return 0;
    }
    if (kind != TPE_DATA_IMAGE || b->imageSize == 0 || position > b->imageSize) return -1;
    // With imageSize 1000 and capacity 400, positions 0, 400 and 800 return 400, 800 and then 0
    // for the end. A first call that takes the whole image returns imageSize, not 0.
    DWORD n = std::min(b->imageSize - position, capacity);
    std::memcpy(dst, b->image + position, n);
    *length = n;
    if (position == 0) return (LONG)n; // the first piece always says where it ended
    DWORD next = position + n;
    return next >= b->imageSize ? 0 : (LONG)next;
}

// After this, any block pointers callers still hold are stale.
QOVA_API SHORT TPE_ClearStoredData32(TpeLoaderHandle* h) {
    if (!h) return -1;
    TpeImgBlock* b = h->head;
    while (b) {
        TpeImgBlock* next = b->next;
        freeBlock(b);
        b = next;
    }
    h->head = nullptr;
    return 0;
}
