#include "qp_choices.h"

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

DWORD widthMask(DWORD size) {
    return size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

std::string utf8(const WCHAR* text) {
    return text ? qinst::toUtf8(text) : std::string();
}

// The most characters a text field holds: a record whose every byte is set
// has no terminator in it, and the field model then gives the field's whole
// width; one character is kept for the terminator.
unsigned fieldLimit(DDMID id, DWORD unit) {
    VrmDevmode full;
    std::memset(&full, 0xFF, sizeof full);
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (!unit || ddm_GetValue(id, &full, nullptr, &type, &size, &cell) != DDM_OK || size < unit)
        return 0;
    return unsigned(size / unit - 1);
}

// A list item's number, or 0 without one.
DWORD itemNumber(const CdmSelectInfo* list, WORD index) {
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
        if (current && isCurrent(c, type, size, *current)) out += "*";
        out += choiceValue(c, type, size);
        if (!c.name.empty()) {
            out += ' ';
            out += quoted(c.name);
        }
    }
    return out;
}

} // namespace

PrinterChoices::~PrinterChoices() {
    if (ddd_) {
        cdmAllSelConstFree();
        cddd_Close(ddd_);
    }
    if (resources_) FreeLibrary(resources_);
}

bool PrinterChoices::open(HANDLE printer, const std::u16string& resources, std::string& error) {
    WORD err = 0;
    ddd_ = cddd_Open(printer, &err);
    if (!ddd_) {
        error = "cannot open the printer's device data (error " + std::to_string(err) + ")";
        return false;
    }
    if (!pd_GetPrinterData(printer, &data_, ddd_)) {
        error = "cannot read the printer's data";
        return false;
    }
    resources_ = LoadLibraryW(resources.c_str());
    // A list built by an earlier user of the cache belongs to another handle.
    cdmAllSelConstFree();
    cdmInitSelectItemInfo();
    return true;
}

// A field whose value the field model sets by a rule of its own (the colour
// mode, the resolution) offers the choices of its device-data option.
void PrinterChoices::deviceChoices(DDMID id, DWORD size, Offer& o) const {
    WORD method = 0, count = 0, err = 0;
    DWORD lead = 0;
    void* record = nullptr;
    if (!cdddGetSelectItemInfo(ddd_, id, &method, &count, &lead, &record, &err)) return;
    cdddSelectItemInfoFree(record);
    if (method != CDM_SEL_LIST && method != CDM_SEL_ONOFF) return;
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
            c.number &= widthMask(size);
            c.name = utf8(name);
            o.choices.push_back(std::move(c));
        }
        cdddSelectItemDataFree(value, name);
    }
    if (!o.choices.empty()) o.kind = Offer::kList;
}

Offer PrinterChoices::offer(DDMID id) const {
    Offer o;
    WORD type = 0;
    DWORD size = 0;
    if (!ddd_ || fieldShape(id, type, size) != DDM_OK) return o;
    {
        WORD method = 0, count = 0, err = 0;
        DWORD lead = 0;
        void* record = nullptr;
        if (cdddGetSelectItemInfo(ddd_, id, &method, &count, &lead, &record, &err)) {
            o.title = utf8(ddd_GetNameFromData(record));
            cdddSelectItemInfoFree(record);
        }
        if (o.title.empty() && settingTitle(id)) o.title = settingTitle(id);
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
                o.limit = (unsigned)itemNumber(list, 1);
            }
            break;
        default:
            break;
        }
        cdmSelectDataUnLock(id);
    } else if (!text) {
        deviceChoices(id, size, o);
    }
    if (text && o.kind != Offer::kText && o.kind != Offer::kList) {
        o.kind = Offer::kText;
        o.limit = fieldLimit(id, size);
    }
    return o;
}

namespace {

// Each field of the DEVMODE in id order: its id, its value as text, its
// type and size, and what the printer offers for it.
template <class Visit>
void eachField(const PrinterChoices& printer, const VrmDevmode& devmode, Visit visit) {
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
    std::vector<std::string> lines;
    eachField(printer, devmode,
              [&](DDMID id, const std::string& current, WORD type, DWORD size, const Offer& o) {
                  std::string line = fieldName(id);
                  if (!o.title.empty()) line += "/" + o.title;
                  line += " = " + (type == CDM_TYPE_STRING ? quoted(current) : current);
                  switch (o.kind) {
                  case Offer::kList:
                      // A list without items (no presets installed) offers nothing.
                      if (!o.choices.empty()) line += ": " + choiceList(o, type, size, &current);
                      break;
                  case Offer::kRange:
                      line += ": range " + decimalText(type, size, o.low) + " to " +
                              decimalText(type, size, o.high);
                      if (!o.unit.empty()) line += " " + o.unit;
                      break;
                  case Offer::kText:
                      line += ": text of up to " + std::to_string(o.limit) + " characters";
                      break;
                  case Offer::kNone:
                      break;
                  }
                  lines.push_back(std::move(line));
              });
    return lines;
}

std::vector<std::string> settingWords(const PrinterChoices& printer, const VrmDevmode& devmode) {
    std::vector<std::string> words;
    eachField(printer, devmode,
              [&](DDMID, const std::string& current, WORD type, DWORD size, const Offer& o) {
                  if (o.title.empty()) return;
                  // A number without a name says nothing in words.
                  std::string value = type == CDM_TYPE_STRING ? current : std::string();
                  for (const Choice& c : o.choices)
                      if (!c.name.empty() && isCurrent(c, type, size, current)) value = c.name;
                  if (!value.empty()) words.push_back(o.title + ": " + value);
              });
    return words;
}

bool chooseByName(const PrinterChoices& printer, Setting& setting, std::string& error) {
    const std::string field = setting.text.substr(0, setting.text.find('='));
    const Offer o = printer.offer(setting.id);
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
    if (matches == 1) {
        setting.number = found->number;
        setting.choice.clear();
        return true;
    }
    error = (matches ? "ambiguous choice " : "unknown choice ") + quoted(setting.choice) +
            " for field " + field + "; the choices are " +
            choiceList(o, setting.type, setting.size, nullptr);
    return false;
}

bool findByTitle(const PrinterChoices& printer, Setting& setting, std::string& error) {
    const std::u16string wanted = qinst::toWide(setting.field);
    std::vector<DDMID> found;
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        WORD type = 0;
        DWORD size = 0;
        if (fieldShape((DDMID)n, type, size) != DDM_OK) continue;
        const Offer o = printer.offer((DDMID)n);
        if (!o.title.empty() && standin::equalNoCase(qinst::toWide(o.title), wanted))
            found.push_back((DDMID)n);
    }
    // Fields that share one option (the colour adjustments of a group) are
    // named by it as the option's own field, the last of them.
    if (found.size() > 1 && size_t(found.back() - found.front()) + 1 == found.size() &&
        found.size() <= 4)
        found.erase(found.begin(), found.end() - 1);
    if (found.size() != 1) {
        error = (found.empty() ? "unknown field " : "ambiguous field ") + setting.field +
                (found.empty() ? "; --list-settings names the settings"
                               : "; give its number or field name");
        return false;
    }
    setting.id = found[0];
    return parseValue(setting, error);
}

bool checkValue(const PrinterChoices& printer, const Setting& setting, std::string& error) {
    if (setting.type == CDM_TYPE_STRING) return true;
    // An application's custom size (DMPAPER_USER), given by its width and
    // length.
    constexpr DWORD kUserPaper = 256;
    if (setting.id == DDMID_PAPER_SIZE && setting.number == kUserPaper) return true;
    const Offer o = printer.offer(setting.id);
    const std::string name = fieldName(setting.id);
    const DWORD value = setting.number & widthMask(setting.size);
    switch (o.kind) {
    case Offer::kList: {
        if (o.choices.empty()) return true;
        for (const Choice& c : o.choices)
            if (c.number == value) return true;
        error = setting.text + " is refused: " + name + " accepts " +
                choiceList(o, setting.type, setting.size, nullptr);
        return false;
    }
    case Offer::kRange: {
        const auto number = [&](DWORD v) {
            return std::stoll(decimalText(setting.type, setting.size, v));
        };
        if (number(value) >= number(o.low) && number(value) <= number(o.high)) return true;
        error = setting.text + " is refused: " + name + " accepts " +
                decimalText(setting.type, setting.size, o.low) + " to " +
                decimalText(setting.type, setting.size, o.high) +
                (o.unit.empty() ? std::string() : " " + o.unit);
        return false;
    }
    default:
        return true;
    }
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
