// Re-encoding of the renderer's images on the spool side. The renderer writes
// every image as one uncompressed ReadImage in blue, green, red order; at
// EndImage the colour stage converts it in place (ICC matching, colour
// adjustment, gray, halftoning, output tables), chooses a compression and
// replaces the ReadImage by bands of at most XL_BAND_BYTES, each compressed
// on its own.
#pragma once

#include "spl/image_bands.h"

#include "win/types.h"

struct XlComContext;
struct XLData;
struct XLOperator;

// CompressMode values of the bands written. 99 is the printer's own YCC
// form, outside the standard set.
constexpr BYTE XLIMG_MODE_NONE = 0;
constexpr BYTE XLIMG_MODE_RLE = 1;
constexpr BYTE XLIMG_MODE_JPEG = 2;
constexpr BYTE XLIMG_MODE_DELTAROW = 3;
constexpr BYTE XLIMG_MODE_YCC = 99;

// PadBytesMultiple of JPEG bands, of padded rows and of unpadded rows.
constexpr BYTE XLIMG_PAD_JPEG = 3;
constexpr BYTE XLIMG_PAD_ROWS = 4;
constexpr BYTE XLIMG_PAD_NONE = 1;

// Device-model attribute values of an image.
constexpr BYTE XLIMG_DEPTH_1BIT = 0;
constexpr BYTE XLIMG_DEPTH_4BIT = 1;
constexpr BYTE XLIMG_DEPTH_8BIT = 2;
constexpr BYTE XLIMG_MAPPING_DIRECT = 0;
constexpr BYTE XLIMG_MAPPING_INDEXED = 1;
constexpr BYTE XLIMG_SPACE_GRAY = 1;
constexpr BYTE XLIMG_SPACE_RGB = 2;

// One image while it is re-encoded. The compression id is the DDMID of the
// switch that chose it (DEBUG_DELTAROW_COMPRESS, EXTRA_RLE_COMPRESS,
// EXTRA_YCRCB_RLE), 0 for none.
struct XLImageRecord {
    WORD width;
    WORD height;
    BYTE colorDepth;
    BYTE colorMapping;
    BYTE colorSpace;
    BYTE* pixels;    // the renderer's embedded data, converted in place
    XLData* data;    // its token, while it is still in the held list
    DWORD srcStride; // bytes from one row of pixels to the next
    WORD compressId;
    BOOL jpeg;        // bands go to the JPEG engine
    BOOL jpegGivenUp; // JPEG lost on the first band: the switches' mode always
    BOOL unpadded;    // laid out for JPEG: rows carry no pad
    DWORD bpp;
    XLImageBands bands;
    // The band being built.
    WORD startLine;
    WORD blockHeight;
    DWORD rawSize;
    BYTE* raw;           // the raw band buffer, where rows need their pad
    const BYTE* rawData; // the raw band: `raw`, or the rows themselves
    DWORD compSize;
    BYTE* comp;        // where the band's compressed rows go
    BYTE* compBuffer;  // the image's compressed band buffer
    XLData* compToken; // the band's data token, its rows written in place
    BOOL compFailed;   // a row did not fit its delta-row record
    DWORD jpegSize;
    BYTE* jpegData;
    BYTE* line; // the delta-row seed or the YCC planes of one row
    BYTE padRle[8];
    DWORD padRleSize;
    DWORD bandIndex;
};

// Re-encodes the held image (ctx->cc.held). 1 done or left as written, 0
// taken by the image link. A failed job (alive cleared) also answers 1.
int MakeXLImageData(XlComContext* ctx, XLData* endImage);

// Bits per pixel: direct RGB 24, direct gray 8, indexed 8, 4 or 1 by depth.
DWORD GetBPP(const XLImageRecord* rec);
// The compression id the switches choose.
void SetCompressType(XlComContext* ctx, XLImageRecord* rec);
// Whether the image's bands are tried as JPEG.
void SetCompressJpeg(XlComContext* ctx, XLImageRecord* rec);

// The value of attribute `id` when it is of type `tag` (ubyte or uint16).
BOOL GetListValue(XLData* list, BYTE id, BYTE tag, DWORD* value);
// The image's DestinationSize (uint16_xy).
BOOL GetListValueDither(XLData* list, WORD* width, WORD* height);
// ColorSpace becomes gray.
BOOL SetColorSpaceGray(XLData* list);
// PaletteDepth 8 bits and the palette {black, white} before the
// SetColorSpace operator; FALSE (list unchanged) when memory runs out.
BOOL SetBWPalette(XlComContext* ctx, XLData* list);
// BeginImage's ColorMapping and ColorDepth rewritten.
BOOL SetBeginImage(XLData* list, BYTE mapping, BYTE depth);
// Turns width pixels round in place: first and third byte change places.
void BGRtoRGB(BYTE* pixels, WORD width);

// Colour adjustment of the image's B, G, R rows (bytes / height apart). 1
// converted or nothing to do, 0 when the data does not hold the rows.
int ColorConvImage_LCC(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes);

// One threshold test: 1 white, 0 black.
BYTE DitherPattern(BYTE threshold, BYTE level);
// Halftones width x height gray bytes (255 white) to 1-bit rows, packed
// eight pixels to a byte over the start of the data; the pattern's phase is
// the cursor (x, y). 0 when there is no pattern.
int DitherConvert(XlComContext* ctx, LONG x, LONG y, WORD width, WORD height, BYTE* gray);

// Chooses the band's form and appends it to *list. 1, or 0 with alive
// cleared.
int OutputReadImage(XlComContext* ctx, XLData** list, XLImageRecord* rec, WORD width);
// Appends one ReadImage band with its attributes and data. 1, or 0 with
// alive cleared.
int SetReadImage(XlComContext* ctx, XLData** list, WORD startLine, WORD blockHeight,
                 BYTE compressMode, BYTE padMultiple, DWORD size, const BYTE* data);
// The same around a data token whose `size` bytes are already in place
// after a 5-byte header; the list takes the token.
int SetReadImageToken(XlComContext* ctx, XLData** list, WORD startLine, WORD blockHeight,
                      BYTE compressMode, BYTE padMultiple, XLData* data, DWORD size);
// Removes the first ReadImage of the list with its attributes and data.
void DeleteReadImage(XlComContext* ctx, XLData** list);

// Records the cursor position from a SetCursor's Point.
void XLCC_SetCursor(XlComContext* ctx, XLOperator* op);

// ---- The image link -------------------------------------------------------------
// The bands of one picture are held from startimagelink to endimagelink, so
// that the photo-correction engine gathers its statistics over the whole
// picture before any band is corrected with the same curves. Every operator
// between them is held in its place, so nothing changes order.

// Re-encodes one held image of the link (its list up to, not including, its
// EndImage): photo correction when `correct`, colour adjustment, R, G, B,
// output tables and bands, always direct colour. 1, or 0 with alive cleared.
int XLCC_ReEncodeLinkImage(XlComContext* ctx, XLData** list, BOOL correct);
// Takes the held image (ctx->cc.held) and its EndImage list into the link,
// after giving its B, G, R rows (bytes / height apart) to the engine's
// statistics. 1, or 0 with alive cleared and nothing taken.
int XLSpl_HoldLinkImage(XlComContext* ctx, WORD width, WORD height, const BYTE* pixels, DWORD bytes,
                        XLData* endImage);
// The engine's statistics of one image: 1 given or nothing to do, 0 refused.
int SetTPEParam(XlComContext* ctx, WORD width, WORD height, const BYTE* pixels, DWORD bytes);
// Photo correction of an image's B, G, R rows (bytes / height apart) in
// place. 1 corrected or nothing to do (no correction, an image too large for
// the engine), 0 when the engine fails or memory runs out.
int ColorConvImage_TPE(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes);
// Re-encodes every held image in order, corrected when the engine decided
// so, then ends the engine's picture. 1, or 0 with alive cleared.
int OutputTPESpool(XlComContext* ctx);
// Whether the colour stage holds this list (about to be written) in the
// open link: SetCursor, path and clip operators always, any other operator
// once the link holds something.
BOOL XLSpl_LinkHolds(XlComContext* ctx, const XLOperator* op);
// Holds the list in the link: the stage reports 2.
int XLCC_SetStoreTPE(XlComContext* ctx, XLOperator* op);
// Closes a link that is still open where it must not go on (the end of a
// page or of the session, a new link, a command that changes the settings,
// the graphics state or where output goes): its images are written
// uncorrected, in their held order.
void XLSpl_FlushImageLink(XlComContext* ctx);
// Frees whatever the link still holds (the job's clean-up).
void XLSpl_FreeImageLink(XlComContext* ctx);
