// Private in-stream commands: what the spool side must know or do travels as
// the private operator KMUMComm (0xFF) with a command code in attribute 0xFF
// and, for some codes, embedded data right behind it. The spool side executes
// and removes them before the stream reaches the printer.
#pragma once

#include "gdi/xl_encoder.h"

// Command codes of KMUMComm.
enum : BYTE {
    XL_NT_SENDDEVMODE = 0,
    XL_NT_SENDDOCNAME = 1,
    XL_NT_STARTIMAGELINK = 2,
    XL_NT_ENDIMAGELINK = 3,
    XL_NT_TIMESTAMP = 8,
    XL_NT_OPENTMPBUF = 9,
    XL_NT_STARTSPOOLTMPBUF = 10,
    XL_NT_ENDSPOOLTMPBUF = 11,
    XL_NT_OUTPUTTMPBUF = 12,
    XL_NT_CLOSETMPBUF = 13,
    XL_NT_INITCGS = 14,
    XL_NT_PAGESTART = 15,
};

// Object types of the private SetColorSpace attribute.
enum : BYTE {
    XL_OBJ_GRAPHICS = 0,
    XL_OBJ_TEXT = 1,
    XL_OBJ_IMAGE = 2,
};

// Every writer returns 0 or -1.
int xl_nt_senddevmode(PXLENC pdev, ULONG length, const void* bytes);
// A document without a name still sends two zero bytes.
int xl_nt_senddocname(PXLENC pdev, ULONG length, const void* bytes);
int xl_nt_startimagelink(PXLENC pdev);
int xl_nt_endimagelink(PXLENC pdev);
// No data for a null or empty label.
int xl_nt_timestamp(PXLENC pdev, const CHAR* label);
int xl_nt_opentmpbuf(PXLENC pdev);
int xl_nt_startspooltmpbuf(PXLENC pdev, ULONG area);
int xl_nt_endspooltmpbuf(PXLENC pdev);
int xl_nt_outputtmpbuf(PXLENC pdev, ULONG area);
int xl_nt_closetmpbuf(PXLENC pdev);
int xl_nt_initcgs(PXLENC pdev);
int xl_nt_pagestart(PXLENC pdev, ULONG backSide);
