// qovaprops run as a user runs it over qovaui's own sheets of the default
// model in a fresh root: the document sheet and the printer sheet, each page
// listed, every child dialog and nested sheet its buttons open clicked,
// listed, pictured and closed by Cancel and by OK, the sheet ended by OK and
// by Cancel. The pages and the buttons that open something are found from
// what `list` prints, so a new page or opener is walked too; the buttons that
// open nothing are named with the reason.
#include "qovaprops_explore.h"

#include "standin/kernel32.h"
#include "standin/user32.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qwalk;

// ---- The walk ----

// What a `list` of the walk must show.
struct Expected {
    std::string what;
    std::string kind;
    int templateId;
    int current; // a sheet's page, -1 for a dialog
};

struct Walk {
    std::vector<std::string> actions;
    std::vector<Expected> lists;
    std::vector<std::string> snaps;
    std::set<int> dialogs; // the templates of the children walked
};

void list(Walk& walk, const Listed& w, const std::string& what, int current) {
    walk.actions.push_back("list");
    walk.lists.push_back({what, w.kind, templateOf(w), current});
}

// The pages of `w` in turn; each child opened, listed, pictured, its own
// children walked, and closed by `close`.
void walkWindow(Walk& walk, const Window& w, bool top, const std::string& close) {
    const bool sheet = w.listed.kind == "sheet";
    for (size_t p = 0; p < w.pages.size(); ++p) {
        if (sheet) walk.actions.push_back("page " + std::to_string(p + 1));
        if (sheet || top)
            list(walk, w.pages[p], w.name + " page " + std::to_string(p + 1), sheet ? (int)p : -1);
        for (const Window& c : w.children[p]) {
            walk.actions.insert(walk.actions.end(), c.open.begin(), c.open.end());
            if (c.listed.kind == "dialog" || isFileDialog(c.listed)) {
                walk.dialogs.insert(c.listed.templateId);
                list(walk, c.listed, c.name, -1);
            } else {
                for (const Listed& page : c.pages)
                    walk.dialogs.insert(templateOf(page));
            }
            walk.actions.push_back("snap " + c.name);
            walk.snaps.push_back(c.name + ".png");
            walkWindow(walk, c, false, close);
            walk.actions.push_back(isFileDialog(c.listed) ? "cancel" : close);
        }
    }
}

// Checks one PNG: a picture libpng reads, of a dialog's size, not of one
// colour.
void expectPicture(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << path;
    EXPECT_GT(image.width, 100u) << path;
    EXPECT_GT(image.height, 50u) << path;
    std::set<unsigned> colours;
    for (size_t i = 0; i + 2 < rgb.size() && colours.size() < 3; i += 3)
        colours.insert((unsigned)rgb[i] << 16 | (unsigned)rgb[i + 1] << 8 | rgb[i + 2]);
    EXPECT_GE(colours.size(), 3u) << path << " is blank";
}

// The misses of the stand-in's two logs, one " type/name" or
// " control id@template" each.
std::string missesText() {
    std::string out;
    for (size_t i = 0; i < Standin_ResourceMissCount(); ++i) {
        HMODULE m = nullptr;
        const WCHAR *type = nullptr, *name = nullptr;
        if (Standin_ResourceMiss(i, &m, &type, &name))
            out += " " + qt::U8(type ? type : u"?") + "/" + qt::U8(name ? name : u"?");
    }
    STANDIN_DLGITEM_MISS miss{};
    for (size_t i = 0; Standin_DlgItemMiss(i, &miss); ++i)
        out += " control " + std::to_string(miss.id) + "@" + std::to_string(miss.templateId);
    return out;
}

// Both the sheet's walks: every child closed by Cancel, then by OK, the
// sheet ended by OK and by Cancel, each on a fresh root.
void walkSheet(bool device, const std::set<int>& wantedDialogs, size_t fileDialogs) {
    Window top;
    {
        QovapropsRun q;
        ready(q, device);
        Prober prober(q, device);
        int open = 0;
        top.listed = prober.probe({}, open);
        top.name = device ? "device" : "document";
        ASSERT_EQ(top.listed.kind, "sheet");
        ASSERT_EQ(open, 1);
        ASSERT_FALSE(top.listed.pages.empty());
        prober.explore(top, {}, 1);
    }
    struct Case {
        bool childOk, sheetOk;
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.childOk ? "children OK" : "children Cancel") +
                     (c.sheetOk ? ", sheet OK" : ", sheet Cancel"));
        QovapropsRun q;
        ready(q, device);
        Walk walk;
        walkWindow(walk, top, true, c.childOk ? "ok" : "cancel");
        walk.actions.push_back(c.sheetOk ? "ok" : "cancel");
        // Every child the sheet should open was walked.
        for (int t : wantedDialogs)
            EXPECT_TRUE(walk.dialogs.count(t)) << "template " << t << " was not reached";
        EXPECT_EQ(std::count_if(walk.lists.begin(), walk.lists.end(),
                                [](const Expected& e) { return e.kind == "file dialog"; }),
                  (long)fileDialogs);

        const std::string text = scriptOf(walk.actions, 1);
        const std::string shots = q.file("shots"), out = q.file("dm.bin");
        std::vector<std::string> args{"--snapshots", shots, "--script", q.script(text)};
        if (device)
            args.insert(args.begin(), "--device");
        else
            args.insert(args.begin(), {"-o", out});
        Standin_ResetResourceMisses();
        Standin_ResetDlgItemMisses();
        PropsRun r = q.run(args, true);
        EXPECT_EQ(r.status, c.sheetOk ? 0 : qprops::kCancelled) << r.err;
        // Nothing the pages and dialogs ask for is missing.
        EXPECT_EQ(Standin_ResourceMissCount() + Standin_DlgItemMissCount(), 0u) << missesText();
        EXPECT_FALSE(has(r.err, "refused")) << r.err;
        EXPECT_FALSE(has(r.err, "declined")) << r.err;
        EXPECT_FALSE(has(r.err, "not done")) << r.err;
        EXPECT_EQ(r.line("closed: "), c.sheetOk ? "closed: OK" : "closed: cancelled") << r.out;

        // Each list shows the window it should, with its template's controls.
        std::vector<Listed> shown = listings(r.out);
        ASSERT_EQ(shown.size(), walk.lists.size()) << r.out;
        for (size_t i = 0; i < shown.size(); ++i) {
            const Expected& e = walk.lists[i];
            EXPECT_EQ(shown[i].kind, e.kind) << e.what;
            EXPECT_EQ(templateOf(shown[i]), e.templateId) << e.what;
            if (e.templateId) {
                EXPECT_EQ(shown[i].ids(), templates().at(e.templateId)) << e.what;
            }
            if (e.current >= 0) {
                EXPECT_EQ(shown[i].current, e.current) << e.what;
            }
        }
        for (const std::string& snap : walk.snaps)
            expectPicture(shots + "/" + snap);

        // Nothing is written after Cancel; the DEVMODE after OK.
        if (!device) {
            std::error_code ec;
            EXPECT_EQ(fs::exists(out), c.sheetOk);
            if (c.sheetOk) {
                EXPECT_EQ(fs::file_size(out, ec), 2072u);
                EXPECT_TRUE(has(r.err, "the DEVMODE is written")) << r.err;
            }
        }
        // After OK: on the document sheet the paper source the walk chose
        // for the bypass-tray dialog; on the printer sheet nothing, its
        // children storing their own tables at their OK.
        if (c.sheetOk && device) {
            EXPECT_EQ(r.line("changed "), "changed nothing") << r.out;
        }
        if (c.sheetOk && !device) {
            EXPECT_TRUE(has(r.out, "\"Automatically Select\" -> 4 \"Bypass Tray\"")) << r.out;
        }
    }
}

} // namespace

// The document sheet: margins, extra layout, bypass-tray orientation,
// transparency sheets, colour, colour matching and details (one nested
// sheet, whose profile buttons open the file dialog), version and its engine
// switches, new and changed saved settings. The second version dialog is the
// version button's with the document monitor page, which the default model
// does not show.
TEST(QovapropsWalk, TheDocumentSheet) {
    walkSheet(false, {408, 1802, 509, 506, 507, 504, 508, 510, 531, 521, 522},
              /* two on the colour-matching page of the nested sheet, which each
                 of its three buttons opens */
              6);
}

// The printer sheet: the substitution table, the user papers.
TEST(QovapropsWalk, ThePrinterSheet) {
    walkSheet(true, {513, 514}, 0);
}
