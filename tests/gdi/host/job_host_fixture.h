// The fixture of the whole-job suites: the renderer loaded by the DDI host
// on the default model, jobs printed through it and read back with the
// dumper, and the helpers the suites share.
#pragma once

#include "interpreter.h"
#include "printer_fixture.h"

#include "gdi/brush.h"
#include "gdi/xlpdev.h"

#include "common/ddmid.h"
#include "common/dtf_presets.h"
#include "common/textconv.h"

#include "standin/ddihost.h"
#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"
#include "standin/winspool.h"
#include "win/devmode.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace jobhost {

inline const char16_t* kPrinter = u"Qova XL";

struct Job : ::testing::Test {
    qt::PrinterFixture fx;
    STANDIN_DDI_DRIVER* drv = nullptr;

    void SetUp() override {
        ASSERT_TRUE(fx.addRendererPrinter(kPrinter));
        // Suites read the host's log of the driver's calls.
        Standin_DdiHostRecordCalls(TRUE);
        drv = Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
    }
    void TearDown() override {
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
        Standin_DdiHostRecordCalls(FALSE);
    }

    // Prints `pages` blank pages after `setup` has changed the record, and
    // returns the spooled renderer stream. `devmode` is the application's.
    std::vector<uint8_t> print(int pages, const std::function<void(XLPDEV*)>& setup,
                               const char16_t* docName = u"Doc",
                               const DEVMODEW* devmode = nullptr) {
        DWORD job = printBlank(pages, setup, docName, devmode);
        return job ? spooled(job) : std::vector<uint8_t>{};
    }
    // The same, answering the job; `draw`, when given, draws on each page.
    DWORD printBlank(int pages, const std::function<void(XLPDEV*)>& setup,
                     const char16_t* docName = u"Doc", const DEVMODEW* devmode = nullptr,
                     const std::function<void(STANDIN_DDI_DC*)>& draw = nullptr) {
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, devmode);
        EXPECT_NE(dc, nullptr);
        if (!dc) return 0;
        auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
        if (setup) setup(p);
        DWORD job = Standin_DdiHostStartDoc(dc, docName);
        EXPECT_NE(job, 0u);
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(Standin_DdiHostStartPage(dc)) << i;
            if (draw) draw(dc);
            EXPECT_TRUE(Standin_DdiHostEndPage(dc)) << i;
        }
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);
        return job;
    }

    // One page printed with the printer's merged DEVMODE as `change` leaves
    // it, handed to CreateDC as an application's.
    std::vector<uint8_t> printWith(const std::function<void(VrmDevmode&)>& change) {
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        change(dm);
        return print(1, nullptr, u"Doc", &dm.dm);
    }

    // Jobs of the printer go through the spool side to the port.
    bool throughSpoolSide() { return fx.sendThroughSpoolSide(kPrinter); }

    // What the spooler took from the renderer, and what reached the port.
    static std::vector<uint8_t> jobData(DWORD job, ULONG which) { return qt::jobData(job, which); }
    static std::vector<uint8_t> spooled(DWORD job) { return jobData(job, STANDIN_JOB_SPOOLED); }
    static std::vector<uint8_t> portData(DWORD job) { return jobData(job, STANDIN_JOB_PORT); }

    // What reached the port for `job`, read as the printer reads it; the
    // spooler must have printed the job without an error.
    static xld::Dump portJob(DWORD job) {
        STANDIN_JOB_RESULT res{};
        EXPECT_TRUE(Standin_GetJobResult(job, &res));
        EXPECT_EQ(res.Error, 0u);
        EXPECT_TRUE(res.Status & JOB_STATUS_PRINTED);
        xld::Dump d = xld::parse(portData(job), xld::Mode::Job);
        EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        return d;
    }
    // Ends the page and the document, deletes the DC and answers the
    // spooled stream of `job`, read with the dumper.
    xld::Dump finishJob(STANDIN_DDI_DC* dc, DWORD job) {
        EXPECT_TRUE(Standin_DdiHostEndPage(dc));
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);
        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        return d;
    }
};

// Colour not judged: the sheet goes out directly.
inline void plain(XLPDEV* p) {
    p->devmode.colorMode = 1;
}

// Operators with the private commands named by their code and label, so
// that a whole job reads as one list.
inline std::vector<std::string> names(const xld::Dump& d) {
    std::vector<std::string> out;
    for (const xld::Op& op : d.ops) {
        if (op.tag == 0xFF) {
            const xld::Attr* a = op.find(0xFF);
            unsigned code = a ? (unsigned)a->value.at(0) : 99;
            std::string n = xld::commandName(code) ? xld::commandName(code) : "?";
            if (code == 8 && op.hasData) {
                n += ' ';
                n.append(op.data.begin(), op.data.end());
            }
            if ((code == 10 || code == 12 || code == 15) && op.data.size() == 4) {
                n += ' ';
                n += std::to_string(op.data[0]);
            }
            out.push_back(n);
        } else {
            out.push_back(op.name());
        }
    }
    return out;
}

inline std::vector<const xld::Op*> opsNamed(const xld::Dump& d, const std::string& name) {
    std::vector<const xld::Op*> out;
    for (const xld::Op& op : d.ops)
        if (op.name() == name) out.push_back(&op);
    return out;
}

// "Qova" in the font file at 100 pixels an em and 600 dpi from (600, 700),
// for the text calls of the host; freed with the run.
struct QovaRun {
    std::u16string file;
    FONTOBJ* font = nullptr;
    STROBJ* str = nullptr;
    explicit QovaRun(const std::string& path) : file(qt::W(path)) {
        STANDIN_FONT_DESC fd{};
        fd.file = file.c_str();
        fd.xform = {100.0f / 2048, 0, 0, 100.0f / 2048};
        fd.resolution = {600, 600};
        font = Standin_CreateFont(&fd);
        if (!font) return;
        STANDIN_STRING_DESC sd{};
        sd.font = font;
        sd.text = u"Qova";
        sd.count = 4;
        sd.origin = {600, 700};
        str = Standin_CreateString(&sd);
    }
    ~QovaRun() {
        if (str) Standin_DeleteString(str);
        if (font) Standin_DeleteFont(font);
    }
    QovaRun(const QovaRun&) = delete;
    QovaRun& operator=(const QovaRun&) = delete;
};

inline constexpr FIX F(LONG pixels) {
    return pixels * 16;
}

inline PATHOBJ* polygon(const std::vector<POINTL>& pts, bool closed) {
    PATHOBJ* po = Standin_PathCreate();
    Standin_PathMoveTo(po, F(pts[0].x), F(pts[0].y));
    for (size_t i = 1; i < pts.size(); ++i)
        Standin_PathLineTo(po, F(pts[i].x), F(pts[i].y));
    if (closed) Standin_PathCloseFigure(po);
    return po;
}

// The path, shape and clip operators of one page each, the relative point
// lists named as the absolute ones.
inline std::vector<std::vector<std::string>> shapesByPage(const xld::Dump& d) {
    static const std::set<std::string> keep = {
        "NewPath",     "SetCursor",      "LinePath",        "BezierPath", "CloseSubPath",
        "PaintPath",   "Rectangle",      "RectanglePath",   "Ellipse",    "SetClipToPage",
        "SetClipMode", "SetClipReplace", "SetClipRectangle"};
    std::vector<std::vector<std::string>> pages;
    for (const xld::Op& op : d.ops) {
        std::string s = op.name();
        if (s == "BeginPage") pages.emplace_back();
        if (s == "LineRelPath") s = "LinePath";
        if (s == "BezierRelPath") s = "BezierPath";
        if (keep.count(s) && !pages.empty()) pages.back().push_back(s);
    }
    return pages;
}

// The marked and the strongly red pixels of a binary picture ("P6", three
// bytes a pixel).
struct Ink {
    size_t marked = 0, red = 0;
};
inline Ink inkOf(const std::vector<uint8_t>& ppm) {
    const qt::Picture pic = qt::readPpm(ppm);
    Ink ink;
    for (size_t at = 0; at + 2 < pic.rgb.size(); at += 3) {
        const uint8_t r = pic.rgb[at], g = pic.rgb[at + 1], b = pic.rgb[at + 2];
        ink.marked += r != 0xFF || g != 0xFF || b != 0xFF;
        ink.red += r > 200 && g < 80 && b < 80;
    }
    return ink;
}

// Prints the job with the interpreter into `stem`1.ppm, `stem`2.ppm, ... at
// 20 dpi and answers what it said; a failed run or a PCL XL error fails the
// test.
inline std::string printJob(const std::vector<uint8_t>& port, const std::string& stem) {
    const std::string file = stem + ".prn";
    qt::writeFile(file, port);
    const qt::Printout out = qt::printWithInterpreter(file, stem, 20);
    EXPECT_TRUE(out.clean()) << out.said;
    return out.said;
}

} // namespace jobhost
