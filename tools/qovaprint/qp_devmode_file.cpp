/*
 * Reads a DEVMODE saved in a file, checks that its header sizes account for exactly its bytes, and
 * after it has been merged into the job's record, tells and repairs what the printer does not
 * take. readDevmodeFile reads the bytes and passes them to checkDevmodeRecord. repairMergedDevmode
 * expects bytes that passed that check, since it reads dmSize from them. It notes each public
 * field flagged in dmFields whose merged value differs from the one asked. It then puts the
 * field's default in place of a resolution or private list or range value that checkValue refuses,
 * with a note for each.
 */
#include "qp_devmode_file.h"

#include "qp_settings.h"

#include "common/cdm_apply.h"
#include "common/cdm_fields.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/dtf_presets.h"

#include "win/devmode.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>

namespace qp {
namespace {

// Little-endian, as the record is stored; the caller keeps at + 1 inside the buffer.
WORD wordAt(const std::vector<BYTE>& b, size_t at) {
    return (WORD)(b[at] | b[at + 1] << 8);
}

// The public fields the merge takes from an application by its dmFields;
// its check may replace them.
struct PublicField {
    DDMID id;
    DWORD bit;
    size_t at;
};
constexpr PublicField kPublic[] = {
    {DDMID_ORIENTATION, DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation)},
    {DDMID_PAPER_SIZE, DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize)},
    {DDMID_COPIES, DM_COPIES, offsetof(DEVMODEW, dmCopies)},
    {DDMID_DEFAULT_SOURCE, DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource)},
    {DDMID_COLOR, DM_COLOR, offsetof(DEVMODEW, dmColor)},
    {DDMID_DUPLEX, DM_DUPLEX, offsetof(DEVMODEW, dmDuplex)},
    {DDMID_TT_OPTION, DM_TTOPTION, offsetof(DEVMODEW, dmTTOption)},
    {DDMID_COLLATE, DM_COLLATE, offsetof(DEVMODEW, dmCollate)},
};

// The first id of the driver's own part; the public fields before it are
// the merge's to check.
constexpr DDMID kFirstPrivateId = 258;

// Falls back to the field's own name when the device data gives it no display name.
std::string titleOf(const PrinterChoices& choices, DDMID id) {
    const std::string title = choices.offer(id).title;
    return title.empty() ? fieldName(id) : title;
}

// A number field of the record as --set would give it; false for a text or
// a field the record does not have.
bool readSetting(DDMID id, VrmDevmode& devmode, Setting& s) {
    // Cleared first, so a false return leaves no value of an earlier field behind.
    s = Setting{};
    s.id = id;
    CdmValue cell{};
    if (ddm_GetValue(id, &devmode, nullptr, &s.type, &s.size, &cell) != DDM_OK) return false;
    if (s.type == CDM_TYPE_STRING) return false;
    WORD type = 0;
    // Only the width is kept from the field's shape, so the text and the number use the size --set
    // would use; the type stays as read.
    fieldShape(id, type, s.size);
    s.number = (DWORD)cdmDmConvertDWORD(s.type, cdmSetValueData(s.type, &cell));
    s.field = fieldName(id);
    s.text = s.field + "=" + decimalText(s.type, s.size, s.number);
    return true;
}

} // namespace

bool checkDevmodeRecord(const std::vector<BYTE>& record, std::string& error) {
    // Every byte up to and including dmDriverExtra, so both sizes below can be read.
    const size_t header = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    if (record.size() < header) {
        error = "holds " + std::to_string(record.size()) +
                " bytes, too few for a DEVMODE's header (" + std::to_string(header) + ")";
        return false;
    }
    const size_t size = wordAt(record, offsetof(DEVMODEW, dmSize)),
                 extra = wordAt(record, offsetof(DEVMODEW, dmDriverExtra));
    if (size < kDevmodeFileLeast) {
        error = "has a dmSize of " + std::to_string(size) + ", less than the " +
                std::to_string(kDevmodeFileLeast) + " bytes up to dmFields";
        return false;
    }
    // Example: dmSize 220 and dmDriverExtra 100 need a file of exactly 320 bytes; a longer file
    // with trailing bytes is refused too.
    if (size + extra != record.size()) {
        error = "is not one DEVMODE: dmSize " + std::to_string(size) + " and dmDriverExtra " +
                std::to_string(extra) + " make " + std::to_string(size + extra) +
                " bytes, the file holds " + std::to_string(record.size());
        return false;
    }
    return true;
}

bool readDevmodeFile(const std::string& path, std::vector<BYTE>& record, std::string& error) {
    record.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // A record is at most two 16-bit sizes long; one byte more shows a
    // longer file.
    constexpr size_t kMost = 2 * 0xFFFF;
    // With a file longer than kMost, the read stops at 131071 bytes, which no pair of 16-bit sizes
    // sums to, so the check refuses it.
    record.resize(kMost + 1);
    in.read(reinterpret_cast<char*>(record.data()), (std::streamsize)record.size());
    if (in.bad()) {
        error = path + " cannot be read";
        return false;
    }
    // gcount is what was read; a short file that set only eof and fail is not an error.
    record.resize((size_t)in.gcount());
    if (!checkDevmodeRecord(record, error)) {
        error = path + " " + error;
        return false;
    }
    return true;
}

bool repairMergedDevmode(const PrinterChoices& choices, const std::vector<BYTE>& input,
                         VrmDevmode& merged, std::vector<std::string>& notes, std::string& error) {
    notes.clear();
    DEVMODEW in{};
    // Copies no more than the input holds, the struct's size or the input's dmSize, so an older,
    // shorter record leaves the later fields zero.
    std::memcpy(
        &in, input.data(),
        std::min({input.size(), sizeof in, (size_t)wordAt(input, offsetof(DEVMODEW, dmSize))}));
    for (const PublicField& f : kPublic) {
        if (!(in.dmFields & f.bit)) continue;
        SHORT asked = 0, kept = 0;
        std::memcpy(&asked, reinterpret_cast<const BYTE*>(&in) + f.at, 2);
        std::memcpy(&kept, reinterpret_cast<const BYTE*>(&merged.dm) + f.at, 2);
        if (asked != kept)
            notes.push_back(fieldName(f.id) + "=" + std::to_string(asked) +
                            " is not one the printer takes: replaced by " +
                            valueWords(choices, f.id, (DWORD)(WORD)kept));
    }

    DddHandle* ddd = choices.handle();
    // A copy: defaults set through it do not reach the printer's stored block.
    PrinterDataBlock pd = choices.printerData();
    const auto replace = [&](DDMID id, const Setting& s, const std::string& why) {
        if (!cdmSetDefaultData(ddd, &merged, id, &pd)) {
            error = "the DEVMODE of --devmode cannot be used: its " + titleOf(choices, id) + " (" +
                    decimalText(s.type, s.size, s.number) + ") " + why +
                    " and its default cannot be set";
            return false;
        }
        Setting now;
        readSetting(id, merged, now);
        notes.push_back(titleOf(choices, id) + "=" + decimalText(s.type, s.size, s.number) + " " +
                        why + ": replaced by " + valueWords(choices, id, now.number));
        return true;
    };

    // The resolution follows the document-type block, so a block whose
    // resolution is none of the printer's takes the default's.
    Setting s;
    std::string refused;
    DocTypeBlock* block = dtf_Block(&merged);
    if (readSetting(DDMID_RESOLUTION, merged, s) && !checkValue(choices, s, refused)) {
        // The note shows the resolution the document-type block asked for, as a WORD.
        s.number = block->resolution;
        s.type = CDM_TYPE_WORD;
        s.size = 2;
        if (!replace(DDMID_RESOLUTION, s, "dpi of the document type is none of its choices"))
            return false;
        // Keeps the block in step with the default resolution just written.
        block->resolution = (WORD)merged.dm.dmYResolution;
    }
    // Counting in a DWORD lets the loop end after 0xFFFF without wrapping.
    for (DWORD n = kFirstPrivateId; n <= 0xFFFF; ++n) {
        const DDMID id = (DDMID)n;
        if (!readSetting(id, merged, s)) continue;
        const Offer o = choices.offer(id);
        if (o.kind != Offer::kList && o.kind != Offer::kRange) continue;
        if (checkValue(choices, s, refused)) continue;
        // A value that is its own default stands: a list built from what is
        // installed may not hold it (no document-type presets).
        Setting before = s;
        if (!replace(id, s, o.kind == Offer::kList ? "is none of its choices" : "is out of range"))
            return false;
        Setting now;
        // When the default equals the refused value, the value stands and its note is dropped.
        if (readSetting(id, merged, now) && now.number == before.number) notes.pop_back();
    }
    return true;
}

} // namespace qp
