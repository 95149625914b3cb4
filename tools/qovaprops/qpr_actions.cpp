/*
 * Turns action words from the command line and lines of a script into Action records. Both parsers
 * look the verb up in kVerbs and use shapeOf to decide how many following words belong to it. They
 * then pass the verb and its operands to build, which checks counts, ranges and names, fills the
 * Action, and leaves the caller to add the action number or line to any error. All name lookups
 * ignore case. verbName and keyName map codes back to names for output.
 */
#include "qpr_actions.h"

#include "win/propsheet.h"
#include "win/user32.h"

#include <cctype>
#include <cstdint>

namespace qprops {
namespace {

// Several names may share a code (ENTER and RETURN, LINEUP and LINELEFT). A lookup by name finds
// any of them; a lookup by code finds the first.
struct Named {
    const char* name;
    int code;
};

constexpr Named kVerbs[] = {
    {"page", (int)Verb::kPage},
    {"click", (int)Verb::kClick},
    {"dblclick", (int)Verb::kDoubleClick},
    {"select", (int)Verb::kSelect},
    {"type", (int)Verb::kType},
    {"key", (int)Verb::kKey},
    {"spin", (int)Verb::kSpin},
    {"scroll", (int)Verb::kScroll},
    {"answer", (int)Verb::kAnswer},
    {"list", (int)Verb::kList},
    {"snap", (int)Verb::kSnap},
    {"ok", (int)Verb::kOk},
    {"apply", (int)Verb::kApply},
    {"cancel", (int)Verb::kCancel},
};

constexpr Named kKeys[] = {
    {"TAB", VK_TAB},      {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},   {"SPACE", VK_SPACE},   {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},
    {"UP", VK_UP},        {"DOWN", VK_DOWN},     {"HOME", VK_HOME},    {"END", VK_END},
    {"PAGEUP", VK_PRIOR}, {"PAGEDOWN", VK_NEXT},
};

// Names that share a code, such as PAGEUP and PAGELEFT, give the same action. build also accepts
// the numbers 0 to 8.
constexpr Named kScrollCodes[] = {
    {"LINEUP", SB_LINEUP},
    {"LINELEFT", SB_LINELEFT},
    {"LINEDOWN", SB_LINEDOWN},
    {"LINERIGHT", SB_LINERIGHT},
    {"PAGEUP", SB_PAGEUP},
    {"PAGELEFT", SB_PAGELEFT},
    {"PAGEDOWN", SB_PAGEDOWN},
    {"PAGERIGHT", SB_PAGERIGHT},
    {"THUMBPOSITION", SB_THUMBPOSITION},
    {"THUMBTRACK", SB_THUMBTRACK},
    {"TOP", SB_TOP},
    {"LEFT", SB_LEFT},
    {"BOTTOM", SB_BOTTOM},
    {"RIGHT", SB_RIGHT},
    {"ENDSCROLL", SB_ENDSCROLL},
};

constexpr Named kAnswers[] = {
    {"OK", IDOK},       {"CANCEL", IDCANCEL},     {"ABORT", IDABORT},
    {"RETRY", IDRETRY}, {"IGNORE", IDIGNORE},     {"YES", IDYES},
    {"NO", IDNO},       {"TRYAGAIN", IDTRYAGAIN}, {"CONTINUE", IDCONTINUE},
};

std::string upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

// Uppercases both sides, so "pageup", "PageUp" and "PAGEUP" all match, and returns the first entry
// that matches.
template <size_t N> const Named* lookUp(const Named (&table)[N], const std::string& word) {
    const std::string u = upper(word);
    for (const Named& n : table)
        if (u == upper(n.name)) return &n;
    return nullptr;
}

// Lists every name, aliases included, for error messages.
template <size_t N> std::string namesOf(const Named (&table)[N]) {
    std::string out;
    for (const Named& n : table) {
        if (!out.empty()) out += ", ";
        out += n.name;
    }
    return out;
}

// A decimal number with an optional sign, or 0x hex without one, in
// [least, most].
bool number(const std::string& s, long least, long most, long& out) {
    if (s.empty()) return false;
    size_t at = 0;
    bool negative = false, hex = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        at = 1;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        at = 2;
    }
    if (at == s.size()) return false;
    int64_t v = 0;
    for (; at < s.size(); ++at) {
        const char c = s[at];
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + d;
        if (v > INT32_MAX) return false;
    }
    if (negative) v = -v;
    if (v < least || v > most) return false;
    out = (long)v;
    return true;
}

// A plain file name: no directory in it, nothing that leaves the snapshot
// directory, no control characters.
bool plainName(const std::string& s) {
    // The 200-byte cap and the rejection of "." and ".." keep the name a single entry inside the
    // snapshot directory.
    if (s.empty() || s.size() > 200 || s == "." || s == "..") return false;
    for (char c : s)
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7F) return false;
    return true;
}

// The text of type: a backslash starts \\b (backspace, which deletes as the
// key does), \\t, \\n (the Enter key) or \\\\; any other is taken as it stands.
std::string typedText(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end is kept as it stands.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[i + 1]) {
        case 'b':
            out += '\b';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            // Enter is typed as a carriage return. A typed "ab\b" becomes 'a', 'b', backspace.
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += s[i];
            // Skips the ++i, so the character after an unknown escape is copied on the next pass:
            // "\q" stays "\q".
            continue;
        }
        ++i;
    }
    return out;
}

// One action from its verb and operands; the message says what is wrong
// without the line or the position, which the callers add.
bool build(const std::string& verbWord, const std::vector<std::string>& ops, Action& a,
           std::string& error) {
    // a.words is filled before any operand is checked, so callers can quote the action in the
    // error even when its operands are wrong.
    const Named* v = lookUp(kVerbs, verbWord);
    if (!v) {
        error = "unknown action \"" + verbWord + "\"";
        return false;
    }
    a.verb = (Verb)v->code;
    a.words = verbWord;
    for (const std::string& o : ops)
        a.words += " " + o;
    const auto count = [&](size_t least, size_t most, const char* usage) {
        if (ops.size() >= least && ops.size() <= most) return true;
        error = std::string("usage: ") + usage;
        return false;
    };
    // Reads ops[0]. Each verb that calls it has passed count with at least one operand first.
    const auto control = [&](const char* usage) {
        long id = 0;
        if (number(ops[0], 0, 0xFFFF, id)) {
            a.id = (int)id;
            return true;
        }
        error = std::string(v->name) + " needs a control id (0 to 65535), not \"" + ops[0] +
                "\"; usage: " + usage;
        return false;
    };
    switch (a.verb) {
    case Verb::kPage:
        if (!count(1, 1, "page N|TITLE")) return false;
        // A number from 1 to 1000 is a page index, anything else is a title, so "0" or "1001" is
        // looked up as a title. Only an empty word fails.
        a.hasNumber = number(ops[0], 1, 1000, a.number);
        if (!a.hasNumber) a.text = ops[0];
        if (a.text.empty() && !a.hasNumber) {
            error = "page needs a number or a title";
            return false;
        }
        return true;
    case Verb::kClick:
        return count(1, 1, "click ID") && control("click ID");
    case Verb::kDoubleClick:
        if (!count(1, 2, "dblclick ID [INDEX]") || !control("dblclick ID [INDEX]")) return false;
        // The assignment in the condition records that the index was given.
        if (ops.size() == 2 && !(a.hasNumber = number(ops[1], 0, INT32_MAX, a.number))) {
            error = "dblclick takes an item index from 0, not \"" + ops[1] + "\"";
            return false;
        }
        return true;
    case Verb::kSelect:
        if (!count(2, 2, "select ID INDEX|TEXT") || !control("select ID INDEX|TEXT")) return false;
        // An index from 0 up, else the item's text, so "-1" is matched as text.
        a.hasNumber = number(ops[1], 0, INT32_MAX, a.number);
        if (!a.hasNumber) a.text = ops[1];
        return true;
    case Verb::kType:
        if (!count(2, 2, "type ID TEXT") || !control("type ID TEXT")) return false;
        a.text = typedText(ops[1]);
        return true;
    case Verb::kKey: {
        if (!count(2, 2, "key ID KEY") || !control("key ID KEY")) return false;
        std::string k = ops[1];
        // The prefix is matched without case: "shift+tab" sets shift and looks up "tab".
        if (upper(k).rfind("SHIFT+", 0) == 0) {
            a.shift = true;
            k = k.substr(6);
        }
        const Named* key = lookUp(kKeys, k);
        if (!key) {
            error = "unknown key \"" + ops[1] + "\"; the keys are " + namesOf(kKeys) +
                    ", each also as SHIFT+KEY";
            return false;
        }
        a.code = key->code;
        return true;
    }
    case Verb::kSpin:
        if (!count(2, 2, "spin ID +N|-N") || !control("spin ID +N|-N")) return false;
        // Zero steps are refused; the range is ±10000.
        if (!number(ops[1], -10000, 10000, a.number) || a.number == 0) {
            error = "spin takes the steps as +N or -N (1 to 10000), not \"" + ops[1] + "\"";
            return false;
        }
        a.hasNumber = true;
        return true;
    case Verb::kScroll: {
        if (!count(2, 3, "scroll ID CODE [POS]") || !control("scroll ID CODE [POS]")) return false;
        long code = 0;
        // A name is tried before a number. Only the thumb codes (4 and 5) take a position, and
        // they require one.
        if (const Named* c = lookUp(kScrollCodes, ops[1]))
            a.code = c->code;
        else if (number(ops[1], 0, SB_ENDSCROLL, code))
            a.code = (int)code;
        else {
            error = "unknown scroll code \"" + ops[1] + "\"; the codes are " +
                    namesOf(kScrollCodes) + " or their numbers 0 to 8";
            return false;
        }
        const bool thumb = a.code == SB_THUMBPOSITION || a.code == SB_THUMBTRACK;
        if (thumb != (ops.size() == 3)) {
            error = thumb ? "scroll " + ops[1] + " needs the position"
                          : "scroll " + ops[1] + " takes no position";
            return false;
        }
        if (thumb && !(a.hasNumber = number(ops[2], -32768, 32767, a.number))) {
            error = "scroll takes a position of -32768 to 32767, not \"" + ops[2] + "\"";
            return false;
        }
        return true;
    }
    case Verb::kAnswer: {
        if (!count(1, 1, "answer OK|CANCEL|YES|NO|...")) return false;
        const Named* n = lookUp(kAnswers, ops[0]);
        if (!n) {
            error = "unknown answer \"" + ops[0] + "\"; the answers are " + namesOf(kAnswers);
            return false;
        }
        a.code = n->code;
        return true;
    }
    case Verb::kSnap:
        if (!count(1, 1, "snap NAME")) return false;
        if (!plainName(ops[0])) {
            error = "snap takes a plain file name (no directory), not \"" + ops[0] + "\"";
            return false;
        }
        a.text = ops[0];
        return true;
    case Verb::kList:
    case Verb::kOk:
    case Verb::kApply:
    case Verb::kCancel:
        return count(0, 0, v->name);
    }
    // Reached only for a Verb code outside the switch.
    return false;
}

// The most operands each verb takes; the last is the rest of a script line
// for the verbs that take a text.
struct Shape {
    size_t most;
    bool restIsText;
};

Shape shapeOf(Verb v) {
    switch (v) {
    case Verb::kPage:
    case Verb::kSnap:
        return {1, true};
    case Verb::kSelect:
    case Verb::kType:
        return {2, true};
    case Verb::kDoubleClick:
    case Verb::kKey:
    case Verb::kSpin:
        return {2, false};
    case Verb::kScroll:
        return {3, false};
    case Verb::kClick:
    case Verb::kAnswer:
        return {1, false};
    default:
        return {0, false};
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The word list is read greedily. dblclick takes its index only when the word after the id is a
// number: "dblclick 1001 ok" is a double click and then ok. scroll takes a third word only when
// its code is a thumb code by name or as "4" or "5": in "scroll 1 THUMBTRACK 10 list", 10 is the
// position.
bool parseWords(const std::vector<std::string>& words, std::vector<Action>& out,
                std::string& error) {
    for (size_t i = 0; i < words.size();) {
        const std::string& verb = words[i];
        const Named* v = lookUp(kVerbs, verb);
        if (!v) {
            error = "unknown action \"" + verb + "\"";
            return false;
        }
        const Verb kind = (Verb)v->code;
        size_t take = shapeOf(kind).most;
        // The optional number of dblclick and scroll is there when it is a number.
        long ignored = 0;
        if (kind == Verb::kDoubleClick &&
            !(i + 2 < words.size() && number(words[i + 2], 0, INT32_MAX, ignored)))
            take = 1;
        if (kind == Verb::kScroll && i + 2 < words.size()) {
            const Named* c = lookUp(kScrollCodes, words[i + 2]);
            const int code = c ? c->code : -1;
            if (code != SB_THUMBPOSITION && code != SB_THUMBTRACK && words[i + 2] != "4" &&
                words[i + 2] != "5")
                take = 2;
        }
        std::vector<std::string> ops;
        // When fewer words remain than the verb can take, the verb gets what is left and build
        // reports the usage.
        for (size_t k = 1; k <= take && i + k < words.size(); ++k)
            ops.push_back(words[i + k]);
        Action a;
        if (!build(verb, ops, a, error)) {
            // Actions are numbered from 1 in the order they are read.
            error = "action " + std::to_string(out.size() + 1) + " (" + a.words + "): " + error;
            return false;
        }
        out.push_back(std::move(a));
        i += 1 + ops.size();
    }
    return true;
}

// Each line counts toward the line number, blank and # lines included, so errors name the line as
// an editor shows it.
bool parseScript(const std::string& text, std::vector<Action>& out, std::string& error) {
    if (text.size() > kScriptBytesMost) {
        error = "the script is larger than " + std::to_string(kScriptBytesMost) + " bytes";
        return false;
    }
    unsigned line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string s = text.substr(at, end - at);
        at = end + 1;
        ++line;
        const std::string where = "line " + std::to_string(line);
        // The length check comes before the CR is stripped, so a CRLF line's CR counts toward
        // kScriptLineMost.
        if (s.size() > kScriptLineMost) {
            error = where + " is longer than " + std::to_string(kScriptLineMost) + " bytes";
            return false;
        }
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.find('\0') != std::string::npos) {
            error = where + " holds a NUL byte";
            return false;
        }
        size_t p = 0;
        while (p < s.size() && isBlank(s[p]))
            ++p;
        if (p == s.size() || s[p] == '#') continue;
        // The verb, then its operands.
        const auto word = [&]() {
            const size_t from = p;
            while (p < s.size() && !isBlank(s[p]))
                ++p;
            std::string w = s.substr(from, p - from);
            while (p < s.size() && isBlank(s[p]))
                ++p;
            return w;
        };
        const std::string verb = word();
        const Named* v = lookUp(kVerbs, verb);
        if (!v) {
            error = where + ": unknown action \"" + verb + "\"";
            return false;
        }
        const Shape shape = shapeOf((Verb)v->code);
        // Blanks at the end count only in a typed text.
        if ((Verb)v->code != Verb::kType)
            while (!s.empty() && isBlank(s.back()))
                s.pop_back();
        std::vector<std::string> ops;
        while (p < s.size()) {
            // The last text operand takes the rest of the line: "select 1003 Letter size" gives
            // "1003" and "Letter size".
            if (shape.restIsText && ops.size() + 1 == shape.most) {
                ops.push_back(s.substr(p));
                break;
            }
            ops.push_back(word());
        }
        Action a;
        if (!build(verb, ops, a, error)) {
            error = where + " (" + a.words + "): " + error;
            return false;
        }
        // Only script actions carry a line number.
        a.line = line;
        out.push_back(std::move(a));
    }
    return true;
}

// Unknown codes give "?".
const char* verbName(Verb verb) {
    for (const Named& v : kVerbs)
        if (v.code == (int)verb) return v.name;
    return "?";
}

// The first key entry for a code wins, so VK_RETURN prints as RETURN and VK_ESCAPE as ESCAPE. A
// code not in the table prints as its number.
std::string keyName(int code, bool shift) {
    for (const Named& k : kKeys)
        if (k.code == code) return (shift ? "SHIFT+" : "") + std::string(k.name);
    return std::to_string(code);
}

} // namespace qprops
