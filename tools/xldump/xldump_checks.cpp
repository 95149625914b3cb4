// The structure checks of the reader: where each operator may stand, its
// attributes, raster sizes, the nesting of blocks and the font headers.
#include "xldump_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace xld::detail {

namespace {

// Joins the four bytes starting at `at` into one big-endian unsigned value, so the bytes 00 00 01
// 00 give 256; the caller must make sure that at + 3 lies inside the vector.
uint32_t be32At(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}
// Joins the two bytes at `at` and `at + 1` into one big-endian value; the caller keeps `at + 1`
// inside the vector.
uint16_t be16At(const std::vector<uint8_t>& b, size_t at) {
    return (uint16_t)(b[at] << 8 | b[at + 1]);
}

// A segment or table tag as text, or its hex value when it is not printable.
std::string tagText(const uint8_t* t, size_t n) {
    // The tag is built one character at a time. At the first byte below 0x20 or at or above 0x7F,
    // the text built so far is dropped and replaced by "0x" and the hex digits of all n bytes, so
    // one odd byte turns the whole tag into hex.
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] < 0x20 || t[i] >= 0x7F) {
            s = "0x";
            for (size_t k = 0; k < n; ++k)
                s += hexByte(t[k]).substr(2);
            return s;
        }
        s.push_back((char)t[i]);
    }
    return s;
}

} // namespace

// Does nothing unless nest_ is set. The operator is judged against the state from before it, and
// only then applied: a BeginSession is checked as standing outside a session and only after that
// opens one.
void Reader::checkContext(const Op& op, const OpDef* def) {
    if (!nest_) return;
    const uint8_t t = op.tag;
    // Blocks first: inside one only its own operators (and comments) stand.
    static const struct {
        Block b;
        uint8_t read, end;
    } blocks[] = {{B_IMAGE, 0xB1, 0xB2}, {B_PATTERN, 0xB4, 0xB5}, {B_FONTHEADER, 0x50, 0x51},
                  {B_CHAR, 0x53, 0x54},  {B_STREAM, 0x5C, 0x5D},  {B_SCAN, 0xB9, 0xB8}};
    // A read or end tag returns here in every case, so it never reaches the context test. Outside
    // its block it is an error, and inside its block the end tag closes the block.
    for (const auto& bl : blocks) {
        bool inside = block_ == bl.b;
        if (t == bl.read || t == bl.end) {
            if (!inside) error(op.offset, op.name() + " outside its Begin operator");
            if (t == bl.end && inside) block_ = B_NONE;
            return;
        }
    }
    // While any block is open, only 0x47 and 0xFF may stand. Every other tag is reported and
    // returns before it can change the session, page or block state; those two fall through to the
    // context test.
    if (block_ != B_NONE && t != 0x47 && t != 0xFF) {
        error(op.offset, op.name() + " inside an open image, pattern, font, char, stream or scan");
        return;
    }
    // `here` is the single context bit of the current state. A data source counts as page context
    // while either a page or a recording is open, so operators that belong to a page are accepted
    // between the private recording commands.
    uint8_t here = !session_               ? C_OUT
                   : !source_              ? C_SESSION
                   : !page_ && !recording_ ? C_SOURCE
                                           : C_PAGE;
    // def->ctx is the mask of contexts in which the operator may stand. A misplaced operator
    // returns before the switch, so a BeginPage in the wrong place neither opens nor counts a
    // page.
    if (!(def->ctx & here)) {
        // Indexed by the context bit itself, so only entries 1, 2, 4 and 8 carry text.
        static const char* where[] = {"",
                                      "outside a session",
                                      "in a session without an open data source",
                                      "",
                                      "with a data source open and no page",
                                      "",
                                      "",
                                      "",
                                      "inside a page"};
        error(op.offset, op.name() + " is not allowed " + where[here]);
        return;
    }
    // The state changes of the accepted operators. The session and page counters rise only here.
    switch (t) {
    case 0x41:
        session_ = true;
        ++d_.sessions;
        break;
    case 0x42:
        session_ = false;
        break;
    case 0x48:
        source_ = true;
        break;
    case 0x49:
        source_ = false;
        // Closing the data source brings the byte order back to bindingBig_, undoing any DataOrg
        // that checkOp took from OpenDataSource.
        big_ = bindingBig_;
        break;
    case 0x43:
        page_ = true;
        ++d_.pages;
        // Each page starts with no colour space and an empty graphics-state stack. Because of
        // this, a PopGS cannot restore a colour space saved on an earlier page.
        colorSpace_ = 0;
        gsStack_.clear();
        break;
    case 0x44:
        page_ = false;
        break;
    case 0xB0:
        block_ = B_IMAGE;
        break;
    case 0xB3:
        block_ = B_PATTERN;
        break;
    case 0x4F:
        block_ = B_FONTHEADER;
        break;
    case 0x52:
        block_ = B_CHAR;
        break;
    case 0x5B:
        block_ = B_STREAM;
        break;
    case 0xB6:
        block_ = B_SCAN;
        break;
    case 0x61:
        // The saved colour space is what PopGS brings back for checkRaster. Once 256 entries are
        // stacked, further PushGS operators save nothing.
        if (gsStack_.size() < 256) gsStack_.push_back(colorSpace_);
        break;
    case 0x60:
        if (gsStack_.empty()) {
            error(op.offset, "PopGS without a PushGS");
        } else {
            colorSpace_ = gsStack_.back();
            gsStack_.pop_back();
        }
        break;
    default:
        break;
    }
}

// Uncompressed raster data has a length the header fixes.
void Reader::checkRaster(const Op& op, const Image& img, const char* what) {
    // Works only when the Begin operator gave all four sizes, and only when the block names its
    // StartLine, BlockHeight and CompressMode. The exact length test below also needs uncompressed
    // data (CompressMode 0) that is embedded.
    if (!img.open) return;
    const Attr* start = op.find(A_StartLine);
    const Attr* height = op.find(A_BlockHeight);
    const Attr* comp = op.find(A_CompressMode);
    const Attr* bbl = op.find(A_BlockByteLength);
    const Attr* padA = op.find(A_PadBytesMultiple);
    // The bounds test is done in 64 bits, so a large start plus height cannot wrap. When
    // BlockByteLength is given, it is compared with the data length even if no data follows.
    if (!start || !height || !comp) return;
    uint64_t h = (uint64_t)height->value.at(0);
    if ((uint64_t)start->value.at(0) + h > img.height)
        error(op.offset, std::string(what) + " block runs past the source height");
    if (bbl && (uint64_t)bbl->value.at(0) != op.dataLength)
        error(op.offset, "BlockByteLength differs from the embedded data length");
    if (comp->value.at(0) != 0 || !op.hasData) return;
    // ColorDepth 0, 1 and 2 give 1, 4 and 8 bits. ColorMapping 1 has one channel per pixel;
    // otherwise the current colour space decides, with 1 giving one channel and 2 giving three.
    // Any other value leaves bits or channels at zero and skips the test.
    unsigned bits = img.depth == 0 ? 1 : img.depth == 1 ? 4 : img.depth == 2 ? 8 : 0;
    unsigned channels = img.mapping == 1 ? 1 : colorSpace_ == 1 ? 1 : colorSpace_ == 2 ? 3 : 0;
    if (!bits || !channels) return;
    // Rows are padded to PadBytesMultiple, which defaults to 4 when absent. A multiple of 0 is
    // treated as 1, which keeps the division below from dividing by zero.
    unsigned pad = padA ? (unsigned)padA->value.at(0) : 4;
    if (pad == 0) pad = 1;
    // Example: a width of 10 at 8 bits and 3 channels is 240 bits, or 30 bytes, padded to 32. A
    // BlockHeight of 5 must then carry 160 bytes.
    uint64_t row = ((uint64_t)img.width * bits * channels + 7) / 8;
    row = (row + pad - 1) / pad * pad;
    if (row * h != op.dataLength)
        error(op.offset, std::string(what) + " carries " + std::to_string(op.dataLength) +
                             " bytes where the header asks for " + std::to_string(row * h));
}

// An attribute that is neither required nor optional is reported only when findAttr knows its id.
// `u` dereferences find's result, so every call to it below comes after a check that the attribute
// is present.
void Reader::checkOp(Op& op, const OpDef* def) {
    // Required and allowed attributes.
    for (uint8_t id : def->required)
        if (!op.find(id)) error(op.offset, op.name() + " lacks " + findAttr(id)->name);
    for (const auto& a : op.attrs) {
        bool known = std::count(def->required.begin(), def->required.end(), a.id) ||
                     std::count(def->optional.begin(), def->optional.end(), a.id);
        if (!known && findAttr(a.id))
            error(a.offset, std::string(findAttr(a.id)->name) + " does not belong to " + op.name());
    }
    auto count = [&](std::initializer_list<uint8_t> ids) {
        int k = 0;
        for (uint8_t id : ids)
            k += op.find(id) != nullptr;
        return k;
    };
    auto u = [&](uint8_t id) { return (uint64_t)op.find(id)->value.at(0); };

    switch (op.tag) {
    case 0x43: // BeginPage
        if (count({A_MediaSize, A_CustomMediaSize}) > 1)
            error(op.offset, "BeginPage gives both MediaSize and CustomMediaSize");
        if (!!op.find(A_CustomMediaSize) != !!op.find(A_CustomMediaSizeUnits))
            error(op.offset, "CustomMediaSize and CustomMediaSizeUnits go together");
        if (count({A_SimplexPageMode, A_DuplexPageMode}) > 1)
            error(op.offset, "BeginPage gives both SimplexPageMode and DuplexPageMode");
        if (op.find(A_DuplexPageSide) && !op.find(A_DuplexPageMode))
            error(op.offset, "DuplexPageSide without DuplexPageMode");
        break;
    case 0x48: // OpenDataSource
        // DataOrg 0 sets big-endian reading and 1 sets little-endian. Any other value is reported
        // and leaves the byte order as it was.
        if (op.find(A_DataOrg)) {
            uint64_t org = u(A_DataOrg);
            if (org > 1)
                error(op.offset, "DataOrg " + std::to_string(org) + " is not a binary order");
            else
                big_ = org == 0;
        }
        break;
    case 0x50: // ReadFontHeader
        // The three Read operators compare their declared length with the embedded data only when
        // data is present.
        if (op.find(A_FontHeaderLength) && op.hasData && u(A_FontHeaderLength) != op.dataLength)
            error(op.offset, "FontHeaderLength differs from the embedded data length");
        break;
    case 0x53: // ReadChar
        if (op.find(A_CharDataSize) && op.hasData && u(A_CharDataSize) != op.dataLength)
            error(op.offset, "CharDataSize differs from the embedded data length");
        break;
    case 0x5C: // ReadStream
        if (op.find(A_StreamDataLength) && op.hasData && u(A_StreamDataLength) != op.dataLength)
            error(op.offset, "StreamDataLength differs from the embedded data length");
        break;
    case 0x63: // SetBrushSource
    case 0x79: // SetPenSource
    {
        // The same rule covers brush and pen, with each using its own null attribute. Exactly one
        // of the four colour sources must be present; none is an error, and so are two.
        uint8_t nul = op.tag == 0x63 ? A_NullBrush : A_NullPen;
        if (count({A_RGBColor, A_GrayLevel, nul, A_PatternSelectID}) != 1)
            error(op.offset, op.name() + " needs exactly one colour source");
        if ((op.find(A_PatternOrigin) || op.find(A_NewDestinationSize)) &&
            !op.find(A_PatternSelectID))
            error(op.offset, "PatternOrigin and NewDestinationSize need a PatternSelectID");
        if (const Attr* rgb = op.find(A_RGBColor); rgb && rgb->value.v.size() != 3)
            error(rgb->offset, "RGBColor needs 3 values");
        break;
    }
    case 0x6A: { // SetColorSpace
        if (!!op.find(A_PaletteDepth) != !!op.find(A_PaletteData))
            error(op.offset, "PaletteDepth and PaletteData go together");
        // The colour space recorded here is what PushGS saves and what checkRaster uses to count
        // channels.
        if (op.find(A_ColorSpace)) colorSpace_ = (int)u(A_ColorSpace);
        const Attr* ot = op.find(A_ObjectType);
        if (d_.mode == Mode::Raw && !ot)
            error(op.offset, "SetColorSpace without the ObjectType the spool side needs");
        // The range and the position of ObjectType are checked only when job_ is unset. The
        // position test compares the found attribute's address with that of the last element of
        // attrs.
        if (ot && !job_) {
            if (u(A_ObjectType) > 2)
                error(ot->offset,
                      "ObjectType " + std::to_string(u(A_ObjectType)) + " is not 0, 1 or 2");
            if (&op.attrs.back() != ot)
                error(ot->offset, "ObjectType is not the last attribute of SetColorSpace");
        }
        break;
    }
    case 0x70: // SetLineDash
        if (count({A_LineDashStyle, A_SolidLine}) != 1)
            error(op.offset, "SetLineDash needs LineDashStyle or SolidLine");
        if (op.find(A_DashOffset) && !op.find(A_LineDashStyle))
            error(op.offset, "DashOffset without LineDashStyle");
        break;
    case 0x77: // SetPageScale
        // Measure together with UnitsPerMeasure stands in place of PageScale. Both values of
        // PageScale are tested, and at(1) is 0 when only one value is given, so a single-valued
        // scale of 2 is reported.
        if (!op.find(A_PageScale) && !(op.find(A_Measure) && op.find(A_UnitsPerMeasure)))
            error(op.offset, "SetPageScale needs PageScale");
        // A printer rejects the page of a scale that is not above 0.
        if (const Attr* scale = op.find(A_PageScale);
            scale && (scale->value.at(0) <= 0 || scale->value.at(1) <= 0))
            error(scale->offset, "PageScale " + formatValue(scale->value) + " is not above 0");
        break;
    case 0x93:
    case 0x95:
    case 0x9B:
    case 0x9D: { // paths with one point set or a point list
        // 0x93 and 0x95 are the Bezier forms. An operator must use either the list attributes or
        // the point attributes: having both, or having neither, is one error.
        bool bezier = op.tag == 0x93 || op.tag == 0x95;
        bool list = op.find(A_NumberOfPoints) || op.find(A_PointType);
        bool single = bezier ? count({A_ControlPoint1, A_ControlPoint2, A_EndPoint}) > 0
                             : op.find(A_EndPoint) != nullptr;
        if (list == single) {
            error(op.offset, op.name() + " needs either a point list or its points");
        } else if (list) {
            if (!op.find(A_NumberOfPoints) || !op.find(A_PointType)) {
                error(op.offset, "NumberOfPoints and PointType go together");
            } else {
                uint64_t type = u(A_PointType), n = u(A_NumberOfPoints);
                if (type > 3) {
                    error(op.offset, "PointType " + std::to_string(type) + " is unknown");
                } else if (op.hasData) {
                    // PointType 0 and 1 take 2 bytes per point, and 2 and 3 take 4. For example, 6
                    // points of type 2 need 24 bytes.
                    uint64_t want = n * (type < 2 ? 2 : 4);
                    if (want != op.dataLength)
                        error(op.offset, op.name() + " carries " + std::to_string(op.dataLength) +
                                             " bytes for " + std::to_string(n) + " points");
                }
                // This test runs even after an unknown PointType. Each curve uses 3 points, so 6
                // points pass and 7 points are reported.
                if (bezier && n % 3 != 0)
                    error(op.offset,
                          op.name() + " of " + std::to_string(n) + " points is not whole curves");
            }
        } else if (bezier && count({A_ControlPoint1, A_ControlPoint2, A_EndPoint}) != 3) {
            error(op.offset, op.name() + " needs ControlPoint1, ControlPoint2 and EndPoint");
        }
        break;
    }
    case 0xA8:
    case 0xA9: { // Text
        const Attr* text = op.find(A_TextData);
        // A spacing array must have as many elements as TextData. When TextData is absent, no
        // comparison is made.
        for (uint8_t id : {A_XSpacingData, A_YSpacingData})
            if (const Attr* s = op.find(id); s && text && s->value.v.size() != text->value.v.size())
                error(s->offset,
                      std::string(findAttr(id)->name) + " differs in length from TextData");
        break;
    }
    case 0xB0:
    case 0xB3: { // BeginImage, BeginRastPattern
        // The image or pattern state is reset first, so a Begin that lacks one of its four sizes
        // leaves the state closed, and checkRaster then skips the blocks that follow.
        Image& img = op.tag == 0xB0 ? image_ : pattern_;
        img = Image{};
        if (op.find(A_ColorMapping) && op.find(A_ColorDepth) && op.find(A_SourceWidth) &&
            op.find(A_SourceHeight)) {
            img.open = true;
            img.mapping = (unsigned)u(A_ColorMapping);
            img.depth = (unsigned)u(A_ColorDepth);
            img.width = (unsigned)u(A_SourceWidth);
            img.height = (unsigned)u(A_SourceHeight);
            // Values outside their range are still stored. checkRaster then gets zero bits or
            // channels for them and skips its exact length test.
            if (img.depth > 2)
                error(op.offset, "ColorDepth " + std::to_string(img.depth) + " is unknown");
            if (img.mapping > 1)
                error(op.offset, "ColorMapping " + std::to_string(img.mapping) + " is unknown");
        }
        break;
    }
    case 0xB1:
        checkRaster(op, image_, "ReadImage");
        break;
    case 0xB4:
        checkRaster(op, pattern_, "ReadRastPattern");
        break;
    case 0xFF: { // KMUMComm
        // Every private command is counted, including one without a code. A code that is not of
        // type 0xC0 stops here without a report.
        ++d_.privateCommands;
        const Attr* c = op.find(A_KMUMCommCode);
        if (!c) break;
        if (c->value.type != 0xC0) break; // reported with the attribute
        unsigned code = (unsigned)c->value.at(0);
        if (code > 15) {
            error(c->offset, "private command code " + std::to_string(code) + " is unknown");
            break;
        }
        // Having no data counts as a length of 0. The recording flag is set before the data
        // checks, so codes 4 and 10 open page context and 5 and 11 close it even when their data
        // is reported.
        size_t len = op.hasData ? op.dataLength : 0;
        if (code == 4 || code == 10) recording_ = true;
        if (code == 5 || code == 11) recording_ = false;
        switch (code) {
        case 0:
            if (len != 2072)
                error(op.offset, "senddevmode carries " + std::to_string(len) +
                                     " bytes, not the 2072 of a DEVMODE");
            break;
        case 1:
            // Only two things are tested: that data is present and that its length is even. An
            // empty data block of length 0 passes.
            if (!op.hasData || len % 2 != 0)
                error(op.offset, "senddocname needs a UTF-16 name (at least two zero bytes)");
            break;
        case 8:
            // Code 8 may come without data. Only a data block that is present but empty is
            // reported.
            if (op.hasData && len == 0) error(op.offset, "timestamp with an empty label block");
            break;
        case 10:
        case 12:
        case 15:
            if (len != 4)
                error(op.offset, std::string(commandName(code)) + " needs 4 bytes of data, not " +
                                     std::to_string(len));
            break;
        default:
            if (op.hasData)
                error(op.offset, std::string(commandName(code)) + " carries data it does not take");
        }
        break;
    }
    default:
        break;
    }
}

// Font headers arrive in ReadFontHeader pieces of at most 65535 bytes; the
// font's header is their concatenation, checked at EndFontHeader.
void Reader::trackFont(const Op& op) {
    // Pieces are gathered only between a BeginFontHeader and its EndFontHeader, and a
    // ReadFontHeader outside that span is ignored. The header is checked at the end, and the font
    // is kept even when the check reports errors.
    switch (op.tag) {
    case 0x4F: // BeginFontHeader
        fontOpen_ = true;
        font_ = Font{};
        font_.offset = op.offset;
        if (const Attr* n = op.find(A_FontName)) font_.name = n->value.text();
        fontHeader_.clear();
        fontPieces_.clear();
        break;
    case 0x50: // ReadFontHeader
        if (fontOpen_ && op.hasData) {
            // Each piece records where it starts in the joined header and where its data starts in
            // the stream, which lets fontOffset map header bytes back to the stream.
            fontPieces_.push_back({fontHeader_.size(), op.dataOffset});
            fontHeader_.insert(fontHeader_.end(), p_ + op.dataOffset,
                               p_ + op.dataOffset + op.dataLength);
        }
        break;
    case 0x51: // EndFontHeader
        if (fontOpen_) {
            checkFontHeader(op.offset);
            fontOpen_ = false;
            fontHeader_.clear();
            d_.fonts.push_back(std::move(font_));
        }
        break;
    default:
        break;
    }
}

// The stream offset of byte `at` of the font header being checked.
size_t Reader::fontOffset(size_t at) const {
    // The starts of the pieces rise, so the last piece starting at or before `at` wins. With
    // pieces at header 0 (stream 100) and at header 50 (stream 300), header byte 60 maps to 310.
    // With no pieces, the result is the BeginFontHeader offset.
    size_t where = font_.offset;
    for (const auto& [start, stream] : fontPieces_)
        if (start <= at) where = stream + (at - start);
    return where;
}

// After 8 fixed bytes (format in byte 0, technology in byte 4, a big-endian character count in
// bytes 6 and 7), the header is a run of segments. Each segment has a 2-byte tag, a 4-byte
// big-endian size and then its content.
void Reader::checkFontHeader(size_t endOffset) {
    const std::vector<uint8_t>& h = fontHeader_;
    font_.headerBytes = h.size();
    const std::string who = "font \"" + font_.name + "\": ";
    auto bad = [&](size_t at, const std::string& msg) { error(fontOffset(at), who + msg); };
    // With no pieces there is no header byte to point at, so the EndFontHeader offset is used
    // instead.
    if (h.size() < 8) {
        error(fontPieces_.empty() ? endOffset : fontOffset(0),
              who + "header of " + std::to_string(h.size()) +
                  " bytes, shorter than its 8 fixed bytes");
        return;
    }
    if (h[0] != 0) bad(0, "header format " + std::to_string(h[0]) + " is not 0");
    font_.technology = h[4];
    font_.characters = be16At(h, 6);
    if (h[4] != 1 && h[4] != 254)
        bad(4, "font scaling technology " + std::to_string(h[4]) +
                   " is neither TrueType (1) nor bitmap (254)");
    size_t at = 8;
    bool ended = false;
    while (at < h.size()) {
        // Both of these failures return at once, so the missing-NULL and missing-GT checks below
        // are skipped.
        if (h.size() - at < 6) {
            bad(at, "segment header cut short: " + std::to_string(h.size() - at) + " bytes left");
            return;
        }
        const bool isNull = h[at] == 0xFF && h[at + 1] == 0xFF;
        const std::string tag = isNull ? "NULL" : tagText(&h[at], 2);
        const uint32_t size = be32At(h, at + 2);
        // Written as a subtraction from the bytes left, which are known to be at least 6, so a
        // huge size cannot wrap the sum.
        if (size > h.size() - at - 6) {
            bad(at, "segment " + tag + " of " + std::to_string(size) +
                        " bytes runs past the header (" + std::to_string(h.size() - at - 6) +
                        " left)");
            return;
        }
        // A repeated tag is reported and still recorded, so font_.segments keeps every segment in
        // the order it appears.
        if (std::count(font_.segments.begin(), font_.segments.end(), tag))
            bad(at, "segment " + tag + " appears twice");
        font_.segments.push_back(tag);
        if (isNull) {
            if (size != 0) bad(at, "NULL segment of " + std::to_string(size) + " bytes, not 0");
            // The NULL segment must end exactly at the end of the header. Anything after it is
            // reported, and the walk stops there.
            if (at + 6 + size != h.size())
                bad(at, "NULL segment is not the last: " +
                            std::to_string(h.size() - at - 6 - size) + " bytes follow it");
            ended = true;
            break;
        }
        if (tag == "BR" && size != 4)
            bad(at, "BR segment of " + std::to_string(size) + " bytes, not 4");
        if (tag == "GT") checkGtSegment(at + 6, size);
        at += 6 + (size_t)size;
    }
    // Reported at the last header byte, which exists because the header has at least 8 bytes.
    if (!ended) bad(h.size() - 1, "header does not end with the NULL segment");
    if (font_.technology == 1 &&
        !std::count(font_.segments.begin(), font_.segments.end(), std::string("GT")))
        bad(8, "TrueType header without a GT segment");
}

// The "GT" segment: an sfnt offset table whose directory and tables lie
// inside the segment.
void Reader::checkGtSegment(size_t at, size_t size) {
    // `at` is where the segment's content starts in the joined header. The table offsets are
    // counted from that start. Byte 4 of the offset table gives the number of 16-byte directory
    // entries. In each entry, bytes 8 and 12 hold the table's offset and length.
    const std::vector<uint8_t>& h = fontHeader_;
    const std::string who = "font \"" + font_.name + "\": ";
    if (size < 12) {
        error(fontOffset(at), who + "GT segment of " + std::to_string(size) +
                                  " bytes has no room for its offset table");
        return;
    }
    const size_t n = be16At(h, at + 4);
    // For example, 3 entries end the directory at 12 + 48 = 60. Every table must then start at or
    // after byte 60 and end by the size of the segment.
    const size_t dir = 12 + 16 * n;
    if (dir > size) {
        error(fontOffset(at + 4), who + "GT directory of " + std::to_string(n) +
                                      " entries runs past the segment of " + std::to_string(size) +
                                      " bytes");
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t e = at + 12 + 16 * i;
        const uint64_t offset = be32At(h, e + 8), length = be32At(h, e + 12);
        if (!offset && !length) continue; // "gdir", or a slot the font left empty
        // The offset is tested against the size before `size - offset` is formed, so the
        // subtraction cannot wrap.
        if (offset < dir || offset > size || length > size - offset)
            error(fontOffset(e), who + "GT table " + tagText(&h[e], 4) + " at " +
                                     std::to_string(offset) + " of " + std::to_string(length) +
                                     " bytes lies outside the segment's tables (" +
                                     std::to_string(dir) + " to " + std::to_string(size) + ")");
    }
}

// Every level that is still open is reported, and then the session, data source, page, recording
// and block are all closed so the next part starts fresh. The pending attributes, the colour space
// and the graphics-state stack are not cleared here.
void Reader::checkStructureClosed(size_t at, const char* where) {
    if (!nest_) return;
    // Attributes left over are reported where they began, or at `at` when attrsStart_ holds no
    // position (SIZE_MAX).
    if (pending_ || !attrs_.empty())
        error(attrsStart_ == SIZE_MAX ? at : attrsStart_,
              std::string("attributes without an operator ") + where);
    if (block_ != B_NONE)
        error(at, std::string("an image, pattern, font, char, stream or scan is open ") + where);
    if (page_) error(at, std::string("a page is open ") + where);
    if (source_) error(at, std::string("a data source is open ") + where);
    if (session_) error(at, std::string("a session is open ") + where);
    page_ = source_ = session_ = recording_ = false;
    block_ = B_NONE;
}

} // namespace xld::detail
