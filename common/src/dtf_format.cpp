// The document-type block and the preset file format: defaults, CRC,
// unscrambling and the wide record. Built into every deliverable; only the
// user-mode builds read preset files.
#include "common/dtf_presets.h"

#include "common/textconv.h"

#include <array>
#include <cstring>

namespace {

// Entry i is i in the high byte shifted eight times, XORing in 0x1021 whenever a set top bit falls
// out. For i = 1, 0x0100 reaches 0x8000 after seven shifts and the eighth gives 0x0000 ^ 0x1021,
// so entry 1 is 0x1021.
constexpr std::array<WORD, 256> buildCrcTable() {
    std::array<WORD, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        WORD c = (WORD)(i << 8);
        for (int b = 0; b < 8; ++b)
            c = (WORD)((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<WORD, 256> kCrcTable = buildCrcTable();

constexpr size_t kSettingsFrom = offsetof(DocTypeFileA, settings); // 180
constexpr size_t kValuesFrom = offsetof(DocTypeFileA, values);     // 408
constexpr size_t kBlockFrom = offsetof(DocTypeFileA, presetWord);  // 178

// Each object record gets the same defaults; only dlut differs, 1 for text and graphic, 2 for
// image.
void setObject(DtObjectRecord& r, WORD dlut) {
    r.screen = 1;
    r.ucr = 1;
    r.ptrc = 100;
    r.atrc = 1;
    r.dlut = dlut;
    r.gtrc = 100;
    r.dmax = 0;
    // grayCms keeps what it held.
}

// Bounded copy of an ANSI field, terminated inside the field.
template <size_t N> void wideField(WCHAR (&out)[N], const char* field) {
    // One byte more than the field, so a field filling all N bytes still ends in a terminator; a
    // failed conversion leaves out all zero, and at most N - 1 characters survive.
    char text[N + 1];
    std::memcpy(text, field, N);
    text[N] = 0;
    std::memset(out, 0, sizeof out);
    if (!CopyStr2Unicode(out, text, (int)N)) std::memset(out, 0, sizeof out);
    out[N - 1] = 0;
}

} // namespace

DocTypeBlock* dtf_Block(VrmDevmode* devmode) {
    return devmode ? (DocTypeBlock*)devmode->docTypeBlock : nullptr;
}

const DocTypeBlock* dtf_Block(const VrmDevmode* devmode) {
    return devmode ? (const DocTypeBlock*)devmode->docTypeBlock : nullptr;
}

void SetDefaultDTF(VrmDevmode* devmode, const DocTypeFileW* preset) {
    if (!devmode) return;
    BYTE* block = devmode->docTypeBlock;
    // A preset replaces only those two ranges; block bytes 0..1 and 230..231 keep what the record
    // held.
    if (preset) {
        // Block offsets 2..229 and 232..283 are the file's 180..407 and 408..459.
        std::memcpy(block + (kSettingsFrom - kBlockFrom),
                    preset->block + (kSettingsFrom - kBlockFrom), kValuesFrom - kSettingsFrom);
        std::memcpy(block + offsetof(DocTypeBlock, userValues),
                    preset->block + offsetof(DocTypeBlock, userValues),
                    DTF_BLOCK_SIZE - offsetof(DocTypeBlock, userValues));
        return;
    }
    DocTypeBlock b;
    // Starting from the current block keeps every field not set below, such as grayCms.
    std::memcpy(&b, block, sizeof b);
    b.printQuality = 3;
    b.resolution = 600;
    b.gloss = 1;
    b.colorCorrect = 1;
    b.ropProtect = 1;
    b.lossy = 0;
    b.photoEnhance = 0;
    b.icmMode = 0;
    b.setting1114 = 2;
    b.yellow = b.magenta = b.cyan = b.black = 0;
    b.imagingMode = 3;
    b.qci = 1;
    b.smoothing = 0;
    b.tonerSave = 0;
    std::memset(b.tonerSaveLevel, 0, sizeof b.tonerSaveLevel);
    setObject(b.text, 1);
    setObject(b.graphic, 1);
    setObject(b.image, 2);
    b.specialColorCount = 0;
    std::memset(b.specialColors, 0, sizeof b.specialColors);
    for (auto& entry : b.specialColors)
        entry[7] = 7;
    b.userFlag = 0;
    std::memset(b.userValues, 0, sizeof b.userValues);
    b.resolutionSetting[0] = b.resolutionSetting[1] = 300;
    b.unscaledImageDpi = 300;
    b.scaledImageDpi = 300;
    b.flags = 0;
    b.filter = 0;
    std::memset(b.setting1376, 0, sizeof b.setting1376);
    std::memcpy(block + 2, (const BYTE*)&b + 2, sizeof b - 2); // 1096..1097 stay
}

const WORD* MakeCRCTable() {
    return kCrcTable.data();
}

// Starts at 0xFFFF, runs each byte through the table high bit first and inverts the result; a null
// pointer counts as no bytes, giving ~0xFFFF = 0.
WORD CRC(DWORD count, const BYTE* bytes) {
    if (!bytes) count = 0;
    const WORD* table = MakeCRCTable();
    WORD c = 0xFFFF;
    for (DWORD i = 0; i < count; ++i)
        c = (WORD)((c << 8) ^ table[((c >> 8) ^ bytes[i]) & 0xFF]);
    return (WORD)~c;
}

// Covers the image from the name field up to DTF_FILE_SIZE; bytes before name do not enter the
// sum.
WORD CalcCRC(const BYTE* image) {
    if (!image) return 0;
    return CRC(DTF_FILE_SIZE - offsetof(DocTypeFileA, name), image + offsetof(DocTypeFileA, name));
}

// From crc on, each byte is XORed with the scrambled byte before it, the first with
// DTF_CHAIN_SEED, so x0, x1 become x0 ^ seed, x1 ^ x0; chain keeps the byte as read, so the pass
// must run once on a scrambled image.
void Decrypt(BYTE* image) {
    if (!image) return;
    BYTE chain = DTF_CHAIN_SEED;
    for (size_t i = offsetof(DocTypeFileA, crc); i < DTF_FILE_SIZE; ++i) {
        BYTE s = image[i];
        image[i] = (BYTE)(s ^ chain);
        chain = s;
    }
}

// File bytes from kBlockFrom up to kValuesFrom land at the block's start and the rest at
// userValues; out is zeroed first, so block bytes 230..231 end up zero.
BOOL ConvertDocTypeFileA2W(DocTypeFileW* out, const BYTE* image) {
    if (!out || !image) return FALSE;
    DocTypeFileA a;
    std::memcpy(&a, image, sizeof a);
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->signature, a.signature, sizeof out->signature);
    out->length = a.length;
    out->crc = a.crc;
    wideField(out->name, a.name);
    wideField(out->comment, a.comment);
    out->picture = a.picture;
    out->showAll = a.showAll;
    out->graphicsKind = a.graphicsKind;
    std::memcpy(out->block, image + kBlockFrom, kValuesFrom - kBlockFrom);
    std::memcpy(out->block + offsetof(DocTypeBlock, userValues), image + kValuesFrom,
                DTF_FILE_SIZE - kValuesFrom);
    return TRUE;
}

// Null sorts first. Names order by their lower-cased twelfth character, 0 for a shorter name, then
// by plain code units, so a twelfth character 'a' sorts before 'B' whatever precedes it.
int compareFileName(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    auto kind = [](const WCHAR* s) -> WCHAR {
        // The 12th character of an 8.3 name with a six-character prefix.
        for (int i = 0; i < 11; ++i)
            if (!s[i]) return 0;
        WCHAR c = s[11];
        return (c >= u'A' && c <= u'Z') ? (WCHAR)(c - u'A' + u'a') : c;
    };
    WCHAR ka = kind(a), kb = kind(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}
