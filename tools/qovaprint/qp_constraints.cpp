#include "qp_constraints.h"
#include "qp_job.h"

#include "wide_text.h"

#include "common/cdm_apply.h"
#include "common/cdm_papers.h"
#include "common/cdm_value.h"
#include "common/cnst_check.h"
#include "common/cnst_engine.h"
#include "common/ddd_file.h"
#include "common/ddd_read.h"
#include "common/ddd_records.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "win/kernel32.h"

#include <memory>

namespace qp {
namespace {

constexpr char kNoMemory[] = "out of memory while checking the settings";

// A check that failed for want of memory says so, whatever its status.
bool noMemory(WORD status) {
    return status == CNST_NOMEMORY || memoryShort();
}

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
                     bool refusalsOnly, std::vector<Resolution>& changes) {
    DddHandle* h = printer.handle();
    void* record = nullptr;
    if (DFILE_GetDataByIDX(1, h->main, h->linked, category, id, 0, &record) != DDD_OK)
        return CNST_ERROR;
    auto* c = static_cast<DddConstraint*>(record);
    const WORD action = c->action & 0xFF;
    if (refusalsOnly && action != CNST_ACT_DIMOUT && action != CNST_ACT_FORBIDDEN) {
        ddd_Free(&record, category);
        return CNST_DONE;
    }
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

// The state of the item of the value setting `id` holds, as the property
// pages see a choice (a setting without a record in the device data has
// none), and the solutions of the constraints that apply to it.
bool resolveOne(PrinterChoices& printer, VrmDevmode& devmode, DDMID id,
                std::vector<Resolution>& changes, std::string& error) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    PrinterDataBlock& pd = printer.printerData();
    if (ddm_GetValue(id, &devmode, &pd, &type, &size, &cell) != DDM_OK) return true;
    std::unique_ptr<ConstInfo, InfoDeleter> info(const_AllocConstData());
    if (!info) {
        error = kNoMemory;
        return false;
    }
    WORD st = const_UpdateConstDataX(CNST_MODE_CANDIDATE, printer.handle(), &devmode, &pd, nullptr,
                                     id, type, cdmSetValueData(type, &cell), info.get(), nullptr);
    if (st != CNST_DONE || info->action == CNST_ACT_NONE) return true;
    std::vector<std::pair<WORD, WORD>> applying;
    for (WORD k = 0; k < info->devIds.count; ++k)
        applying.emplace_back(DDD_CAT_DEVCONSTRAINT, info->devIds.words()[k]);
    for (WORD k = 0; k < info->docIds.count; ++k)
        applying.emplace_back(DDD_CAT_DOCCONSTRAINT, info->docIds.words()[k]);
    // A refused choice takes the value its refusal gives; the changes other
    // constraints would make for it do not follow.
    const bool refused = info->action == CNST_ACT_DIMOUT || info->action == CNST_ACT_FORBIDDEN;
    for (auto [category, record] : applying) {
        // An unconditional constraint has no record of its own here.
        if (record == 0) continue;
        SetLastError(ERROR_SUCCESS);
        const WORD st = applyConstraint(printer, devmode, category, record, refused, changes);
        if (st != CNST_DONE) {
            error = noMemory(st) ? kNoMemory
                                 : "the printer's constraint " + std::to_string(record) +
                                       " cannot be applied";
            return false;
        }
    }
    return true;
}

std::string wideToUtf8(const std::u16string& text) {
    return qinst::toUtf8(text);
}

// The record the job prints, as the sheet's Apply checks it: whatever the
// settings' order, and whether they came with --set or in a --devmode
// record, no pair the model forbids reaches the printer. The check is run
// again on its result: a record it still changes is a conflict the model's
// rules cannot resolve.
bool checkRecord(PrinterChoices& printer, VrmDevmode& devmode, std::vector<Resolution>& changes,
                 std::string& error, bool& conflict) {
    PrinterDataBlock& pd = printer.printerData();
    const VrmDevmode dmBefore = devmode;
    PrinterDataBlock pdBefore = pd;
    std::vector<CnstSolved> solved;
    SetLastError(ERROR_SUCCESS);
    WORD st = cnstDev_SolveDDD(printer.handle(), &devmode, &pd, &solved);
    if (st != CNST_DONE) {
        error = noMemory(st) ? kNoMemory
                             : "the printer's constraints cannot be checked on the job's settings";
        return false;
    }
    for (const CnstSolved& s : solved) {
        Resolution r{s.id, 0, 0, wideToUtf8(s.reason)};
        VrmDevmode was = dmBefore;
        if (!readNumber(s.id, was, pdBefore, r.before) || !readNumber(s.id, devmode, pd, r.after))
            continue;
        changes.push_back(r);
    }
    VrmDevmode again = devmode;
    PrinterDataBlock pdAgain = pd;
    std::vector<CnstSolved> more;
    SetLastError(ERROR_SUCCESS);
    st = cnstDev_SolveDDD(printer.handle(), &again, &pdAgain, &more);
    if (st != CNST_DONE && noMemory(st)) {
        error = kNoMemory; // not a conflict: the check could not run
        return false;
    }
    if (st != CNST_DONE || !more.empty()) {
        std::string names;
        for (const CnstSolved& s : more)
            names += (names.empty() ? "" : ", ") + fieldName(s.id);
        error = "the job's settings conflict in a way the printer's constraints cannot resolve" +
                (names.empty() ? std::string() : " (" + names + ")");
        conflict = true;
        return false;
    }
    return true;
}

} // namespace

bool resolveConstraints(PrinterChoices& printer, HANDLE printerHandle, VrmDevmode& devmode,
                        const std::vector<Setting>& settings, std::vector<Resolution>& changes,
                        std::string& error, bool& conflict) {
    conflict = false;
    PrinterDataBlock& pd = printer.printerData();
    for (size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        bool later = false;
        for (size_t j = i + 1; j < settings.size() && !later; ++j)
            later = settings[j].id == s.id;
        if (later || (s.type == CDM_TYPE_STRING && !s.userPaper)) continue;
        // The paper list's constraints see a user-defined size by its value
        // in the list, while the job holds its form's place in the database.
        const DDMID id = s.userPaper ? DDMID_PAPER_SIZE : s.id;
        const SHORT place = devmode.dm.dmPaperSize;
        if (s.userPaper) devmode.dm.dmPaperSize = (SHORT)s.userPaper;
        const bool ok = resolveOne(printer, devmode, id, changes, error);
        if (s.userPaper && devmode.dm.dmPaperSize == (SHORT)s.userPaper)
            devmode.dm.dmPaperSize = place;
        if (!ok) return false;
    }
    if (!checkRecord(printer, devmode, changes, error, conflict)) return false;
    // A paper a constraint chose takes its form's name, place and size.
    for (const Resolution& c : changes)
        if (c.id == DDMID_PAPER_SIZE &&
            !cdmConvertPaperSize_NT(printer.handle(), printerHandle, &devmode, &pd)) {
            error = "the paper the printer's constraints chose has no form";
            return false;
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

namespace qp {
namespace {

// The public fields of the record, which applications set: dmDeviceName to
// dmDitherType.
constexpr DDMID kLastPublicField = 25;

bool lastOfItsField(const std::vector<Setting>& settings, size_t i) {
    for (size_t j = i + 1; j < settings.size(); ++j)
        if (settings[j].id == settings[i].id) return false;
    return true;
}

// A setting that does nothing unless another holds (or, `unlessNot`, does
// not hold) a value; `when` limits the rule to one value of the setting.
struct Needs {
    DDMID id;
    DDMID other;
    DWORD value;
    bool unlessNot = false;
    bool anyValue = true;
    DWORD when = 0;
};

constexpr DWORD kNormal = 0, kCustom = 1, kRepeat = 2, kPoster = 3, kBooklet = 4;

// Read from the renderer's page layout and colour choices.
const Needs kNeeds[] = {
    {DDMID_SCALE_PERCENT, DDMID_FIXED_ZOOM, 1},
    {DDMID_FIXED_ZOOM, DDMID_NUP, 0, false, false, 1},
    {DDMID_NUP, DDMID_LAYOUT, kNormal},
    {DDMID_LAYOUT_COLUMNS, DDMID_LAYOUT, kCustom},
    {DDMID_LAYOUT_ROWS, DDMID_LAYOUT, kCustom},
    {DDMID_LAYOUT_ORDER, DDMID_LAYOUT, kCustom},
    {DDMID_REPEAT_COUNT, DDMID_LAYOUT, kRepeat},
    {DDMID_POSTER_SIZE, DDMID_LAYOUT, kPoster},
    {DDMID_RIGHT_BINDING, DDMID_LAYOUT, kBooklet},
    {DDMID_CREEP, DDMID_LAYOUT, kBooklet},
    {DDMID_CREEP_INSIDE, DDMID_CREEP, 1},
    {DDMID_CREEP_WIDTH, DDMID_CREEP, 1},
    {DDMID_FRONT_BINDING_SHIFT, DDMID_MARGIN_SHIFT, 0, true},
    {DDMID_BACK_BINDING_SHIFT, DDMID_MARGIN_SHIFT, 0, true},
    // dmColor does not choose the printed colour: the colour mode does.
    {DDMID_COLOR, DDMID_RENDER_MODE, 1, false, false, 1},
};

// The per-object colour adjustments count with each object adjusted on its
// own, those of all objects without.
bool adjustmentNeeds(DDMID id, Needs& rule) {
    constexpr DDMID kGroups[] = {DDMID_BRIGHTNESS_FIRST, DDMID_CHROMA_FIRST, DDMID_CONTRAST_FIRST,
                                 DDMID_RED_FIRST,        DDMID_GREEN_FIRST,  DDMID_BLUE_FIRST};
    for (DDMID first : kGroups)
        if (id >= first && id < first + 4) {
            const bool all = id == first + 3;
            rule = {id, DDMID_ADJUST_EACH_OBJECT, 1, all};
            return true;
        }
    return false;
}

std::string titleOf(const PrinterChoices& printer, DDMID id) {
    const Offer o = printer.offer(id);
    return o.title.empty() ? fieldName(id) : o.title;
}

} // namespace

bool applySettings(const PrinterChoices& printer, HANDLE printerHandle,
                   const std::vector<Setting>& settings, VrmDevmode& devmode, std::string& error) {
    PrinterDataBlock pd = printer.printerData();
    bool privateGiven = false, colour = false;
    for (const Setting& s : settings) {
        if (s.printerData || s.id <= kLastPublicField) continue;
        if (!applySetting(s, &devmode, nullptr, error)) return false;
        privateGiven = true;
        colour = colour || s.id == DDMID_WM_COLOR_CHOICE || s.id == DDMID_WM_USER_COLOR;
    }
    BOOL user = FALSE;
    DWORD custom = 0;
    if (colour &&
        (!cdmWatermarkColorFollow(&devmode, &pd, &user) ||
         (user && (!ddm_ReadNumber(DDMID_WM_USER_COLOR, &devmode, &pd, &custom) ||
                   !cdm_SetValue(DDMID_WM_COLOR, &devmode, &pd, 4, CDM_TYPE_DWORD, &custom))))) {
        error = "the watermark colour cannot be set";
        return false;
    }
    if (privateGiven && !cdmApplyConversions(printer.handle(), printerHandle, &devmode, &pd)) {
        error = "the driver cannot apply the settings to the job's record";
        return false;
    }
    for (const Setting& s : settings) {
        if (s.printerData || s.id > kLastPublicField) continue;
        if (!applySetting(s, &devmode, nullptr, error)) return false;
        choosePaperField(s, &devmode);
    }
    return true;
}

std::vector<std::string> settingNotes(const PrinterChoices& printer,
                                      const std::vector<Setting>& settings,
                                      const VrmDevmode& devmode) {
    std::vector<std::string> notes;
    PrinterDataBlock pd = printer.printerData();
    VrmDevmode dm = devmode;
    for (size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        if (!lastOfItsField(settings, i) || s.type == CDM_TYPE_STRING) continue;
        Needs rule{};
        bool found = adjustmentNeeds(s.id, rule);
        for (const Needs& n : kNeeds)
            if (!found && n.id == s.id) {
                rule = n;
                found = true;
            }
        DWORD other = 0;
        if (!found || (!rule.anyValue && s.number != rule.when) ||
            !ddm_ReadNumber(rule.other, &dm, &pd, &other))
            continue;
        if ((other == rule.value) != rule.unlessNot) continue;
        notes.push_back(s.field + " has no effect " + (rule.unlessNot ? "with " : "without ") +
                        titleOf(printer, rule.other) + "=" +
                        valueWords(printer, rule.other, rule.value));
    }
    return notes;
}

std::vector<std::string> storedNotes(const std::vector<Setting>& settings,
                                     const std::string& printerName) {
    std::vector<std::string> notes;
    for (size_t i = 0; i < settings.size(); ++i)
        if (settings[i].printerData && lastOfItsField(settings, i))
            notes.push_back(settings[i].text + " is stored with the printer \"" + printerName +
                            "\" and stays for later jobs");
    return notes;
}

} // namespace qp
