// An application's DEVMODE kept in a file, as qovaprops writes it and
// qovaprint --devmode reads it: one record, its public part (dmSize bytes)
// and the driver's private bytes (dmDriverExtra), nothing before or after.
#pragma once

#include "qp_choices.h"

#include "common/devmode.h"
#include "win/types.h"

#include <string>
#include <vector>

namespace qp {

// The least dmSize read: the public part up to and with dmFields.
constexpr size_t kDevmodeFileLeast = 76;

// The record of a DEVMODE file, checked to be one whole record; false with
// the reason (the file cannot be read, it is too short for the header, or
// its dmSize and dmDriverExtra do not add up to its length).
bool readDevmodeFile(const std::string& path, std::vector<BYTE>& record, std::string& error);

// The same checks on bytes in memory.
bool checkDevmodeRecord(const std::vector<BYTE>& record, std::string& error);

// An application's record `input` after the driver's merge made `merged` of
// it. A setting whose value is none of its choices, or lies outside its
// range, takes its default, as the document sheet repairs the record it
// opens (the document-type block's resolution with the resolution); each
// value the merge or this repair replaced is told in `notes`, one line each
// ("Output Paper=66 is none of its choices: replaced by ..."). False with a
// message naming the setting whose default cannot be written.
bool repairMergedDevmode(const PrinterChoices& choices, const std::vector<BYTE>& input,
                         VrmDevmode& merged, std::vector<std::string>& notes, std::string& error);

} // namespace qp
