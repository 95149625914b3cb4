// The resource lint's checks.
#include "res_lint.h"
#include "res_lint_made.h"

#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace reslint {

namespace {

std::string num(long v) {
    return std::to_string(v);
}

// True only when every bit of `bits` is set in `style`, not just any of them; for example, roedit
// needs both ES_AUTOHSCROLL and ES_READONLY.
bool has(DWORD style, DWORD bits) {
    return (style & bits) == bits;
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? (char)c : '?');
    return out;
}

} // namespace

// A line that has fewer than three fields, an empty kind, or a template or id that std::stoi
// rejects becomes a finding and is dropped, and reading goes on. Empty lines are skipped silently.
// std::stoi takes a leading number, so "12x" reads as 12.
std::vector<Expectation> readExpectations(const std::string& path,
                                          std::vector<std::string>& problems) {
    std::vector<Expectation> out;
    std::ifstream in(path);
    if (!in) {
        problems.push_back(path + ": cannot be read");
        return out;
    }
    std::string line;
    std::getline(in, line); // the header
    for (int n = 2; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        std::stringstream s(line);
        std::string dialog, id, kind, table, labels;
        Expectation e;
        if (!std::getline(s, dialog, ',') || !std::getline(s, id, ',') ||
            !std::getline(s, kind, ',') || kind.empty()) {
            problems.push_back(path + ":" + num(n) + ": not template,id,kind");
            continue;
        }
        try {
            e.dialog = std::stoi(dialog);
            e.id = std::stoi(id);
        } catch (...) {
            problems.push_back(path + ":" + num(n) + ": not template,id,kind");
            continue;
        }
        e.kind = kind;
        // The table field is read only to get past it and is never stored. labels stays 0 unless a
        // fifth, non-empty field follows.
        if (std::getline(s, table, ',') && std::getline(s, labels, ',') && !labels.empty()) {
            try {
                e.labels = std::stoi(labels);
            } catch (...) {
                problems.push_back(path + ":" + num(n) + ": the labelled control is not a number");
                continue;
            }
        }
        out.push_back(e);
    }
    return out;
}

bool fitsKind(const std::string& kind, const std::u16string& cls, DWORD style) {
    auto is = [&](const char16_t* name) { return qova_res::sameName(cls.c_str(), name); };
    DWORD button = style & BS_TYPEMASK;
    // The low two bits hold the combo box type (simple, drop-down or drop-down list), so they are
    // compared as a value rather than as flags.
    DWORD combo = style & 3;
    bool ownerCombo = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    bool ownerList = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    DWORD list = LBS_NOTIFY | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT;
    // These kinds ask only for the Static class, with no style requirement.
    if (kind == "own" || kind == "layout" || kind == "pic" || kind == "static" || kind == "label" ||
        kind == "help")
        return is(u"Static");
    if (kind == "icon") return is(u"Static") && (style & SS_TYPEMASK) == SS_ICON;
    if (kind == "edit") return is(u"Edit") && has(style, ES_AUTOHSCROLL);
    if (kind == "roedit") return is(u"Edit") && has(style, ES_AUTOHSCROLL | ES_READONLY);
    if (kind == "combo")
        return is(u"ComboBox") && combo == CBS_DROPDOWNLIST && ownerCombo &&
               has(style, CBS_HASSTRINGS);
    if (kind == "ecombo") return is(u"ComboBox") && combo == CBS_DROPDOWN;
    if (kind == "list") return is(u"ListBox") && ownerList && has(style, list);
    if (kind == "tlist") return is(u"ListBox") && ownerList && has(style, list | LBS_USETABSTOPS);
    if (kind == "plist")
        return is(u"ListBox") && has(style, LBS_NOTIFY | LBS_HASSTRINGS | LBS_USETABSTOPS);
    if (kind == "radio") return is(u"Button") && button == BS_AUTORADIOBUTTON;
    // Owner-drawn buttons also fit push, so an odpush control passes a push expectation too.
    if (kind == "push")
        return is(u"Button") &&
               (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON || button == BS_OWNERDRAW);
    if (kind == "odpush") return is(u"Button") && button == BS_OWNERDRAW;
    if (kind == "check") return is(u"Button") && button == BS_AUTOCHECKBOX;
    // Only a horizontal scroll bar fits: any style with SBS_VERT set is rejected.
    if (kind == "scroll") return is(u"ScrollBar") && !(style & SBS_VERT);
    if (kind == "spin") return is(u"msctls_updown32") && !(style & UDS_SETBUDDYINT);
    if (kind == "tree") return is(u"SysTreeView32");
    if (kind == "listview") return is(u"SysListView32");
    return false;
}

const std::vector<Stack>& knownStacks() {
    // Built once, on the first call, and shared by every later caller. It has one stack for
    // template 408 with four sets; any control in one set may overlap any control in another.
    static const std::vector<Stack> stacks = {
        {408,
         {{1362, 1371, 1359, 1372, 1360, 1378, 1379, 1481, 1480, 1373, 1361},
          {1369, 1370, 1363},
          {5007, 5008, 5009, 5010},
          {5011, 5023, 5024, 5012, 5013, 5014, 5015, 5016, 5017, 5027, 5018, 5019, 5020, 5021, 5022,
           5028, 5029, 5025, 5026}},
         "the layout's own settings: choosing pages per sheet, repeat, poster or booklet shows "
         "that layout's set in the middle of the dialog and hides the others"},
    };
    return stacks;
}

namespace {

// The edges are inclusive, so a rectangle equal to `outer` counts as inside it.
bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

// Order of `a` and `b` does not matter. If an id appears in several sets of one stack, the last
// set wins. When both ids fall in the same set, or either is absent, the search moves on to the
// template's other stacks.
bool shownInTurn(const std::vector<Stack>& stacks, int dialog, int a, int b) {
    for (const Stack& s : stacks) {
        if (s.dialog != dialog) continue;
        int inA = -1, inB = -1;
        for (size_t k = 0; k < s.sets.size(); ++k)
            for (int id : s.sets[k]) {
                if (id == a) inA = (int)k;
                if (id == b) inB = (int)k;
            }
        if (inA >= 0 && inB >= 0 && inA != inB) return true;
    }
    return false;
}

namespace {

// The layout of the made dialog: every control inside it, none covering another,
// labels beside what they name, and each expected control there once, of its kind.
void checkMade(HWND d, const std::string& where, int dialog,
               const std::vector<Expectation>& expected, const std::vector<Stack>& stacks,
               std::vector<std::string>& problems) {
    // count tells how many children share one id. cls and style come from the last such child, and
    // they are only used when count is 1.
    struct Seen {
        int count = 0;
        std::u16string cls;
        DWORD style = 0;
    };
    std::map<int, Seen> seen;
    const std::vector<made::Child> placed = made::childrenOf(d);
    for (const made::Child& c : placed) {
        Seen& s = seen[c.id];
        ++s.count;
        s.cls = c.cls;
        s.style = c.style;
    }
    RECT client{};
    // A client rectangle always has left and top at 0, which is why control edges are tested
    // against 0 below.
    GetClientRect(d, &client);
    // Every control, shown now or by a handler later, lies inside the dialog,
    // and none covers another: a group box or frame may hold others whole,
    // and controls shown in turn may share a place.
    for (size_t i = 0; i < placed.size(); ++i) {
        const RECT& a = placed[i].r;
        if (a.left < 0 || a.top < 0 || a.right > client.right || a.bottom > client.bottom)
            problems.push_back(where + " control " + num(placed[i].id) + ": outside the dialog");
        // Each unordered pair is tested once, and the finding names the later control as covering
        // the earlier one.
        for (size_t j = 0; j < i; ++j) {
            const RECT& b = placed[j].r;
            // The comparisons are strict, so controls that only share an edge do not overlap. For
            // example, with a.right 10 and b.left 10, the test 10 < 10 fails and nothing is
            // reported.
            if (!(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom))
                continue;
            if ((made::holdsOthers(placed[i]) && inside(b, a)) ||
                (made::holdsOthers(placed[j]) && inside(a, b)))
                continue;
            if (shownInTurn(stacks, dialog, placed[i].id, placed[j].id)) continue;
            problems.push_back(where + " control " + num(placed[i].id) + ": covers control " +
                               num(placed[j].id));
        }
    }
    // A label stands directly left of or above the control it names, nearer
    // to it than to any other.
    for (const Expectation& e : expected) {
        // Only label expectations for this template are checked; a labels value of 0 means the
        // control names nothing.
        if (e.dialog != dialog || !e.labels) continue;
        auto at = std::find_if(placed.begin(), placed.end(),
                               [&](const made::Child& c) { return c.id == e.id; });
        if (at == placed.end() || seen[e.labels].count == 0) continue; // reported as missing
        // The result is an index into `placed`, or negative when besideOf finds nothing. The
        // predicate tells besideOf which ids are shown in turn with the named control.
        int beside = made::besideOf(d, placed, (size_t)(at - placed.begin()),
                                    [&](int id) { return shownInTurn(stacks, dialog, e.id, id); });
        if (beside < 0 || placed[(size_t)beside].id != e.labels)
            problems.push_back(where + " control " + num(e.id) +
                               ": not directly left of or above " + num(e.labels) +
                               (beside < 0 ? std::string(", beside no control")
                                           : ", but beside " + num(placed[(size_t)beside].id)));
    }
    // Each expectation gets at most one finding, chosen in this order: missing, then duplicated,
    // then wrong kind.
    for (const Expectation& e : expected) {
        if (e.dialog != dialog) continue;
        std::string what = where + " control " + num(e.id);
        auto it = seen.find(e.id);
        if (it == seen.end())
            problems.push_back(what + ": missing");
        else if (it->second.count > 1)
            problems.push_back(what + ": held " + num(it->second.count) + " times");
        else if (!fitsKind(e.kind, it->second.cls, it->second.style))
            problems.push_back(what + ": " + narrow(it->second.cls) + " does not fit a " + e.kind);
    }
}

std::vector<std::string> checkMadeIn(const made::Make& make, int dialog,
                                     const std::vector<Expectation>& expected,
                                     const std::vector<Stack>& stacks) {
    // inHost supplies the created dialog and the `where` prefix for findings; checkMade only
    // appends to the list it is handed.
    return made::inHost(make, dialog,
                        [&](HWND d, const std::string& where, std::vector<std::string>& problems) {
                            checkMade(d, where, dialog, expected, stacks, problems);
                        });
}

} // namespace

std::vector<std::string> checkTemplate(const void* data, int dialog,
                                       const std::vector<Expectation>& expected,
                                       const std::vector<Stack>& stacks) {
    // The template comes from memory here, and the caller's stacks are used instead of the known
    // ones.
    return checkMadeIn(made::fromTemplate(data), dialog, expected, stacks);
}

std::vector<std::string> checkTemplates(HMODULE module, const std::vector<Expectation>& expected) {
    std::vector<std::string> problems;
    // The map serves as an ordered set, so each template named by the expectations is checked
    // once, in ascending id order.
    std::map<int, bool> dialogs;
    for (const Expectation& e : expected)
        dialogs[e.dialog] = true;
    for (const auto& entry : dialogs) {
        const int dialog = entry.first;
        // A template absent from the module gives a single finding, and its expectations are then
        // not checked at all.
        if (!FindResourceW(module, MAKEINTRESOURCEW(dialog), RT_DIALOG)) {
            problems.push_back("template " + num(dialog) + ": missing");
            continue;
        }
        for (std::string& p :
             checkMadeIn(made::fromModule(module, dialog), dialog, expected, knownStacks()))
            problems.push_back(std::move(p));
    }
    return problems;
}

// For example, "%d of %1!s!%%" gives "%d" and "%1!s!", and the "%%" is skipped. A lone "%" at the
// end of the text is returned as "%".
std::vector<std::string> directivesOf(const std::u16string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        // Up to and including the conversion letter (s, d, u, x, ...), or a
        // positional "%1!s!" whole.
        size_t j = i + 1;
        if (j < text.size() && text[j] >= u'1' && text[j] <= u'9') {
            size_t bang = text.find(u'!', j);
            size_t close = bang == std::u16string::npos ? bang : text.find(u'!', bang + 1);
            // Without a closing '!', j stays on the digit, so "%1 items" yields just "%1".
            j = close == std::u16string::npos ? j : close;
        } else {
            // Skips flags, width and precision until an ASCII letter; for example, "%-5.2f" stops
            // at 'f'. If no letter follows, the rest of the text becomes the directive.
            while (j < text.size() &&
                   !((text[j] >= u'a' && text[j] <= u'z') || (text[j] >= u'A' && text[j] <= u'Z')))
                ++j;
            // Moves past length prefixes to the conversion letter: "%ld" ends at 'd', and "%lld"
            // ends there too.
            while (j + 1 < text.size() && (text[j] == u'l' || text[j] == u'h'))
                ++j;
        }
        out.push_back(narrow(text.substr(i, j - i + 1)));
        i = j;
    }
    return out;
}

std::vector<std::string> checkFormats(HMODULE module, const std::vector<FormatRule>& rules) {
    std::vector<std::string> problems;
    for (const FormatRule& r : rules) {
        const WCHAR* text = nullptr;
        // With a buffer size of 0, LoadStringW stores a read-only pointer to the resource text and
        // returns its length. The text is not NUL-terminated, hence the explicit length below. An
        // empty string returns 0 and counts as missing.
        int n = LoadStringW(module, r.id, (LPWSTR)&text, 0);
        if (n <= 0) {
            problems.push_back("string " + num(r.id) + ": missing");
            continue;
        }
        std::vector<std::string> got = directivesOf(std::u16string(text, (size_t)n));
        // The directives must match exactly in count, order and spelling.
        if (got != r.directives) {
            std::string list;
            for (const std::string& g : got)
                list += " " + g;
            problems.push_back("string " + num(r.id) + ": directives" +
                               (list.empty() ? " none" : list) + " are not its caller's");
        }
    }
    return problems;
}

std::vector<std::string> checkStrings(HMODULE module, const std::vector<IdRange>& ranges) {
    std::vector<std::string> problems;
    // Both ends are inclusive; a range with first greater than last checks nothing.
    for (const IdRange& r : ranges)
        for (UINT id = r.first; id <= r.last; ++id) {
            const WCHAR* text = nullptr;
            if (LoadStringW(module, id, (LPWSTR)&text, 0) <= 0)
                problems.push_back("string " + num(id) + ": missing");
        }
    return problems;
}

std::string checkRecord(Record kind, const BYTE* data, size_t size) {
    // 0 can stand for "not found" because every search starts at offset 26 or later, so a real NUL
    // is never at offset 0.
    auto terminated = [&](size_t from) -> size_t { // the NUL's offset, or 0
        for (size_t i = from; i < size; ++i)
            if (!data[i]) return i;
        return 0;
    };
    switch (kind) {
    case Record::Stamp: {
        if (size < 24) return "shorter than its fields";
        size_t face = terminated(24);
        if (!face) return "face name not terminated";
        // The text is searched from two bytes past the face's NUL. If that point is the very end,
        // there is nothing to search, and the text counts as unterminated.
        if (face + 2 > size || !terminated(face + 2)) return "text not terminated";
        return "";
    }
    case Record::LogFont:
        if (size < 28) return "shorter than its fields";
        // Searches from offset 26 in two-byte steps for a zero u16, so only a wide NUL aligned
        // with offset 26 ends the face. For example, at size 28 the only candidate is bytes 26 and
        // 27.
        for (size_t i = 26; i + 1 < size; i += 2)
            if (!data[i] && !data[i + 1]) return "";
        return "face name not terminated";
    case Record::Ascent:
        if (size != 4) return "not two u16";
        // The divisor is the second u16, bytes 2 and 3.
        if (!data[2] && !data[3]) return "divisor 0";
        return "";
    }
    // Reached only for a value outside the three enumerators.
    return "unknown record";
}

std::vector<std::string> checkCustom(HMODULE module) {
    std::vector<std::string> problems;
    auto check = [&](const WCHAR* type, const WCHAR* name, Record kind, const std::string& what) {
        HRSRC r = FindResourceW(module, name, type);
        // A failure at any step, whether find, load or lock, leaves data null and is reported as
        // missing.
        const BYTE* data =
            r ? static_cast<const BYTE*>(LockResource(LoadResource(module, r))) : nullptr;
        if (!data) {
            problems.push_back(what + ": missing");
            return false;
        }
        std::string p = checkRecord(kind, data, SizeofResource(module, r));
        if (!p.empty()) problems.push_back(what + ": " + p);
        return true;
    };
    // Stamp 256 is checked unconditionally, so its absence is a finding.
    check(u"RCWM", MAKEINTRESOURCEW(256), Record::Stamp, "RCWM 256");
    for (WORD id = 257; id <= 275; ++id) {
        // The stamps 257 to 275 are checked only up to the first gap; stamps after a gap are never
        // looked at.
        if (!FindResourceW(module, MAKEINTRESOURCEW(id), u"RCWM")) break;
        check(u"RCWM", MAKEINTRESOURCEW(id), Record::Stamp, "RCWM " + num(id));
    }
    // The name "#5000" is the string form of integer id 5000.
    check(u"UILOGFONT", u"#5000", Record::LogFont, "UILOGFONT #5000");
    check(u"UIASCENTPARAM", u"#5001", Record::Ascent, "UIASCENTPARAM #5001");
    return problems;
}

} // namespace reslint
