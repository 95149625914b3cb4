// The later stages as the token reader sees them until each is built: the
// list goes on unchanged and nothing is recorded, linked or converted.
#include "spl/xlcom.h"
#include "spl/xl_stages.h"

#include "spl/xl_token.h"

// TODO(seam): job recording and the temporary areas; output goes straight out.
LONG XLSpl_PutData(XlComContext* ctx, const BYTE* bytes, DWORD n) {
    return XlCom_PutData(ctx, bytes, n);
}
// TODO(seam): deciding to record (reverse order, collation, repeat).
int XLSpl_Init(XlComContext*) {
    return 1;
}
// TODO(seam): end of recording and of the temporary store.
int XLSpl_Exit(XlComContext*) {
    return 1;
}
// TODO(seam): the page table of the recording.
int XLSpl_PageStart(XlComContext*, DWORD) {
    return 1;
}
int XLSpl_EndPage(XlComContext*) {
    return 1;
}
// TODO(seam): the replay of the recorded job.
int XLSpl_CloseDataSource(XlComContext*) {
    return 1;
}
// TODO(seam): the repeat range.
void XLSpl_StartSpoolRensha(XlComContext*) {}
void XLSpl_EndSpoolRensha(XlComContext*) {}
void XLSpl_OutputRensha(XlComContext*) {}
void XLSpl_CloseRensha(XlComContext*) {}
// TODO(seam): the numbered temporary areas; without them areas are neither
// recorded nor replayed.
void XLSpl_OpenTmpBuf(XlComContext*) {}
void XLSpl_StartSpoolTmpBuf(XlComContext*, DWORD) {}
void XLSpl_EndSpoolTmpBuf(XlComContext*) {}
void XLSpl_OutputTmpBuf(XlComContext*, DWORD) {}
void XLSpl_CloseTmpBuf(XlComContext*) {}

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

// TODO(seam): the PJL job header and the closing UEL.
int OutputPJL(XlComContext*) {
    return 1;
}
int OutputUEL(XlComContext*) {
    return 1;
}
