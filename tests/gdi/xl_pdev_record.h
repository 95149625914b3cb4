// A bare device record for the renderer's drawing code: zeroed, its own
// heap, the encoder wired to a memory sink, a device surface over it, and
// the stream read back as the renderer's own (raw) stream.
#pragma once

#include "../common/ddd_fixture.h"
#include "testkit/xl_test_sink.h"

#include "gdi/job.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xl_path.h"
#include "gdi/xl_tags.h"
#include "gdi/xlpdev.h"

#include "common/ddd.h"
#include "common/ddd_query.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace xlt {

struct Record {
    std::unique_ptr<XLPDEV> p{new XLPDEV{}};
    Sink sink;
    SURFOBJ surface{}; // the device surface the engine hands with this record
    Record() {
        std::memcpy(p->headMagic, XLPDEV_MAGIC, 4);
        std::memcpy(p->tailMagic, XLPDEV_MAGIC, 4);
        p->heap = HEAPCREATE();
        psinitbuf(&p->xl);
        XlInitCgs(p.get());
        p->xl.pfnWritePrinter = sinkWrite;
        p->xl.writeContext = &sink;
        p->physicalPage = 1;
        p->pageColorMode = XL_PCM_UNDECIDED;
        surface.dhpdev = (DHPDEV)p.get();
        surface.iType = STYPE_DEVICE;
    }
    ~Record() { HEAPDESTROY(p->heap); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    XLPDEV* operator->() { return p.get(); }
    operator XLPDEV*() { return p.get(); }
    std::vector<uint8_t> bytes() {
        psflush(&p->xl);
        return sink.out;
    }
};

using Values = std::vector<double>;

// An attribute's values; none when the operator lacks it.
inline Values attr(const xld::Op& op, BYTE id) {
    const xld::Attr* a = op.find(id);
    return a ? a->value.v : Values{};
}

// The three palette bytes of a device colour as the stream carries them.
inline Values bytesOf(ULONG c) {
    return {(double)(c & 0xFF), (double)((c >> 8) & 0xFF), (double)((c >> 16) & 0xFF)};
}

inline Values concat(Values a, const Values& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An engine switch of the record's DEVMODE.
inline void setSwitch(Record& r, DDMID id, bool on) {
    DWORD bit = 1u << (id - EXTRA_HP_COMPATIBLE);
    r->devmode.ExtraField = on ? r->devmode.ExtraField | bit : r->devmode.ExtraField & ~bit;
}

// Transfer modes the printer holds nothing known about, so that the opaque
// modes a call sets show in its stream.
inline void forgetTxModes(Record& r) {
    r->xl.cgs.paintTxMode = r->xl.cgs.sourceTxMode = 0xFF;
}

// Colours used across the suites, as device colours (blue in the low byte).
constexpr ULONG kRed = 0x00FF0000;
constexpr ULONG kBlue = 0x000000FF;
constexpr ULONG kTeal = 0x00808000;
constexpr ULONG kGrey = 0x00808080;
constexpr ULONG kDark = 0x00202020;
constexpr ULONG kWhite = 0x00FFFFFF;

// The default model's device-data files, as a sheet start reads them.
struct ModelFiles {
    DddFile main{}, linked{};
    ModelFiles() {
        EXPECT_EQ(ddd_OpenFile((const WCHAR*)qt::defaultModelPath().c_str(), 0, &main, &linked),
                  DDD_OK);
    }
    ~ModelFiles() { ddd_CloseFile(&main, &linked); }
    ModelFiles(const ModelFiles&) = delete;
    ModelFiles& operator=(const ModelFiles&) = delete;
};

// A record whose sheet colour is decided automatically, on the default
// model so that the recorded sheet can be started.
struct AutoColour {
    ModelFiles files;
    Record r;
    void* paper = nullptr;
    AutoColour() {
        r->dddMain = &files.main;
        r->dddLinked = &files.linked;
        r->devmode.ExtraField = 1u << (EXTRA_COLOR_JUDGMENT - EXTRA_HP_COMPATIBLE);
        r->devmode.inputTray = 4;
        r->devmode.outputBin = 1;
        r->devmode.dm.dmDuplex = 1;
        r->devmode.dm.dmPrintQuality = 600;
        EXPECT_EQ(ddd_GetDataByIDX(1, &files.main, &files.linked, DDD_CAT_PAPER, 9, 0, &paper),
                  DDD_OK);
        r->outForm.paper = (DddPaper*)paper;
    }
    ~AutoColour() { ddd_Free(&paper, DDD_CAT_ANY); }
    AutoColour(const AutoColour&) = delete;
    AutoColour& operator=(const AutoColour&) = delete;
};

// What the first colour object of a recorded sheet writes before itself:
// the sheet ends its recording and goes out behind its colour comment.
inline const std::vector<std::string>& flushNames() {
    static const std::vector<std::string> n = {"endspooltmpbuf", "pagestart", "timestamp",
                                               "Comment",        "BeginPage", "outputtmpbuf",
                                               "closetmpbuf"};
    return n;
}

// Operators with private commands named by their command name.
inline std::vector<std::string> opNames(const std::vector<xld::Op>& ops) {
    std::vector<std::string> n;
    for (const xld::Op& op : ops) {
        const xld::Attr* code = op.tag == 0xFF ? op.find(0xFF) : nullptr;
        const char* cmd = code ? xld::commandName((unsigned)code->value.at(0)) : nullptr;
        n.push_back(cmd ? cmd : op.name());
    }
    return n;
}

// What a drawing call wrote, read as part of a whole renderer stream: the
// stream must pass the dumper in raw mode and every SetColorSpace must stand
// right before the source, pattern or image that uses it, as the spool side
// requires. `body` is written inside a page unless `recorded`, where it
// follows the start of a recorded sheet and may start the page itself.
class Stream {
  public:
    explicit Stream(Record& r, bool recorded = false) : r_(r), recorded_(recorded) {
        PXLENC xl = &r->xl;
        xl_beginsession(xl, 600, 600, XL_MEASURE_INCH, 0);
        xl_opendatasource(xl, XL_SOURCETYPE_DEFAULT, XL_DATAORG_BINARY_LOW_FIRST);
        if (recorded) {
            xl_nt_opentmpbuf(xl);
            xl_nt_startspooltmpbuf(xl, 0);
        } else {
            xl_beginpage(xl, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
        }
        head_ = r.bytes().size();
    }

    // The operators written since the stream began, checked.
    std::vector<xld::Op> ops() {
        std::vector<uint8_t> all = r_.bytes();
        const size_t body = all.size() - head_;
        xlt::Encoder tail;
        if (recorded_ && !pageStarted(all)) {
            // The sheet stayed grey: it goes out as the end of a sheet sends it.
            xl_nt_endspooltmpbuf(tail);
            xl_beginpage(tail, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
            xl_nt_outputtmpbuf(tail, 0);
            xl_nt_closetmpbuf(tail);
        }
        xl_endpage(tail, 1);
        xl_closedatasource(tail);
        xl_endsession(tail);
        std::vector<uint8_t> t = tail.bytes();
        all.insert(all.end(), t.begin(), t.end());
        xld::Dump whole = xld::parse(all, xld::Mode::Raw);
        EXPECT_TRUE(whole.ok()) << (whole.errors.empty() ? "" : whole.errors[0].message);
        std::vector<xld::Op> out;
        for (const xld::Op& op : whole.ops)
            if (op.offset >= head_ && op.offset < head_ + body) out.push_back(op);
        expectColorSpaceUsers(out);
        return out;
    }
    std::vector<std::string> names() { return opNames(ops()); }

    static void expectColorSpaceUsers(const std::vector<xld::Op>& ops) {
        for (size_t i = 0; i < ops.size(); ++i) {
            if (ops[i].tag != XLO_SetColorSpace) continue;
            const BYTE next = i + 1 < ops.size() ? ops[i + 1].tag : 0;
            EXPECT_TRUE(next == XLO_SetBrushSource || next == XLO_SetPenSource ||
                        next == XLO_BeginRastPattern || next == XLO_BeginImage)
                << "SetColorSpace at " << ops[i].offset << " followed by "
                << (i + 1 < ops.size() ? ops[i + 1].name() : std::string("nothing"));
        }
    }

  private:
    bool pageStarted(const std::vector<uint8_t>& all) {
        xld::Dump d = xld::parse(all, xld::Mode::Fragment);
        for (const xld::Op& op : d.ops)
            if (op.tag == XLO_BeginPage) return true;
        return false;
    }
    Record& r_;
    bool recorded_;
    size_t head_ = 0;
};

} // namespace xlt
