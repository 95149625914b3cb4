#include "qpr_changes.h"

#include "qpr_listing.h"

#include "common/cdm_value.h"

namespace qprops {
namespace {

// A value as the listing shows it: a text quoted, a number with the name of
// its choice.
std::string valueText(DDMID id, const std::string& text, const qp::Offer& offer) {
    WORD type = 0;
    DWORD size = 0;
    qp::fieldShape(id, type, size);
    if (type == CDM_TYPE_STRING) return quoted(text);
    for (const qp::Choice& c : offer.choices)
        if (!c.name.empty() && qp::decimalText(type, size, c.number) == text)
            return text + " " + quoted(c.name);
    return text;
}

template <class Read>
std::vector<std::string> changes(const qp::PrinterChoices& printer, Read read) {
    std::vector<std::string> lines;
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        const DDMID id = (DDMID)n;
        std::string old, now;
        if (!read(id, old, now) || old == now) continue;
        const qp::Offer offer = printer.offer(id);
        std::string line = qp::fieldName(id);
        if (!offer.title.empty()) line += "/" + offer.title;
        lines.push_back(line + ": " + valueText(id, old, offer) + " -> " +
                        valueText(id, now, offer));
    }
    return lines;
}

} // namespace

std::vector<std::string> devmodeChanges(const qp::PrinterChoices& printer, const VrmDevmode& before,
                                        const VrmDevmode& after) {
    return changes(printer, [&](DDMID id, std::string& old, std::string& now) {
        return qp::fieldText(id, &before, nullptr, old) && qp::fieldText(id, &after, nullptr, now);
    });
}

std::vector<std::string> printerDataChanges(const qp::PrinterChoices& printer,
                                            const PrinterDataBlock& before,
                                            const PrinterDataBlock& after) {
    return changes(printer, [&](DDMID id, std::string& old, std::string& now) {
        return qp::fieldText(id, nullptr, &before, old) && qp::fieldText(id, nullptr, &after, now);
    });
}

} // namespace qprops
