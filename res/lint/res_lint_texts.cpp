// The lint of the texts beside bound controls: what a person reads beside a
// control names the setting the control sets, in the model's words.
#include "res_lint.h"
#include "res_lint_made.h"

#include "win/user32.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace reslint {

// Each entry pairs a dialog and a control whose text both passes skip, with the reason; the list
// is built once on the first call and the same object is returned every time.
const std::vector<TextException>& knownTextExceptions() {
    static const std::vector<TextException> list = {
        {506, 1311,
         "the colour balance for all objects alike: a field of the settings the model does not "
         "list as a setting of its own"},
        {506, 1317, "the colour balance by object: the same field as 1311"},
        {501, 1298,
         "the label of the setting chosen in the list above it, one of twelve: the page writes "
         "the chosen setting's name into it"},
        {501, 1299, "the job's user name: a text field the model does not list"},
        {501, 1497, "the job's host name: a text field the model does not list"},
        {503, 1050,
         "the heading of the list of installed options: each line of the list names its own "
         "option"},
        {505, 1801,
         "shows every document type in the list beside it, as its row does; the model's name "
         "of the switch (\"Thin Line Enhancement\") is printed on the test page, whose bytes "
         "stay as they are"},
    };
    return list;
}

std::vector<std::string> namingWords(const std::string& text) {
    // Dropped from texts and names alike before matching, so they count neither for nor against a
    // match.
    static const std::set<std::string> small = {"a",   "an",  "and", "as",  "at", "by",
                                                "for", "in",  "is",  "it",  "of", "on",
                                                "or",  "per", "so",  "the", "to", "with"};
    std::vector<std::string> out;
    std::string word;
    auto end = [&] {
        // A word longer than three letters ending in a single s loses it, so "settings" meets
        // "setting" while "class" and "bus" stay whole; small words and repeats are then dropped,
        // first appearances kept in order.
        if (word.size() > 3 && word.back() == 's' && word[word.size() - 2] != 's') word.pop_back();
        if (!word.empty() && !small.count(word) &&
            std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(word);
        word.clear();
    };
    for (char c : text) {
        // Mnemonic ampersands are skipped without ending the word, so "&Zoom" reads as "zoom".
        if (c == '&') continue;
        // Bytes from 0x80 up are kept as they are, not lowered, so a UTF-8 letter stays inside its
        // word; any other character ends the word, so "Pages per sheet:" yields page and sheet.
        if (std::isalnum((unsigned char)c) || (unsigned char)c >= 0x80)
            word.push_back((char)std::tolower((unsigned char)c));
        else
            end();
    }
    // Flushes the last word, which no separator followed.
    end();
    return out;
}

namespace {

std::string num(long v) {
    return std::to_string(v);
}

// How well a text names a name: the share of the name's words it holds.
double match(const std::vector<std::string>& text, const std::string& name) {
    std::vector<std::string> words = namingWords(name);
    // A name with no naming words matches nothing.
    if (words.empty()) return 0;
    int shared = 0;
    for (const std::string& w : words)
        shared += std::find(text.begin(), text.end(), w) != text.end();
    // For example the text words page and sheet against "Sheet type" share one of two words,
    // giving 0.5.
    return (double)shared / (double)words.size();
}

// A text against the names it should say and those it should not: empty
// when it names one of its own at least as well as any other.
std::string judge(const std::string& text, const std::vector<std::string>& own,
                  const std::vector<std::string>& others) {
    std::vector<std::string> words = namingWords(text);
    // Starting below zero makes the first own name the pick even when it matches nothing, so
    // ownName is set whenever own is not empty, which both callers ensure; ties keep the earlier
    // name.
    double best = -1;
    std::string ownName;
    for (const std::string& n : own)
        if (match(words, n) > best) {
            best = match(words, n);
            ownName = n;
        }
    // A best of 0 means no own name shares a word; the message names the first own name, since
    // later ones tied at 0 do not replace it.
    if (best == 0) return "shares no word with \"" + ownName + "\"";
    // Another name wins only by matching strictly better; an equal match is no problem.
    for (const std::string& n : others)
        if (match(words, n) > best)
            return "names \"" + n + "\" better than its own \"" + ownName + "\"";
    return "";
}

void checkMadeTexts(HWND d, const std::string& where, int dialog, const std::vector<TextRow>& rows,
                    const std::map<int, SettingNames>& model,
                    const std::vector<TextException>& exceptions,
                    std::vector<std::string>& problems) {
    const std::vector<made::Child> kids = made::childrenOf(d);
    // Linear search; the first child with that id, or null when the made dialog holds none.
    auto child = [&](int id) -> const made::Child* {
        for (const made::Child& k : kids)
            if (k.id == id) return &k;
        return nullptr;
    };
    auto excepted = [&](int id) {
        return std::any_of(exceptions.begin(), exceptions.end(), [&](const TextException& x) {
            return x.dialog == dialog && x.control == id;
        });
    };
    std::vector<const TextRow*> mine;
    for (const TextRow& r : rows)
        if (r.dialog == dialog && child(r.control)) mine.push_back(&r);
    // The setting names of the template's rows other than `row`'s.
    auto othersThan = [&](const TextRow& row) {
        std::vector<std::string> out;
        for (const TextRow* r : mine)
            for (int s : r->settings) {
                auto m = model.find(s);
                // Settings the model lacks and settings the row itself carries are skipped; each
                // name is kept once.
                if (m == model.end() ||
                    std::find(row.settings.begin(), row.settings.end(), s) != row.settings.end())
                    continue;
                if (std::find(out.begin(), out.end(), m->second.name) == out.end())
                    out.push_back(m->second.name);
            }
        return out;
    };
    // The names a row's text says: its settings', or a radio's item's.
    auto namesOf = [&](const TextRow& row, std::vector<std::string>& own,
                       std::vector<std::string>& others) {
        for (int s : row.settings) {
            auto m = model.find(s);
            if (m == model.end()) continue;
            // An item below zero means the row names its settings; otherwise it names one item of
            // each setting and the other items of those settings are its rivals, while an item
            // past the end adds nothing.
            if (row.item < 0) {
                own.push_back(m->second.name);
            } else if ((size_t)row.item < m->second.items.size()) {
                own.push_back(m->second.items[(size_t)row.item]);
                for (size_t k = 0; k < m->second.items.size(); ++k)
                    if ((int)k != row.item) others.push_back(m->second.items[k]);
            }
        }
        // Only setting rows take other rows' names as rivals; an item row's rivals are its own
        // settings' other items.
        if (row.item < 0) others = othersThan(row);
    };
    std::set<int> judged;
    for (const TextRow* r : mine) {
        // A text id of zero means the row has no text control.
        const made::Child* text = r->text ? child(r->text) : nullptr;
        if (!text || excepted(r->text)) continue;
        // Recorded so the label pass below does not judge the same control's wording a second
        // time.
        judged.insert(r->text);
        std::string what =
            where + " control " + num(r->text) + " \"" + made::utf8(text->text) + "\"";
        std::vector<std::string> own, others;
        namesOf(*r, own, others);
        // Every setting missing from the model, or an item out of range for all of them, leaves
        // own empty.
        if (own.empty()) {
            std::string settings;
            for (int s : r->settings)
                settings += (settings.empty() ? "" : ", ") + num(s);
            // For example a row of settings 12 and 15 with item 2, neither found, gives "the model
            // names no item 2 of 12, 15".
            problems.push_back(what + ": the model names no " +
                               (r->item < 0 ? "setting " : "item " + num(r->item) + " of ") +
                               settings);
            continue;
        }
        std::string verdict = judge(made::utf8(text->text), own, others);
        if (!verdict.empty()) problems.push_back(what + ": " + verdict);
    }
    // A label names the control beside it; beside a row's, the row's setting.
    for (size_t i = 0; i < kids.size(); ++i) {
        if (!made::isLabel(kids[i]) || excepted(kids[i].id)) continue;
        std::string what =
            where + " control " + num(kids[i].id) + " \"" + made::utf8(kids[i].text) + "\"";
        // Controls that shownInTurn reports for this label in this dialog are not candidates.
        int beside = made::besideOf(
            d, kids, i, [&](int id) { return shownInTurn(knownStacks(), dialog, kids[i].id, id); });
        // Nothing beside, another label beside or a push button beside is a problem for every
        // label.
        if (beside < 0 || made::isLabel(kids[(size_t)beside]) ||
            made::isPushButton(kids[(size_t)beside])) {
            problems.push_back(what + ": a label beside no control it could name");
            continue;
        }
        // Placement is checked for every label, wording only for labels not already judged as a
        // row's text.
        if (judged.count(kids[i].id)) continue;
        for (const TextRow* r : mine) {
            // Only the first row bound to the control beside the label is used; with no such row
            // nothing is said.
            if (r->control != kids[(size_t)beside].id) continue;
            std::vector<std::string> own;
            for (int s : r->settings)
                if (auto m = model.find(s); m != model.end()) own.push_back(m->second.name);
            if (own.empty()) break; // a field the model does not name: nothing to say it by
            std::string verdict = judge(made::utf8(kids[i].text), own, othersThan(*r));
            if (!verdict.empty())
                problems.push_back(what + " beside control " + num(r->control) + ": " + verdict);
            break;
        }
    }
}

std::vector<std::string> checkTextsIn(const made::Make& make, int dialog,
                                      const std::vector<TextRow>& rows,
                                      const std::map<int, SettingNames>& model,
                                      const std::vector<TextException>& exceptions) {
    // Makes the dialog in its host and runs the text checks on it; problems come back in the order
    // found.
    return made::inHost(make, dialog,
                        [&](HWND d, const std::string& where, std::vector<std::string>& problems) {
                            checkMadeTexts(d, where, dialog, rows, model, exceptions, problems);
                        });
}

} // namespace

std::vector<std::string> checkTexts(const void* data, int dialog, const std::vector<TextRow>& rows,
                                    const std::map<int, SettingNames>& model,
                                    const std::vector<TextException>& exceptions) {
    // The template is read from memory, so data must stay valid through the call.
    return checkTextsIn(made::fromTemplate(data), dialog, rows, model, exceptions);
}

std::vector<std::string> checkTexts(HMODULE module, int dialog, const std::vector<TextRow>& rows,
                                    const std::map<int, SettingNames>& model,
                                    const std::vector<TextException>& exceptions) {
    // The template is loaded from the module by the same id the problems are named by.
    return checkTextsIn(made::fromModule(module, dialog), dialog, rows, model, exceptions);
}

} // namespace reslint
