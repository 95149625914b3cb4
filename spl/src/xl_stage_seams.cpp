// The later stages as the token reader sees them until each is built: the
// list goes on unchanged and nothing is recorded, linked or converted.
#include "spl/xlcom.h"
#include "spl/xl_stages.h"

#include "spl/xl_token.h"

// TODO(seam): the image link of photo correction; bands go out one by one.
void XLSpl_StartImageLink(XlComContext*) {}
void XLSpl_EndImageLink(XlComContext*, XLOperator*) {}

// TODO(seam): the colour stage (ObjectType, held SetColorSpace, conversion).
int XLColorConv(XlComContext*, XLOperator*) {
    return 1;
}
int ExitXLCC(XlComContext*) {
    return 1;
}
// TODO(seam): the output tables (PTRC pre-tables, DLUT tables).
void FreeRGBtoRGB(XlComContext*) {}
int MakePTRCTable(XlComContext*) {
    return 1;
}
int SetDLUT(XlComContext*) {
    return 1;
}
