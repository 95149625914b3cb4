// The settings a sheet changed, one a line: "NAME: OLD -> NEW", NAME being
// the field or engine-switch name qovaprint --set accepts, else the DDMID,
// with "/" and the model's option name where the device data has one; a
// choice's value is followed by its name.
#pragma once

#include "qp_choices.h"

#include "common/devmode.h"

#include <string>
#include <vector>

namespace qprops {

std::vector<std::string> devmodeChanges(const qp::PrinterChoices& printer, const VrmDevmode& before,
                                        const VrmDevmode& after);

// The changes of a document sheet's OK told apart: those whose new value is
// what the sheet's own Apply rules make of the starting record (`ruled`),
// and those of the user.
struct SheetChanges {
    std::vector<std::string> bySheet, byUser;
};
SheetChanges devmodeChanges(const qp::PrinterChoices& printer, const VrmDevmode& before,
                            const VrmDevmode& ruled, const VrmDevmode& after);
std::vector<std::string> printerDataChanges(const qp::PrinterChoices& printer,
                                            const PrinterDataBlock& before,
                                            const PrinterDataBlock& after);

} // namespace qprops
