// What the constraint messages and the conflict dialog share: resource texts,
// the boxes, and the settings a conflict or a solution names.
#pragma once

#include "cnst_internal.h"

#include "common/cmn_format.h"
#include "common/cnst_msg.h"
#include "common/ddm_field.h"

#include <initializer_list>
#include <string>
#include <vector>

// The resource library of an owner window.
HINSTANCE cnstInstanceOf(HWND owner);
// A text of the string table; FALSE (out empty) when it is missing or empty.
bool cnstLoadText(HINSTANCE instance, UINT id, std::u16string* out);
// A format of the string table filled through the checked formatter; FALSE
// when it is missing or does not take these arguments.
bool cnstFormatText(HINSTANCE instance, UINT id, std::u16string* out,
                    std::initializer_list<CmnFormatArg> args);
// A message box with the constraint caption; its answer.
int cnstShowBox(HWND owner, HINSTANCE instance, const std::u16string& text, UINT type);
// Appends a new line and a piece.
void cnstAppendBlock(std::u16string* text, const std::u16string& piece);

// A setting a message names, with the value it has or gets.
struct CnstNamed {
    DDMID id = 0;
    CnstSetting value; // type 0: no value
    bool size = false; // named with its size text
};
// A copy of a value (numbers, or a text cut to what CnstSetting holds).
void cnstCopyValue(WORD type, const void* value, CnstSetting* out);

// The settings the conflict lines or rows name: the conditions that held in
// every holding group of the item's device constraints, with their current
// values, then (for `withDocuments`) the settings of its document
// constraints, then with `withSize` the settings of the size-test byte. Every
// one goes into `listed`; the document settings are read but not named when
// `withDocuments` is FALSE. FALSE when a constraint or a setting cannot be
// read (or memory runs out); what was collected until then stays.
bool cnstConflictSettings(const CnstMsgContext* ctx, DDMID ddmid, WORD type, const void* value,
                          const ConstInfo* info, bool withDocuments, bool withSize,
                          CnstListedIds* listed, std::vector<CnstNamed>* out);
// The size-test settings alone (the bits in their order), as above.
bool cnstSizeSettings(const CnstMsgContext* ctx, DDMID ddmid, const ConstInfo* info,
                      CnstListedIds* listed, std::vector<CnstNamed>* out);
// Calls `each` with every solution ITEM of the item's device, then document
// constraints, and with null after each constraint's solutions. FALSE when a
// constraint cannot be read or `each` answers false.
template <class F> bool cnstEachSolution(const CnstMsgContext* ctx, const ConstInfo* info, F each);

// Whether a solution ITEM would give its setting another value than it
// holds; a setting that cannot be read counts as changing.
bool cnstSolutionChanges(const CnstMsgContext* ctx, const DddITEM* item);
// Appends, after a blank line, the model's sentence of every constraint in
// the item's lists, each once. FALSE when a constraint cannot be read (the
// text is left as it was).
bool cnstAppendReasons(const CnstMsgContext* ctx, const ConstInfo* info, std::u16string* text);

// A constraint record by its pass and id.
WORD cnstReadConstraint(DddHandle* handle, WORD pass, WORD id, CnstRecord* rec);

// Calls `each` with every constraint of the item's lists, the device pass's
// first; false when one cannot be read or `each` answers false.
template <class F>
bool cnstEachConstraint(const CnstMsgContext* ctx, const ConstInfo* info, F each) {
    for (WORD pass : {CNST_PASS_DEVICE, CNST_PASS_DOCUMENT}) {
        const auto& ids = pass == CNST_PASS_DEVICE ? info->devIds : info->docIds;
        for (WORD i = 0; i < ids.count; ++i) {
            CnstRecord rec;
            if (cnstReadConstraint(ctx->handle, pass, ids.words()[i], &rec) != CNST_DONE)
                return false;
            if (!each(rec.as<DddConstraint>())) return false;
        }
    }
    return true;
}

template <class F> bool cnstEachSolution(const CnstMsgContext* ctx, const ConstInfo* info, F each) {
    return cnstEachConstraint(ctx, info, [&](const DddConstraint* c) {
        for (WORD k = 0; c->solutions && k < c->solutionCount; ++k)
            if (!each(&c->solutions[k])) return false;
        return bool(each(static_cast<const DddITEM*>(nullptr)));
    });
}
