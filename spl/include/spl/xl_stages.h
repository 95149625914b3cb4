// The stages an operator list passes after the token reader: job recording
// and the numbered temporary areas, the image link, the colour stage, the
// output tables and the PJL job header. The token reader and the private
// commands call them; each belongs to the stage that builds it.
#pragma once

#include "win/types.h"

struct XlComContext;
struct XLOperator;
struct XLData;

// Job recording and the temporary areas.
LONG XLSpl_PutData(XlComContext* ctx, const BYTE* bytes, DWORD n);
// The same for one token's bytes.
LONG XLSpl_PutToken(XlComContext* ctx, const XLData* t);
int XLSpl_Init(XlComContext* ctx);
int XLSpl_Exit(XlComContext* ctx);
int XLSpl_PageStart(XlComContext* ctx, DWORD value);
int XLSpl_EndPage(XlComContext* ctx);
int XLSpl_CloseDataSource(XlComContext* ctx);
void XLSpl_StartSpoolRensha(XlComContext* ctx);
void XLSpl_EndSpoolRensha(XlComContext* ctx);
void XLSpl_OutputRensha(XlComContext* ctx);
void XLSpl_CloseRensha(XlComContext* ctx);
void XLSpl_OpenTmpBuf(XlComContext* ctx);
void XLSpl_StartSpoolTmpBuf(XlComContext* ctx, DWORD area);
void XLSpl_EndSpoolTmpBuf(XlComContext* ctx);
void XLSpl_OutputTmpBuf(XlComContext* ctx, DWORD area);
void XLSpl_CloseTmpBuf(XlComContext* ctx);

// The image link of photo correction.
void XLSpl_StartImageLink(XlComContext* ctx);
void XLSpl_EndImageLink(XlComContext* ctx, XLOperator* op);

// The colour stage: 0 fail the job, 1 write the list on, 2 consumed or held.
int XLColorConv(XlComContext* ctx, XLOperator* op);
int ExitXLCC(XlComContext* ctx);
// Output tables of a new devmode.
void FreeRGBtoRGB(XlComContext* ctx);
int MakePTRCTable(XlComContext* ctx);
int SetDLUT(XlComContext* ctx);

// The PJL job header at BeginSession and the closing UEL after EndSession,
// both straight to the port: 1, or 0 when it cannot be built, which fails
// the job.
int OutputPJL(XlComContext* ctx);
int OutputUEL(XlComContext* ctx);
