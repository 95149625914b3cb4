// What the settings of the job's DEVMODE offer on a printer, as its user
// interface offers them: the value lists of the field model, built from the
// printer's device data, and the display names the device data gives its
// options. --list-settings and --show-settings print them; --set finds a
// choice by its display name in them.
#pragma once

#include "qp_settings.h"

#include "common/cddd.h"
#include "common/devmode.h"

#include <string>
#include <vector>

namespace qp {

// One choice of a list: its value (a number in the field's width, or a text
// in UTF-8) and its display name, which may be empty.
struct Choice {
    DWORD number = 0;
    std::string text;
    std::string name;
};

struct Offer {
    enum Kind { kNone, kList, kRange, kText };
    Kind kind = kNone;
    std::string title;           // the setting's display name
    std::string wordsTitle;      // its name in the settings in words
    std::vector<Choice> choices; // a list (on/off is a list of two)
    DWORD low = 0, high = 0;     // a range
    std::string unit;            // of a range: the name its bounds carry in the device data
    unsigned limit = 0;          // a text: the most characters it takes
};

// The device data of a printer, opened while this lives. The value lists are
// the field model's one cache in the process, so one of these lives at a
// time; the lists it builds are dropped again when it goes.
class PrinterChoices {
  public:
    PrinterChoices() = default;
    ~PrinterChoices();
    PrinterChoices(const PrinterChoices&) = delete;
    PrinterChoices& operator=(const PrinterChoices&) = delete;

    // False with a message when the printer's device data cannot be opened.
    // Display names that the field model takes from resource strings come
    // from the library at `resources`, loaded while this lives (without it
    // such choices are unnamed).
    // The printer's data (its stored block, or the model's defaults) is read
    // with it.
    bool open(HANDLE printer, const std::u16string& resources, std::string& error);
    // What a field of the DEVMODE or of the printer's data offers.
    Offer offer(DDMID id) const;

    DddHandle* handle() const { return ddd_; }
    PrinterDataBlock& printerData() { return data_; }
    const PrinterDataBlock& printerData() const { return data_; }

  private:
    void deviceChoices(DDMID id, DWORD size, Offer& o) const;

    DddHandle* ddd_ = nullptr;
    HINSTANCE resources_ = nullptr;
    PrinterDataBlock data_{};
};

// One line for each setting of the DEVMODE, then of the printer's data, in
// id order: the name --set accepts, "/" and the display name, " = " and the
// value `devmode` (or the printer's data) holds, and after ": " what the
// field offers: the choices of a list (`value "name"`, the current one
// marked `*`), "range LOW to HIGH UNIT", or "text of up to N characters".
// Then kApartHeading and, in the same form, the fields that no user chooses
// by a name: the record's own, the driver's, those it derives from the
// settings, and the engine switches.
inline constexpr char kApartHeading[] =
    "-- fields without a display name: the record's own, the driver's, derived, engine switches";
std::vector<std::string> settingLines(const PrinterChoices& printer, const VrmDevmode& devmode);

// The settings that the device data names, in id order, as a person reads
// them: "Name: choice" with the display name of the current choice of a
// list, or the text of a text field; a bare number is left out.
std::vector<std::string> settingWords(const PrinterChoices& printer, const VrmDevmode& devmode);

// Gives a setting whose value is a display name (`choice`) the value of the
// choice of that name, compared without case. False with a message that
// lists the choices when the name is unknown or ambiguous, or when the
// setting offers no list.
bool chooseByName(const PrinterChoices& printer, Setting& setting, std::string& error);

// Gives a setting named by an option's display name (compared without case)
// its field, and reads its value. False with a message when no option, or
// more than one, has that name.
bool findByTitle(const PrinterChoices& printer, Setting& setting, std::string& error);

// False with a message that names the setting, the value and what it
// accepts ("dmCopies=1000 is refused: dmCopies accepts 1 to 999") when a
// number is no choice of its list or lies outside its range.
bool checkValue(const PrinterChoices& printer, const Setting& setting, std::string& error);

// A number of a field as a person reads it: its choice's display name, else
// the number.
std::string valueWords(const PrinterChoices& printer, DDMID id, DWORD number);

} // namespace qp
