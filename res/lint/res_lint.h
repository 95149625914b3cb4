// The resource lint: checks a resource library against what the user
// interface expects of it. Every finding is one line naming the template and
// control id (or the string, or the resource) it is about; no findings means
// the library passes.
#pragma once

#include "win/types.h"

#include <map>
#include <string>
#include <vector>

namespace reslint {

// One control a template must hold once, with a class and style fitting its
// kind (own, pic, icon, static, label, help, edit, roedit, combo, ecombo,
// list, tlist, plist, radio, push, odpush, check, scroll, spin, tree,
// listview).
struct Expectation {
    int dialog = 0;
    int id = 0;
    std::string kind;
    int labels = 0; // a label row's label: the control it names, else 0
};

// Reads "template,id,kind,table[,labels]" lines after a header line; a
// malformed line is a finding in `problems`.
std::vector<Expectation> readExpectations(const std::string& path,
                                          std::vector<std::string>& problems);

// Whether a control of class `cls` with `style` fits `kind`; an unknown kind
// fits nothing.
bool fitsKind(const std::string& kind, const std::u16string& cls, DWORD style);

// Controls of a template shown alternately at one place (a handler shows one
// set and hides the others): a control of one set may lie over a control
// of another.
struct Stack {
    int dialog = 0;
    std::vector<std::vector<int>> sets;
    std::string reason;
};

// The library's own stacks.
const std::vector<Stack>& knownStacks();

// Whether controls `a` and `b` of `dialog` are in different sets of one stack.
bool shownInTurn(const std::vector<Stack>& stacks, int dialog, int a, int b);

// Creates the template headless through the dialog manager and checks the
// expectations of `dialog` against its controls, and that every control,
// shown or hidden, lies inside the dialog's client area and covers no other
// (a combo box by its closed field), except a group box or frame holding
// the other whole and controls of different sets of one of `stacks`; and
// that every label lies directly left of or above the control it names.
std::vector<std::string> checkTemplate(const void* data, int dialog,
                                       const std::vector<Expectation>& expected,
                                       const std::vector<Stack>& stacks = {});

// Finds each template the expectations name in `module` (RT_DIALOG) and
// checks it, with the known stacks.
std::vector<std::string> checkTemplates(HMODULE module, const std::vector<Expectation>& expected);

// ---- The texts beside bound controls ----

// A row of a control table that binds settings, with the text a person
// reads of it: a check box's, radio's or push button's own, a label row's
// label's, or none (a text beside its control may still name it).
struct TextRow {
    int dialog = 0;            // the template
    int control = 0;           // the bound control
    int text = 0;              // the control whose text names the setting, 0 none
    std::vector<int> settings; // the DDMIDs the row binds
    int item = -1;             // a radio: the item it stores (its place in its group)
};

// The model's names of a setting: its display name and its items' names.
struct SettingNames {
    std::string name;
    std::vector<std::string> items;
};

// A text the check leaves alone, and why.
struct TextException {
    int dialog = 0, control = 0;
    std::string reason;
};
const std::vector<TextException>& knownTextExceptions();

// The words of a text that name something, in lower case: a mnemonic's '&'
// and a trailing colon dropped, small words ("the", "of", ...) left out, a
// plural's "s" taken off.
std::vector<std::string> namingWords(const std::string& text);

// Checks the texts of template `dialog` (created headless, as checkTemplate
// creates it): each row's text shares a word with the model's name of its
// setting (a radio's with the name of the item it stores), and no other
// setting of the template's rows (no other item of the radio's setting)
// matches it better; every text ending in a colon stands directly left of
// or above a control that is neither a label nor a push button, and when
// that control is a row's, names the row's setting too. Rows of another
// template and controls the template lacks are left out.
std::vector<std::string> checkTexts(const void* data, int dialog, const std::vector<TextRow>& rows,
                                    const std::map<int, SettingNames>& model,
                                    const std::vector<TextException>& exceptions);
std::vector<std::string> checkTexts(HMODULE module, int dialog, const std::vector<TextRow>& rows,
                                    const std::map<int, SettingNames>& model,
                                    const std::vector<TextException>& exceptions);

// A string used as a format and the directives its caller passes, in order
// ("%s", "%d", "%1!s!", ...).
struct FormatRule {
    UINT id = 0;
    std::vector<std::string> directives;
};

// The directives of a format string in order ("%%" is none).
std::vector<std::string> directivesOf(const std::u16string& text);

std::vector<std::string> checkFormats(HMODULE module, const std::vector<FormatRule>& rules);

// Every id in [first, last] of each range holds a non-empty string.
struct IdRange {
    UINT first, last;
};
std::vector<std::string> checkStrings(HMODULE module, const std::vector<IdRange>& ranges);

// The custom resources' records, checked as their readers take them: a
// default stamp holds its 24 bytes of fields and a terminated face and text;
// the font record its 26 bytes of fields and a terminated wide face; the
// ascent record two u16 with a non-zero divisor. Empty when sound.
enum class Record { Stamp, LogFont, Ascent };
std::string checkRecord(Record kind, const BYTE* data, size_t size);

// The stamps 256.. up to the first missing id (at least one), the font and
// the ascent record of `module`.
std::vector<std::string> checkCustom(HMODULE module);

} // namespace reslint
