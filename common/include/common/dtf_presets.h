// Document-type presets: named bundles of print-quality settings kept in
// small files of the driver directory, and the 284-byte document-type block
// of the DEVMODE (bytes 1096..1379) that they fill.
//
// A preset file is 460 bytes of ANSI text and little-endian numbers. Bytes
// 0..5 (signature, length) are plain; bytes 6..459 are chained: stored[6] =
// plain[6] ^ DTF_CHAIN_SEED, stored[i] = plain[i] ^ stored[i - 1]. The CRC
// word covers the plain bytes 8..459.
#pragma once

#include "common/devmode.h"
#include "win/types.h"

#include <cstddef>

constexpr WORD DTF_FILE_SIZE = 460;
constexpr DWORD DTF_READ_LIMIT = 584; // bytes read at most, to tell a longer file
constexpr BYTE DTF_CHAIN_SEED = 0x6B; // shared with every writer of preset files
constexpr char DTF_SIGNATURE[4] = {'J', 'V', 'D', 'T'};
constexpr int DTF_NAME_CHARS = 33;
constexpr int DTF_COMMENT_CHARS = 129;
constexpr int DTF_PREFIX_CHARS = 6;
constexpr int DTF_FILE_NAME_CHARS = 13; // an 8.3 name and its terminator

constexpr size_t DTF_BLOCK_OFFSET = 1096; // in the DEVMODE
constexpr size_t DTF_BLOCK_SIZE = 284;

#pragma pack(push, 1)

// The file as stored (after unscrambling).
struct DocTypeFileA {
    char signature[4];         // "JVDT"
    WORD length;               // 460
    WORD crc;                  // of bytes 8..459
    char name[DTF_NAME_CHARS]; // NUL-terminated within the field
    char comment[DTF_COMMENT_CHARS];
    DWORD picture;      // sample picture of the preset
    WORD showAll;       // show-all class
    WORD graphicsKind;  // 1..3, matched against DDMID 272
    WORD presetWord;    // carried to DEVMODE 1096
    BYTE settings[228]; // DEVMODE 1098..1325
    BYTE values[52];    // DEVMODE 1328..1379
};

#pragma pack(pop)
#pragma pack(push, 2)

// One loaded preset file in wide form. From `presetWord` on, the record has
// the layout of the document-type block, so applying a preset copies
// `block` whole.
struct DocTypeFileW {
    char signature[4];
    WORD length;
    WORD crc;
    WCHAR name[DTF_NAME_CHARS];
    WCHAR comment[DTF_COMMENT_CHARS];
    DWORD picture;
    WORD showAll;
    WORD graphicsKind;
    BYTE block[DTF_BLOCK_SIZE]; // file bytes 178..407, two zero bytes, file bytes 408..459
};

// One of the three object records of the block.
struct DtObjectRecord {
    WORD screen;
    WORD ucr;
    WORD ptrc;
    WORD atrc;
    WORD dlut; // output table number
    WORD gtrc;
    DWORD dmax;
    WORD grayCms; // grey method
};

// The document-type block, DEVMODE bytes 1096..1379; read at fixed offsets.
struct DocTypeBlock {
    WORD presetWord; // 1096: written only when a preset is applied; no reader
    WORD printQuality;
    WORD resolution;
    WORD gloss;
    WORD colorCorrect;
    WORD ropProtect;
    WORD lossy;
    WORD photoEnhance;
    WORD icmMode; // 1112: 1 makes dmICMMethod 2
    WORD setting1114;
    WORD yellow;
    WORD magenta;
    WORD cyan;
    WORD black;
    WORD imagingMode;
    WORD qci;
    WORD smoothing;
    WORD tonerSave;
    WORD tonerSaveLevel[4]; // TSY, TSM, TSC, TSK
    DtObjectRecord text;
    DtObjectRecord graphic;
    DtObjectRecord image;
    WORD specialColorCount;
    // {input b0 b1 b2, output b0 b1 b2, spare, object mask: 1 text, 2 graphics, 4 image}
    BYTE specialColors[16][8];
    WORD userFlag;
    WORD reserved1326; // kept as it is by SetDefaultDTF
    LONG userValues[9];
    WORD resolutionSetting[2];
    WORD unscaledImageDpi;
    WORD scaledImageDpi;
    WORD flags; // bit 0: halftoning in the driver allowed
    WORD filter;
    BYTE setting1376[4];
};

#pragma pack(pop)

static_assert(sizeof(DocTypeFileA) == DTF_FILE_SIZE, "preset file");
static_assert(offsetof(DocTypeFileA, name) == 8 && offsetof(DocTypeFileA, comment) == 41, "");
static_assert(offsetof(DocTypeFileA, picture) == 170 && offsetof(DocTypeFileA, presetWord) == 178,
              "");
static_assert(offsetof(DocTypeFileA, settings) == 180 && offsetof(DocTypeFileA, values) == 408, "");
static_assert(sizeof(DtObjectRecord) == 18, "object record");
static_assert(sizeof(DocTypeBlock) == DTF_BLOCK_SIZE, "document-type block");
#define QOVA_DT_AT(field, devmodeOffset)                                                           \
    static_assert(offsetof(DocTypeBlock, field) + DTF_BLOCK_OFFSET == (devmodeOffset), #field)
QOVA_DT_AT(printQuality, 1098);
QOVA_DT_AT(icmMode, 1112);
QOVA_DT_AT(imagingMode, 1124);
QOVA_DT_AT(tonerSaveLevel, 1132);
QOVA_DT_AT(text, 1140);
QOVA_DT_AT(graphic, 1158);
QOVA_DT_AT(image, 1176);
QOVA_DT_AT(specialColorCount, 1194);
QOVA_DT_AT(specialColors, 1196);
QOVA_DT_AT(userFlag, 1324);
QOVA_DT_AT(userValues, 1328);
QOVA_DT_AT(resolutionSetting, 1364);
QOVA_DT_AT(unscaledImageDpi, 1368);
QOVA_DT_AT(flags, 1372);
QOVA_DT_AT(filter, 1374);
QOVA_DT_AT(setting1376, 1376);
#undef QOVA_DT_AT
static_assert(offsetof(DocTypeFileW, block) % 2 == 0, "block on a word boundary");

// The block inside a DEVMODE; null for null.
DocTypeBlock* dtf_Block(VrmDevmode* devmode);
const DocTypeBlock* dtf_Block(const VrmDevmode* devmode);

// Fills the block of `devmode`: from the settings of `preset` (its bytes for
// DEVMODE 1098..1325 and 1328..1379), or without one from the built-in
// defaults. 1096..1097, 1326..1327 and, for the defaults, the three grey
// methods keep what they held. Null `devmode` is ignored.
void SetDefaultDTF(VrmDevmode* devmode, const DocTypeFileW* preset);

// The CRC-16 of preset files (polynomial 0x1021, initial 0xFFFF, most
// significant bit first, final complement).
const WORD* MakeCRCTable();
WORD CRC(DWORD count, const BYTE* bytes);
// The CRC of a plain file image's bytes 8..459.
WORD CalcCRC(const BYTE* image);
// Unscrambles bytes 6..459 of a 460-byte image in place.
void Decrypt(BYTE* image);
// The wide record of a plain file image; the texts are bounded to their
// fields and terminated. FALSE for null arguments.
BOOL ConvertDocTypeFileA2W(DocTypeFileW* out, const BYTE* image);
// Order of two found preset names: the lower-cased 12th character (so dtf
// before dtx), then the whole names ordinally.
int compareFileName(const WCHAR* a, const WCHAR* b);

#ifndef QOVA_KERNEL_MODE

// Loads one preset file: exactly 460 bytes whose CRC, signature and length
// word are right. 1 on success, 0 otherwise (`out` is then zero).
int LoadDocTypeFileV3(const WCHAR* path, DocTypeFileW* out);

// The presets "<prefix>NN.dtf" and "<prefix>NN.dtx" of `directory`. With a
// null array: the number of matching names. Otherwise: -1 when more names
// match than `slots`; else the files are loaded in order (dtf before dtx,
// then by name) into `records`, those that fail to load skipped, and the
// number loaded is returned. A prefix that is not six plain characters (no
// separator, wildcard, ':' or '.') has no presets.
int LoadDocTypeListV3(const WCHAR* directory, const WCHAR* prefix, DocTypeFileW* records,
                      int slots);

#endif
