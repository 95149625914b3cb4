/*
 * Turns two copies of a printer's settings into "NAME: OLD -> NEW" lines by trying every DDMID
 * from 1 to 0xFFFF. The template `changes` walks the ids with two callbacks: `read` fetches one
 * id's old and new text, and `keep` takes each finished line. The three public functions differ
 * only in the records they read and, for a document sheet's OK, in how the kept lines are sorted.
 */
#include "qpr_changes.h"

#include "qpr_listing.h"

#include "common/cdm_value.h"

namespace qprops {
namespace {

// A value as the listing shows it: a text quoted, a number with the name of
// its choice.
std::string valueText(DDMID id, const std::string& text, const qp::Offer& offer) {
    // The field's CDM type and size decide whether the value is quoted and how choice numbers are
    // formatted for comparison.
    WORD type = 0;
    DWORD size = 0;
    qp::fieldShape(id, type, size);
    if (type == CDM_TYPE_STRING) return quoted(text);
    // A number is named by the first choice that has a name and whose number, formatted for the
    // field, is the same text; e.g. "2" with a choice 2 named "Duplex" gives 2 "Duplex".
    for (const qp::Choice& c : offer.choices)
        if (!c.name.empty() && qp::decimalText(type, size, c.number) == text)
            return text + " " + quoted(c.name);
    return text;
}

// Each changed setting's line, handed to `keep` with its id.
template <class Read, class Keep>
void changes(const qp::PrinterChoices& printer, Read read, Keep keep) {
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        const DDMID id = (DDMID)n;
        std::string old, now;
        // Ids that either record cannot read, and unchanged ids, yield no line.
        if (!read(id, old, now) || old == now) continue;
        const qp::Offer offer = printer.offer(id);
        std::string line = qp::fieldName(id);
        if (!offer.title.empty()) line += "/" + offer.title;
        keep(id, now, line + ": " + valueText(id, old, offer) + " -> " + valueText(id, now, offer));
    }
}

template <class Read>
std::vector<std::string> changes(const qp::PrinterChoices& printer, Read read) {
    std::vector<std::string> lines;
    changes(printer, read,
            [&](DDMID, const std::string&, std::string line) { lines.push_back(std::move(line)); });
    return lines;
}

} // namespace

std::vector<std::string> devmodeChanges(const qp::PrinterChoices& printer, const VrmDevmode& before,
                                        const VrmDevmode& after) {
    return changes(printer, [&](DDMID id, std::string& old, std::string& now) {
        return qp::fieldText(id, &before, nullptr, old) && qp::fieldText(id, &after, nullptr, now);
    });
}

SheetChanges devmodeChanges(const qp::PrinterChoices& printer, const VrmDevmode& before,
                            const VrmDevmode& ruled, const VrmDevmode& after) {
    SheetChanges out;
    changes(
        printer,
        [&](DDMID id, std::string& old, std::string& now) {
            return qp::fieldText(id, &before, nullptr, old) &&
                   qp::fieldText(id, &after, nullptr, now);
        },
        [&](DDMID id, const std::string& now, std::string line) {
            std::string ruledText;
            // Unless the ruled record can be read for this id and holds exactly the new text, the
            // line counts as the user's.
            const bool bySheet = qp::fieldText(id, &ruled, nullptr, ruledText) && ruledText == now;
            (bySheet ? out.bySheet : out.byUser).push_back(std::move(line));
        });
    return out;
}

std::vector<std::string> printerDataChanges(const qp::PrinterChoices& printer,
                                            const PrinterDataBlock& before,
                                            const PrinterDataBlock& after) {
    return changes(printer, [&](DDMID id, std::string& old, std::string& now) {
        return qp::fieldText(id, nullptr, &before, old) && qp::fieldText(id, nullptr, &after, now);
    });
}

} // namespace qprops
