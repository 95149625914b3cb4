// The resource library's generator: reads the dialog descriptions (one
// .dlg file per template) and writes them as DLGTEMPLATEEX bytes into a
// header that the library's resource table includes.
//
// A description is one line per item; '#' starts a comment:
//   dialog <id> page|child "<caption>"
//   font <points> "<face>" <charset>           (optional)
//   size <cx> <cy>                             (optional)
//   <kind> <id> ["<text>"] [group] [hidden] [at <x> <y> [<cx> <cy>]]
// Kinds: own layout pic icon static label help edit roedit combo ecombo list tlist
// plist radio push defpush odpush check groupbox scroll spin tree listview. A control
// placed "at" a point (in dialog units) takes its kind's size unless it names
// one; the others the generator lays out in columns, each kind at its own
// size, so that none leaves the dialog and none covers another. A dialog
// without a "size" line is as large as its controls need. Id -1 is a control
// no code asks for: a group box, or a label of a control whose row has none.
//
// With --broken, template 505 claims more controls than it holds (for the
// broken variant of the library); with --charset N every dialog's font takes
// character set N (tests make a Japanese copy of a dialog so).
#include "internal/standin_dlg_template.h"
#include "win/gdi32.h"
#include "win/user32.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Kind {
    uint16_t cls = 0;
    const char16_t* name = nullptr; // a class by name when set
    uint32_t style = 0;
    int16_t cx = 0, cy = 0, rowHeight = 0; // rowHeight: the space taken in its column
};

const std::map<std::string, Kind>& kinds() {
    static const std::map<std::string, Kind> k = {
        {"own", {dlgt::kStatic, nullptr, SS_LEFT, 120, 60, 64}},
        // The page-layout picture: an owner-painted static tall enough for
        // the sketch of two sheets, 210 x 127 pixels in the dialogs' font.
        {"layout", {dlgt::kStatic, nullptr, SS_LEFT, 120, 78, 82}},
        {"pic", {dlgt::kStatic, nullptr, SS_BITMAP, 120, 48, 52}},
        {"icon", {dlgt::kStatic, nullptr, SS_ICON, 20, 20, 24}},
        {"static", {dlgt::kStatic, nullptr, SS_LEFT, 120, 10, 12}},
        {"label", {dlgt::kStatic, nullptr, SS_LEFT, 120, 10, 12}},
        {"help", {dlgt::kStatic, nullptr, SS_LEFT, 120, 30, 34}},
        {"edit", {dlgt::kEdit, nullptr, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 120, 12, 16}},
        {"roedit",
         {dlgt::kEdit, nullptr, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 120, 12,
          16}},
        // A combo's height is its dropped list; its closed field is 14 high.
        {"combo",
         {dlgt::kComboBox, nullptr,
          CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 120, 80,
          18}},
        {"ecombo",
         {dlgt::kComboBox, nullptr, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 120,
          80, 18}},
        {"list",
         {dlgt::kListBox, nullptr,
          LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT | WS_VSCROLL |
              WS_BORDER | WS_TABSTOP,
          120, 56, 60}},
        {"tlist",
         {dlgt::kListBox, nullptr,
          LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT |
              LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
          140, 64, 68}},
        // A list the dialog fills with tabbed text lines and draws itself.
        {"plist",
         {dlgt::kListBox, nullptr,
          LBS_NOTIFY | LBS_HASSTRINGS | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 160,
          64, 68}},
        {"radio", {dlgt::kButton, nullptr, BS_AUTORADIOBUTTON, 120, 10, 12}},
        {"push", {dlgt::kButton, nullptr, BS_PUSHBUTTON | WS_TABSTOP, 60, 14, 18}},
        {"defpush", {dlgt::kButton, nullptr, BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 14, 18}},
        {"odpush", {dlgt::kButton, nullptr, BS_OWNERDRAW | WS_TABSTOP, 60, 14, 18}},
        {"check", {dlgt::kButton, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP, 120, 10, 12}},
        // A frame round related settings, its title on its top edge.
        {"groupbox", {dlgt::kButton, nullptr, BS_GROUPBOX, 120, 40, 44}},
        {"scroll", {dlgt::kScrollBar, nullptr, SBS_HORZ | WS_TABSTOP, 120, 10, 12}},
        {"spin", {0, u"msctls_updown32", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 10, 12, 16}},
        {"tree",
         {0, u"SysTreeView32", TVS_HASLINES | TVS_HASBUTTONS | WS_BORDER | WS_TABSTOP, 140, 80,
          84}},
        {"listview",
         {0, u"SysListView32", LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 140, 60, 64}},
    };
    return k;
}

std::u16string widen(const std::string& s) {
    // The descriptions are UTF-8; the texts are UTF-16.
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        for (int j = 1; j < n && i + j < s.size(); ++j)
            cp = (cp << 6) | ((unsigned char)s[i + j] & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back((char16_t)(0xD800 + (cp >> 10)));
            out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back((char16_t)cp);
        }
    }
    return out;
}

// Splits a line into words and "quoted texts".
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            std::string quoted(1, '"');
            quoted.append(line, i + 1, end - i - 1);
            out.push_back(std::move(quoted));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

struct Parsed {
    int id = 0;
    dlgt::Dialog dialog;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

constexpr int16_t kMargin = 7, kColumnGap = 10, kColumnHeight = 196;

Parsed readDialog(const std::string& file) {
    std::ifstream in(file);
    if (!in) fail(file, 0, "cannot read");
    Parsed p;
    p.dialog.face = u"MS Shell Dlg";
    p.dialog.pointSize = 8;
    p.dialog.charSet = DEFAULT_CHARSET;
    int16_t x = kMargin, y = kMargin, columnWidth = 0, right = 0, bottom = 0;
    int16_t fixedCx = 0, fixedCy = 0;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        size_t hash = line.find('#');
        if (hash != std::string::npos && line.find('"') > hash) line.resize(hash);
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "dialog") {
            if (w.size() != 4 || w[3][0] != '"')
                fail(file, n, "dialog <id> page|child \"caption\"");
            p.id = std::stoi(w[1]);
            p.dialog.title = widen(w[3].substr(1));
            if (w[2] == "page")
                p.dialog.style = WS_CHILD | DS_CONTROL | DS_3DLOOK | WS_CAPTION;
            else if (w[2] == "child")
                p.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
            else
                fail(file, n, "a dialog is a page or a child");
            continue;
        }
        if (w[0] == "size") {
            if (w.size() != 3) fail(file, n, "size <cx> <cy>");
            fixedCx = (int16_t)std::stoi(w[1]);
            fixedCy = (int16_t)std::stoi(w[2]);
            continue;
        }
        if (w[0] == "font") {
            if (w.size() != 4 || w[2][0] != '"') fail(file, n, "font <points> \"face\" <charset>");
            p.dialog.pointSize = (uint16_t)std::stoi(w[1]);
            p.dialog.face = widen(w[2].substr(1));
            p.dialog.charSet = (uint8_t)std::stoi(w[3]);
            continue;
        }
        auto k = kinds().find(w[0]);
        if (k == kinds().end() || w.size() < 2) fail(file, n, "unknown kind " + w[0]);
        dlgt::Control c;
        c.id = (uint32_t)std::stoul(w[1]);
        c.cls = k->second.name ? dlgt::NameOrId::text(k->second.name)
                               : dlgt::NameOrId::number(k->second.cls);
        c.style = WS_CHILD | WS_VISIBLE | k->second.style;
        c.cx = k->second.cx;
        c.cy = k->second.cy;
        bool placed = false;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "at") {
                size_t args = w.size() - i - 1;
                if (args != 2 && args != 4) fail(file, n, "at <x> <y> [<cx> <cy>] ends the line");
                c.x = (int16_t)std::stoi(w[i + 1]);
                c.y = (int16_t)std::stoi(w[i + 2]);
                if (args == 4) {
                    c.cx = (int16_t)std::stoi(w[i + 3]);
                    c.cy = (int16_t)std::stoi(w[i + 4]);
                }
                placed = true;
                break;
            }
            if (w[i][0] == '"')
                c.title = dlgt::NameOrId::text(widen(w[i].substr(1)));
            else if (w[i] == "group")
                c.style |= WS_GROUP | WS_TABSTOP;
            else if (w[i] == "hidden")
                c.style &= ~WS_VISIBLE;
            else
                fail(file, n, "unknown word " + w[i]);
        }
        int16_t shown = c.cy;
        if (!placed) {
            if (y + k->second.rowHeight > kColumnHeight + kMargin && y > kMargin) {
                x = (int16_t)(x + columnWidth + kColumnGap);
                y = kMargin;
                columnWidth = 0;
            }
            c.x = x;
            c.y = y;
            shown = std::min(k->second.cy, (int16_t)(k->second.rowHeight - 2));
            y = (int16_t)(y + k->second.rowHeight);
            columnWidth = std::max(columnWidth, c.cx);
        } else if (k->second.cls == dlgt::kComboBox) {
            shown = 14; // the closed field; the dropped list may reach further
        }
        right = std::max(right, (int16_t)(c.x + c.cx));
        bottom = std::max(bottom, (int16_t)(c.y + shown));
        p.dialog.controls.push_back(std::move(c));
    }
    if (!p.id) fail(file, 0, "no dialog line");
    p.dialog.cx = (int16_t)(right + kMargin);
    p.dialog.cy = (int16_t)(bottom + kMargin);
    if (fixedCx) {
        p.dialog.cx = fixedCx;
        p.dialog.cy = fixedCy;
    } else {
        // A combo's dropped list may reach past the bottom; the dialog holds it.
        for (const dlgt::Control& c : p.dialog.controls)
            p.dialog.cy = std::max(p.dialog.cy, (int16_t)(c.y + c.cy + 2));
    }
    return p;
}

void writeArray(std::ostream& out, const std::string& name, const std::vector<uint8_t>& b) {
    out << "alignas(8) constexpr BYTE " << name << "[] = {";
    for (size_t i = 0; i < b.size(); ++i) {
        if (i % 20 == 0) out << "\n   ";
        out << " " << (unsigned)b[i] << ",";
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: res_gen [--broken] [--charset N] <out.h> <dialog.dlg>...\n";
        return 2;
    }
    int a = 1;
    const bool broken = std::string(argv[a]) == "--broken";
    if (broken) ++a;
    int charSet = -1;
    if (a + 1 < argc && std::string(argv[a]) == "--charset") {
        charSet = std::stoi(argv[a + 1]);
        a += 2;
    }
    std::string outName = argv[a++];
    std::ostringstream out;
    out << "// Written by res_gen from res/dialogs/*.dlg; do not edit.\n#pragma once\n\n";
    std::ostringstream entries;
    std::map<int, std::string> seen;
    for (; a < argc; ++a) {
        Parsed p = readDialog(argv[a]);
        if (charSet >= 0) p.dialog.charSet = (uint8_t)charSet;
        if (seen.count(p.id)) fail(argv[a], 0, "template id also in " + seen[p.id]);
        seen[p.id] = argv[a];
        std::vector<uint8_t> bytes = dlgt::writeEx(p.dialog);
        if (bytes.empty()) fail(argv[a], 0, "does not fit the template layout");
        if (broken && p.id == 505) {
            // The count word follows the signature, help id, extended style and style.
            uint16_t count = (uint16_t)(p.dialog.controls.size() + 3);
            bytes[16] = (uint8_t)count;
            bytes[17] = (uint8_t)(count >> 8);
        }
        std::string name = "kDialog" + std::to_string(p.id);
        writeArray(out, name, bytes);
        entries << "    {QOVA_RES_ID(5), QOVA_RES_ID(" << p.id << "), " << name << ", sizeof "
                << name << "}, \\\n";
    }
    out << "\n#define QOVA_RES_DIALOGS \\\n" << entries.str() << "\n";
    std::string text = out.str();
    // Written only when changed, so that an unchanged description rebuilds nothing.
    std::ifstream old(outName);
    std::stringstream had;
    had << old.rdbuf();
    if (had.str() == text) return 0;
    std::ofstream f(outName);
    f << text;
    return f ? 0 : 1;
}
