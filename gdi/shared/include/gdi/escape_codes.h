// The escape numbers and answers of the renderer, as applications call them
// through ExtEscape, and the layout of the JPEG pass-through's input. The
// renderer and the applications of the system read this one header.
#pragma once

#include "win/types.h"

// Standard escapes.
constexpr ULONG XL_ESC_QUERYESCSUPPORT = 8;
constexpr ULONG XL_ESC_SETCOPYCOUNT = 17;
constexpr ULONG XL_ESC_GETTECHNOLOGY = 20;
// The user interface's watermark printer.
constexpr ULONG ESCAPE_GETDEVMODE = 0x6001;
constexpr ULONG ESCAPE_GETPAGENUMBER = 0x6002;
constexpr ULONG ESCAPE_WATERMARKMODE = 0x6003;
// The private set.
constexpr ULONG PESC_PRIVATEGATE = 4209;
constexpr ULONG PESC_DIRECTBLT = 4210;
constexpr ULONG PESC_SETPAGECOLORMODE = 4211;
constexpr ULONG PESC_LAYOUT = 4212;

// Answers of the private escapes.
constexpr LONG PESC_OK = 1;
constexpr LONG PESC_OFF = 0;
constexpr LONG PESC_MISSING = -1;
constexpr LONG PESC_UNKNOWN = -3;
constexpr LONG PESC_BADSIZE = -4;
constexpr LONG PESC_NOTNOW = -6;

// What QUERYESCSUPPORT answers about SETCOPYCOUNT.
constexpr LONG XL_ESC_COPYCOUNT_SUPPORTED = 999;

// Functions of the gate.
constexpr WORD PESC_GATE_ENABLE = 1;
constexpr WORD PESC_GATE_DISABLE = 2;
constexpr WORD PESC_GATE_GETCAPS = 3;
constexpr WORD PESC_GATE_SIGNATURE = 0x6585;
constexpr ULONG PESC_GATE_INPUT_SIZE = 8;
constexpr ULONG PESC_GATE_CAPS_SIZE = 18;
// The driver's signature that gate function 0x6585 hands out.
constexpr char PESC_DRIVER_SIGNATURE[4] = {'Q', 'V', 'X', 'L'};

// Codes of PESC_SETPAGECOLORMODE.
constexpr WORD PESC_PCM_TAKE = 0x1201;
constexpr WORD PESC_PCM_RELEASE = 0x1202;
constexpr WORD PESC_PCM_MONO = 0x1203;
constexpr WORD PESC_PCM_COLOR = 0x1204;
constexpr WORD PESC_PCM_AUTO = 0x1205;

// Largest part the pass-through takes in one escape.
constexpr ULONG PESC_JPEG_PART_MAX = 65280;
// Largest JPEG the pass-through takes as one image (64 MiB). An image that
// is given up before its last part is completed with zeros so that the
// stream stays whole, so the size a first part declares is bounded: a few
// bytes of escape must not become a job of gigabytes of padding.
constexpr ULONG PESC_JPEG_TOTAL_MAX = 64ul << 20;
// After this id the counter starts again at 1.
constexpr WORD PESC_JPEG_ID_MAX = 0x3FFF;

// The input of one pass-through part, little-endian at these offsets:
//   0  u32 the input's total size (0: the escape's input size)
//   4  u32 offset of the blit record
//   8  u32 the JPEG's total size
//  12  u32 the offset of this part in the JPEG
//  16  u32 the part's size
//  20  u16 the image's id (0 for the first part, then the first part's answer)
//  22  u16 the rotation (0, 90, 180 or 270)
//  32  u32 offset of the clip rectangle, 0 for none
// The blit record: 4 i16 x, 6 i16 y, 8 u16 width, 10 u16 height on the page
// (device pixels); 12 and 14 u16 0; 16 u16 width, 18 u16 height of the
// JPEG; 20 u32 offset of the part's bytes; 24 u32 offset of a
// BITMAPINFOHEADER (biWidth and biHeight those of the JPEG, biCompression
// 4); 28 u32 the ROP3 code (as SRCCOPY). The clip rectangle: four i16, left,
// top, right and bottom.
constexpr ULONG PESC_JPEG_PART_RECORD_SIZE = 36;
constexpr ULONG PESC_JPEG_BLIT_RECORD_SIZE = 32;
constexpr ULONG PESC_JPEG_BIH_SIZE = 40;
constexpr ULONG PESC_JPEG_CLIP_SIZE = 8;
constexpr DWORD PESC_JPEG_BI_COMPRESSION = 4;
