// Whether constraints apply: conditions one by one, their groups, the two
// passes over a record's constraint lists.
//
// A condition list is a sequence of groups, each closed by a condition whose
// connector is 3 or 4. Inside a group, conditions joined by connector 2 form
// an OR chain, and the chains are AND-ed: c1 AND (c2 OR c3 OR c4) for the
// connectors 1, 2, 2, 3. A group that is never closed counts for nothing.
#include "cnst_internal.h"

#include "common/ddd_query.h"
#include "common/ddm_field.h"

namespace {

// The size-record id of an option or option item.
bool sizeIdOf(const void* record, WORD* sizeId) {
    // Only options and option items carry a size id; any other category leaves *sizeId untouched
    // and returns false.
    WORD category = static_cast<const DddRecordHead*>(record)->category;
    if (category == DDD_CAT_DEVOPTION || category == DDD_CAT_DOCOPTION) {
        *sizeId = static_cast<const DddOption*>(record)->sizeId;
        return true;
    }
    if (category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM) {
        *sizeId = static_cast<const DddOptionItem*>(record)->sizeId;
        return true;
    }
    return false;
}

bool isItem(const void* record) {
    WORD category = static_cast<const DddRecordHead*>(record)->category;
    return category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM;
}

// The size range a size test (code 9) looks at: that of the record being
// evaluated when the condition is about it, else that of the record the
// condition's setting and value name. CNST_NO when that is no option or item.
WORD sizeRangeOf(DddHandle* handle, const DddITEM& item, DDMID changing, const void* record,
                 WORD* sizeId) {
    const void* listed = cnstUtil_ItemValue(&item);
    // When the condition names the setting being changed and a record is given, the record may
    // supply the size id itself. An option always does; an item does only when its own value
    // matches the condition's value under compare code 0.
    if (record && item.ddmid == changing) {
        if (!isItem(record) && sizeIdOf(record, sizeId)) return CNST_YES;
        if (isItem(record)) {
            const auto* it = static_cast<const DddOptionItem*>(record);
            const void* own = cnstTypedValue(it->type, it->length, it->value);
            if (cnstUtil_CompareDevmodeValue(0, item.type, listed, it->type, own) ==
                CNST_CMP_HOLDS) {
                *sizeId = it->sizeId;
                return CNST_YES;
            }
        }
    }
    // Otherwise the record is looked up by the condition's setting and its value widened to key
    // form. A value that cannot be widened is an error; a condition without a value looks up with
    // a null key.
    CnstValueBuffer buffer;
    const void* key = listed ? cnstWidenValue(item.type, listed, &buffer) : nullptr;
    if (listed && !key) return CNST_TEST_ERROR;
    CnstRecord rec;
    WORD st =
        ddma_GetDataX(0, handle->main, handle->linked, item.ddmid, key, rec.category(), rec.out());
    // Reader failures become test statuses rather than counting as no.
    if (st != DDD_OK) return cnstTestFrom(cnstFromReader(st));
    if (rec.cat() == DDD_CAT_FILEINFO) return CNST_NO;
    return sizeIdOf(rec.as<void>(), sizeId) ? CNST_YES : CNST_NO;
}

bool isConnectorEnd(BYTE connector) {
    return connector == CNST_CONNECT_END || connector == CNST_CONNECT_END2;
}

} // namespace

// Returns CNST_YES if at least one closed group holds; any other status from a condition or list
// operation is returned at once. result gathers the bytes of applying groups only. collect, when
// given, receives the settings of each applying group's held conditions, and held receives their
// indices.
WORD cnstDevicePass(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                    PrinterDataBlock* printerData, DDMID ddmid, WORD type, const void* value,
                    const DddConstraint* constraint, const void* record, CnstChangedList* collect,
                    BYTE* result, std::vector<WORD>* held) {
    const DddCondition* conditions = constraint->conditions;
    WORD n = conditions ? constraint->conditionCount : 0;
    bool applies = false;
    WORD i = 0;
    while (i < n) {
        CnstScratchList group;
        std::vector<WORD> groupHeld;
        BYTE groupByte = 0;
        bool holding = true; // every chain of the group so far held
        bool closed = false;
        // Each pass of this loop consumes one OR chain; the group ends at a chain whose last
        // connector is 3 or 4.
        while (i < n && !closed) {
            // One OR chain: members joined by connector 2, the last one not.
            bool chainHolds = false;
            WORD k = i;
            for (;; ++k) {
                const DddCondition& c = conditions[k];
                // Once the group has failed, or the chain already holds, later conditions are
                // walked past unevaluated, only to find where chains and groups end.
                if (holding && !chainHolds) {
                    BYTE byte = 0;
                    WORD r = cnstUtil_CheckConstAcceptCondition(handle, &c, devmode, printerData,
                                                                ddmid, type, value, record, &byte);
                    if (r != CNST_NO && r != CNST_YES) return r;
                    if (r == CNST_YES) {
                        chainHolds = true;
                        groupByte |= byte;
                        // Only held conditions are recorded, and they stay in the group's local
                        // lists until the group is known to apply.
                        if (held) groupHeld.push_back(k);
                        if (WORD st = cnstUtil_AddWordArray(c.item.ddmid, &group.list))
                            return cnstTestFrom(cnstFromList(st));
                    }
                }
                // A connector other than 2 ends the chain, and so does the end of the list.
                if (c.connector != CNST_CONNECT_OR || k + 1 == n) break;
            }
            holding = holding && chainHolds;
            // The chain's last condition decides closing; connectors 1, 2, 2, 3 give a chain of
            // one member, then a chain of three closed by the 3.
            closed = isConnectorEnd(conditions[k].connector);
            i = WORD(k + 1);
        }
        // A failing or unclosed group contributes neither its byte nor its settings.
        if (!closed || !holding) continue;
        if (mode == CNST_MODE_CURRENT) {
            // A group that rests on a setting dimmed as a whole does not count.
            WORD d = cnstUtil_isDimoutConditions(handle, devmode, printerData, group.list.words(),
                                                 group.list.count);
            if (d != CNST_NO && d != CNST_YES) return d;
            if (d == CNST_YES) continue;
        }
        applies = true;
        *result |= groupByte;
        if (held) held->insert(held->end(), groupHeld.begin(), groupHeld.end());
        // With nothing to collect, the first applying group settles the answer. With held alone,
        // every group is still visited so that all held indices are gathered.
        if (!collect && !held) break;
        if (!collect) continue;
        if (WORD st = cnstUtil_MergeWordArray(collect, &group.list))
            return cnstTestFrom(cnstFromList(st));
    }
    return applies ? CNST_YES : CNST_NO;
}

WORD cnstUtil_CheckConstAcceptCondition(DddHandle* handle, const DddCondition* condition,
                                        const VrmDevmode* devmode,
                                        const PrinterDataBlock* printerData, DDMID changing,
                                        WORD type, const void* value, const void* record,
                                        BYTE* result) {
    // result is zeroed before the other checks, so callers see 0 on errors as well.
    if (!result) return CNST_TEST_ERROR;
    *result = 0;
    if (!handle || !condition || !devmode || !printerData) return CNST_TEST_ERROR;
    const DddITEM& item = condition->item;
    // The size test uses cnstUtil_SizeCheck with the size id from sizeRangeOf instead of reading a
    // setting; a no or an error from the lookup is passed on.
    if (item.compare == CNST_CMP_SIZE) {
        WORD sizeId = 0;
        WORD r = sizeRangeOf(handle, item, changing, record, &sizeId);
        if (r != CNST_YES) return r;
        return cnstUtil_SizeCheck(handle, devmode, printerData, changing, type, value, sizeId,
                                  result);
    }
    CnstSetting current;
    WORD st = cnstReadSetting(item.ddmid, devmode, printerData, &current);
    if (st == DDM_ERR_ID) return CNST_NO; // not a setting of this system
    if (st != DDM_OK) return CNST_TEST_ERROR;
    WORD cmp = cnstUtil_CompareDevmodeValue(item.compare, item.type, cnstUtil_ItemValue(&item),
                                            current.type, current.value());
    if (cmp == CNST_CMP_FAILS) return CNST_NO;
    if (cmp != CNST_CMP_HOLDS) return CNST_TEST_ERROR;
    // For these compare codes a value that holds is checked further, and cnstUtil_TraySizeCheck's
    // answer, result byte included, becomes the condition's.
    switch (item.compare) {
    case 7:
    case 8:
    case 10:
    case 11:
        return cnstUtil_TraySizeCheck(handle, devmode, printerData, item.compare, changing, type,
                                      value, result);
    default:
        return CNST_YES;
    }
}

// Decides whether one constraint applies in the given mode and pass. The device pass delegates to
// cnstDevicePass without held indices; the document pass compares the constraint's own ITEM.
WORD cnstUtil_CheckConstAccept(WORD mode, WORD pass, DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                               const void* value, const DddConstraint* constraint,
                               const void* record, CnstChangedList* collect, BYTE* result) {
    if (!result) return CNST_TEST_ERROR;
    *result = 0;
    if (!handle || !devmode || !printerData || !constraint) return CNST_TEST_ERROR;
    // The high byte holds flags that exclude a mode; the low byte is the action, which
    // cnstUtil_CheckConstAcceptX reads.
    WORD flags = constraint->action & 0xFF00;
    if ((mode == CNST_MODE_CURRENT && (flags & CNST_FLAG_NOT_CURRENT)) ||
        (mode == CNST_MODE_DEVMODE && (flags & CNST_FLAG_NOT_DEVMODE)))
        return CNST_NO;
    if (pass == CNST_PASS_DEVICE)
        return cnstDevicePass(mode, handle, devmode, printerData, ddmid, type, value, constraint,
                              record, collect, result, nullptr);
    if (pass != CNST_PASS_DOCUMENT) return CNST_TEST_ERROR;

    // A document constraint applies while the setting does not yet hold the
    // ITEM's value.
    const DddITEM& item = constraint->item;
    // The ITEM's setting is collected even when the constraint turns out not to apply.
    if (collect) {
        if (WORD st = cnstUtil_AddWordArray(item.ddmid, collect))
            return cnstTestFrom(cnstFromList(st));
    }
    CnstSetting current;
    // Here any read failure, an unknown setting included, is an error, whereas a single condition
    // with an unknown setting just fails.
    if (cnstReadSetting(item.ddmid, devmode, printerData, &current) != DDM_OK)
        return CNST_TEST_ERROR;
    WORD cmp = cnstUtil_CompareDevmodeValue(item.compare, item.type, cnstUtil_ItemValue(&item),
                                            current.type, current.value());
    if (cmp == CNST_CMP_HOLDS) return CNST_NO;
    if (cmp == CNST_CMP_FAILS) return CNST_YES;
    return CNST_TEST_ERROR;
}

// Returns CNST_YES as soon as one setting is dimmed as a whole, and CNST_NO when none is or the
// list is empty. It returns a test error status when computing a setting's constraint state fails.
WORD cnstUtil_isDimoutConditions(DddHandle* handle, VrmDevmode* devmode,
                                 PrinterDataBlock* printerData, const WORD* ddmids, WORD count) {
    if (!ddmids && count) return CNST_TEST_ERROR;
    for (WORD i = 0; i < count; ++i) {
        ConstInfo whole{};
        WORD r = const_UpdateConstDataX(CNST_MODE_CANDIDATE, handle, devmode, printerData, nullptr,
                                        ddmids[i], 0, nullptr, &whole, nullptr);
        // The action is read before the info is cleared, and clearing comes before the status
        // checks, so the info's contents are released on every path.
        bool dimmed = whole.action == CNST_ACT_DIMOUT;
        cnstUtil_ClearConstInfo(&whole);
        if (r == CNST_NOMEMORY) return CNST_TEST_NOMEMORY;
        if (r != CNST_DONE) return CNST_TEST_ERROR;
        if (dimmed) return CNST_YES;
    }
    return CNST_NO;
}

namespace {

// Maps the test statuses other than yes and no to run statuses; only out-of-memory keeps its
// meaning.
WORD fromTest(WORD status) {
    return status == CNST_TEST_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
}

// Any solution status other than out-of-memory or error counts as done.
WORD fromSolution(WORD status) {
    return status == CNST_NOMEMORY ? CNST_NOMEMORY : status == CNST_ERROR ? CNST_ERROR : CNST_DONE;
}

} // namespace

// Walks the record's constraint ids for one pass. With collect set, applying constraints are
// recorded in info: their ids, the merged action, the size bits and the related settings. Without
// it, each applying constraint's solution is applied to devmode and printerData, with changes
// recorded in changed. The first failure stops the walk and is returned.
WORD cnstUtil_CheckConstAcceptX(WORD mode, BOOL collect, WORD pass, DddHandle* handle,
                                VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID ddmid,
                                WORD type, const void* value, ConstInfo* info, const void* record,
                                CnstChangedList* changed, CnstChangedList* listOut) {
    if (!handle || !handle->main || !handle->linked || !devmode || !printerData || !record)
        return CNST_ERROR;
    // Collect mode needs info and apply mode needs changed; the other of the two may be null.
    if (collect ? !info : !changed) return CNST_ERROR;
    if (pass != CNST_PASS_DEVICE && pass != CNST_PASS_DOCUMENT) return CNST_ERROR;

    const DddID* ids = nullptr;
    WORD count = 0;
    WORD category = static_cast<const DddRecordHead*>(record)->category;
    if (category == DDD_CAT_DEVOPTION || category == DDD_CAT_DOCOPTION) {
        const auto* o = static_cast<const DddOption*>(record);
        ids = pass == CNST_PASS_DEVICE ? o->devConstraints : o->docConstraints;
        count = pass == CNST_PASS_DEVICE ? o->devConstraintCount : o->docConstraintCount;
    } else if (category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM) {
        const auto* it = static_cast<const DddOptionItem*>(record);
        ids = pass == CNST_PASS_DEVICE ? it->devConstraints : it->docConstraints;
        count = pass == CNST_PASS_DEVICE ? it->devConstraintCount : it->docConstraintCount;
    } else {
        return CNST_ERROR;
    }
    // A null id list is treated as empty whatever its count.
    if (!ids) count = 0;

    CnstScratchList scratch;
    // Group settings go to listOut when the caller asks for them, and otherwise to a scratch list
    // dropped on return.
    CnstChangedList* groups = listOut ? listOut : &scratch.list;
    auto* passIds = info ? (pass == CNST_PASS_DEVICE ? &info->devIds : &info->docIds) : nullptr;
    WORD constraintCategory =
        pass == CNST_PASS_DEVICE ? DDD_CAT_DEVCONSTRAINT : DDD_CAT_DOCCONSTRAINT;

    for (WORD i = 0; i < count; ++i) {
        WORD id = ids[i].id;
        CnstRecord rec;
        WORD st =
            ddd_GetDataByIDX(1, handle->main, handle->linked, constraintCategory, id, 0, rec.out());
        // A constraint id that cannot be read stops the whole walk.
        if (st != DDD_OK) return cnstFromReader(st);
        const auto* c = rec.as<DddConstraint>();
        WORD action = c->action & 0xFF;

        // Without conditions a constraint applies whatever its flags and ITEM.
        // It is listed under its own id so that later steps can read it again.
        if (c->conditionCount == 0) {
            if (collect) {
                info->action = cnstUtil_UpdateAction(info->action, action);
                if (WORD ls = cnstUtil_AddWordArray(id, passIds)) return cnstFromList(ls);
            } else {
                WORD s = fromSolution(cnstUtil_ApplySolution(devmode, printerData, c, changed));
                if (s != CNST_DONE) return s;
            }
        }
        // In the device pass related gets every condition's setting, and in the document pass the
        // ITEM's setting, whether or not the constraint applies.
        if (collect) {
            if (pass == CNST_PASS_DEVICE) {
                for (WORD k = 0; c->conditions && k < c->conditionCount; ++k)
                    if (WORD ls =
                            cnstUtil_AddWordArray(c->conditions[k].item.ddmid, &info->related))
                        return cnstFromList(ls);
            } else if (WORD ls = cnstUtil_AddWordArray(c->item.ddmid, &info->related)) {
                return cnstFromList(ls);
            }
        }
        // A constraint about one value of the setting is looked at only for it.
        if (c->item.length != 0) {
            const void* listed = cnstUtil_ItemValue(&c->item);
            // Such a constraint must be about the setting under evaluation; one naming another
            // setting, or lacking its value, is an error.
            if (c->item.ddmid != ddmid || !listed) return CNST_ERROR;
            CnstSetting current;
            WORD currentType = type;
            const void* currentValue = value;
            // Without a proposed value, the setting's current value is compared instead.
            if (!currentValue) {
                if (cnstReadSetting(ddmid, devmode, printerData, &current) != DDM_OK)
                    return CNST_ERROR;
                currentType = current.type;
                currentValue = current.value();
            }
            WORD cmp = cnstUtil_CompareDevmodeValue(c->item.compare, c->item.type, listed,
                                                    currentType, currentValue);
            // A different value means the constraint is skipped, not that the walk fails.
            if (cmp == CNST_CMP_FAILS) continue;
            if (cmp != CNST_CMP_HOLDS) return CNST_ERROR;
        }
        BYTE byte = 0;
        WORD a = cnstUtil_CheckConstAccept(mode, pass, handle, devmode, printerData, ddmid, type,
                                           value, c, record, collect ? groups : nullptr, &byte);
        if (a != CNST_NO && a != CNST_YES) return fromTest(a);
        if (a == CNST_NO) continue;
        // The id is listed before the action and size bits are merged, so a list failure leaves
        // info's action unchanged for this constraint.
        if (collect) {
            if (WORD ls = cnstUtil_AddWordArray(id, passIds)) return cnstFromList(ls);
            info->action = cnstUtil_UpdateAction(info->action, action);
            info->sizeResult |= byte;
        } else {
            WORD s = fromSolution(cnstUtil_ApplySolution(devmode, printerData, c, changed));
            if (s != CNST_DONE) return s;
        }
    }
    return CNST_DONE;
}
