// The escapes of the renderer: the standard ones an application may ask
// about, the three the user interface prints watermarks with, and the
// private set (a gate, the JPEG pass-through, page-colour control, layout).
//
// Every size comes from the application: nothing is read past cjIn bytes of
// the input nor written past cjOut bytes of the output.
#pragma once

#include "gdi/escape_codes.h"
#include "gdi/xlpdev.h"

// One row of the capability table.
struct PESCCAP {
    WORD id;
    WORD escape;
    ULONG flags;
    ULONG third;
    ULONG fourth;
};
static_assert(sizeof(PESCCAP) == 16, "a capability row is 16 bytes");
constexpr size_t PESC_CAP_ROWS = 7;
// Process-wide; the gate clears one flag bit of row 0x1101 on a printer
// without colour judgement, for every record alike.
extern PESCCAP pescCaps[PESC_CAP_ROWS];

BOOL isSupported(ULONG escape);

// The private handlers: (record, input size, input, output size, output,
// query flag). A query answers whether the escape is available now.
LONG pesc_ctlfc_PrivateGate(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                            BOOL query);
LONG pesc_ctlfc_DirectBlt(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                          BOOL query);
LONG pesc_ctlfc_SetPageColorMode(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut,
                                 void* pvOut, BOOL query);
LONG pesc_ctlfc_Layout(PXLPDEV pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut,
                       BOOL query);
// 1 while direct blit is enabled, else 0; -1 without a record.
LONG pescd_QueryFunction(const XLPDEV* pdev);

// ---- JPEG pass-through -------------------------------------------------------
// input + offset; null when the input is null, the offset is 0, or the total
// is not 0 and smaller than the offset. The caller checks that the record
// behind the address fits.
const BYTE* pescd_CulcBltPtr(const void* input, ULONG offset, ULONG total);

// The sequence check of one part: the image's id (1..0x3FFF) and in
// `complete` whether the part ends it, or -4 out of sequence. An open image
// that a part of another image interrupts is completed first.
LONG pesc_imageContinue(PXLPDEV pdev, ULONG partOffset, ULONG partSize, WORD id, ULONG total,
                        WORD rotation, BOOL* complete);

// Completes an open pass-through image (its missing bytes as zeros,
// EndImage, the page rotation restored) and forgets it; TRUE at once when
// none is open. Every entry that writes output calls it first.
BOOL pesc_FinishImage(PXLPDEV pdev);

// The JPEG marker walk: the component count of the first frame header in
// `length` bytes, FALSE when there is none or the data ends or is malformed
// before it.
BOOL jpeg_GetParam(const BYTE* data, BYTE* components, ULONG length);
// From `*offset` (a byte other than 0xFF) to the next 0xFF that is not
// stuffed (followed by 0x00); FALSE when the data ends first.
BOOL jpeg_GetNextFFOffset(const BYTE* data, ULONG length, ULONG* offset);
// Past the segment of the marker at `*offset`, by its length; FALSE on a
// length below 2 or one that runs past the data.
BOOL jpeg_AddCurrentOffset(const BYTE* data, ULONG length, ULONG* offset);

// One part of the pass-through input, every record checked to lie inside
// the input's bound. Records are byte views into the caller's input.
struct PESCPART {
    ULONG bound; // the input's total, at most cjIn
    ULONG jpegTotal;
    ULONG partOffset;
    ULONG partSize;
    WORD id;
    WORD rotation;
    const BYTE* blit; // 32 bytes, or null when the input names none
    const BYTE* bih;  // 40 bytes, or null
    const BYTE* clip; // 8 bytes, or null: no clip rectangle
    const BYTE* jpeg; // partSize bytes, or null
};
// PESC_OK, or PESC_BADSIZE when the input is too short or a record or the
// part's bytes reach past its bound.
LONG pesc_ReadPart(ULONG cjIn, const void* pvIn, PESCPART* part);
// TRUE for the first part of a colour JPEG, read as pesc_ReadPart reads it.
BOOL IsColorJpeg(ULONG cjIn, const void* pvIn);
// Writes one part: for the first, the clip, the state and the image header
// (failing before anything is written when the part's JPEG bytes hold no
// frame header); then the part's bytes; after the last, EndImage and the
// page rotation restored. TRUE or FALSE.
BOOL pesc_sendPartialImage(PXLPDEV pdev, const PESCPART* part, BOOL first, BOOL complete);
// The clip of the first part: the part's clip rectangle, or the current
// form's imageable area in pixels, through the record's clip state.
BOOL setclipobj(PXLPDEV pdev, const PESCPART* part);
