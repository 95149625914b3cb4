// Private in-stream commands: what the spool side must know or do travels as
// the private operator KMUMComm (0xFF) with a command code in attribute 0xFF
// and, for some codes, embedded data right behind it. The spool side executes
// and removes them before the stream reaches the printer.
#pragma once

#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"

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
