// Job settings from the command line: FIELD=VALUE, where FIELD is a DEVMODE
// field name, an engine-switch name or a DDMID number and VALUE is read by
// the field's type; a number field also takes the display name of one of its
// choices, which only the printer's device data can resolve.
#pragma once

#include "common/devmode.h"

#include <string>
#include <vector>

namespace qp {

struct Setting {
    DDMID id = 0;             // 0 while the field is named by an option's display name
    std::string field, value; // as given
    bool printerData = false; // a field of the printer's data, not of the job's DEVMODE
    // A user-defined size chosen from the paper list (262..266), given to the
    // job by its form name.
    WORD userPaper = 0;
    WORD type = 0;
    DWORD size = 0;      // numbers: the field's width; texts: bytes with the terminator
    DWORD number = 0;    // a number in the field's width
    std::u16string wide; // a UTF-16 text
    std::string ansi;    // a text of the one ANSI field
    bool ansiField = false;
    std::string text; // as given, for messages
    // A number field's value given as a choice's display name: set until the
    // name is resolved (number is then the choice's value).
    std::string choice;
};

// The DDMID a field name stands for, compared without case; 0 for no name.
DDMID fieldId(const std::string& name);
// The name --set accepts for an id: its field or engine-switch name, else its
// number.
std::string fieldName(DDMID id);
// The display name qovaprint gives a setting in place of the device data's,
// or null: a setting the device data does not name (the watermark text, the
// user and host names), and each per-object colour adjustment, whose fields
// share one option's name. The device data names every other setting the
// property pages show. `inWords` tells whether the settings in words (the
// test page's) name the setting so; the names given later are not, so that
// the test page stays as it printed.
const char* settingTitle(DDMID id, bool* inWords = nullptr);

// The type and width of a field, which do not depend on the record's
// contents (a text gives its character unit: 1 for the one ANSI field, else
// 2); the field model's status, DDM_OK for a field of the DEVMODE or of the
// printer's data (`printerData` tells which).
WORD fieldShape(DDMID id, WORD& type, DWORD& size, bool* printerData = nullptr);

// The most characters a text field holds, its terminator left out; 0 for a
// field that is no text.
unsigned textLimit(DDMID id);

// A number of a field's type and width as --set takes it: decimal, in the
// field's signedness.
std::string decimalText(WORD type, DWORD size, DWORD value);

// False with a message for text that is not FIELD=VALUE, an unknown field
// number, or a value that does not parse or does not fit the field. A FIELD
// that is neither a field name nor a number is kept (id 0) for the printer's
// display names (parseValue follows once it is known). A value for a number
// field that starts with neither a digit nor a minus sign is kept in `choice`.
bool parseSetting(const std::string& text, Setting& out, std::string& error);
// The value of a setting whose id is known, read by the field's type.
bool parseValue(Setting& out, std::string& error);

// ddm_SetValue with the parsed value into the DEVMODE or the printer's data;
// false with a message when it refuses.
bool applySetting(const Setting& setting, VrmDevmode* devmode, PrinterDataBlock* printerData,
                  std::string& error);

// The dmFields bits an application sets when it chooses a paper field: the
// form name, the paper size, or the width and length, each of which drops
// the other ways of naming the paper. Other fields leave dmFields alone.
void choosePaperField(const Setting& setting, VrmDevmode* devmode);

// The value a record holds in a field, as text (a number in decimal, a text
// in UTF-8); false for an id of neither record.
bool fieldText(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
               std::string& text);

// The settings whose field the driver kept at another value than asked, each
// with the value asked and the value kept; of a field set more than once only
// the last setting counts.
struct Changed {
    const Setting* setting;
    DWORD asked, kept; // numbers
    std::string keptText;
};
std::vector<Changed> settingsChanged(const std::vector<Setting>& settings, const VrmDevmode* kept);

} // namespace qp
