// The driver DEVMODE (VrmDevmode) and the per-printer PrinterDataBlock, byte by
// byte. Both are stored formats: the DEVMODE travels between applications,
// the renderer and the spool side and sits inside spool files; the printer
// data lives in the registry. Offsets never change.
//
// The records are packed to 2 bytes: every UTF-16 string and 16-bit field
// lies on an even offset, many 32-bit fields do not lie on a multiple of 4.
// Code outside the field model reads them only through ddm_GetValue and
// ddm_SetValue, apart from the few fixed-offset readers named below.
#pragma once

#include "common/ddmid.h"
#include "win/devmode.h"
#include "win/types.h"

#include <cstddef>

#pragma pack(push, 2)

// The operating system's DEVMODEW: 220 bytes.
typedef DEVMODEW VrmPublicDevmode;

// The driver DEVMODE: the public part and 1852 private bytes. Comments give
// the DDMID that reaches a field; "reserved" regions are zero in records built
// here and are carried unchanged by copies and merges.
struct VrmDevmode {
    VrmPublicDevmode dm;
    WORD structVersion;  // 336, 0x0301
    WORD driverVersion;  // 257, private copy, 0x1001
    WCHAR modelName[32]; // 258
    WORD totalSize;      // 2072, written when defaulting; nobody reads it
    WORD reserved290;
    LONG landscapeTurned; // 260
    LONG pageTurned180;   // 259
    WORD outputPaper;     // 261
    WORD reserved302;
    LONG fixedZoom;    // 262
    WORD scalePercent; // 332
    WORD reserved310;
    LONG collate;   // 334
    WORD nupCode;   // 263
    WORD inputTray; // 264
    WORD outputBin; // 265
    WORD reserved322;
    LONG docOption266;      // 266
    WORD mediaType;         // 267
    WORD marginShiftSide;   // 268
    WORD frontMarginShift;  // 269
    WORD backMarginShift;   // 270
    DWORD frontMarginTrans; // 398
    DWORD backMarginTrans;  // 399
    WORD marginShiftUnit;   // 382
    WORD reserved346;
    LONG keepWidth;           // 271
    LONG slipSheet;           // 273
    WORD slipSheetKind;       // 396
    WORD slipSheetFeeder;     // 274
    WORD paperDirection;      // 397
    WORD ropProtection;       // 353
    LONG docOption354;        // 354
    WORD colorMode;           // 275
    WORD docOption272;        // 272
    WORD skipColorProcessing; // 276
    WORD parameterType;       // 277
    LONG adjustEachObject;    // 330
    WORD adjustObjectType;    // 278
    WORD reserved382;
    DWORD adjustObject; // 279
    // Six groups of four: record id first (284, 288, 292, 387, 391, 395),
    // then its three values (281..283, 285..287, 289..291, 384..386, ...).
    SHORT objectAdjust[24];
    LONG docOption295; // 295
    WORD docOption294; // 294
    WORD reserved442;
    DWORD packedOptions[4];    // 296..307, bytes 0..2 of each word; byte 3 zero
    WORD iccMatching;          // 308
    WORD whitePoint;           // 309
    WORD gamma;                // 310
    WCHAR monitorProfile[129]; // 315
    LONG monitorProfileValid;  // 311
    WCHAR imageProfile[129];   // 314
    WORD reserved986;
    LONG imageProfileValid; // 312
    LONG imageProfileSame;  // 313
    LONG textFlatGrey;      // 316
    LONG docOption317;      // 317
    LONG textBlackOnly;     // 318
    LONG graphicsFlatGrey;  // 319
    LONG docOption320;      // 320
    LONG graphicsBlackOnly; // 321
    WORD photoCorrection;   // 322
    WORD reserved1022;
    LONG docOption323;     // 323
    LONG trapping;         // 324
    LONG docOption325;     // 325
    LONG docOption326;     // 326
    LONG setting328;       // 328
    WORD fontSubstitution; // 329
    WORD reserved1046;
    LONG ttAsBitmap;        // 337
    WORD layoutKind;        // 341
    WORD layoutColumns;     // 342
    WORD layoutRows;        // 343
    WORD layoutOrder;       // 344
    WORD layoutOrientation; // 345
    WORD repeatCount;       // 352
    WORD posterSize;        // 416
    WORD reserved1066;
    LONG posterMarks;  // 417
    WORD rightBinding; // 418
    WORD reserved1074;
    LONG subBooklets;         // 419
    WORD sheetsPerSubBooklet; // 420
    WORD reserved1082;
    LONG creepOn;     // 421
    LONG creepInside; // 422
    WORD creep;       // 423
    WORD reserved1094;
    BYTE docTypeBlock[284]; // document-type preset block, read at fixed offsets
    WORD docType;           // 333
    WORD sideOrientation;   // 335
    WORD wmSelect;          // 366
    // 1386..1687: the current watermark record (302 bytes).
    WCHAR wmText[65];     // 358
    LONG wmFirstPage;     // 359
    WCHAR wmFaceName[64]; // 360
    WORD wmSize;          // 361
    WORD wmStyle;         // 362
    DWORD wmColor;        // 369
    SHORT wmAngle;        // 363
    LONG wmX;             // 364
    LONG wmY;             // 365
    LONG wmCorner;        // 404
    LONG wmTransparent;   // 367
    WORD wmFrame;         // 355
    LONG wmCentre;        // 371
    DWORD wmColorChoice;  // 400
    DWORD wmUserColor;    // 370
    WORD stampRegId;      // 403
    // 1690..1991: the user's watermark copy (302 bytes, same layout).
    WCHAR uwmText[65];     // 372
    LONG uwmFirstPage;     // 373
    WCHAR uwmFaceName[64]; // 374
    WORD uwmSize;          // 375
    WORD uwmStyle;         // 376
    DWORD uwmColor;        // 380
    SHORT uwmAngle;        // 377
    LONG uwmX;             // 378
    LONG uwmY;             // 379
    LONG uwmCorner;        // 405
    LONG uwmTransparent;   // 383
    WORD uwmFrame;         // 356
    LONG uwmCentre;        // 381
    DWORD uwmColorChoice;  // 401
    DWORD uwmUserColor;    // 402
    WORD jpegQuality;      // 544
    WORD reserved1994;
    DWORD optionFlags; // 512..543, one bit each
    DWORD ExtraField;  // 448..479, engine switches
    DWORD DebugField;  // 480..511, engine switches
    LONG docMonitor;   // 331, read at its fixed offset by the job header
    DWORD reserved2012;
    CHAR jobClientId[49]; // 357, ANSI, read at its fixed offset
    BYTE reserved2065[7];
};

// Per-printer settings: 1204 bytes.
struct PrinterDataBlock {
    WORD size;          // 1048, 1204
    WORD structVersion; // 1059, 0x0301
    WORD driverVersion; // 1049, 0x1001
    WORD reserved6;
    DWORD deviceOptions; // 769..798 bits 0..29, 801 bit 30, 800 bit 31
    DWORD reserved12;
    WORD userNameSource; // 1051
    WORD hostNameSource; // 1067
    WCHAR userName[33];  // 1027
    BYTE reserved86[468];
    WCHAR hostName[33]; // 1068
    BYTE reserved620[260];
    LONG graphicsCaps;     // 1028
    WORD deviceSetting[4]; // 1029..1032
    WORD bannerPosition;   // 1061
    BYTE reserved894[6];
    WORD timeOut;          // 1063
    WCHAR bannerTitle[33]; // 1065
    LONG blankPage;        // 1066
    WORD fastPrint;        // 1069
    WORD collation;        // 1070
    WORD traySubstitution; // 1073
    WORD reserved978;
    LONG docMonitor;            // 1025, read at its fixed offset by the job header
    WORD userWidth[5];          // 1033..1037
    WORD userLength[5];         // 1038..1042
    WCHAR userPaperName[5][15]; // 1043..1047
    WORD reserved1154;
    DWORD userWidthTrans[5];  // 1082..1086
    DWORD userLengthTrans[5]; // 1087..1091
    WORD userUnit;            // 1092
    BYTE reserved1198[6];
};

#pragma pack(pop)

static_assert(sizeof(VrmPublicDevmode) == 220, "public DEVMODE");
static_assert(sizeof(VrmDevmode) == 2072, "driver DEVMODE");
static_assert(sizeof(PrinterDataBlock) == 1204, "printer data");
static_assert(alignof(VrmDevmode) == 2 && alignof(PrinterDataBlock) == 2, "2-byte packing");

#define QOVA_AT(rec, field, at) static_assert(offsetof(rec, field) == (at), #field)
QOVA_AT(VrmPublicDevmode, dmSpecVersion, 64);
QOVA_AT(VrmPublicDevmode, dmFields, 72);
QOVA_AT(VrmPublicDevmode, dmPrintQuality, 90);
QOVA_AT(VrmPublicDevmode, dmYResolution, 96);
QOVA_AT(VrmPublicDevmode, dmCollate, 100);
QOVA_AT(VrmPublicDevmode, dmFormName, 102);
QOVA_AT(VrmPublicDevmode, dmLogPixels, 166);
QOVA_AT(VrmPublicDevmode, dmICMMethod, 188);
QOVA_AT(VrmPublicDevmode, dmDitherType, 200);
QOVA_AT(VrmPublicDevmode, dmReserved1, 204);
QOVA_AT(VrmDevmode, structVersion, 220);
QOVA_AT(VrmDevmode, modelName, 224);
QOVA_AT(VrmDevmode, totalSize, 288);
QOVA_AT(VrmDevmode, landscapeTurned, 292);
QOVA_AT(VrmDevmode, fixedZoom, 304);
QOVA_AT(VrmDevmode, collate, 312);
QOVA_AT(VrmDevmode, docOption266, 324);
QOVA_AT(VrmDevmode, frontMarginTrans, 336);
QOVA_AT(VrmDevmode, keepWidth, 348);
QOVA_AT(VrmDevmode, docOption354, 364);
QOVA_AT(VrmDevmode, adjustEachObject, 376);
QOVA_AT(VrmDevmode, adjustObject, 384);
QOVA_AT(VrmDevmode, objectAdjust, 388);
QOVA_AT(VrmDevmode, docOption295, 436);
QOVA_AT(VrmDevmode, packedOptions, 444);
QOVA_AT(VrmDevmode, iccMatching, 460);
QOVA_AT(VrmDevmode, monitorProfile, 466);
QOVA_AT(VrmDevmode, monitorProfileValid, 724);
QOVA_AT(VrmDevmode, imageProfile, 728);
QOVA_AT(VrmDevmode, imageProfileValid, 988);
QOVA_AT(VrmDevmode, photoCorrection, 1020);
QOVA_AT(VrmDevmode, setting328, 1040);
QOVA_AT(VrmDevmode, ttAsBitmap, 1048);
QOVA_AT(VrmDevmode, posterMarks, 1068);
QOVA_AT(VrmDevmode, subBooklets, 1076);
QOVA_AT(VrmDevmode, creepOn, 1084);
QOVA_AT(VrmDevmode, creep, 1092);
QOVA_AT(VrmDevmode, docTypeBlock, 1096);
QOVA_AT(VrmDevmode, docType, 1380);
QOVA_AT(VrmDevmode, wmText, 1386);
QOVA_AT(VrmDevmode, wmFirstPage, 1516);
QOVA_AT(VrmDevmode, wmFaceName, 1520);
QOVA_AT(VrmDevmode, wmColor, 1652);
QOVA_AT(VrmDevmode, wmX, 1658);
QOVA_AT(VrmDevmode, wmUserColor, 1684);
QOVA_AT(VrmDevmode, stampRegId, 1688);
QOVA_AT(VrmDevmode, uwmText, 1690);
QOVA_AT(VrmDevmode, uwmFaceName, 1824);
QOVA_AT(VrmDevmode, uwmColor, 1956);
QOVA_AT(VrmDevmode, uwmUserColor, 1988);
QOVA_AT(VrmDevmode, jpegQuality, 1992);
QOVA_AT(VrmDevmode, optionFlags, 1996);
QOVA_AT(VrmDevmode, ExtraField, 2000);
QOVA_AT(VrmDevmode, DebugField, 2004);
QOVA_AT(VrmDevmode, docMonitor, 2008);
QOVA_AT(VrmDevmode, jobClientId, 2016);
QOVA_AT(VrmDevmode, reserved2065, 2065);
QOVA_AT(PrinterDataBlock, deviceOptions, 8);
QOVA_AT(PrinterDataBlock, userNameSource, 16);
QOVA_AT(PrinterDataBlock, userName, 20);
QOVA_AT(PrinterDataBlock, hostName, 554);
QOVA_AT(PrinterDataBlock, graphicsCaps, 880);
QOVA_AT(PrinterDataBlock, bannerPosition, 892);
QOVA_AT(PrinterDataBlock, timeOut, 900);
QOVA_AT(PrinterDataBlock, bannerTitle, 902);
QOVA_AT(PrinterDataBlock, blankPage, 968);
QOVA_AT(PrinterDataBlock, docMonitor, 980);
QOVA_AT(PrinterDataBlock, userWidth, 984);
QOVA_AT(PrinterDataBlock, userPaperName, 1004);
QOVA_AT(PrinterDataBlock, userWidthTrans, 1156);
QOVA_AT(PrinterDataBlock, userUnit, 1196);
#undef QOVA_AT

// Fixed numbers of the records.
constexpr WORD VRM_PUBLIC_SIZE = 220;
constexpr WORD VRM_EXTRA_SIZE = 1852;
constexpr WORD VRM_DEVMODE_SIZE = 2072;
constexpr WORD VRM_PRINTERDATA_SIZE = 1204;
constexpr WORD VRM_SPEC_VERSION = 0x0401;
constexpr WORD VRM_DRIVER_VERSION = 0x1001;
constexpr WORD VRM_STRUCT_VERSION = 0x0301;

// The private part: exactly cdm_GetExtraSize() bytes from offset 220; null for null.
BYTE* cdm_GetPrivateDataAddr(VrmDevmode* devmode);
const BYTE* cdm_GetPrivateDataAddr(const VrmDevmode* devmode);
DWORD cdm_GetExtraSize();

// Forces a terminator into the last character of every string field, so that
// no reader runs past a field. Every record taken from outside goes through
// this before anything reads it. Null is ignored.
void cdm_SanitizeDevmode(VrmDevmode* devmode);
void cdm_SanitizePrinterData(PrinterDataBlock* printerData);

// Values of the input tray (DDMID_INPUT_TRAY) and the output paper
// (DDMID_OUTPUT_PAPER) with a meaning of their own; the user-defined sizes
// are CDM_USER_PAPER_FIRST_ID and on.
constexpr WORD TRAY_AUTO = 258;              // the tray dmDefaultSource names
constexpr WORD PAPER_SAME_AS_DOCUMENT = 267; // print on the paper the document asks for
constexpr WORD PAPER_A4 = 9;
// The bypass tray (two numbers for one tray).
constexpr WORD TRAY_BYPASS = 4;
constexpr WORD TRAY_BYPASS_2 = 260;
// The size a user-defined paper must have when the device data gives no
// range for it (0.1 mm).
constexpr WORD USER_PAPER_FALLBACK_WIDTH = 3302;
constexpr WORD USER_PAPER_FALLBACK_LENGTH = 1448;

constexpr DWORD EXTRA_FIELD_DEFAULT = 0x71035031;
constexpr DWORD DEBUG_FIELD_DEFAULT = 0x0000000B;

// Gives both switch words their defaults. Null is ignored.
void SetDefaultDebugExtra(VrmDevmode* devmode);
