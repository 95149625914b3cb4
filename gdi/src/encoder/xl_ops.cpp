// Operator writers that always write: sessions, pages, data sources,
// comments, fonts, text, colour, brushes and pens, the page transform and
// images. Each is the chain value, attribute, ..., operator, stopping at the
// first failed byte.
#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"

#include <cstdio>
#include <cstring>

namespace {

// Value first, then attribute id, as each operator chain requires. The result is -1 if either
// write fails.
inline int attrU8(PXLENC p, BYTE id, BYTE v) {
    return (xl_data_ubyte(p, v) || xl_attribute(p, id)) ? -1 : 0;
}
inline int attrU16(PXLENC p, BYTE id, WORD v) {
    return (xl_data_uint16(p, v) || xl_attribute(p, id)) ? -1 : 0;
}
inline int attrS16(PXLENC p, BYTE id, SHORT v) {
    return (xl_data_sint16(p, v) || xl_attribute(p, id)) ? -1 : 0;
}
// The array carries its own type tag and count ahead of the bytes.
inline int attrBytes(PXLENC p, BYTE id, const BYTE* v, ULONG n) {
    return (xl_data_ubyte_array(p, v, n) || xl_attribute(p, id)) ? -1 : 0;
}

int patternSource(PXLENC p, BYTE op, SHORT id, SHORT ox, SHORT oy, WORD dw, WORD dh) {
    if (attrS16(p, XLA_PatternSelectID, id)) return -1;
    // The origin is sent only when it is not (0,0). The destination size is sent only when both
    // sides are nonzero, so a width of 100 with a height of 0 omits it.
    if ((ox || oy) && (xl_data_sint16_xy(p, ox, oy) || xl_attribute(p, XLA_PatternOrigin)))
        return -1;
    if (dw && dh && (xl_data_uint16_xy(p, dw, dh) || xl_attribute(p, XLA_NewDestinationSize)))
        return -1;
    return xl_tag(p, op);
}

int rgbSource(PXLENC p, BYTE op, BYTE a, BYTE b, BYTE c) {
    // The three arguments are sent in reverse order: a, b, c go out as c, b, a.
    const BYTE rgb[3] = {c, b, a};
    if (attrBytes(p, XLA_RGBColor, rgb, 3)) return -1;
    return xl_tag(p, op);
}

// ReadImage and ReadRastPattern share their attributes and data header.
int readRaster(PXLENC p, BYTE op, WORD start, WORD height, BYTE compress, BYTE pad, ULONG length) {
    if (attrU16(p, XLA_StartLine, start) || attrU16(p, XLA_BlockHeight, height) ||
        attrU8(p, XLA_CompressMode, compress))
        return -1;
    // 4 is the printer's default; 0 means the caller has no padding to state.
    if (pad != 0 && pad != 4 && attrU8(p, XLA_PadBytesMultiple, pad)) return -1;
    // The operator tag comes before the embedded data header. The caller then writes exactly
    // length bytes of body.
    if (xl_tag(p, op)) return -1;
    return xl_embeddeddata_hdr(p, length);
}

// The attributes BeginImage and BeginRastPattern share, with the destination size as a uint16
// pair.
int rasterHeader(PXLENC p, BYTE mapping, BYTE depth, WORD sw, WORD sh, WORD dw, WORD dh) {
    if (attrU8(p, XLA_ColorMapping, mapping) || attrU8(p, XLA_ColorDepth, depth) ||
        attrU16(p, XLA_SourceWidth, sw) || attrU16(p, XLA_SourceHeight, sh))
        return -1;
    return (xl_data_uint16_xy(p, dw, dh) || xl_attribute(p, XLA_DestinationSize)) ? -1 : 0;
}

} // namespace

// ---- Session, page, data source ---------------------------------------------------

int xl_beginsession(PXLENC pdev, WORD xUnits, WORD yUnits, BYTE measure, BYTE errorReport) {
    if (xl_data_uint16_xy(pdev, xUnits, yUnits) || xl_attribute(pdev, XLA_UnitsPerMeasure) ||
        attrU8(pdev, XLA_Measure, measure) || attrU8(pdev, XLA_ErrorReport, errorReport))
        return -1;
    return xl_tag(pdev, XLO_BeginSession);
}

int xl_endsession(PXLENC pdev) {
    return xl_tag(pdev, XLO_EndSession);
}

int xl_beginpage(PXLENC pdev, BYTE orientation, SHORT mediaSource, SHORT mediaSize,
                 const FLOATOBJ* customWidth, const FLOATOBJ* customHeight, BYTE customUnits,
                 const CHAR* mediaType, SHORT mediaDestination, SHORT simplexMode, SHORT duplexMode,
                 SHORT duplexSide) {
    if (attrU8(pdev, XLA_Orientation, orientation)) return -1;
    // Negative values mean the attribute is left out.
    if (mediaSource >= 0 && attrU8(pdev, XLA_MediaSource, (BYTE)mediaSource)) return -1;
    if (mediaSize >= 0) {
        if (attrU8(pdev, XLA_MediaSize, (BYTE)mediaSize)) return -1;
    } else {
        // A negative media size selects a custom size, which needs both dimensions. Without them,
        // nothing more is written and -1 is returned.
        if (!customWidth || !customHeight) return -1;
        if (xl_data_real32_xy(pdev, customWidth, customHeight) ||
            xl_attribute(pdev, XLA_CustomMediaSize) ||
            attrU8(pdev, XLA_CustomMediaSizeUnits, customUnits))
            return -1;
    }
    // A null or empty media type is left out, and the terminator is never sent.
    if (mediaType && mediaType[0] &&
        attrBytes(pdev, XLA_MediaType, (const BYTE*)mediaType, (ULONG)std::strlen(mediaType)))
        return -1;
    if (mediaDestination >= 0 && attrU8(pdev, XLA_MediaDestination, (BYTE)mediaDestination))
        return -1;
    if (simplexMode >= 0 && attrU8(pdev, XLA_SimplexPageMode, (BYTE)simplexMode)) return -1;
    if (duplexMode >= 0) {
        // The duplex side is only sent together with a duplex mode.
        if (attrU8(pdev, XLA_DuplexPageMode, (BYTE)duplexMode)) return -1;
        if (duplexSide >= 0 && attrU8(pdev, XLA_DuplexPageSide, (BYTE)duplexSide)) return -1;
    }
    return xl_tag(pdev, XLO_BeginPage);
}

int xl_endpage(PXLENC pdev, WORD copies) {
    if (attrU16(pdev, XLA_PageCopies, copies)) return -1;
    return xl_tag(pdev, XLO_EndPage);
}

int xl_comment(PXLENC pdev, const CHAR* text) {
    // A null text fails before anything is written. The terminator is not sent.
    if (!text) return -1;
    if (attrBytes(pdev, XLA_CommentData, (const BYTE*)text, (ULONG)std::strlen(text))) return -1;
    return xl_tag(pdev, XLO_Comment);
}

int xl_colorcomment(PXLENC pdev, int pageColorCode) {
    char text[24];
    // For example, code 3 gives "JVPC=03". The 24-byte buffer holds the prefix plus any int.
    std::snprintf(text, sizeof text, "JVPC=%02d", pageColorCode);
    return xl_comment(pdev, text);
}

int xl_opendatasource(PXLENC pdev, BYTE sourceType, BYTE dataOrg) {
    if (attrU8(pdev, XLA_SourceType, sourceType) || attrU8(pdev, XLA_DataOrg, dataOrg)) return -1;
    return xl_tag(pdev, XLO_OpenDataSource);
}

int xl_closedatasource(PXLENC pdev) {
    return xl_tag(pdev, XLO_CloseDataSource);
}

// ---- Fonts and text -----------------------------------------------------------------

int xl_BeginFontHeader(PXLENC pdev, ULONG nameLength, const BYTE* name) {
    // The font format is always sent as 0.
    if (attrBytes(pdev, XLA_FontName, name, nameLength) || attrU8(pdev, XLA_FontFormat, 0))
        return -1;
    return xl_tag(pdev, XLO_BeginFontHeader);
}

int xl_ReadFontHeader(PXLENC pdev, ULONG length, const BYTE* data) {
    if (length > 0xFFFF) return -1; // FontHeaderLength is 16 bits: callers split
    // Writes the header-length attribute, the operator and the embedded header. With null data,
    // the caller must write the body itself.
    if (attrU16(pdev, XLA_FontHeaderLength, (WORD)length) || xl_tag(pdev, XLO_ReadFontHeader) ||
        xl_embeddeddata_hdr(pdev, length))
        return -1;
    return data ? xl_embeddeddata_data(pdev, data, length) : 0;
}

int xl_EndFontHeader(PXLENC pdev) {
    return xl_tag(pdev, XLO_EndFontHeader);
}

int xl_BeginChar(PXLENC pdev, ULONG nameLength, const BYTE* name) {
    if (attrBytes(pdev, XLA_FontName, name, nameLength)) return -1;
    return xl_tag(pdev, XLO_BeginChar);
}

int xl_ReadChar(PXLENC pdev, WORD charCode, DWORD dataSize, const BYTE* data) {
    // The character data size is sent as a uint32 both in the attribute and in the embedded
    // header.
    if (attrU16(pdev, XLA_CharCode, charCode) || xl_data_uint32(pdev, dataSize) ||
        xl_attribute(pdev, XLA_CharDataSize) || xl_tag(pdev, XLO_ReadChar) ||
        xl_embeddeddata_hdr(pdev, dataSize))
        return -1;
    return data ? xl_embeddeddata_data(pdev, data, dataSize) : 0;
}

int xl_EndChar(PXLENC pdev) {
    return xl_tag(pdev, XLO_EndChar);
}

int xl_RemoveFont(PXLENC pdev, ULONG nameLength, const BYTE* name) {
    if (attrBytes(pdev, XLA_FontName, name, nameLength)) return -1;
    return xl_tag(pdev, XLO_RemoveFont);
}

int xl_Text(PXLENC pdev, ULONG count, const WORD* codes, BOOL xSpacing, BOOL ySpacing,
            const SHORT* xSpacingData, const SHORT* ySpacingData) {
    // The text codes and both spacing arrays use the same count. A spacing array is sent only when
    // its flag is set.
    if (xl_data_uint16_array(pdev, codes, count) || xl_attribute(pdev, XLA_TextData)) return -1;
    if (xSpacing &&
        (xl_data_sint16_array(pdev, xSpacingData, count) || xl_attribute(pdev, XLA_XSpacingData)))
        return -1;
    if (ySpacing &&
        (xl_data_sint16_array(pdev, ySpacingData, count) || xl_attribute(pdev, XLA_YSpacingData)))
        return -1;
    if (xl_tag(pdev, XLO_Text)) return -1;
    // The printer has now seen the char state: from here on unchanged values
    // need not be sent again.
    pdev->cgs.charInvalid = 0;
    return 0;
}

// ---- Graphics state that is always written ----------------------------------------

int xl_popgs(PXLENC pdev) {
    return xl_tag(pdev, XLO_PopGS);
}
int xl_pushgs(PXLENC pdev) {
    return xl_tag(pdev, XLO_PushGS);
}

int xl_setclipreplace(PXLENC pdev, BYTE region) {
    // Clip, brush and pen writers below always write, with no check of what the printer already
    // holds.
    if (attrU8(pdev, XLA_ClipRegion, region)) return -1;
    return xl_tag(pdev, XLO_SetClipReplace);
}

int xl_setcliptopage(PXLENC pdev) {
    return xl_tag(pdev, XLO_SetClipToPage);
}

int xl_setclipmode(PXLENC pdev, BYTE mode) {
    if (attrU8(pdev, XLA_ClipMode, mode)) return -1;
    return xl_tag(pdev, XLO_SetClipMode);
}

int xl_setbrushsource_null(PXLENC pdev) {
    if (attrU8(pdev, XLA_NullBrush, 0)) return -1;
    return xl_tag(pdev, XLO_SetBrushSource);
}

int xl_setbrushsource_gray(PXLENC pdev, BYTE level) {
    if (attrU8(pdev, XLA_GrayLevel, level)) return -1;
    return xl_tag(pdev, XLO_SetBrushSource);
}

int xl_setbrushsource_rgb(PXLENC pdev, BYTE a, BYTE b, BYTE c) {
    return rgbSource(pdev, XLO_SetBrushSource, a, b, c);
}

int xl_setbrushsource_pattern(PXLENC pdev, SHORT id, SHORT originX, SHORT originY, WORD destWidth,
                              WORD destHeight) {
    return patternSource(pdev, XLO_SetBrushSource, id, originX, originY, destWidth, destHeight);
}

int xl_setpensource_null(PXLENC pdev) {
    if (attrU8(pdev, XLA_NullPen, 0)) return -1;
    return xl_tag(pdev, XLO_SetPenSource);
}

int xl_setpensource_rgb(PXLENC pdev, BYTE a, BYTE b, BYTE c) {
    return rgbSource(pdev, XLO_SetPenSource, a, b, c);
}

int xl_setpensource_pattern(PXLENC pdev, SHORT id, SHORT originX, SHORT originY, WORD destWidth,
                            WORD destHeight) {
    return patternSource(pdev, XLO_SetPenSource, id, originX, originY, destWidth, destHeight);
}

int xl_setcolorspace_simple(PXLENC pdev, BYTE objectType, BYTE colorSpace) {
    // The colour space comes before the object type. The palette variant puts depth and data
    // between them.
    if (attrU8(pdev, XLA_ColorSpace, colorSpace) || attrU8(pdev, XLA_ObjectType, objectType))
        return -1;
    return xl_tag(pdev, XLO_SetColorSpace);
}

int xl_setcolorspace_palette(PXLENC pdev, BYTE objectType, BYTE colorSpace, BYTE paletteDepth,
                             ULONG paletteLength, const BYTE* palette) {
    if (attrU8(pdev, XLA_ColorSpace, colorSpace) || attrU8(pdev, XLA_PaletteDepth, paletteDepth) ||
        attrBytes(pdev, XLA_PaletteData, palette, paletteLength) ||
        attrU8(pdev, XLA_ObjectType, objectType))
        return -1;
    return xl_tag(pdev, XLO_SetColorSpace);
}

// ---- Page transform ---------------------------------------------------------------------

int xl_setpagedefaultctm(PXLENC pdev) {
    return xl_tag(pdev, XLO_SetPageDefaultCTM);
}

int xl_setpageorigin(PXLENC pdev, SHORT x, SHORT y) {
    if (xl_data_sint16_xy(pdev, x, y) || xl_attribute(pdev, XLA_PageOrigin)) return -1;
    return xl_tag(pdev, XLO_SetPageOrigin);
}

int xl_setpagerotation(PXLENC pdev, LONG angle) {
    // Whole turns are dropped; -360 and 360 themselves stay as given.
    if (angle < -360) angle = -1 - ((-angle - 1) % 360);
    // For example, 370 becomes 10, 720 becomes 360, -370 becomes -10 and -720 becomes -360.
    if (angle > 360) angle = 1 + ((angle - 1) % 360);
    // The angle is now within -360..360, so it fits the SHORT operand.
    if (attrS16(pdev, XLA_PageAngle, (SHORT)angle)) return -1;
    return xl_tag(pdev, XLO_SetPageRotation);
}

int xl_setpagescale(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y) {
    if (xl_data_real32_xy(pdev, x, y) || xl_attribute(pdev, XLA_PageScale)) return -1;
    return xl_tag(pdev, XLO_SetPageScale);
}

// ---- Paths without coordinates ------------------------------------------------------------

int xl_closesubpath(PXLENC pdev) {
    return xl_tag(pdev, XLO_CloseSubPath);
}
int xl_newpath(PXLENC pdev) {
    return xl_tag(pdev, XLO_NewPath);
}
int xl_paintpath(PXLENC pdev) {
    return xl_tag(pdev, XLO_PaintPath);
}

// ---- Images and raster patterns -------------------------------------------------------------

int xl_beginimage(PXLENC pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destWidth, WORD destHeight) {
    if (rasterHeader(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destWidth,
                     destHeight))
        return -1;
    return xl_tag(pdev, XLO_BeginImage);
}

int xl_readimage_hdr(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                     BYTE padBytesMultiple, ULONG dataLength) {
    return readRaster(pdev, XLO_ReadImage, startLine, blockHeight, compressMode, padBytesMultiple,
                      dataLength);
}

int xl_endimage(PXLENC pdev) {
    return xl_tag(pdev, XLO_EndImage);
}

int xl_beginrastpattern(PXLENC pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destWidth, WORD destHeight, SHORT patternId,
                        BYTE persistence) {
    // The pattern id and persistence follow the attributes shared with BeginImage.
    if (rasterHeader(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destWidth,
                     destHeight) ||
        attrS16(pdev, XLA_PatternDefineID, patternId) ||
        attrU8(pdev, XLA_PatternPersistence, persistence))
        return -1;
    return xl_tag(pdev, XLO_BeginRastPattern);
}

int xl_readrastpattern_hdr(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytesMultiple, ULONG dataLength) {
    return readRaster(pdev, XLO_ReadRastPattern, startLine, blockHeight, compressMode,
                      padBytesMultiple, dataLength);
}

int xl_readrastpattern(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytesMultiple, ULONG dataLength, const BYTE* data) {
    // Writes the header and then the whole body in one call. Stopping after the header leaves the
    // stream waiting for its data.
    if (xl_readrastpattern_hdr(pdev, startLine, blockHeight, compressMode, padBytesMultiple,
                               dataLength))
        return -1;
    return xl_readrastpattern_data(pdev, data, dataLength);
}

int xl_endrastpattern(PXLENC pdev) {
    return xl_tag(pdev, XLO_EndRastPattern);
}
