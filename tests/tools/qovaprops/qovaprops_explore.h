// What qovaprops shows of qovaui's own sheets, found as a user finds it:
// the windows `list` prints, the templates they come from, and a prober
// that runs qovaprops once for each page and each button of a sheet and of
// every child it opens, so a new page or opener is found too. The walk and
// the gallery both explore the sheets through it.
#pragma once

#include "qovaprops_run.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/advapi32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qwalk {

namespace fs = std::filesystem;
using qt::PropsRun;
using qt::QovapropsRun;

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- What `list` prints ----

struct Control {
    int id = 0;
    std::string cls, kind, text; // kind: a button's "(push button)" without brackets
    bool visible = false, enabled = false;
};

// One window as `list` printed it.
struct Listed {
    std::string kind; // "sheet", "dialog", "message box", ...
    std::string caption;
    int templateId = 0;
    std::vector<std::string> pages;
    int current = -1; // a sheet's current page, from 0
    std::vector<Control> controls;
    // The ids of the template's controls: the change markers a page puts
    // round its buttons at run time have none.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Control& c : controls)
            if (c.id) out.push_back(c.id);
        return out;
    }
};

// The quoted text after `key` in `line`, escapes kept.
inline std::string quotedAfter(const std::string& line, const std::string& key) {
    size_t at = line.find(key + "\"");
    if (at == std::string::npos) return {};
    at += key.size() + 1;
    std::string out;
    for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) out += line[at++];
        out += line[at];
    }
    return out;
}

inline Control controlOf(const std::string& line) {
    Control c;
    std::istringstream words(line.substr(8)); // after "control "
    std::string visible, enabled;
    words >> c.id >> c.cls >> visible >> enabled;
    c.visible = visible == "visible";
    c.enabled = enabled == "enabled";
    const size_t open = line.find(" ("), close = line.find(") text ");
    if (c.cls == "Button" && open != std::string::npos && close != std::string::npos)
        c.kind = line.substr(open + 2, close - open - 2);
    c.text = quotedAfter(line, " text ");
    return c;
}

// The windows listed in `out`, in order.
inline std::vector<Listed> listings(const std::string& out) {
    std::vector<Listed> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        for (const char* kind : {"sheet", "dialog", "message box", "colour dialog", "file dialog"})
            if (line.rfind(std::string(kind) + " \"", 0) == 0) {
                found.emplace_back();
                found.back().kind = kind;
                found.back().caption = quotedAfter(line, kind + std::string(" "));
                const size_t t = line.rfind(" template ");
                if (found.back().kind == "dialog" && t != std::string::npos)
                    found.back().templateId = std::stoi(line.substr(t + 10));
            }
        if (found.empty()) continue;
        Listed& w = found.back();
        if (line.rfind("  page ", 0) == 0) {
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " *") == 0)
                w.current = (int)w.pages.size();
            w.pages.push_back(quotedAfter(line, std::to_string(w.pages.size() + 1) + " "));
        } else if (line.rfind("control ", 0) == 0) {
            w.controls.push_back(controlOf(line));
        }
    }
    return found;
}

// ---- The templates of the resource files ----

// The control ids of each dialog template, in template order.
inline const std::map<int, std::vector<int>>& templates() {
    static const std::map<int, std::vector<int>> all = [] {
        std::map<int, std::vector<int>> t;
        for (const auto& e : fs::directory_iterator(qt::sourceDir() + "/res/dialogs")) {
            if (e.path().extension() != ".dlg") continue;
            std::ifstream in(e.path());
            std::string line, word;
            int id = 0;
            std::getline(in, line);
            std::istringstream head(line);
            head >> word >> id;
            std::vector<int>& ids = t[id];
            while (std::getline(in, line)) {
                std::istringstream words(line);
                int control = 0;
                if (words >> word && word[0] != '#' && word != "font" && word != "size" &&
                    words >> control)
                    // A control without an id of its own (-1) lists as the
                    // 16-bit id it has.
                    ids.push_back(control < 0 ? control & 0xFFFF : control);
            }
        }
        return t;
    }();
    return all;
}

// The template a listed window shows: a dialog's own, a sheet's page the
// one whose controls it has; 0 for none.
inline int templateOf(const Listed& w) {
    if (w.kind == "dialog") return w.templateId;
    for (const auto& [id, ids] : templates())
        if (ids == w.ids()) return id;
    return 0;
}

// ---- The walk's map, found by probing ----

struct Window {
    std::vector<std::string> open; // the actions that open it from its parent
    Listed listed;                 // as listed once open
    std::string name;              // for snapshots and messages
    // A sheet's pages as listed; a dialog has one "page", itself.
    std::vector<Listed> pages;
    std::vector<std::vector<Window>> children; // by page
};

// Buttons that open no dialog or sheet, by template and id, with the reason.
inline const std::map<std::pair<int, int>, const char*> kOpensNothing = {
    {{101, 1840}, "the home page: its address, handed to the shell"},
    {{33, 16152},
     "adds the typed watermark to the list (full on the default model: a "
     "message box says so)"},
    {{520, 1404}, "applies the chosen saved setting to the pages"},
    {{513, 1309}, "Default: the substitution table back to the model's"},
    {{514, 1304}, "Default: the chosen user paper back to its default size"},
    {{513, 1331}, "Help: the help topic, shown by the help viewer"},
    {{514, 1332}, "Help: the help topic, shown by the help viewer"},
};
// Buttons that every dialog and page has and that open nothing.
inline const std::map<int, const char*> kCommonOpensNothing = {
    {1090, "Default: the page's or dialog's settings back to the defaults"},
    {1341, "Help: the help topic, shown by the help viewer"},
};
// Buttons dimmed on a fresh root's default model, with the reason; those
// that open something are walked by the steps that make them usable.
inline const std::map<std::pair<int, int>, const char*> kDimmed = {
    {{33, 16153}, "removes the chosen watermark: none is chosen"},
    {{520, 1402}, "changes a saved setting: walked after one is saved"},
    {{520, 1403}, "deletes a saved setting: only the default settings are there"},
    {{507, 1000}, "a monitor profile's file dialog: walked once ICC profiles are chosen"},
    {{507, 1001}, "an image profile's file dialog: walked once ICC profiles are chosen"},
    {{505, 1090}, "Default: the graphics page starts at its defaults"},
    {{1802, 1090}, "Default: the feed the size fits is the only one"},
};

// Openers that are not buttons, or need steps first: the bypass-tray
// orientation comes up when the bypass tray is chosen with a size; Change
// needs a saved setting, which New saves at its OK; the profiles' Browse
// buttons need the ICC matching.
struct Steps {
    int pageTemplate;
    std::vector<std::string> open;
};
inline const Steps kSteps[] = {
    {101, {"select 1016 Bypass Tray"}},
    {520, {"click 1401", "type 1410 Walked {n}", "ok", "click 1402"}},
    {507, {"click 1192", "click 1000"}},
    {507, {"click 1192", "click 1001"}},
};

// The platform's own file dialog, which a Browse button opens: walked to
// and closed by Cancel (its Open needs a profile file), not explored.
inline bool isFileDialog(const Listed& w) {
    return w.kind == "file dialog";
}

// The script of `actions`; "{n}" in them is `n`, so that each run that saves a
// setting on one root gives it a name of its own.
inline std::string scriptOf(const std::vector<std::string>& actions, int n) {
    std::string text;
    for (std::string a : actions) {
        if (size_t at = a.find("{n}"); at != std::string::npos) a.replace(at, 3, std::to_string(n));
        text += a + "\n";
    }
    return text;
}

class Prober {
  public:
    Prober(QovapropsRun& q, bool device) : q_(q), device_(device) {}

    // `actions` then `list`: the innermost window left open and how many
    // were open (1 the sheet).
    Listed probe(std::vector<std::string> actions, int& open) {
        actions.push_back("list");
        PropsRun r = run(actions);
        EXPECT_EQ(r.status, qprops::kCancelled) << join(actions) << "\n" << r.err;
        EXPECT_FALSE(has(r.err, "refused")) << join(actions) << "\n" << r.err;
        open = 0;
        for (size_t at = 0; (at = r.err.find("; it is declined", at)) != std::string::npos; ++at)
            ++open;
        std::vector<Listed> l = listings(r.out);
        return l.empty() ? Listed{} : l.back();
    }

    // The sheet or dialog that `path` left open at depth `depth`, its pages
    // and openers found.
    void explore(Window& w, const std::vector<std::string>& path, int depth) {
        if (isFileDialog(w.listed)) return;
        const bool sheet = w.listed.kind == "sheet";
        const size_t pages = sheet ? w.listed.pages.size() : 1;
        for (size_t p = 0; p < pages; ++p) {
            std::vector<std::string> at = path;
            int open = 0;
            if (sheet) at.push_back("page " + std::to_string(p + 1));
            Listed page = sheet ? probe(at, open) : w.listed;
            if (sheet) {
                EXPECT_EQ(open, depth);
                EXPECT_EQ(page.current, (int)p) << join(at);
            }
            const int t = templateOf(page);
            EXPECT_NE(t, 0) << w.name << " page " << p + 1 << ": its controls "
                            << idsText(page.ids()) << " are no template's";
            w.pages.push_back(page);
            w.children.emplace_back();
            for (const Control& c : page.controls) {
                if (c.cls != "Button" || !has(c.kind, "push button") || !c.visible) continue;
                if (c.text == "OK" || c.text == "Cancel") continue; // the dialog's own
                const std::string where = w.name + " template " + std::to_string(t) + " button " +
                                          std::to_string(c.id) + " \"" + c.text + "\"";
                if (!c.enabled) {
                    EXPECT_TRUE(kDimmed.count({t, c.id})) << where << " is dimmed";
                    continue;
                }
                visit(w, p, at, depth, t, {"click " + std::to_string(c.id)}, where, c.id);
            }
            for (const Steps& s : kSteps)
                if (s.pageTemplate == t)
                    visit(w, p, at, depth, t, s.open, w.name + " " + join(s.open), 0);
        }
    }

    PropsRun run(const std::vector<std::string>& actions) {
        std::vector<std::string> args{"--script", q_.script(scriptOf(actions, ++runs_))};
        if (device_) args.insert(args.begin(), "--device");
        return q_.run(args, true);
    }

    static std::string join(const std::vector<std::string>& actions) {
        std::string out;
        for (const std::string& a : actions)
            out += (out.empty() ? "" : " / ") + a;
        return out;
    }

  private:
    static std::string idsText(const std::vector<int>& ids) {
        std::string out;
        for (int id : ids)
            out += (out.empty() ? "" : " ") + std::to_string(id);
        return out;
    }

    // `open` done on page `p` of `w`: a child window found and explored,
    // or a button that opens nothing checked against the lists.
    void visit(Window& w, size_t p, const std::vector<std::string>& at, int depth, int t,
               const std::vector<std::string>& open, const std::string& where, int button) {
        std::vector<std::string> path = at;
        path.insert(path.end(), open.begin(), open.end());
        int now = 0;
        Listed shown = probe(path, now);
        const bool opened = now == depth + 1 && (shown.kind == "dialog" || shown.kind == "sheet" ||
                                                 isFileDialog(shown));
        if (!opened) {
            EXPECT_TRUE(button &&
                        (kOpensNothing.count({t, button}) || kCommonOpensNothing.count(button)))
                << where << " opens no dialog or sheet (it left " << shown.kind << ")";
            return;
        }
        EXPECT_FALSE(button && kOpensNothing.count({t, button})) << where << " opens a window";
        Window child;
        child.open = open;
        child.listed = shown;
        child.name = w.name + "-" + std::to_string(t) + "-" +
                     (button ? std::to_string(button) : std::string("steps"));
        explore(child, path, depth + 1);
        w.children[p].push_back(std::move(child));
    }

    QovapropsRun& q_;
    bool device_;
    int runs_ = 0;
};

// Lets the engine-switch button of the version dialog show: the driver key
// of the model holds an access word of the test's, and the printer's data
// the same word.
inline void showDebugButton() {
    const char16_t word[] = u"walk-word";
    HKEY key = nullptr;
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE,
                                       u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments"
                                       u"\\Windows NT x86\\Drivers\\Version-2\\Qova Color XL 2000",
                                       TRUE, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Debug Dialog Word", 0, REG_SZ, (const BYTE*)word, sizeof word),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::u16string name = u"Qova XL";
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"JV Debug Dialog"), REG_SZ, (LPBYTE)word,
                              sizeof word),
              (DWORD)ERROR_SUCCESS);
    ClosePrinter(printer);
}

// A fresh root with the printer installed and its debug button shown.
inline void ready(QovapropsRun& q, bool device) {
    std::vector<std::string> args{"cancel"};
    if (device) args.insert(args.begin(), "--device");
    PropsRun r = q.run(args, true);
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    showDebugButton();
}

} // namespace qwalk
