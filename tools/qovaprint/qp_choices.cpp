/*
 * PrinterChoices opens the printer's device data, its printer data and the resource library.
 * offer() turns a field id into an Offer: a title, and either a list of choices, a numeric range
 * or a text limit. These come from the select list of cdmGetSelectItemInfo or, for numeric fields
 * that have no such list, from the device data's own options. eachField walks every field id for
 * the two listings. chooseByName, findByTitle, checkValue and valueWords resolve and check
 * Settings against the same offers. offer gives an empty Offer while ddd_ is null.
 */
#include "qp_choices.h"
#include "qp_job.h"

#include "wide_text.h"

#include "common/cdm_fields.h"
#include "common/cdm_select.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/pd_printerdata.h"
#include "internal/standin_names.h"
#include "win/kernel32.h"

#include <cstring>

namespace qp {
namespace {

// Two-byte fields compare on their low 16 bits and all other fields on 32. For example, 0x12345678
// in a size-2 field becomes 0x5678.
DWORD widthMask(DWORD size) {
    return size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

std::string utf8(const WCHAR* text) {
    return text ? qinst::toUtf8(text) : std::string();
}

// A list item's number, or 0 without one.
DWORD itemNumber(const CdmSelectInfo* list, WORD index) {
    // An index outside the list gives a null item, and a string item has no number; both give 0.
    const CdmSelectItem* item = cdmGetSelectItemData(list, index);
    if (!item || item->type == CDM_TYPE_STRING) return 0;
    return cdmDmConvertDWORD(item->type, cdmSetValueData(item->type, &item->value));
}

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

// Strings are shown quoted; numbers are shown in decimal as their type and size read.
std::string choiceValue(const Choice& c, WORD type, DWORD size) {
    return type == CDM_TYPE_STRING ? quoted(c.text) : decimalText(type, size, c.number);
}

bool isCurrent(const Choice& c, WORD type, DWORD size, const std::string& current) {
    return type == CDM_TYPE_STRING ? c.text == current
                                   : decimalText(type, size, c.number) == current;
}

// The choices of a list: `value "name"` each, the current one (when given)
// marked.
std::string choiceList(const Offer& offer, WORD type, DWORD size, const std::string* current) {
    std::string out;
    for (const Choice& c : offer.choices) {
        if (!out.empty()) out += ", ";
        // The current value is marked with "*". For example, the output is `1 "A", *2 "B"` when 2
        // is current.
        if (current && isCurrent(c, type, size, *current)) out += "*";
        out += choiceValue(c, type, size);
        if (!c.name.empty()) {
            out += ' ';
            out += quoted(c.name);
        }
    }
    return out;
}

// What an offer accepts, as messages and the listing say it.
std::string acceptedText(const Offer& offer, WORD type, DWORD size) {
    switch (offer.kind) {
    case Offer::kList:
        return choiceList(offer, type, size, nullptr);
    case Offer::kRange:
        // A range reads "low to high", followed by the unit when the least item has a name.
        return decimalText(type, size, offer.low) + " to " + decimalText(type, size, offer.high) +
               (offer.unit.empty() ? std::string() : " " + offer.unit);
    case Offer::kText:
        return "a text of up to " + std::to_string(offer.limit) + " characters";
    case Offer::kNone:
        break;
    }
    return {};
}

} // namespace

PrinterChoices::~PrinterChoices() {
    // The select cache is freed and the device data closed only when open got as far as opening
    // the device data.
    if (ddd_) {
        cdmAllSelConstFree();
        cddd_Close(ddd_);
    }
    if (resources_) FreeLibrary(resources_);
}

bool PrinterChoices::open(HANDLE printer, const std::u16string& resources, std::string& error) {
    WORD err = 0;
    // The last error tells a failed allocation from the reader's own codes.
    SetLastError(ERROR_SUCCESS);
    ddd_ = cddd_Open(printer, &err);
    if (!ddd_) {
        // The message prefers the last error when memory ran short, then the reader's own
        // no-memory code, and otherwise the reader's code as a number.
        error = "cannot open the printer's device data (" +
                (memoryShort()              ? errorText(GetLastError())
                 : err == CDDD_ERR_NOMEMORY ? errorText(ERROR_NOT_ENOUGH_MEMORY)
                                            : "error " + std::to_string(err)) +
                ")";
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    if (!pd_GetPrinterData(printer, &data_, ddd_)) {
        error = "cannot read the printer's data";
        if (memoryShort()) error += " (" + errorText(GetLastError()) + ")";
        return false;
    }
    // open does not fail when the resource library cannot be loaded; resources_ then stays null
    // and is passed on as such to cdmGetSelectItemInfo.
    resources_ = LoadLibraryW(resources.c_str());
    // A list built by an earlier user of the cache belongs to another handle.
    cdmAllSelConstFree();
    // The select-item cache is prepared only after the old lists are freed.
    cdmInitSelectItemInfo();
    return true;
}

// A field whose value the field model sets by a rule of its own (the colour
// mode, the resolution) offers the choices of its device-data option.
void PrinterChoices::deviceChoices(DDMID id, DWORD size, Offer& o) const {
    WORD method = 0, count = 0, err = 0;
    DWORD lead = 0;
    void* record = nullptr;
    // The info record is needed only for the method and the count, so it is freed at once.
    if (!cdddGetSelectItemInfo(ddd_, id, &method, &count, &lead, &record, &err)) return;
    cdddSelectItemInfoFree(record);
    // Only list and on/off options name single values that can become choices.
    if (method != CDM_SEL_LIST && method != CDM_SEL_ONOFF) return;
    // Device-data items are numbered from 1 here, while the select list in offer() is indexed from
    // 0.
    for (WORD i = 1; i <= count; ++i) {
        void* value = nullptr;
        WCHAR* name = nullptr;
        WORD type = 0;
        if (!cdddGetSelectItemData(ddd_, id, i, &value, &name, &type, &err)) continue;
        if (type != CDM_TYPE_STRING && value) {
            Choice c;
            c.number = cdmDmConvertDWORD(type, value);
            // The resolution is stored once for both directions.
            if (id == DDMID_RESOLUTION) c.number *= 65537u;
            // Combined with the doubling above, a size-4 field holds 300 as 300 × 65537 =
            // 0x012C012C, and a size-2 field keeps 300.
            c.number &= widthMask(size);
            c.name = utf8(name);
            o.choices.push_back(std::move(c));
        }
        // The value and the name are freed for every item read, string items included.
        cdddSelectItemDataFree(value, name);
    }
    // The offer becomes a list only when at least one numeric choice was found.
    if (!o.choices.empty()) o.kind = Offer::kList;
}

Offer PrinterChoices::offer(DDMID id) const {
    Offer o;
    WORD type = 0;
    DWORD size = 0;
    // An unknown field, or a closed device data, gives an Offer of kind kNone with no title.
    if (!ddd_ || fieldShape(id, type, size) != DDM_OK) return o;
    {
        WORD method = 0, count = 0, err = 0;
        DWORD lead = 0;
        void* record = nullptr;
        if (cdddGetSelectItemInfo(ddd_, id, &method, &count, &lead, &record, &err)) {
            // The device data's own name titles the field in both the listing and the words.
            o.title = o.wordsTitle = utf8(ddd_GetNameFromData(record));
            cdddSelectItemInfoFree(record);
        }
        bool inWords = false;
        // A title from settingTitle replaces the listing title. It supplies the words title only
        // when it is marked as words and the device data gave none.
        if (const char* own = settingTitle(id, &inWords)) {
            o.title = own;
            if (inWords && o.wordsTitle.empty()) o.wordsTitle = own;
        }
    }
    const bool text = type == CDM_TYPE_STRING;
    if (const CdmSelectInfo* list = cdmGetSelectItemInfo(ddd_, id, resources_)) {
        const WORD count = cdmGetSelectItemNum(list);
        switch (cdmGetSelMethod(list)) {
        case CDM_SEL_ONOFF:
        case CDM_SEL_LIST:
            o.kind = Offer::kList;
            for (WORD i = 0; i < count; ++i) {
                const CdmSelectItem* item = cdmGetSelectItemData(list, i);
                // A value of another kind than the field's is no choice of it.
                if (!item || (item->type == CDM_TYPE_STRING) != text) continue;
                Choice c;
                if (text)
                    c.text = utf8((const WCHAR*)item->value.str);
                else
                    c.number = itemNumber(list, i) & widthMask(size);
                c.name = utf8(item->name);
                o.choices.push_back(std::move(c));
            }
            break;
        case CDM_SEL_RANGE:
        case CDM_SEL_RANGESTEP:
            // A range needs two items: the first is the low bound and the second the high one, and
            // the first item's name is the unit.
            if (!text && count >= 2) {
                o.kind = Offer::kRange;
                o.low = itemNumber(list, 0) & widthMask(size);
                o.high = itemNumber(list, 1) & widthMask(size);
                if (const CdmSelectItem* least = cdmGetSelectItemData(list, 0))
                    o.unit = utf8(least->name);
            }
            break;
        case CDM_SEL_TEXT:
            if (text && count >= 2) {
                o.kind = Offer::kText;
                o.limit = textLimit(id);
            }
            break;
        default:
            break;
        }
        // The list is unlocked once its items have been copied into the Offer.
        cdmSelectDataUnLock(id);
    } else if (!text) {
        // Numeric fields that have no select list fall back to the device data's options.
        deviceChoices(id, size, o);
    }
    // A text field that came out as neither a list nor text, for example as a range, still takes
    // text up to its limit.
    if (text && o.kind != Offer::kText && o.kind != Offer::kList) {
        o.kind = Offer::kText;
        o.limit = textLimit(id);
    }
    return o;
}

namespace {

// Each field of the DEVMODE in id order: its id, its value as text, its
// type and size, and what the printer offers for it.
template <class Visit>
void eachField(const PrinterChoices& printer, const VrmDevmode& devmode, Visit visit) {
    // Every id from 1 to 0xFFFF is tried; fieldText rejects ids that are not fields of this
    // DEVMODE.
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        const DDMID id = (DDMID)n;
        std::string current;
        if (!fieldText(id, &devmode, &printer.printerData(), current)) continue;
        WORD type = 0;
        DWORD size = 0;
        fieldShape(id, type, size);
        visit(id, current, type, size, printer.offer(id));
    }
}

} // namespace

std::vector<std::string> settingLines(const PrinterChoices& printer, const VrmDevmode& devmode) {
    std::vector<std::string> lines, apart;
    eachField(printer, devmode,
              [&](DDMID id, const std::string& current, WORD type, DWORD size, const Offer& o) {
                  // Each line reads "name/title = value: what it accepts".
                  std::string line = fieldName(id);
                  if (!o.title.empty()) line += "/" + o.title;
                  line += " = " + (type == CDM_TYPE_STRING ? quoted(current) : current);
                  // A list without items (no presets installed) offers nothing.
                  if (o.kind == Offer::kRange)
                      line += ": range " + acceptedText(o, type, size);
                  else if (o.kind == Offer::kText)
                      line += ": text of up to " + std::to_string(o.limit) + " characters";
                  else if (o.kind == Offer::kList && !o.choices.empty())
                      line += ": " + choiceList(o, type, size, &current);
                  (o.title.empty() ? apart : lines).push_back(std::move(line));
              });
    // The heading is added even when no field is apart.
    lines.push_back(kApartHeading);
    lines.insert(lines.end(), apart.begin(), apart.end());
    return lines;
}

std::vector<std::string> settingWords(const PrinterChoices& printer, const VrmDevmode& devmode) {
    std::vector<std::string> words;
    eachField(printer, devmode,
              [&](DDMID, const std::string& current, WORD type, DWORD size, const Offer& o) {
                  if (o.wordsTitle.empty()) return;
                  // A number without a name says nothing in words.
                  std::string value = type == CDM_TYPE_STRING ? current : std::string();
                  for (const Choice& c : o.choices)
                      if (!c.name.empty() && isCurrent(c, type, size, current)) value = c.name;
                  if (!value.empty()) words.push_back(o.wordsTitle + ": " + value);
              });
    return words;
}

bool chooseByName(const PrinterChoices& printer, Setting& setting, std::string& error) {
    // The field part is the text before '='; the whole text is used when there is no '='.
    const std::string field = setting.text.substr(0, setting.text.find('='));
    const Offer o = printer.offer(setting.id);
    // Only a list with items can resolve a name.
    if (o.kind != Offer::kList || o.choices.empty()) {
        error = "value " + setting.choice + " does not fit field " + field;
        return false;
    }
    const std::u16string wanted = qinst::toWide(setting.choice);
    const Choice* found = nullptr;
    int matches = 0;
    for (const Choice& c : o.choices)
        if (!c.name.empty() && standin::equalNoCase(qinst::toWide(c.name), wanted)) {
            found = &c;
            ++matches;
        }
    // Exactly one match sets the number and clears the choice, so the setting no longer reads as a
    // name.
    if (matches == 1) {
        setting.number = found->number;
        setting.choice.clear();
        return true;
    }
    // Several matches make the choice ambiguous and none make it unknown; either way the message
    // lists every choice.
    error = (matches ? "ambiguous choice " : "unknown choice ") + quoted(setting.choice) +
            " for field " + field + "; the choices are " +
            choiceList(o, setting.type, setting.size, nullptr);
    return false;
}

bool findByTitle(const PrinterChoices& printer, Setting& setting, std::string& error) {
    const std::u16string wanted = qinst::toWide(setting.field);
    std::vector<DDMID> found;
    // Each id with a known shape is tried, and its title is compared without regard to case.
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        WORD type = 0;
        DWORD size = 0;
        if (fieldShape((DDMID)n, type, size) != DDM_OK) continue;
        const Offer o = printer.offer((DDMID)n);
        if (!o.title.empty() && standin::equalNoCase(qinst::toWide(o.title), wanted))
            found.push_back((DDMID)n);
    }
    if (found.empty()) {
        error = "unknown setting " + setting.field + "; --list-settings names the settings";
        return false;
    }
    // A title shared by several fields is refused, and the message names each of them.
    if (found.size() > 1) {
        error = "setting " + setting.field + " is ambiguous: it names";
        for (size_t i = 0; i < found.size(); ++i)
            error += (i ? ", " : " ") + fieldName(found[i]);
        error += "; give the number or field name of one";
        return false;
    }
    setting.id = found[0];
    // The value is parsed only once the id is known, because the id decides the type and size.
    if (parseValue(setting, error)) return true;
    // A number that does not fit is told with what the setting accepts.
    const Offer o = printer.offer(setting.id);
    if (o.kind == Offer::kRange)
        error = setting.text + " is refused: " + setting.field + " accepts " +
                acceptedText(o, setting.type, setting.size);
    return false;
}

bool checkValue(const PrinterChoices& printer, const Setting& setting, std::string& error) {
    // Strings are not checked against any offer.
    if (setting.type == CDM_TYPE_STRING) return true;
    // An application's custom size (DMPAPER_USER), given by its width and
    // length.
    constexpr DWORD kUserPaper = 256;
    if (setting.id == DDMID_PAPER_SIZE && setting.number == kUserPaper) return true;
    const Offer o = printer.offer(setting.id);
    // The setting is masked to its field's width, as each choice is.
    const DWORD value = setting.number & widthMask(setting.size);
    // Bounds compare as the numbers decimalText writes, so the field's type decides how its bits
    // read.
    const auto number = [&](DWORD v) {
        return std::stoll(decimalText(setting.type, setting.size, v));
    };
    switch (o.kind) {
    case Offer::kList:
        // A list with no items, for example with no presets installed, accepts any value.
        if (o.choices.empty()) return true;
        for (const Choice& c : o.choices)
            if (c.number == value) return true;
        break;
    case Offer::kRange:
        if (number(value) >= number(o.low) && number(value) <= number(o.high)) return true;
        break;
    // Text offers and fields that offer nothing accept any number.
    default:
        return true;
    }
    error = setting.text + " is refused: " + setting.field + " accepts " +
            acceptedText(o, setting.type, setting.size);
    return false;
}

std::string valueWords(const PrinterChoices& printer, DDMID id, DWORD number) {
    WORD type = 0;
    DWORD size = 0;
    fieldShape(id, type, size);
    const Offer o = printer.offer(id);
    for (const Choice& c : o.choices)
        if (c.number == (number & widthMask(size)) && !c.name.empty()) return c.name;
    return decimalText(type, size, number);
}

} // namespace qp
