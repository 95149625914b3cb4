#include "qp_constraints.h"

#include "wide_text.h"

#include "common/cdm_value.h"
#include "common/cnst_engine.h"
#include "common/ddd_file.h"
#include "common/ddd_read.h"
#include "common/ddd_records.h"
#include "common/ddm_field.h"

#include <memory>

namespace qp {
namespace {

struct InfoDeleter {
    void operator()(ConstInfo* info) const { const_FreeConstData(info); }
};

bool readNumber(DDMID id, VrmDevmode& dm, PrinterDataBlock& pd, DWORD& out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(id, &dm, &pd, &type, &size, &cell) != DDM_OK || type == CDM_TYPE_STRING)
        return false;
    out = cdmDmConvertDWORD(type, cdmSetValueData(type, &cell));
    return true;
}

// Writes the solutions of one applying constraint and tells each value that
// changed.
WORD applyConstraint(PrinterChoices& printer, VrmDevmode& dm, WORD category, WORD id,
                     std::vector<Resolution>& changes) {
    DddHandle* h = printer.handle();
    void* record = nullptr;
    if (DFILE_GetDataByIDX(1, h->main, h->linked, category, id, 0, &record) != DDD_OK)
        return CNST_ERROR;
    auto* c = static_cast<DddConstraint*>(record);
    PrinterDataBlock& pd = printer.printerData();
    std::vector<Resolution> found;
    for (WORD i = 0; i < c->solutionCount; ++i) {
        Resolution r{c->solutions[i].ddmid, 0, 0, c->message ? qinst::toUtf8(c->message) : ""};
        readNumber(r.id, dm, pd, r.before);
        found.push_back(r);
    }
    CnstChangedList written{};
    WORD st = cnstUtil_ApplySolution(&dm, &pd, c, &written);
    cnstUtil_FreeWordArray(&written);
    ddd_Free(&record, category);
    if (st == CNST_ERROR || st == CNST_NOMEMORY) return st;
    for (Resolution& r : found)
        if (readNumber(r.id, dm, pd, r.after) && r.after != r.before) changes.push_back(r);
    return CNST_DONE;
}

} // namespace

bool resolveConstraints(PrinterChoices& printer, VrmDevmode& devmode,
                        const std::vector<Setting>& settings, std::vector<Resolution>& changes,
                        std::string& error) {
    PrinterDataBlock& pd = printer.printerData();
    for (size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        bool later = false;
        for (size_t j = i + 1; j < settings.size() && !later; ++j)
            later = settings[j].id == s.id;
        if (later || s.type == CDM_TYPE_STRING) continue;
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        if (ddm_GetValue(s.id, &devmode, &pd, &type, &size, &cell) != DDM_OK) continue;
        std::unique_ptr<ConstInfo, InfoDeleter> info(const_AllocConstData());
        if (!info) {
            error = "out of memory while checking the settings";
            return false;
        }
        // The item of the value the job holds now, as the property pages see
        // a choice; a setting without a record in the device data has none.
        WORD st =
            const_UpdateConstDataX(CNST_MODE_CANDIDATE, printer.handle(), &devmode, &pd, nullptr,
                                   s.id, type, cdmSetValueData(type, &cell), info.get(), nullptr);
        if (st != CNST_DONE || info->action == CNST_ACT_NONE) continue;
        const std::vector<std::pair<WORD, WORD>> applying = [&] {
            std::vector<std::pair<WORD, WORD>> ids;
            for (WORD k = 0; k < info->devIds.count; ++k)
                ids.emplace_back(DDD_CAT_DEVCONSTRAINT, info->devIds.words()[k]);
            for (WORD k = 0; k < info->docIds.count; ++k)
                ids.emplace_back(DDD_CAT_DOCCONSTRAINT, info->docIds.words()[k]);
            return ids;
        }();
        for (auto [category, id] : applying) {
            // An unconditional constraint has no record of its own here.
            if (id == 0) continue;
            if (applyConstraint(printer, devmode, category, id, changes) != CNST_DONE) {
                error = "the printer's constraint " + std::to_string(id) + " cannot be applied";
                return false;
            }
        }
    }
    return true;
}

std::string resolutionLine(const PrinterChoices& printer, const Resolution& change) {
    std::string line = fieldName(change.id) + ": " + valueWords(printer, change.id, change.before) +
                       " changed to " + valueWords(printer, change.id, change.after);
    if (!change.reason.empty()) line += ": " + change.reason;
    return line;
}

} // namespace qp
