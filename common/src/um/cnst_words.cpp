// Word lists of the constraint engine and the item state that holds three of
// them. Lists start in a buffer of their owner and move to a block of their
// own when full, growing by five entries; the capacity is kept beside the
// count so that no write ever passes the storage.
#include "common/cnst_engine.h"

#include "common/cmn_platform.h"

#include <cstring>

WORD cnstUtil_AddWordArray(WORD value, WORD inlineCapacity, WORD* inlineWords, WORD** grown,
                           WORD* count, WORD* capacity) {
    if (!inlineWords || !grown || !count || !capacity || inlineCapacity == 0) return 1;
    WORD* words = *grown ? *grown : inlineWords;
    WORD room = *capacity ? *capacity : inlineCapacity;
    if (*count > room) return 1; // a list that claims more than it holds
    for (WORD i = 0; i < *count; ++i)
        if (words[i] == value) return 0;
    if (*count == room) {
        if (room > 0xFFFF - CNST_GROW_STEP) return 2;
        WORD bigger = WORD(room + CNST_GROW_STEP);
        auto* block = static_cast<WORD*>(cmn_AllocZero(size_t(bigger) * sizeof(WORD)));
        if (!block) return 2;
        std::memcpy(block, words, size_t(*count) * sizeof(WORD));
        if (*grown) cmn_Free(*grown);
        *grown = block;
        words = block;
        room = bigger;
    }
    words[(*count)++] = value;
    *capacity = room;
    return 0;
}

void cnstUtil_FreeWordArray(WORD** grown, WORD* count, WORD* capacity) {
    if (grown && *grown) {
        cmn_Free(*grown);
        *grown = nullptr;
    }
    if (count) *count = 0;
    if (capacity) *capacity = 0;
}

WORD* cnstUtil_HandOutWords(const WORD* words, WORD count, WORD* status) {
    if (status) *status = 0;
    if (!words || count == 0) return nullptr;
    auto* block = static_cast<WORD*>(cmn_AllocZero((size_t(count) + 1) * sizeof(WORD)));
    if (!block) {
        if (status) *status = 2;
        return nullptr;
    }
    std::memcpy(block, words, size_t(count) * sizeof(WORD));
    return block;
}

ConstInfo* const_AllocConstData() {
    return static_cast<ConstInfo*>(cmn_AllocZero(sizeof(ConstInfo)));
}

BOOL const_FreeConstData(ConstInfo* info) {
    if (info) {
        cnstUtil_ClearConstInfo(info);
        cmn_Free(info);
    }
    return TRUE;
}

void cnstUtil_ClearConstInfo(ConstInfo* info) {
    if (!info) return;
    cnstUtil_FreeWordArray(&info->devIds);
    cnstUtil_FreeWordArray(&info->docIds);
    cnstUtil_FreeWordArray(&info->related);
    std::memset(static_cast<void*>(info), 0, sizeof *info);
}

namespace {

template <WORD N> bool copyList(CnstWordArray<N>& to, const CnstWordArray<N>& from) {
    to = from;
    to.grown = nullptr;
    if (!from.grown) return true;
    auto* block = static_cast<WORD*>(cmn_AllocZero(size_t(from.capacity) * sizeof(WORD)));
    if (!block) {
        to = CnstWordArray<N>{};
        return false;
    }
    std::memcpy(block, from.grown, size_t(from.capacity) * sizeof(WORD));
    to.grown = block;
    return true;
}

} // namespace

WORD cnstUtil_CopyConstInfo(ConstInfo* to, const ConstInfo* from) {
    if (!to || !from) return 1;
    if (to == from) return 0;
    cnstUtil_ClearConstInfo(to);
    to->action = from->action;
    to->sizeResult = from->sizeResult;
    if (!copyList(to->devIds, from->devIds) || !copyList(to->docIds, from->docIds) ||
        !copyList(to->related, from->related)) {
        cnstUtil_ClearConstInfo(to);
        return 2;
    }
    return 0;
}
