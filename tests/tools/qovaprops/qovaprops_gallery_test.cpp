// The gallery: every page of both sheets and every dialog and nested sheet
// their buttons open, photographed by qovaprops as a user would see them
// and kept in pictures/sheets/ of the build folder, so a person can look at
// all of them at once. The windows are found as the walk finds them; each
// picture must be written, of its window's size, and show more than a
// blank face.
#include "qovaprops_explore.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qwalk;

// A file name's part from a caption or title: lower case words joined by
// hyphens ("Bypass Tray" -> "bypass-tray").
std::string slug(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isalnum((unsigned char)c))
            out += (char)std::tolower((unsigned char)c);
        else if (c != '&' && !out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out.empty() ? "window" : out;
}

struct Gallery {
    std::vector<std::string> actions;
    std::vector<std::string> names; // the snapshots, in order
    std::set<std::string> taken, sheets;

    // `name`, or with a number after it when another picture has it.
    std::string unique(const std::string& name) {
        std::string out = name;
        for (int n = 2; taken.count(out); ++n)
            out = name + "-" + std::to_string(n);
        taken.insert(out);
        return out;
    }
    void snap(const std::string& name) {
        actions.push_back("snap " + name);
        names.push_back(name + ".png");
    }
};

// What a child is called: the text of the button that opens it, else its
// caption.
std::string labelOf(const Listed& page, const Window& child) {
    const std::string& last = child.open.back();
    if (last.rfind("click ", 0) == 0)
        for (const Control& c : page.controls)
            if (std::to_string(c.id) == last.substr(6) && !c.text.empty()) return slug(c.text);
    return slug(child.listed.caption);
}

// The pages of `w` in turn, each pictured; each child opened, pictured, its
// own children visited, and cancelled. A nested sheet that another button
// opened already is pictured only as it opens.
void visit(Gallery& g, const Window& w, const std::string& name) {
    const bool sheet = w.listed.kind == "sheet";
    for (size_t p = 0; p < w.pages.size(); ++p) {
        std::string at = name;
        if (sheet) {
            g.actions.push_back("page " + std::to_string(p + 1));
            at = g.unique(name + "-" + std::to_string(p + 1) + "-" + slug(w.listed.pages[p]));
            g.snap(at);
        }
        for (const Window& c : w.children[p]) {
            g.actions.insert(g.actions.end(), c.open.begin(), c.open.end());
            const std::string child = g.unique(at + "-" + labelOf(w.pages[p], c));
            std::string seen = c.listed.caption;
            for (const std::string& title : c.listed.pages)
                seen += "|" + title;
            if (c.listed.kind != "sheet") {
                g.snap(child);
                visit(g, c, child);
            } else if (!g.sheets.insert(seen).second) {
                g.snap(child);
            } else {
                visit(g, c, child);
            }
            g.actions.push_back("cancel");
        }
    }
}

struct Shown {
    unsigned width = 0, height = 0;
};

// The window size qovaprops printed for each snapshot.
std::map<std::string, Shown> snapshotsOf(const PropsRun& r) {
    std::map<std::string, Shown> out;
    for (const std::string& line : r.lines("snapshot \"")) {
        const std::string name = quotedAfter(line, "snapshot ");
        Shown s;
        const size_t x = line.rfind(" x ");
        const size_t w = line.rfind(' ', x - 1);
        if (x == std::string::npos || w == std::string::npos) continue;
        s.width = (unsigned)std::stoul(line.substr(w + 1, x - w - 1));
        s.height = (unsigned)std::stoul(line.substr(x + 3));
        out[name] = s;
    }
    return out;
}

// The picture at `path` as libpng reads it: its size and how many colours
// it shows (counted up to 3).
bool readPicture(const std::string& path, Shown* size, size_t* colours) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    size->width = image.width;
    size->height = image.height;
    std::set<unsigned> seen;
    for (size_t i = 0; i + 2 < rgb.size() && seen.size() < 3; i += 3)
        seen.insert((unsigned)rgb[i] << 16 | (unsigned)rgb[i + 1] << 8 | rgb[i + 2]);
    *colours = seen.size();
    return true;
}

void photograph(bool device, const fs::path& gallery) {
    Window top;
    {
        // Explored on a root of its own: the probes save settings.
        QovapropsRun probed;
        ready(probed, device);
        Prober prober(probed, device);
        int open = 0;
        top.listed = prober.probe({}, open);
        top.name = device ? "device" : "document";
        ASSERT_EQ(top.listed.kind, "sheet");
        prober.explore(top, {}, 1);
    }
    QovapropsRun q;
    ready(q, device);
    Gallery g;
    visit(g, top, top.name);
    g.actions.push_back("cancel");
    const std::string shots = q.file("shots");
    std::vector<std::string> args{"--snapshots", shots, "--script",
                                  q.script(scriptOf(g.actions, 1))};
    if (device) args.insert(args.begin(), "--device");
    PropsRun r = q.run(args, true);
    EXPECT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_FALSE(has(r.err, "refused")) << r.err;
    EXPECT_FALSE(has(r.err, "not done")) << r.err;
    const std::map<std::string, Shown> shown = snapshotsOf(r);
    EXPECT_EQ(shown.size(), g.names.size()) << r.out;
    for (const std::string& name : g.names) {
        SCOPED_TRACE(name);
        const auto it = shown.find(name);
        ASSERT_NE(it, shown.end()) << "not pictured";
        Shown size;
        size_t colours = 0;
        ASSERT_TRUE(readPicture(shots + "/" + name, &size, &colours));
        EXPECT_EQ(size.width, it->second.width);
        EXPECT_EQ(size.height, it->second.height);
        EXPECT_GT(size.width, 100u);
        EXPECT_GT(size.height, 50u);
        EXPECT_GE(colours, 3u) << "blank";
        std::error_code ec;
        fs::copy_file(shots + "/" + name, gallery / name, fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
}

// Both sheets into pictures/sheets/ of the build folder, which holds the
// gallery of this run alone.
TEST(QovapropsGallery, EveryPageAndDialogOfBothSheetsIsPictured) {
    const fs::path gallery = fs::path(qt::buildDir()) / "pictures" / "sheets";
    std::error_code ec;
    fs::remove_all(gallery, ec);
    fs::create_directories(gallery, ec);
    ASSERT_FALSE(ec) << gallery << ": " << ec.message();
    photograph(false, gallery);
    photograph(true, gallery);
}

} // namespace
