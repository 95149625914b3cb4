// The stream dumper: reads what the encoder writes, wraps it as a printer
// job, and rejects broken streams with an offset and without crashing.
#include "gdi/xl_ntcmd.h"
#include "testkit/xl_test_sink.h"
#include "gdi/xl_tags.h"
#include "test_support.h"
#include "xldump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// A small but complete stream, written by the encoder: as the renderer
// writes it, or as the spool side passes it on (private extensions removed).
Bytes rendererStream(bool withPrivate = true) {
    // The encoder collects the bytes each xl_ call appends, and the stream returned is e.bytes()
    // taken after EndSession.
    xlt::Encoder e;
    // The 0x44-filled block is the private command's embedded data: ReadsWhatTheEncoderWrote
    // expects ops[0] to carry exactly 2072 bytes, and EveryTruncationIsRejected counts the same
    // 2072 in afterDevmode.
    Bytes devmode(2072, 0x44);
    // The private command is written by hand as value, attribute id, tag and then embedded data.
    // PrivateExtensionsInAJob expects it to be reported once the stream is wrapped as a job.
    if (withPrivate) {
        xl_data_ubyte(e, 0);
        xl_attribute(e, XLA_KMUMCommCode);
        xl_tag(e, XLO_KMUMComm);
        xl_embeddeddata(e, devmode.data(), (ULONG)devmode.size());
    }
    // Each encoder call returns 0 on success. EXPECT_EQ rather than ASSERT lets a failed call
    // still leave bytes for the parser to read.
    EXPECT_EQ(xl_beginsession(e, 600, 600, XL_MEASURE_INCH, 0), 0);
    EXPECT_EQ(xl_opendatasource(e, 0, XL_DATAORG_BINARY_LOW_FIRST), 0);
    // The media type "Plain" comes back in the printed dump as MediaType=ubyte_array[5]"Plain".
    EXPECT_EQ(xl_beginpage(e, 0, 1, 2, nullptr, nullptr, 0, "Plain", -1, 0, -1, -1), 0);
    // In opNames this is the Comment operator, whose CommentData the first test reads as
    // "JVPC=01".
    EXPECT_EQ(xl_colorcomment(e, 1), 0);
    // With private extensions the simple call is used, which carries an ObjectType. Without them
    // only ColorSpace is given, and that form passes as a job (PrinterJob) though not as a raw
    // renderer stream (StructureAsAPrinterChecksIt).
    auto colorSpace = [&](BYTE objectType) {
        if (withPrivate) return xl_setcolorspace_simple(e, objectType, XL_COLORSPACE_RGB);
        // The || chain stops at the first call that returns non-zero, and any failure becomes -1.
        return (xl_data_ubyte(e, XL_COLORSPACE_RGB) || xl_attribute(e, XLA_ColorSpace) ||
                xl_tag(e, XLO_SetColorSpace))
                   ? -1
                   : 0;
    };
    EXPECT_EQ(colorSpace(0), 0);
    EXPECT_EQ(xl_setbrushsource_rgb(e, 1, 2, 3), 0);
    EXPECT_EQ(xl_setpensource_null(e), 0);
    // The x values of -40000 and 40000 do not fit a sint16. opNames shows this Rectangle wrapped
    // in a SetPageOrigin/SetPageScale pair before and a SetPageScale/SetPageOrigin pair after.
    EXPECT_EQ(xl_rectangle(e, -40000, 0, 40000, 100), 0);
    EXPECT_EQ(xl_newpath(e), 0);
    EXPECT_EQ(xl_setcursor(e, 10, 10), 0);
    // last starts at the cursor just set and is passed by address to both multi-point calls.
    POINTL last = {10, 10};
    // The two near points become the LineRelPath. The x of 100000 makes the encoder step the page
    // origin out in four SetPageOrigin ops, draw a LinePath, and step back in four more.
    const POINTL pts[] = {{20, 20}, {500, 20}, {100000, 300}};
    EXPECT_EQ(xl_linepath_multi_nt(e, 3, pts, &last), 0);
    const POINTL curve[] = {{11, 12}, {13, 14}, {15, 16}};
    // The curve is written as one BezierPath after the origin has been stepped back.
    EXPECT_EQ(xl_bezierpath_multi_nt(e, 3, curve, &last), 0);
    EXPECT_EQ(xl_paintpath(e), 0);
    EXPECT_EQ(colorSpace(2), 0);
    EXPECT_EQ(xl_beginimage(e, 0, 2, 3, 2, 3, 2), 0);
    // With 2 rows of 12 bytes each, this is 24 bytes. StructureAsAPrinterChecksIt shows an
    // unpadded 9-byte row rejected with "where the header asks for 12".
    Bytes rows(2 * 12, 0x7F); // 3 RGB pixels = 9 bytes, padded to 12
    // The byte count in the header is rows.size(), which must agree with the embedded data written
    // next.
    EXPECT_EQ(xl_readimage_hdr(e, 0, 2, 0, 4, (ULONG)rows.size()), 0);
    EXPECT_EQ(xl_embeddeddata_data(e, rows.data(), (ULONG)rows.size()), 0);
    EXPECT_EQ(xl_endimage(e), 0);
    // The name's length, 2, is given explicitly, so no terminator is written.
    EXPECT_EQ(xl_BeginFontHeader(e, 2, (const BYTE*)"F1"), 0);
    // These 24 bytes are passed whole in one ReadFontHeader. The "BR size" case below repeats
    // their start with the segment length set to 2 and is rejected.
    const Bytes hdr = {0, 0, 1, 0x35, 254, 0,    0,    3,    'B', 'R', 0, 0,
                       0, 4, 2, 0x58, 2,   0x58, 0xFF, 0xFF, 0,   0,   0, 0};
    EXPECT_EQ(xl_ReadFontHeader(e, (ULONG)hdr.size(), hdr.data()), 0);
    EXPECT_EQ(xl_EndFontHeader(e), 0);
    // The session is closed in reverse order of opening, giving the one session and one page the
    // first test counts.
    EXPECT_EQ(xl_endpage(e, 1), 0);
    EXPECT_EQ(xl_closedatasource(e), 0);
    EXPECT_EQ(xl_endsession(e), 0);
    return e.bytes();
}

// The job is laid out as UEL, three PJL lines, the stream header line, the stream, and a closing
// UEL. PrinterJob expects 3 PJL lines and 2 UELs from it.
Bytes jobAround(const Bytes& stream, const char* language = "PCLXL",
                const char* header = ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.0.1-0,Model\n") {
    // Every PJL line ends in "\n", and the header follows ENTER LANGUAGE directly. The default
    // header's ")" is the binary, low-byte-first binding.
    std::string head = std::string("\x1b%-12345X") + "@PJL COMMENT test\n@PJL SET NUP=UP1\n" +
                       "@PJL ENTER LANGUAGE=" + language + "\n" + header;
    Bytes job(head.begin(), head.end());
    job.insert(job.end(), stream.begin(), stream.end());
    // The UEL is 9 bytes without its terminator, and BrokenJobs cuts exactly these 9 bytes for "no
    // closing UEL".
    const char uel[] = "\x1b%-12345X";
    job.insert(job.end(), uel, uel + 9);
    return job;
}

// This returns an empty string when there are no errors, so failure messages can always stream it.
std::string firstError(const xld::Dump& d) {
    return d.errors.empty() ? "" : d.errors[0].message;
}

TEST(XlDump, ReadsWhatTheEncoderWrote) {
    auto d = xld::parse(rendererStream());
    // With no mode given, parse classifies the input, and this stream, which has no UEL in front,
    // is reported as Raw.
    EXPECT_EQ(d.mode, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << firstError(d) << " at " << d.errors[0].offset;
    // The names are operators as parsed, including the page-origin and page-scale ops the encoder
    // inserted itself. The private command is named with its code in parentheses.
    EXPECT_EQ(
        d.opNames(),
        (Names{"KMUMComm(senddevmode)", "BeginSession", "OpenDataSource", "BeginPage", "Comment",
               "SetColorSpace", "SetBrushSource", "SetPenSource", "SetPageOrigin", "SetPageScale",
               "Rectangle", "SetPageScale", "SetPageOrigin", "NewPath", "SetCursor", "LineRelPath",
               // The far point: the origin moves onto it in sint16 steps and back.
               "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "LinePath",
               "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "BezierPath",
               "PaintPath", "SetColorSpace", "BeginImage", "ReadImage", "EndImage",
               "BeginFontHeader", "ReadFontHeader", "EndFontHeader", "EndPage", "CloseDataSource",
               "EndSession"}));
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.pages, 1u);
    // The only private command counted is the leading KMUMComm, whose data is ops[0].data.
    EXPECT_EQ(d.privateCommands, 1u);
    EXPECT_EQ(d.ops[0].data.size(), 2072u);
    // ops[4] is the Comment in the list above.
    EXPECT_EQ(d.ops[4].find(XLA_CommentData)->value.text(), "JVPC=01");

    // print writes the readable dump, and only fragments of it are checked, so other text around
    // them does not matter.
    std::ostringstream out;
    xld::print(d, out);
    EXPECT_NE(out.str().find("BeginSession UnitsPerMeasure=uint16_xy(600,600) Measure=ubyte(0) "
                             "ErrorReport=ubyte(0)"),
              std::string::npos);
    EXPECT_NE(out.str().find("[data 2072 bytes]"), std::string::npos);
    EXPECT_NE(out.str().find("MediaType=ubyte_array[5]\"Plain\""), std::string::npos);
    EXPECT_NE(out.str().find("0 errors"), std::string::npos);
}

// A font header in the given pieces between BeginFontHeader and
// EndFontHeader, as a fragment.
Bytes fontStream(const std::vector<Bytes>& pieces, const char* name = "F1") {
    // Each piece becomes its own ReadFontHeader, so a header split across pieces tests the
    // parser's joining. The name's length comes from strlen.
    xlt::Encoder e;
    EXPECT_EQ(xl_BeginFontHeader(e, (ULONG)std::strlen(name), (const BYTE*)name), 0);
    for (const Bytes& p : pieces)
        EXPECT_EQ(xl_ReadFontHeader(e, (ULONG)p.size(), p.data()), 0);
    EXPECT_EQ(xl_EndFontHeader(e), 0);
    return e.bytes();
}

// A TrueType header: the fixed bytes, a GT segment of one 4-byte table and
// one empty slot, the NULL segment.
Bytes ttHeader() {
    // The header is 68 bytes in all, the count FontHeadersAsAPrinterReadsThem expects in
    // headerBytes and in the printed line.
    return {0,    0,    2,   0x4E, 1, 0,  0, 5,              // header
            'G',  'T',  0,   0,    0, 48,                    // GT, 48 bytes
            0,    1,    0,   0,    0, 2,  0, 32, 0, 1, 0, 0, // offset table
            'h',  'e',  'a', 'd',  0, 0,  0, 9,  0, 0, 0, 44, 0, 0, 0, 4, 0, 0,
            0,    0,    0,   0,    0, 0,  0, 0,  0, 0, 0, 0,  0, 0, 1, 2, 3, 3, // the table
            0xFF, 0xFF, 0,   0,    0, 0};
}

// a is taken by value, so the caller's header is left unchanged.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(XlDump, FontHeadersAsAPrinterReadsThem) {
    const Bytes tt = ttHeader();
    // Split where a printer would have to join: inside the GT directory.
    auto d = xld::parse(
        fontStream({Bytes(tt.begin(), tt.begin() + 30), Bytes(tt.begin() + 30, tt.end())}, "Face"),
        xld::Mode::Fragment);
    ASSERT_TRUE(d.ok()) << firstError(d);
    ASSERT_EQ(d.fonts.size(), 1u);
    EXPECT_EQ(d.fonts[0].name, "Face");
    EXPECT_EQ(d.fonts[0].technology, 1u);
    EXPECT_EQ(d.fonts[0].characters, 5u);
    EXPECT_EQ(d.fonts[0].segments, (Names{"GT", "NULL"}));
    // headerBytes counts across both pieces, so 30 + 38 = 68.
    EXPECT_EQ(d.fonts[0].headerBytes, tt.size());
    std::ostringstream out;
    xld::print(d, out);
    EXPECT_NE(out.str().find("font \"Face\": TrueType, 5 characters, segments GT NULL, 68 header "
                             "bytes"),
              std::string::npos)
        << out.str();

    // with overwrites a copy of the header from at onward. .at() throws rather than writing past
    // the end.
    auto with = [&](Bytes h, size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            h.at(at++) = b;
        return h;
    };
    struct Case {
        const char* what;
        Bytes header;
        // at is counted from the header's first data byte. For "no NULL", the last 6 bytes are
        // dropped, leaving 62, and the fault is expected at 68 - 7 = 61, the last byte left.
        size_t at; // of the fault in the header
        const char* message;
    } cases[] = {
        {"short", {0, 0, 1, 0x35, 254}, 0, "shorter than its 8 fixed bytes"},
        {"format", with(tt, 0, {1}), 0, "header format 1 is not 0"},
        {"technology", with(tt, 4, {7}), 4, "font scaling technology 7"},
        {"segment past the end", with(tt, 10, {0, 0, 1, 0}), 8,
         "segment GT of 256 bytes runs past"},
        {"segment head cut", Bytes(tt.begin(), tt.begin() + 11), 8, "segment header cut short"},
        {"no NULL", Bytes(tt.begin(), tt.end() - 6), tt.size() - 7, "does not end with the NULL"},
        {"another end", with(tt, tt.size() - 6, {'X', 'Y'}), tt.size() - 1,
         "does not end with the NULL"},
        {"NULL not last", concat(tt, {'V', 'I', 0, 0, 0, 0}), tt.size() - 6,
         "NULL segment is not the last: 6 bytes follow"},
        {"directory past the segment", with(tt, 18, {0, 4}), 18, "GT directory of 4 entries"},
        {"table outside", with(tt, 34, {0, 0, 0, 46}), 26, "GT table head at 46 of 4 bytes"},
        {"table over the directory", with(tt, 34, {0, 0, 0, 8}), 26, "GT table head at 8"},
        {"TrueType without GT", with(tt, 8, {'G', 'C'}), 8, "TrueType header without a GT"},
        {"BR size",
         {0, 0, 1, 0x35, 254, 0, 0, 3, 'B', 'R', 0, 0, 0, 2, 2, 0x58, 0xFF, 0xFF, 0, 0, 0, 0},
         8,
         "BR segment of 2 bytes, not 4"},
        {"segment twice",
         {0,   0,   1, 0x35, 254, 0, 0,   3,   'B', 'R', 0, 0, 0,    4,    2, 0x58, 2, 0x58,
          'V', 'I', 0, 0,    0,   0, 'V', 'I', 0,   0,   0, 0, 0xFF, 0xFF, 0, 0,    0, 0},
         24,
         "segment VI appears twice"},
    };
    for (const Case& c : cases) {
        // Each case is a single piece, so the stream holds exactly one ReadFontHeader.
        auto bad = xld::parse(fontStream({c.header}), xld::Mode::Fragment);
        ASSERT_FALSE(bad.ok()) << c.what;
        const xld::Op* read = nullptr;
        // The loop keeps a pointer to that ReadFontHeader op, whose dataOffset makes the expected
        // offset absolute.
        for (const auto& op : bad.ops)
            if (op.tag == XLO_ReadFontHeader) read = &op;
        ASSERT_NE(read, nullptr);
        EXPECT_NE(bad.errors[0].message.find(c.message), std::string::npos)
            << c.what << ": " << bad.errors[0].message;
        // Error offsets count from the start of the stream, so the in-header position is added to
        // where the data begins.
        EXPECT_EQ(bad.errors[0].offset, read->dataOffset + c.at) << c.what;
        // The check alone finds the same.
        auto quiet = xld::parse(fontStream({c.header}), xld::Mode::Fragment, xld::Keep::ErrorsOnly);
        ASSERT_FALSE(quiet.errors.empty()) << c.what;
        EXPECT_EQ(quiet.errors[0].message, bad.errors[0].message) << c.what;
    }
}

TEST(XlDump, PrinterJob) {
    // Without private extensions the stream is acceptable as a printer job.
    auto d = xld::parse(jobAround(rendererStream(false)));
    EXPECT_EQ(d.mode, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << firstError(d);
    // The three PJL lines are COMMENT, SET NUP and ENTER LANGUAGE, stored without their line ends.
    EXPECT_EQ(d.pjl.size(), 3u);
    EXPECT_EQ(d.pjl[2], "@PJL ENTER LANGUAGE=PCLXL");
    // The stream header is kept without its "\n".
    EXPECT_EQ(d.streamHeader, ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.0.1-0,Model");
    // The two UELs are the opening one and the closing one.
    EXPECT_EQ(d.uels, 2u);
    // BeginSession comes first because this stream has no private command ahead of it.
    EXPECT_EQ(d.ops.front().name(), "BeginSession");

    // Language and header agree on KPR5 here, so the job is accepted. BrokenJobs pairs KPR5 with
    // the PCL XL header and expects a mismatch.
    auto kpr = xld::parse(jobAround(rendererStream(false), "KPR5", ") KPR5;2;0;x\n"));
    EXPECT_TRUE(kpr.ok()) << firstError(kpr);
}

// The renderer's private extensions are errors once they reach a printer.
TEST(XlDump, PrivateExtensionsInAJob) {
    auto d = xld::parse(jobAround(rendererStream(true)));
    ASSERT_FALSE(d.ok());
    // Every error is scanned, so the test does not depend on which fault is reported first.
    bool comm = false, objectType = false;
    for (const auto& e : d.errors) {
        comm |= e.message.find("KMUMComm") != std::string::npos;
        objectType |= e.message.find("ObjectType") != std::string::npos;
    }
    EXPECT_TRUE(comm);
    EXPECT_TRUE(objectType);
}

// Each case gives the exact offset of the first error and a part of its message.
struct Corrupt {
    const char* name;
    Bytes stream;
    size_t offset;
    const char* message;
};

TEST(XlDump, BrokenStreamsNameTheFaultAndItsOffset) {
    // The streams are a few hand-written bytes each, and the expected offset is not always 0: for
    // example, 1 for "array length type", 2 for "unknown attribute" and 6 for "twice".
    const Corrupt cases[] = {
        {"illegal tag", {0x41 - 0x41 + 0x3A}, 0, "illegal tag 0x3A"},
        {"value cut short", {0xC1, 0x01}, 0, "stream ends inside a value"},
        {"attribute without value", {0xF8, 0x47, 0x71}, 0, "without a value"},
        {"value without attribute", {0xC0, 1, 0x71}, 0, "not followed by an attribute id"},
        {"array past the end", {0xC8, 0xC1, 0xFF, 0x00, 1, 2}, 0, "runs past the end"},
        {"array length type", {0xC8, 0xC3, 1, 0}, 1, "array length"},
        {"embedded past the end",
         {0xC0, 0, 0xF8, 0xFF, 0xFF, 0xFA, 0xFF, 0, 0, 0, 1},
         5,
         "runs past the end"},
        {"stray embedded data", {0xFB, 0}, 0, "embedded data without an operator"},
        {"data the operator does not take", {0x41 - 0x41 + 0x85, 0xFB, 1, 0}, 1, "takes none"},
        {"wrong type", {0xC1, 1, 0, 0xF8, 0x47, 0x71}, 0, "LineCapStyle cannot be a uint16"},
        {"unknown attribute", {0xC0, 1, 0xF8, 0x01, 0x71}, 2, "unknown attribute 0x01"},
        {"twice", {0xC0, 1, 0xF8, 0x47, 0xC0, 1, 0xF8, 0x47, 0x71}, 6, "given twice"},
        {"escape in a raw stream", {0x1B, '%'}, 0, "escape byte"},
        {"unbalanced value at the end", {0xC0, 1}, 0, "attributes without an operator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fragment mode asks for no session around the bytes, so the first error is the byte-level
        // fault itself.
        auto d = xld::parse(c.stream, xld::Mode::Fragment);
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.errors[0].offset, c.offset);
        EXPECT_NE(d.errors[0].message.find(c.message), std::string::npos) << d.errors[0].message;
    }
}

// Nesting and per-operator rules, on streams built by the encoder.
TEST(XlDump, StructureAsAPrinterChecksIt) {
    struct Case {
        const char* name;
        std::function<void(XLENC*)> write;
        const char* message;
    };
    // Each case is an encoder fragment parsed as Raw, so the session, data-source and page rules
    // apply. Any error may match, because an unfinished fragment adds errors such as "a session is
    // open".
    const Case cases[] = {
        {"drawing outside a page", [](XLENC* p) { xl_newpath(p); },
         "not allowed outside a session"},
        {"page without a data source",
         [](XLENC* p) {
             xl_beginsession(p, 600, 600, 0, 0);
             // Without xl_opendatasource between session and page, BeginPage is named as lacking
             // an open data source.
             xl_beginpage(p, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
         },
         "in a session without an open data source"},
        {"session never ended", [](XLENC* p) { xl_beginsession(p, 600, 600, 0, 0); },
         "a session is open"},
        {"ReadImage without BeginImage",
         [](XLENC* p) {
             xl_beginsession(p, 600, 600, 0, 0);
             xl_opendatasource(p, 0, 1);
             xl_beginpage(p, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
             BYTE d[4] = {};
             // The image data is given with no xl_beginimage before it.
             xl_readimage_hdr(p, 0, 1, 0, 4, 4);
             xl_embeddeddata_data(p, d, 4);
         },
         "outside its Begin operator"},
        {"image rows of the wrong length",
         [](XLENC* p) {
             xl_beginsession(p, 600, 600, 0, 0);
             xl_opendatasource(p, 0, 1);
             xl_beginpage(p, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
             xl_setcolorspace_simple(p, 2, XL_COLORSPACE_RGB);
             xl_beginimage(p, 0, 2, 3, 1, 3, 1);
             BYTE d[9] = {};
             // Three RGB pixels make 9 bytes, but each row pads to 12.
             xl_readimage_hdr(p, 0, 1, 0, 4, 9); // 9 bytes but rows pad to 12
             xl_embeddeddata_data(p, d, 9);
         },
         "where the header asks for 12"},
        {"SetColorSpace without ObjectType",
         [](XLENC* p) {
             xl_beginsession(p, 600, 600, 0, 0);
             xl_opendatasource(p, 0, 1);
             xl_beginpage(p, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
             xl_data_ubyte(p, 2);
             xl_attribute(p, XLA_ColorSpace);
             xl_tag(p, XLO_SetColorSpace);
         },
         "without the ObjectType"},
        {"point data of the wrong length",
         [](XLENC* p) {
             xl_beginsession(p, 600, 600, 0, 0);
             xl_opendatasource(p, 0, 1);
             xl_beginpage(p, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
             xl_data_uint16(p, 2);
             xl_attribute(p, XLA_NumberOfPoints);
             xl_data_ubyte(p, 0);
             xl_attribute(p, XLA_PointType);
             xl_tag(p, XLO_LinePath);
             BYTE d[3] = {};
             // The data is 3 bytes where 2 points are declared.
             xl_embeddeddata(p, d, 3);
         },
         "carries 3 bytes for 2 points"},
        {"private command with a short index",
         [](XLENC* p) {
             // Private command code 12 with 2 data bytes is reported as outputtmpbuf needing 4.
             xl_data_ubyte(p, 12);
             xl_attribute(p, XLA_KMUMCommCode);
             xl_tag(p, XLO_KMUMComm);
             BYTE d[2] = {};
             xl_embeddeddata(p, d, 2);
         },
         "outputtmpbuf needs 4 bytes"},
        {"missing attribute", [](XLENC* p) { xl_tag(p, XLO_BeginSession); },
         "BeginSession lacks UnitsPerMeasure"},
        {"page scale of 0",
         [](XLENC* p) {
             FLOATOBJ zero;
             // FLOATOBJ_SetLong puts the whole number into the FLOATOBJ passed to xl_setpagescale.
             FLOATOBJ_SetLong(&zero, 0);
             xl_setpagescale(p, &zero, &zero);
         },
         "PageScale real32_xy(0,0) is not above 0"},
        {"negative page scale in y",
         [](XLENC* p) {
             FLOATOBJ one, minus;
             FLOATOBJ_SetLong(&one, 1);
             FLOATOBJ_SetLong(&minus, -2);
             xl_setpagescale(p, &one, &minus);
         },
         "is not above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes into a fresh encoder, so no state carries over from the case before.
        xlt::Encoder e;
        c.write(e);
        auto d = xld::parse(e.bytes(), xld::Mode::Raw);
        ASSERT_FALSE(d.ok());
        bool found = false;
        for (const auto& err : d.errors)
            found |= err.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << firstError(d);
    }
}

TEST(XlDump, DrawingRecordedIntoASpoolAreaIsPageContent) {
    // A sheet whose colour is not known yet is recorded before its page
    // starts, then replayed inside it.
    for (bool record : {true, false}) {
        SCOPED_TRACE(record);
        xlt::Encoder e;
        xl_beginsession(e, 600, 600, 0, 0);
        xl_opendatasource(e, 0, 1);
        if (record) {
            xl_nt_opentmpbuf(e);
            xl_nt_startspooltmpbuf(e, 0);
        }
        xl_setcolorspace_simple(e, 0, XL_COLORSPACE_RGB);
        xl_setbrushsource_rgb(e, 1, 2, 3);
        xl_rectangle(e, 0, 0, 10, 10);
        // Spooling ends before BeginPage, so the recorded drawing is not taken as drawing between
        // data source and page.
        if (record) xl_nt_endspooltmpbuf(e);
        xl_beginpage(e, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
        if (record) {
            // The replay happens inside the page, which is what makes the recorded drawing page
            // content.
            xl_nt_outputtmpbuf(e, 0);
            xl_nt_closetmpbuf(e);
        }
        xl_endpage(e, 1);
        xl_closedatasource(e);
        xl_endsession(e);
        auto d = xld::parse(e.bytes(), xld::Mode::Raw);
        // The stream is accepted exactly when the drawing was recorded. The unrecorded run reports
        // the drawing as lying between OpenDataSource and BeginPage.
        EXPECT_EQ(d.ok(), record) << firstError(d);
        if (!record) {
            EXPECT_NE(firstError(d).find("with a data source open and no page"), std::string::npos);
        }
    }
}

TEST(XlDump, BrokenJobs) {
    // One stream without private extensions is shared by all the broken jobs, so each case differs
    // only in its wrapping.
    Bytes stream = rendererStream(false);
    struct {
        const char* name;
        Bytes job;
        const char* message;
    } cases[] = {
        {"no closing UEL",
         [&] {
             Bytes j = jobAround(stream);
             // The last 9 bytes removed are the closing UEL.
             j.resize(j.size() - 9);
             return j;
         }(),
         "without a closing UEL"},
        {"language mismatch", jobAround(stream, "KPR5"), "does not match ENTER LANGUAGE"},
        {"ASCII binding", jobAround(stream, "PCLXL", "' HP-PCL XL;2;0;\n"), "ASCII"},
        {"class 3", jobAround(stream, "PCLXL", ") HP-PCL XL;3;0;\n"), "class 3.0"},
        {"header without line end",
         [] {
             // The header is the last thing in the job and has no "\n" after it.
             std::string s = "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;0;";
             return Bytes(s.begin(), s.end());
         }(),
         "no line end"},
        {"other language",
         [] {
             // ENTER LANGUAGE names another language while a PCL XL header follows.
             std::string s = "\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\n) HP-PCL XL;2;0;\n";
             return Bytes(s.begin(), s.end());
         }(),
         "is not PCL XL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = xld::parse(c.job, xld::Mode::Job);
        ASSERT_FALSE(d.ok());
        bool found = false;
        for (const auto& err : d.errors)
            found |= err.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << firstError(d);
    }
}

// A job as another generator writes it: PJL with blanks around "=" and
// lines after the stream, a stream header with free text after the
// version, a big-endian stream, whitespace between operators.
Bytes otherGeneratorJob(const std::string& enter, const std::string& header) {
    // The lines end in CRLF and use blanks around "=", with a bare "@PJL" line between them.
    // Together with the EOJ line in the tail, this gives the five PJL lines the test expects.
    std::string head = std::string("\x1b%-12345X") + "@PJL JOB NAME = \"Letter\"\r\n" +
                       "@PJL SET RESOLUTION = 600\r\n" + "@PJL\r\n" + enter + "\r\n" + header +
                       "\r\n";
    Bytes job(head.begin(), head.end());
    // The bytes are written high byte first, to match the "(" header the test uses.
    const Bytes stream = {
        // BeginSession: UnitsPerMeasure 600 x 600, Measure inch, ErrorReport none.
        0xD1, 0x02, 0x58, 0x02, 0x58, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F,
        0x41, 0x0A,
        // OpenDataSource: default source, binary high byte first.
        0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48, 0x0A,
        // BeginPage: portrait, letter, default tray.
        0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x00, 0xF8, 0x26, 0x43, 0x20,
        // SetColorSpace RGB, red brush, no pen.
        0xC0, 0x02, 0xF8, 0x03, 0x6A, 0xC8, 0xC0, 0x03, 0xFF, 0x00, 0x00, 0xF8, 0x0B, 0x63, 0xC0,
        0x00, 0xF8, 0x05, 0x79,
        // A triangle: NewPath, SetCursor (100, 200), two LinePaths, PaintPath.
        0x85, 0xD3, 0x00, 0x64, 0x00, 0xC8, 0xF8, 0x4C, 0x6B, 0xD3, 0x01, 0x2C, 0x00, 0xC8, 0xF8,
        0x45, 0x9B, 0xD3, 0x00, 0xC8, 0x01, 0x90, 0xF8, 0x45, 0x9B, 0x86,
        // A rectangle.
        0xE1, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x64, 0x00, 0x64, 0xF8, 0x42, 0xA0,
        // EndPage with one copy, CloseDataSource, EndSession.
        0xC1, 0x00, 0x01, 0xF8, 0x31, 0x44, 0x49, 0x42};
    job.insert(job.end(), stream.begin(), stream.end());
    // The tail adds two UELs around the EOJ line, so with the opening one the job has three.
    const std::string tail =
        std::string("\x1b%-12345X") + "@PJL EOJ NAME = \"Letter\"\r\n" + "\x1b%-12345X";
    job.insert(job.end(), tail.begin(), tail.end());
    return job;
}

TEST(XlDump, AJobOfAnotherGeneratorIsRead) {
    // Free text follows the version and is kept whole in streamHeader.
    const std::string header = "( HP-PCL XL;2;0;Comment Copyright 2024; PCL XL 2.0 writer";
    // The variants differ in blanks, tabs, letter case and a trailing blank, and every one must be
    // read as ENTER LANGUAGE.
    for (const std::string enter :
         {"@PJL ENTER LANGUAGE = PCLXL", "@PJL ENTER LANGUAGE=PCLXL", "@PJL ENTER LANGUAGE =PCLXL ",
          "@PJL\tenter language\t=\tpclxl"}) {
        SCOPED_TRACE(enter);
        auto d = xld::parse(otherGeneratorJob(enter, header), xld::Mode::Job);
        EXPECT_TRUE(d.ok()) << firstError(d);
        EXPECT_EQ(d.pages, 1u);
        EXPECT_EQ(d.sessions, 1u);
        EXPECT_EQ(d.uels, 3u);
        EXPECT_EQ(d.streamHeader, header);
        ASSERT_EQ(d.pjl.size(), 5u);
        EXPECT_EQ(d.pjl.back(), "@PJL EOJ NAME = \"Letter\"");
        EXPECT_EQ(d.opNames(), (Names{"BeginSession", "OpenDataSource", "BeginPage",
                                      "SetColorSpace", "SetBrushSource", "SetPenSource", "NewPath",
                                      "SetCursor", "LinePath", "LinePath", "PaintPath", "Rectangle",
                                      "EndPage", "CloseDataSource", "EndSession"}));
        // Big-endian: the cursor's x is 100, the rectangle ends at 100.
        EXPECT_EQ(d.ops[7].attrs[0].value.at(0), 100);
        EXPECT_EQ(d.ops[11].attrs[0].value.at(2), 100);
    }
    // The version may end the line; anything but ";" right after it is no version.
    const std::string enter = "@PJL ENTER LANGUAGE = PCLXL";
    // A header that ends right after the revision is accepted.
    EXPECT_TRUE(xld::parse(otherGeneratorJob(enter, "( HP-PCL XL;2;0"), xld::Mode::Job).ok());
    // "x" right after the revision makes the version unreadable.
    auto bad = xld::parse(otherGeneratorJob(enter, "( HP-PCL XL;2;0x"), xld::Mode::Job);
    EXPECT_EQ(firstError(bad), "stream header: no class and revision");
    // A blank inside the keyword is no ENTER LANGUAGE.
    bad = xld::parse(otherGeneratorJob("@PJL ENTER LANG UAGE = PCLXL", "( HP-PCL XL;2;0;"),
                     xld::Mode::Job);
    EXPECT_EQ(firstError(bad), "stream header without ENTER LANGUAGE");
}

// Every truncation of a good stream and job is an error, never a crash.
TEST(XlDump, EveryTruncationIsRejected) {
    // This is the byte length of the leading private command with its 2072 data bytes, 2082 in
    // all.
    const size_t afterDevmode = 2 + 2 + 1 + 5 + 2072;
    // The two inputs are the raw stream with the private command, and the job without it.
    for (const Bytes& full : {rendererStream(), jobAround(rendererStream(false))}) {
        // Every proper prefix is tried, from 1 byte up to one short of the whole.
        for (size_t n = 1; n < full.size(); ++n) {
            // The leading private command alone is a complete stream.
            if (n == afterDevmode && full[0] != 0x1B) continue;
            Bytes cut(full.begin(), full.begin() + n);
            auto d = xld::parse(cut);
            ASSERT_FALSE(d.ok()) << n;
            // No error may point past the bytes that were given.
            ASSERT_LE(d.errors[0].offset, n);
        }
    }
}

TEST(XlDump, RandomAndMutatedStreamsNeverCrashAndTheCheckAloneAgrees) {
    // The fixed seed makes every run produce the same 4000 inputs.
    std::mt19937 rng(99);
    const Bytes seeds[] = {rendererStream(), jobAround(rendererStream(false))};
    for (int i = 0; i < 4000; ++i) {
        Bytes b;
        if (i % 4 == 0) {
            // Every fourth input is up to 299 random bytes.
            b.resize(rng() % 300);
            for (auto& x : b)
                x = (uint8_t)rng();
        } else {
            // For the other inputs, seeds[i % 2] picks the raw stream for even i and the job for
            // odd i.
            b = seeds[i % 2];
            int edits = 1 + rng() % 8;
            // The empty() check stops a run of deletions from leaving rng() % 0 to be taken.
            for (int k = 0; k < edits && !b.empty(); ++k) {
                size_t at = rng() % b.size();
                switch (rng() % 3) {
                case 0:
                    b[at] = (uint8_t)rng();
                    break;
                case 1:
                    b.erase(b.begin() + at);
                    break;
                default:
                    b.insert(b.begin() + at, (uint8_t)rng());
                }
            }
        }
        // Auto lets the parser classify the bytes, while Fragment reads them without structure
        // rules.
        for (auto mode : {xld::Mode::Auto, xld::Mode::Fragment}) {
            auto d = xld::parse(b, mode);
            for (const auto& e : d.errors)
                ASSERT_LE(e.offset, b.size());
            std::ostringstream sink;
            // Printing any dump must not crash either, and its output is discarded.
            xld::print(d, sink);
            // The check alone finds the same faults and counts.
            auto check = xld::parse(b, mode, xld::Keep::ErrorsOnly);
            EXPECT_TRUE(check.ops.empty());
            ASSERT_EQ(check.errors.size(), d.errors.size()) << i;
            for (size_t k = 0; k < d.errors.size(); ++k) {
                EXPECT_EQ(check.errors[k].offset, d.errors[k].offset);
                EXPECT_EQ(check.errors[k].message, d.errors[k].message);
            }
            EXPECT_EQ(check.pages, d.pages);
            EXPECT_EQ(check.sessions, d.sessions);
            EXPECT_EQ(check.dataBytes, d.dataBytes);
            EXPECT_EQ(check.pjl, d.pjl);
        }
    }
}

TEST(XlDump, CommandExitsNonZeroOnErrors) {
    qt::TempDir dir;
    std::string good = dir.file("good.bin"), bad = dir.file("bad.bin");
    qt::writeFile(good, jobAround(rendererStream(false)));
    // These four bytes end before any operator, so the tool must report an error.
    qt::writeFile(bad, Bytes{0xC0, 1, 0xF8, 0x47});
    // This is the built tool in the build's bin directory, run as a separate process.
    std::string tool = qt::buildDir() + "/bin/qovaxldump";
    EXPECT_EQ(std::system((tool + " --quiet " + good).c_str()), 0);
    int rc = std::system((tool + " --quiet " + bad + " 2>/dev/null").c_str());
    // std::system returns a wait status, and only a normal exit with status 1 counts.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
    // "-" makes the tool read the job from standard input.
    rc = std::system((tool + " --quiet - < " + good).c_str());
    EXPECT_EQ(rc, 0);
}

} // namespace
