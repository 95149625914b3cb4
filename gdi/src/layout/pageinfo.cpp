// The page-info table the booklet layout replays from: one entry per logical
// page, its page record and its page colour code.
#include "gdi/job.h"
#include "gdi/layout.h"

#include <cstring>

// Makes sure the table has an entry at index, and returns TRUE at once when it already does. From
// an empty table the capacity starts at 17 and doubles until it passes index; for example, index
// 40 grows it 17, 34, 68. The old entries are copied into the new block, and on any failure the
// old table is kept.
BOOL AllocPageInfoTable(PXLPDEV pdev, ULONG index) {
    if (!pdev) return FALSE;
    if (index < pdev->pageInfoCapacity && pdev->pageInfo) return TRUE;
    ULONG cap = pdev->pageInfoCapacity ? pdev->pageInfoCapacity : 17;
    while (cap <= index) {
        // A capacity that no longer doubles cannot hold the index at all.
        if (cap > 0x7FFFFFFF / 2) return FALSE;
        cap *= 2;
    }
    // Each entry is the page record's XL_PAGEINFO_RECORD_WORDS words followed by the page colour
    // code, padded to XL_PAGEINFO_ENTRY_WORDS.
    size_t bytes = (size_t)cap * XL_PAGEINFO_ENTRY_WORDS * sizeof(ULONG);
    auto* table = (ULONG*)HEAPALLOC(pdev->heap, bytes);
    if (!table) return FALSE;
    if (pdev->pageInfo)
        std::memcpy(table, pdev->pageInfo,
                    (size_t)pdev->pageInfoCapacity * XL_PAGEINFO_ENTRY_WORDS * sizeof(ULONG));
    // The old block is freed only after its entries are copied.
    HEAPFREE(pdev->heap, pdev->pageInfo);
    pdev->pageInfo = table;
    pdev->pageInfoCapacity = cap;
    return TRUE;
}

BOOL SetPageInfoToTable(PXLPDEV pdev, const ULONG* record, ULONG index) {
    if (!record || !AllocPageInfoTable(pdev, index)) return FALSE;
    std::memcpy(pdev->pageInfo + (size_t)index * XL_PAGEINFO_ENTRY_WORDS, record,
                XL_PAGEINFO_RECORD_WORDS * sizeof(ULONG));
    return TRUE;
}

const ULONG* GetPageInfoFromTable(const XLPDEV* pdev, ULONG index) {
    // Any index below capacity gets an entry back, including one that was never set.
    if (!pdev || !pdev->pageInfo || index >= pdev->pageInfoCapacity) return nullptr;
    return pdev->pageInfo + (size_t)index * XL_PAGEINFO_ENTRY_WORDS;
}

BOOL SetPageColorModeToTable(PXLPDEV pdev, ULONG code, ULONG index) {
    if (!AllocPageInfoTable(pdev, index)) return FALSE;
    pdev->pageInfo[(size_t)index * XL_PAGEINFO_ENTRY_WORDS + XL_PAGEINFO_RECORD_WORDS] = code;
    return TRUE;
}

LONG GetPageColorModeFromTable(const XLPDEV* pdev, ULONG index) {
    const ULONG* e = GetPageInfoFromTable(pdev, index);
    // The result is -1 when there is no entry.
    return e ? (LONG)e[XL_PAGEINFO_RECORD_WORDS] : -1;
}
