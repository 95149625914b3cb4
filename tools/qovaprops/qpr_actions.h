// What qovaprops does as the user: actions read from the command line or a
// script file, each checked before the sheet opens.
#pragma once

#include <string>
#include <vector>

namespace qprops {

enum class Verb {
    kPage,
    kClick,
    kDoubleClick,
    kSelect,
    kType,
    kKey,
    kSpin,
    kScroll,
    kAnswer,
    kList,
    kSnap,
    kOk,
    kApply,
    kCancel,
};

struct Action {
    Verb verb = Verb::kList;
    int id = 0;             // the control of click, dblclick, select, type, key, spin, scroll
    bool hasNumber = false; // page N, select INDEX, dblclick INDEX, scroll POS
    long number = 0;        // page N (from 1), an item's index (from 0), spin's steps
    int code = 0;           // key: the virtual key; scroll: SB_*; answer: the ID* button
    bool shift = false;     // key SHIFT+...
    std::string text;       // page TITLE, select TEXT, type TEXT, snap NAME
    std::string words;      // as given, for messages
    unsigned line = 0;      // of the script file; 0 for the command line
};

// The longest line a script may have, in bytes, and the largest script.
constexpr size_t kScriptLineMost = 4096;
constexpr size_t kScriptBytesMost = 1u << 20;

// The command line's words after the options, one action after another; an
// action's optional number (dblclick INDEX, scroll POS) is taken when the
// next word is a number. False with a message naming the bad action.
bool parseWords(const std::vector<std::string>& words, std::vector<Action>& out,
                std::string& error);

// A script: one action a line, its words separated by blanks, the text of
// page, select, type and snap running to the end of the line; blank lines
// and lines starting with '#' are skipped. False with a message that gives
// the line's number. Blanks at a line's end are dropped, except from the
// text of type.
bool parseScript(const std::string& text, std::vector<Action>& out, std::string& error);

// The verb's word, as the actions are written.
const char* verbName(Verb verb);

// The name of a virtual key as `key` takes it, for messages.
std::string keyName(int code, bool shift);

} // namespace qprops
