// The sheet's stamp list: the stamps of the printer model in text order,
// each node holding its own copy of the record.
#include "watermark/ui_wmedit.h"

#include "common/cmn_wc2mb.h"

#include "win/kernel32.h"

#include <cstring>

namespace {

// Node and record both come from GlobalAlloc with GPTR, which zero-fills, so prev and next start
// null; if the record cannot be allocated the node is freed again.
StampNode* newNode(const RegStampData* record) {
    if (!record) return nullptr;
    auto* node = (StampNode*)GlobalAlloc(GPTR, sizeof(StampNode));
    if (!node) return nullptr;
    node->record = (RegStampData*)GlobalAlloc(GPTR, sizeof(RegStampData));
    if (!node->record) {
        GlobalFree(node);
        return nullptr;
    }
    std::memcpy(node->record, record, sizeof(RegStampData));
    node->size = sizeof(RegStampData);
    return node;
}

// The text in the ANSI code page, at most 64 bytes and the terminator.
struct AnsiText {
    char bytes[WM_TEXT_CHARS] = {};
    // Copies the record's watermark into a local before WMTexts reads it, then converts the text
    // to the ANSI code page.
    explicit AnsiText(const RegStampData* record) {
        WMInfoFile wm;
        std::memcpy(&wm, &record->wm, sizeof wm);
        WMTexts texts(&wm);
        copyWideCharStr2MultiByteStr(CP_ACP, texts.text, bytes, (int)sizeof bytes);
    }
};

// Byte by byte as unsigned bytes; a prefix sorts first.
int compareAnsi(const AnsiText& a, const AnsiText& b) {
    for (size_t i = 0; i < sizeof a.bytes; ++i) {
        auto x = (unsigned char)a.bytes[i], y = (unsigned char)b.bytes[i];
        if (x != y) return x < y ? -1 : 1;
        // Both bytes zero means both strings ended together; if no terminator lies inside the
        // array, the whole array matched and the result is also 0.
        if (!x) return 0;
    }
    return 0;
}

} // namespace

// Walks i links from the head, so 0 is the head; a negative index, or one past the end, gives
// null.
StampNode* uiWMGetAtList(const StampList* list, int i) {
    if (!list || i < 0) return nullptr;
    StampNode* node = list->head;
    for (; node && i > 0; --i)
        node = node->next;
    return node;
}

int uiWMGetRegistStampNum(const StampList* list) {
    int n = 0;
    // Counting stops at WM_STAMP_MAX, so a longer list reports that cap.
    for (StampNode* node = list ? list->head : nullptr; node && n < WM_STAMP_MAX; node = node->next)
        ++n;
    return n;
}

BOOL SearchRegIDSpace(const StampList* list, WORD id) {
    for (StampNode* node = list ? list->head : nullptr; node; node = node->next)
        if (node->record && node->record->id == id) return FALSE;
    return TRUE;
}

// Lowest free id from 1 up: with ids 1, 2 and 4 taken it returns 3, and it returns -1 when every
// id up to WM_STAMP_MAX is in use.
int uiWMGetRegIDSpace(const StampList* list) {
    for (WORD id = 1; id <= WM_STAMP_MAX; ++id)
        if (SearchRegIDSpace(list, id)) return id;
    return -1;
}

BOOL uiWMInsertBeforeList(StampList* list, StampNode* before, const RegStampData* record) {
    if (!list) return FALSE;
    StampNode* node = newNode(record);
    if (!node) return FALSE;
    // A null before appends; the conditional picks head when the list is empty, else the old
    // tail's next.
    if (!before) {
        node->prev = list->tail;
        (list->tail ? list->tail->next : list->head) = node;
        list->tail = node;
        return TRUE;
    }
    node->next = before;
    node->prev = before->prev;
    (before->prev ? before->prev->next : list->head) = node;
    before->prev = node;
    return TRUE;
}

BOOL uiWMAddTailList(StampList* list, const RegStampData* record) {
    return uiWMInsertBeforeList(list, nullptr, record);
}

// Inserts before the first node whose text sorts strictly after the new one, so equal texts keep
// arrival order; with texts A and C, inserting B stops at index 1 and returns 1.
int uiWMInsertListAndSort(StampList* list, const RegStampData* record) {
    if (!list || !record) return -1;
    AnsiText text(record);
    int position = 0;
    StampNode* node = list->head;
    for (; node && position < WM_STAMP_MAX; node = node->next, ++position)
        if (node->record && compareAnsi(text, AnsiText(node->record)) < 0) break;
    // Reaching the cap appends instead, and the index returned is the node count before the
    // append.
    if (position >= WM_STAMP_MAX) node = nullptr;
    if (!node) position = uiWMGetRegistStampNum(list);
    return uiWMInsertBeforeList(list, node, record) ? position : -1;
}

BOOL uiWMDeleteStampForList(StampList* list, WORD id) {
    int i = 0;
    for (StampNode* node = list ? list->head : nullptr; node; node = node->next, ++i)
        if (node->record && node->record->id == id) return uiWMRemoveAtList(list, i);
    return FALSE;
}

BOOL uiMakeStampList(const VrmDevmode* devmode, StampList* list) {
    if (!list) return FALSE;
    HKEY key = nullptr;
    BOOL ok = TRUE;
    int count = 0;
    // The finder calls share key, which is closed once after the loop; each record is freed here
    // because nodes hold copies, and records beyond WM_STAMP_MAX additions are read and freed
    // unadded.
    for (RegStampData* record = uiWMRegStampFindFirst(devmode, &key); record;
         record = uiWMRegStampFindNext(devmode, &key)) {
        if (count < WM_STAMP_MAX) {
            BOOL added = count == 0 ? uiWMAddTailList(list, record)
                                    : uiWMInsertListAndSort(list, record) >= 0;
            if (added)
                ++count;
            else
                ok = FALSE;
        }
        GlobalFree(record);
    }
    if (key) RegCloseKey(key);
    return ok;
}
