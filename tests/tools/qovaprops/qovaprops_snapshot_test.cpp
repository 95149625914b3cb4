// qovaprops' snapshots on the fake interface's test sheet: the PNGs after
// each action and those of snap, read back with libpng, show the states the
// actions set; snap names stay in the snapshot directory; a PNG that cannot
// be written stops the run.
#include "qovaprops_run.h"
#include "qpr_user.h"

#include "win/user32.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<unsigned char> rgb;
    COLORREF at(LONG x, LONG y) const {
        const unsigned char* p = rgb.data() + ((size_t)y * width + (size_t)x) * 3;
        return RGB(p[0], p[1], p[2]);
    }
    // Pixels of the colour within `radius` of (x, y).
    int around(LONG x, LONG y, LONG radius, COLORREF c) const {
        int n = 0;
        for (LONG v = y - radius; v <= y + radius; ++v)
            for (LONG u = x - radius; u <= x + radius; ++u)
                n += at(u, v) == c;
        return n;
    }
    bool sameIn(const Picture& o, const RECT& r) const {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (at(x, y) != o.at(x, y)) return false;
        return true;
    }
};

Picture readPng(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << " is no PNG libpng reads";
        return p;
    }
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        p.rgb.clear();
        return p;
    }
    p.width = image.width;
    p.height = image.height;
    return p;
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.insert(e.path().filename().string());
    return names;
}

// Where the fake document sheet's controls stand on the stand-in's sheet
// (400 by 365, the page at 8, 28): the centres of the two radio buttons, a
// point of the list's fourth item and one of its third.
constexpr LONG kSheetWidth = 400, kSheetHeight = 365;
constexpr POINT kPortraitDot{21, 76}, kLandscapeDot{136, 76};
constexpr POINT kFourthItem{140, 79}, kThirdItem{140, 66};
// The copies edit's field.
constexpr RECT kCopiesField{131, 34, 182, 48};

const COLORREF kInk = GetSysColor(COLOR_WINDOWTEXT);
const COLORREF kField = GetSysColor(COLOR_WINDOW);

// The current directory of a test, and back.
struct InDirectory {
    fs::path before = fs::current_path();
    explicit InDirectory(const std::string& dir) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(before); }
};

TEST(QovapropsSnapshot, APngAfterEachActionShowsWhatItDid) {
    QovapropsRun q;
    const std::string dir = q.file("shots");
    PropsRun r = q.run({"--snapshots", dir, "click", "1012", "click", "1020", "type", "3001", "5",
                        "ok", "page", "2", "select", "2001", "3", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The directory was made; the OK that closed the sheet has no picture,
    // and no temporary file is left.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"000-open.png", "001-click.png", "002-click.png",
                                                   "003-type.png", "004-ok.png", "005-page.png",
                                                   "006-select.png"}));
    const auto shot = [&](const char* name) { return readPng(dir + "/" + name); };
    const Picture open = shot("000-open.png"), landscape = shot("001-click.png");
    for (const Picture* p : {&open, &landscape}) {
        ASSERT_EQ(p->width, (png_uint_32)kSheetWidth);
        ASSERT_EQ(p->height, (png_uint_32)kSheetHeight);
    }
    // Portrait as the sheet opened, landscape after the click.
    EXPECT_GT(open.around(kPortraitDot.x, kPortraitDot.y, 2, kInk), 8);
    EXPECT_EQ(open.around(kLandscapeDot.x, kLandscapeDot.y, 2, kInk), 0);
    EXPECT_EQ(landscape.around(kPortraitDot.x, kPortraitDot.y, 2, kInk), 0);
    EXPECT_GT(landscape.around(kLandscapeDot.x, kLandscapeDot.y, 2, kInk), 8);
    // The click that opened the child dialog is the dialog's picture, as is
    // the typing in it.
    const Picture child = shot("002-click.png"), typed = shot("003-type.png");
    EXPECT_GT(child.width, 0u);
    EXPECT_LT(child.width, (png_uint_32)kSheetWidth);
    EXPECT_EQ(typed.width, child.width);
    EXPECT_EQ(typed.height, child.height);
    EXPECT_FALSE(typed.sameIn(child, RECT{0, 0, (LONG)child.width, (LONG)child.height}));
    // The dialog's OK is the page it returned to, once the page took the
    // copies from it.
    const Picture back = shot("004-ok.png");
    ASSERT_EQ(back.width, (png_uint_32)kSheetWidth);
    EXPECT_FALSE(back.sameIn(landscape, kCopiesField));
    EXPECT_GT(back.around(kLandscapeDot.x, kLandscapeDot.y, 2, kInk), 8);
    // The list's fourth item selected, on the page that showed none.
    const Picture lists = shot("005-page.png"), selected = shot("006-select.png");
    EXPECT_EQ(lists.at(kFourthItem.x, kFourthItem.y), kField);
    EXPECT_EQ(selected.at(kFourthItem.x, kFourthItem.y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(selected.at(kThirdItem.x, kThirdItem.y), kField);
}

TEST(QovapropsSnapshot, ActionSnapshotNamesSortInTheirOrder) {
    struct Case {
        size_t number, count;
        qprops::Verb verb;
        std::string name;
    } cases[] = {
        {0, 5, qprops::Verb::kClick, "000-open.png"},
        {7, 12, qprops::Verb::kDoubleClick, "007-dblclick.png"},
        {999, 999, qprops::Verb::kOk, "999-ok.png"},
        {42, 1500, qprops::Verb::kSelect, "0042-select.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qprops::actionSnapshotName(c.number, c.count, c.verb), c.name);
}

TEST(QovapropsSnapshot, SnapWritesItsNameInTheSnapshotDirectory) {
    QovapropsRun q;
    const std::string here = q.file("here");
    fs::create_directories(here);
    {
        // Without --snapshots: the current directory, and no picture after each action.
        InDirectory in(here);
        PropsRun r = q.run({"snap", "before", "click", "1012", "snap", "after.PNG", "click", "1020",
                            "snap", "child dialog", "cancel", "cancel"});
        ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    }
    EXPECT_EQ(filesIn(here),
              (std::set<std::string>{"before.png", "after.PNG", "child dialog.png"}));
    const Picture before = readPng(here + "/before.png"), after = readPng(here + "/after.PNG");
    ASSERT_EQ(after.width, (png_uint_32)kSheetWidth);
    ASSERT_EQ(after.height, (png_uint_32)kSheetHeight);
    EXPECT_GT(before.around(kPortraitDot.x, kPortraitDot.y, 2, kInk), 8);
    EXPECT_GT(after.around(kLandscapeDot.x, kLandscapeDot.y, 2, kInk), 8);
    EXPECT_EQ(after.around(kPortraitDot.x, kPortraitDot.y, 2, kInk), 0);
    EXPECT_LT(readPng(here + "/child dialog.png").width, (png_uint_32)kSheetWidth);

    // With --snapshots, into DIR; a link there is replaced, not written through.
    const std::string dir = q.file("shots"), outside = q.file("outside.txt");
    qt::writeFile(outside, std::vector<uint8_t>{'k', 'e', 'e', 'p'});
    fs::create_directories(dir);
    fs::create_symlink(outside, dir + "/link.png");
    PropsRun r = q.run({"--snapshots", dir, "snap", "link", "cancel"});
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(qt::readFile(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(dir + "/link.png"));
    EXPECT_EQ(readPng(dir + "/link.png").width, (png_uint_32)kSheetWidth);
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"000-open.png", "001-snap.png", "link.png"}));
}

TEST(QovapropsSnapshot, ANameThatLeavesTheDirectoryIsBadUsage) {
    QovapropsRun q;
    const std::string dir = q.file("shots");
    for (const char* name : {"..", ".", "", "../up", "sub/x", "sub\\x", "/tmp/x", "a\nb"}) {
        PropsRun r = q.run({"--snapshots", dir, "snap", name, "cancel"});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_TRUE(has(r.err, "snap takes a plain file name (no directory)")) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(dir)) << name;
    }
}

TEST(QovapropsSnapshot, APngThatCannotBeWrittenStopsTheRun) {
    QovapropsRun q;
    const std::string dm = q.file("dm.bin"), shots = q.file("shots"), file = q.file("plain");
    qt::writeFile(file, std::vector<uint8_t>{'x'});
    // Names taken by directories, which no PNG replaces.
    fs::create_directories(shots + "/001-click.png");
    fs::create_directories(q.file("other/taken.png"));
    struct Case {
        std::vector<std::string> args;
        std::string why;
        bool opened; // the sheet opened before the run stopped
    } cases[] = {
        // A directory nobody may write in, not even the administrator.
        {{"--snapshots", "/proc", "click", "1012"},
         "the snapshot of the sheet \"Fake document properties\" as it opened: /proc/000-open.png "
         "could not be written",
         true},
        {{"--snapshots", shots, "click", "1012", "click", "1013"},
         "the snapshot after action \"click 1012\": " + shots +
             "/001-click.png could not be written",
         true},
        {{"--snapshots", q.file("other"), "click", "1012", "snap", "taken"},
         "action \"snap taken\": " + q.file("other/taken.png") + " could not be written",
         true},
        {{"--snapshots", file, "click", "1012"},
         "--snapshots: cannot make the directory " + file,
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-o", dm};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("ok");
        PropsRun r = q.run(args);
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_TRUE(has(r.err, "qovaprops: " + c.why)) << r.err;
        EXPECT_FALSE(fs::exists(dm)) << c.why;
        EXPECT_EQ(r.line("closed: "), c.opened ? "closed: cancelled" : "") << r.out;
        EXPECT_EQ(has(r.err, "nothing is written"), c.opened) << r.err;
    }
    // The run stopped at the PNG: the actions after it were not done.
    EXPECT_EQ(filesIn(shots), (std::set<std::string>{"000-open.png", "001-click.png"}));
}

} // namespace
