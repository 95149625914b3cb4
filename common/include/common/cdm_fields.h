// The field table: every DDMID that receives a default and offers a list of
// selectable values, in the order defaults are applied. A row either has a
// descriptor (a fixed default record or a field callback) or takes its
// default, check and list from the device-data option of the same number.
#pragma once

#include "common/cdm_value.h"
#include "common/devmode.h"

struct DddHandle;

// Requests a field callback answers.
constexpr WORD CDM_REQ_DEFAULT = 1;  // give the default
constexpr WORD CDM_REQ_CHECK = 2;    // validate the value in the request
constexpr WORD CDM_REQ_LISTINFO = 4; // selection method and item count
constexpr WORD CDM_REQ_LISTITEM = 8; // item `index` of the value list

// Selection methods of value lists.
constexpr WORD CDM_SEL_ONOFF = 1;
constexpr WORD CDM_SEL_LIST = 2;
constexpr WORD CDM_SEL_RANGE = 3;
constexpr WORD CDM_SEL_RANGESTEP = 4;
constexpr WORD CDM_SEL_TEXT = 6;

// Statuses of cdmGetDefaultDataInfo (those of the handle layer).
constexpr WORD CDM_DEF_OK = 0;
constexpr WORD CDM_DEF_ERROR = 1;
constexpr WORD CDM_DEF_NONE = 2; // the device data has no default for the id
constexpr WORD CDM_DEF_NOMEMORY = 3;

// What a callback is asked and what it answers. Texts a callback hands out
// (a string value, a display name) are new moveable blocks owned by the
// caller; cdmRequestFree releases them.
struct CdmFuncRequest {
    // In.
    VrmDevmode* devmode;           // request 2
    PrinterDataBlock* printerData; // requests 1 and 2
    const WCHAR* deviceName;       // request 1 of id 1
    WORD index;                    // request 8, 0-based
    // In for request 2, out for requests 1 and 8.
    CdmValue value;
    WORD type;
    DWORD size;
    // Out, request 4.
    WORD method;
    WORD count;
    // Out, request 8: the display text, or the resource string that holds it
    // (the caller has the resource library); both empty for an unnamed item.
    WCHAR* name;
    UINT nameId;
};

typedef BOOL (*CdmFieldFunc)(DddHandle* handle, WORD request, DDMID id, CdmFuncRequest* req);

// A fixed default: flag bit 0 says the value is the default; length is in
// characters, -1 for numbers.
struct CdmFixedData {
    WORD flags;
    WORD type;
    LONG length;
    CdmValue value;
};

struct CdmFieldDesc {
    const CdmFixedData* fixed;
    CdmFieldFunc func;
};

// One row. The two list slots belong to the selectable-value cache and stay
// null until it builds the row's list.
struct CdmDmDataFuncRow {
    DDMID id;
    HGLOBAL listHandle;
    void* list;
    const CdmFieldDesc* desc; // null: the device data gives default, check and list
};

constexpr int CDM_FIELD_ROWS = 276;
extern CdmDmDataFuncRow CdmDmDataFunc[CDM_FIELD_ROWS];

extern const CdmFixedData SetDataDmStructVersion;

// The row of an id, null when it has none.
CdmDmDataFuncRow* cdmSerchDmDataFuncTbl(DDMID id);

// Public fields of the DEVMODE and the selections they answer.
struct CdmFieldTypeRow {
    DWORD field; // DM_ bit
    DDMID id;
    DWORD icm;   // 1: only with a device that has an ICM version
    WORD select; // selectors this row answers
    WORD select2;
};
constexpr int CDM_FIELDTYPE_ROWS = 18;
extern const CdmFieldTypeRow CdmFieldType[CDM_FIELDTYPE_ROWS];

// The DM_ bits of every row whose selection shares a bit with `selector`;
// selectors 1 and 2 give 0x0001FF0F.
DWORD cdmGetFields(DddHandle* handle, WORD selector);

// The default of a row: from the device data for a row without descriptor,
// the fixed record when it holds the default, else the callback. A string
// comes as a new block; release the value with cdmGetDefaultDataFree and the
// type given here. FALSE with status CDM_DEF_NONE when the device data has no
// default; any other status is a failure.
BOOL cdmGetDefaultDataInfo(DddHandle* handle, PrinterDataBlock* printerData,
                           const WCHAR* deviceName, const CdmDmDataFuncRow* row, CdmValue* value,
                           WORD* type, DWORD* size, WORD* status);
BOOL cdmGetDefaultDataFree(const CdmDmDataFuncRow* row, CdmValue* value, WORD type);

// By id: 1 a default was given, 2 there is none, 0 failure or no row.
WORD cdmGetDefaultData(DddHandle* handle, DDMID id, WORD* type, DWORD* size, CdmValue* value);
BOOL cdmDmIdDefaultDataFree(DDMID id, CdmValue* value, WORD type);

// Writes the default of an id into its record; TRUE also when there is none.
// The device name of id 1 is the one the DEVMODE already holds.
BOOL cdmSetDefaultData(DddHandle* handle, VrmDevmode* devmode, DDMID id,
                       PrinterDataBlock* printerData);

// TRUE when the current value passes the row's check (the callback's, or for
// a row without descriptor, being one of the device data's item values).
BOOL cdmCheckData(DddHandle* handle, DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData);

// Releases what a callback handed out in a request and clears it.
void cdmRequestFree(CdmFuncRequest* req);

// The field callbacks.
BOOL cdmDeviceName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmSpecVersion(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDriverVersion(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDevmodeSize(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDriverExtra(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmFields(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmPaperLength(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmPaperWidth(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmFormName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmScale(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmCopies(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmResolutionDT(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmColor(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmTTOption(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIcmMethod(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmMediaType(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDitherType(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmModelName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmMarginFrontTrans(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmMarginBackTrans(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmColorModeTrans(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmParameterType(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMSelect(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMRegID(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMStrings(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMFontName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMCurColor(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmWMUserColor(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmAdjustObjectType(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmAdjustObject(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmAdjustEachObject(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIccProfileMonitorValid(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIccProfileImageValid(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIccProfileImageSame(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIccProfileMonitor(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmIccProfileImage(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmPrinterDataSize(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmUserName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmHostName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmBannerTitle(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineWidth(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineLength(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineName(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineWidthTrans(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineLengthTrans(DddHandle*, WORD, DDMID, CdmFuncRequest*);
BOOL cdmDefineUnit(DddHandle*, WORD, DDMID, CdmFuncRequest*);
