// The resource lint: checks a resource library against what the user
// interface expects of it. Every finding is one line naming the template and
// control id (or the string, or the resource) it is about; no findings means
// the library passes.
#pragma once

#include "win/types.h"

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
};

// Reads "template,id,kind,..." lines after a header line; a malformed line is
// a finding in `problems`.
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

// Creates the template headless through the dialog manager and checks the
// expectations of `dialog` against its controls, and that every control,
// shown or hidden, lies inside the dialog's client area and covers no other
// (a combo box by its closed field), except a group box or frame holding
// the other whole and controls of different sets of one of `stacks`.
std::vector<std::string> checkTemplate(const void* data, int dialog,
                                       const std::vector<Expectation>& expected,
                                       const std::vector<Stack>& stacks = {});

// Finds each template the expectations name in `module` (RT_DIALOG) and
// checks it, with the known stacks.
std::vector<std::string> checkTemplates(HMODULE module, const std::vector<Expectation>& expected);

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
