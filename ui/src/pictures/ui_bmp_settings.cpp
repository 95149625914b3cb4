// The pictures that follow the settings: the printer with its installed
// options from the image conditions of the device data, the document-type
// sample and name from the session's presets, and the colour-balance sample
// from bitmap 373 and the colour adjustments.
#include "pictures/ui_bmp.h"
#include "tables/ui_lcc_tables.h"
#include "entry/ui_session.h"

#include "ui/uires.h"

#include "common/cddd.h"
#include "common/cmn_bytes.h"
#include "common/cmn_colour.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "win/gdi_text.h"
#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <cstring>
#include <iterator>

namespace {

// Carries the devmode and printer data through bmp_CheckImConditions' opaque context pointer to
// ReadFromSettings.
struct Settings {
    const VrmDevmode* devmode;
    const PrinterDataBlock* printerData;
};

// Adapts ddm_ReadNumber to the BmpValueReader shape that bmp_CheckImConditions calls for each
// condition.
BOOL ReadFromSettings(WORD ddmid, void* context, DWORD* value) {
    auto* s = (const Settings*)context;
    return ddm_ReadNumber((DDMID)ddmid, s->devmode, s->printerData, value);
}

bool Read(DDMID id, const UiLParam* session, DWORD* value) {
    return ddm_ReadNumber(id, session->devmode, session->printerData, value);
}

// Connector 2 links a condition to the next alternative. Connectors 3 and 4 close a group. Any
// other connector continues the group, so the next condition must hold as well.
constexpr BYTE CONNECT_OR = 2;
bool EndsGroup(BYTE connector) {
    return connector == 3 || connector == 4;
}

} // namespace

// ---- The printer picture ----

BOOL bmp_IsOptionField(WORD ddmid) {
    // The fields that count on the option page. Holds treats every condition on any other field as
    // failing there.
    return (ddmid >= 769 && ddmid <= 798) || ddmid == 800 || ddmid == 801 || ddmid == 1029;
}

namespace {

// Whether one condition holds; FALSE with *failed set when its setting
// cannot be read.
bool Holds(const DddCondition& c, BOOL optionPage, BmpValueReader read, void* context,
           bool* failed) {
    const DddITEM& item = c.item;
    // On the option page a condition on a non-option field fails without its setting being read.
    if (optionPage && !bmp_IsOptionField(item.ddmid)) return false;
    unsigned width;
    // The item type fixes how many bytes of item.value are compared: 4 for types 1, 10 and 11, and
    // 2 for types 5 and 6.
    switch (item.type) {
    case 1:
    case 10:
    case 11:
        width = 4;
        break;
    case 5:
    case 6:
        width = 2;
        break;
    default:
        return false; // a type of unknown width never holds
    }
    // A missing value, or one shorter than its width, fails without a read.
    if (!item.value || item.length < width) return false;
    DWORD current = 0;
    // A missing reader counts as a read failure. The caller turns *failed into BMP_ERR_DEVMODE.
    if (!read || !read(item.ddmid, context, &current)) {
        *failed = true;
        return false;
    }
    if (width == 4) {
        DWORD wanted;
        // memcpy reads the stored value without assuming item.value is aligned.
        std::memcpy(&wanted, item.value, 4);
        return current == wanted;
    }
    WORD wanted;
    std::memcpy(&wanted, item.value, 2);
    // For 2-byte types only the low word of the setting is compared.
    return (WORD)current == wanted;
}

} // namespace

// Walks groups of conditions left to right and answers TRUE as soon as a whole group holds. For
// example, with A(OR), B(3): if A holds, the search jumps to B, which closes the group, so the
// result is shown. If A fails, B is tested and decides the result.
BmpResult bmp_CheckImConditions(const DddCondition* conditions, WORD count, BOOL optionPage,
                                BmpValueReader read, void* context, BOOL* shown) {
    if (!shown) return BMP_ERR_ARGUMENT;
    *shown = FALSE;
    if (count && !conditions) return BMP_ERR_ARGUMENT;
    // An empty list never enters the loop, so it answers shown.
    bool held = true; // a list without conditions is shown
    WORD i = 0;
    while (i < count) {
        const DddCondition& c = conditions[i];
        bool failed = false;
        held = Holds(c, optionPage, read, context, &failed);
        if (failed) return BMP_ERR_DEVMODE;
        if (held) {
            // A held condition that closes its group completes that group, so the record is shown.
            if (EndsGroup(c.connector)) {
                *shown = TRUE;
                return BMP_OK;
            }
            if (c.connector == CONNECT_OR) {
                // The chain's other alternatives are not needed: go to its
                // last one, the first whose connector is not OR.
                WORD last = i + 1;
                // Skips the remaining alternatives. For OR, OR, X where the first holds, last
                // lands on X, and X itself is then skipped as already satisfied.
                while (last < count && conditions[last].connector == CONNECT_OR)
                    ++last;
                // The list ran out on a chain that held, so the final `held` is true.
                if (last >= count) break; // the list ran out on a chain that held
                if (EndsGroup(conditions[last].connector)) {
                    *shown = TRUE;
                    return BMP_OK;
                }
                // X is passed over without being tested, and the search continues with the
                // condition after it.
                i = last + 1;
            } else {
                ++i;
            }
        } else if (c.connector == CONNECT_OR) {
            ++i; // the next alternative
        } else {
            // The group fails: on to the one after its closing condition.
            WORD end = i;
            while (end < count && !EndsGroup(conditions[end].connector))
                ++end;
            i = end + 1;
        }
    }
    *shown = held ? TRUE : FALSE;
    return BMP_OK;
}

namespace {

// Starting capacity and growth step of LayerList.
constexpr int kFirstLayers = 10, kMoreLayers = 5;

// A growing layer array, ended by a null layer.
class LayerList {
  public:
    // Frees the layers and their bitmaps unless release() has handed the array on.
    ~LayerList() { bmp_FreeBitmap(layers_); }
    bool init() {
        // GPTR zero-fills the array, so every unused slot is already a null end layer.
        layers_ = (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * kFirstLayers);
        capacity_ = layers_ ? kFirstLayers : 0;
        return layers_ != nullptr;
    }
    // Takes the bitmap; it is deleted when there is no room for it.
    bool append(HBITMAP bitmap, LONG x, LONG y) {
        // The array grows while one slot is still free, so a zeroed end slot always follows the
        // last layer. With capacity 10 it holds at most 9 layers, and the 10th append grows it to
        // 15.
        if (count_ + 1 >= capacity_) {
            int more = capacity_ + kMoreLayers;
            auto* grown = (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * (size_t)more);
            if (!grown) {
                DeleteObject(bitmap);
                return false;
            }
            // Only the used entries are copied. The rest of the grown array stays zero.
            std::memcpy(grown, layers_, sizeof(BmpLayer) * (size_t)count_);
            GlobalFree(layers_);
            layers_ = grown;
            capacity_ = more;
        }
        layers_[count_++] = BmpLayer{bitmap, x, y};
        return true;
    }
    // Hands the array, end layer included, to the caller. The destructor then frees nothing.
    BmpLayer* release() {
        BmpLayer* out = layers_;
        layers_ = nullptr;
        return out;
    }

  private:
    BmpLayer* layers_ = nullptr;
    int count_ = 0, capacity_ = 0;
};

void FreeRecord(void* record) {
    // Records are freed through the device-data reader, not with GlobalFree.
    if (record) ddd_Free(&record, DDD_CAT_ANY);
}

// The image of a shown record as a device bitmap. BMP_OK with a null bitmap
// when the record is skipped: its image is missing or its block fails the
// bitmap check.
BmpResult RecordImage(DddHandle* ddd, HWND control, const DddImCondition* record, HBITMAP* bitmap,
                      LONG* x, LONG* y) {
    *bitmap = nullptr;
    WORD px = 0, py = 0;
    void* block = nullptr;
    // On DDD_OK the block holds a DIB, and px and py give its position in the picture.
    WORD st = ddd_GetImageFromImageCondition(ddd->main, ddd->linked, record, &px, &py, &block);
    if (st == DDD_ERROR) {
        // The reader answers 1 as well for a block that fails its check:
        // such a record is skipped when its image record itself reads.
        void* image = nullptr;
        // Re-reading the image record tells the cases apart. If the record reads, the block failed
        // its check and the record is skipped. If it does not read, the device data is faulty.
        WORD found = ddd_GetDataByIDX(1, ddd->main, ddd->linked, DDD_CAT_IMAGE,
                                      record->image.image.id, 0, &image);
        FreeRecord(image);
        return found == DDD_OK ? BMP_OK : BMP_ERR_DEVDATA;
    }
    // Any other status skips the record without an error.
    if (st != DDD_OK) return BMP_OK;
    // The reader hands out only a block that passed its check.
    auto* dib = (const BITMAPINFOHEADER*)block;
    BmpResult r = BMP_OK;
    WORD depth = dib->biBitCount;
    // Compressed blocks, and depths other than 1, 4, 8 and 24, fail the whole picture with
    // BMP_ERR_GDI rather than being skipped.
    if (dib->biCompression != 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24)) {
        r = BMP_ERR_GDI;
    } else {
        HDC reference = control ? GetDC(control) : nullptr;
        if (reference) {
            *bitmap = ConvertDIBToDDB(reference, dib, nullptr);
            ReleaseDC(control, reference);
        }
        if (!*bitmap) r = BMP_ERR_GDI;
    }
    // The block is freed whether or not it was converted. *x and *y are written even when the
    // result is an error.
    cmn_Free(block);
    *x = px;
    *y = py;
    return r;
}

} // namespace

BmpResult bmp_MakeLayerHardware(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!c.session || !c.session->uiData) return BMP_ERR_ARGUMENT;
    DddHandle* ddd = c.session->uiData->ddd;
    if (!ddd) return BMP_ERR_DEVDATA;
    Settings settings{c.session->devmode, c.session->printerData};
    // The option-page picture restricts every condition to option fields, through Holds.
    BOOL optionPage = c.controlId == BMP_OPTION_PAGE_PICTURE;
    LayerList list;
    if (!list.init()) return BMP_ERR_MEMORY;
    // Records are numbered from 1, and the walk ends at the first index the reader does not find.
    for (WORD index = 1;; ++index) {
        void* record = nullptr;
        WORD st =
            ddd_GetDataByIndexX(1, ddd->main, ddd->linked, DDD_CAT_IMCONDITION, index, &record);
        if (st == DDD_NOTFOUND) break;
        if (st != DDD_OK) {
            FreeRecord(record);
            return BMP_ERR_DEVDATA;
        }
        auto* im = (const DddImCondition*)record;
        BOOL shown = FALSE;
        BmpResult r = bmp_CheckImConditions(im->conditions, im->conditionCount, optionPage,
                                            ReadFromSettings, &settings, &shown);
        HBITMAP bitmap = nullptr;
        LONG x = 0, y = 0;
        // Only records whose conditions hold fetch their image, and a check error skips the fetch.
        if (r == BMP_OK && shown) r = RecordImage(ddd, c.control, im, &bitmap, &x, &y);
        // The record is freed before the result is judged, so no early return leaks it.
        FreeRecord(record);
        if (r != BMP_OK) return r;
        // A skipped record, with a null bitmap, adds no layer. Layers are kept in record order.
        if (bitmap && !list.append(bitmap, x, y)) return BMP_ERR_MEMORY;
        // Stops at the last WORD index, so ++index cannot wrap to 0 and loop forever.
        if (index == 0xFFFF) break;
    }
    *layers = list.release();
    return BMP_OK;
}

// ---- The document-type sample ----

int bmp_DocTypeBitmapId(DWORD renderMode, DWORD picture, WORD graphicsKind) {
    // Picture numbers outside 1 to 16 fall back to 1. The render mode outranks the graphics kind.
    // For example, mode 0 with picture 20 and kind 2 gives 2200 + 1 = 2201.
    int n = picture >= 1 && picture <= 16 ? (int)picture : 1;
    if (renderMode == 1) return 2200 + n;
    if (renderMode == 2) return 2100 + n;
    if (graphicsKind == 2) return 2200 + n;
    if (graphicsKind == 3) return 2100 + n;
    return 2000 + n;
}

namespace {

// The preset the settings choose. BMP_ERR_DEVMODE when the session has none
// or the choice cannot be read, BMP_ERR_ARGUMENT for a choice beyond them.
BmpResult ChosenPreset(const UiLParam* session, const DocTypeFileW** preset) {
    *preset = nullptr;
    const UiData* data = session->uiData;
    // A session without presets is treated as a settings failure.
    if (!data || !data->docTypes || data->docTypeCount <= 0) return BMP_ERR_DEVMODE;
    DWORD index = 0;
    if (!Read(DDMID_DOC_TYPE_PRESET, session, &index)) return BMP_ERR_DEVMODE;
    // The index is unsigned, so one check rejects every value from docTypeCount upwards.
    if (index >= (DWORD)data->docTypeCount) return BMP_ERR_ARGUMENT;
    *preset = &data->docTypes[index];
    return BMP_OK;
}

} // namespace

BmpResult bmp_MakeLayerGraphics(const BmpPaintContext& c, BmpLayer** layers, HPALETTE* palette) {
    if (!layers || !palette) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    *palette = nullptr;
    if (!c.session) return BMP_ERR_ARGUMENT;
    DWORD render = 0;
    if (!Read(DDMID_RENDER_MODE, c.session, &render)) return BMP_ERR_DEVMODE;
    const DocTypeFileW* preset = nullptr;
    BmpResult r = ChosenPreset(c.session, &preset);
    if (r != BMP_OK) return r;
    int id = bmp_DocTypeBitmapId(render, preset->picture, preset->graphicsKind);
    // A bitmap id the module lacks, or a missing module, falls back to BMP_DOC_TYPE_FALLBACK.
    if (!c.module || !FindResourceW(c.module, MAKEINTRESOURCEW(id), RT_BITMAP))
        id = BMP_DOC_TYPE_FALLBACK;
    HBITMAP bitmap = nullptr;
    HPALETTE made = nullptr;
    r = MakeDDBandPalette(c.module, c.control, c.controlId, id, &made, &bitmap);
    if (r != BMP_OK) return r;
    // Two GPTR entries: the bitmap and a zeroed end layer.
    auto* array = (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * 2);
    if (!array) {
        DeleteObject(bitmap);
        // On allocation failure both the bitmap and the palette are deleted, and the caller gets
        // neither.
        if (made) DeleteObject(made);
        return BMP_ERR_MEMORY;
    }
    array[0] = BmpLayer{bitmap, 0, 0};
    *layers = array;
    *palette = made;
    return BMP_OK;
}

// ---- The colour-balance sample ----

BmpResult bmp_CreateLccSample(HINSTANCE module, UiData* data) {
    if (!data) return BMP_ERR_ARGUMENT;
    // The sample is made once per UiData. Later calls keep the one that exists.
    if (data->colourSample) return BMP_OK;
    HGLOBAL resource = nullptr;
    const BITMAPINFOHEADER* original = nullptr;
    if (LoadBitmapResource(module, BMP_LCC_BITMAP, &resource, &original) != BMP_OK)
        return BMP_ERR_GDI;
    // Only the header and colour table are copied. For example, biSize 40 with 256 colours gives
    // 40 + 1024 = 1064 bytes. The pixel bits stay in the resource.
    size_t bytes = original->biSize + (size_t)bmp_DibColours(original) * sizeof(RGBQUAD);
    auto* sample = (LccSample*)GlobalAlloc(GPTR, sizeof(LccSample));
    auto* working = (BITMAPINFOHEADER*)GlobalAlloc(GPTR, bytes);
    if (!sample || !working) {
        if (sample) GlobalFree(sample);
        if (working) GlobalFree(working);
        UnloadBitmapResource(resource);
        return BMP_ERR_MEMORY;
    }
    // The resource stays loaded while the sample lives, because `original` points into it and its
    // bits are used for each conversion.
    std::memcpy(working, original, bytes);
    *sample = LccSample{resource, working, original};
    data->colourSample = sample;
    return BMP_OK;
}

// Frees the working copy, unloads the resource and clears the pointer, so a later
// bmp_CreateLccSample makes a new sample.
void bmp_ReleaseLccSample(UiData* data) {
    if (!data || !data->colourSample) return;
    LccSample* sample = data->colourSample;
    if (sample->working) GlobalFree(sample->working);
    UnloadBitmapResource(sample->resource);
    GlobalFree(sample);
    data->colourSample = nullptr;
}

namespace {

// Positions within v, the array of adjustments read from the range's fields.
constexpr int kLightness = 0, kChroma = 1, kContrast = 2, kRed = 3, kGreen = 4, kBlue = 5;

// One range of the working table from the unchanged bitmap; entries beyond
// the bitmap's own table are left out.
BmpResult ApplyRange(LccSample* sample, const UiLccRange& range, const Settings& s) {
    const WORD* fields = uiLccFields(range.selector);
    if (!fields) return BMP_ERR_GDI;
    short v[UI_LCC_FIELDS];
    for (int i = 0; i < UI_LCC_FIELDS; ++i) {
        DWORD value = 0;
        if (!ddm_ReadNumber((DDMID)fields[i], s.devmode, s.printerData, &value))
            return BMP_ERR_DEVMODE;
        // Each setting is truncated to a short before use.
        v[i] = (short)value;
    }
    DWORD render = 0, grayOnly = 0;
    if (!ddm_ReadNumber(DDMID_RENDER_MODE, s.devmode, s.printerData, &render) ||
        !ddm_ReadNumber(DDMID_GRAY_NO_MATCHING, s.devmode, s.printerData, &grayOnly))
        return BMP_ERR_DEVMODE;
    bool gray = render == 1;
    // In gray rendering the colour adjustments are dropped. With grayOnly 1, lightness and
    // contrast are dropped as well, leaving every value 0.
    if (gray) {
        v[kChroma] = v[kRed] = v[kGreen] = v[kBlue] = 0;
        if (grayOnly == 1) v[kLightness] = v[kContrast] = 0;
    }
    DWORD colours = bmp_DibColours(sample->original);
    // Empty ranges, and ranges starting beyond the table, change nothing. For example, with 16
    // colours, the range 10 to 300 is clipped to 10 to 15, giving n = 6.
    if (range.first > range.last || range.first >= colours) return BMP_OK;
    DWORD last = range.last < colours ? range.last : colours - 1;
    DWORD n = last - range.first + 1;
    const BYTE* from = (const BYTE*)sample->original + sample->original->biSize;
    BYTE* to = (BYTE*)sample->working + sample->working->biSize;
    BYTE triples[256 * 3];
    for (DWORD i = 0; i < n; ++i)
        std::memcpy(triples + i * 3, from + (range.first + i) * sizeof(RGBQUAD), 3);
    bool adjust = false;
    for (short value : v)
        adjust = adjust || value != 0;
    if (adjust) {
        CilLccParam param{};
        cil_Create_LCC_Param_sBGR(&param, v[kLightness], v[kChroma], v[kContrast], v[kRed],
                                  v[kGreen], v[kBlue]);
        // The conversion works in place on the triples.
        cil_LCC_Conv_sBGR(&param, triples, triples, n);
    }
    if (gray) {
        BYTE grays[256];
        // Each gray result is written into all three channels of its entry.
        cil_ColorToFlatGray(triples, grays, (WORD)n, 1);
        for (DWORD i = 0; i < n; ++i)
            triples[i * 3] = triples[i * 3 + 1] = triples[i * 3 + 2] = grays[i];
    }
    for (DWORD i = 0; i < n; ++i)
        std::memcpy(to + (range.first + i) * sizeof(RGBQUAD), triples + i * 3, 3);
    return BMP_OK;
}

} // namespace

BmpResult bmp_ApplyLccSample(LccSample* sample, const VrmDevmode* devmode,
                             const PrinterDataBlock* printerData) {
    if (!sample || !sample->working || !sample->original) return BMP_ERR_ARGUMENT;
    Settings s{devmode, printerData};
    DWORD perObject = 0;
    if (!ddm_ReadNumber(DDMID_ADJUST_EACH_OBJECT, devmode, printerData, &perObject))
        return BMP_ERR_DEVMODE;
    // With per-object adjustment off, the whole table follows one set of settings, through
    // AllData.
    if (perObject == 0) return ApplyRange(sample, AllData, s);
    // ObjectData ends with selector 0xFFFF. The first failing range stops the loop, and the ranges
    // already applied stay changed.
    for (const UiLccRange* r = ObjectData; r->selector != 0xFFFF; ++r) {
        BmpResult result = ApplyRange(sample, *r, s);
        if (result != BMP_OK) return result;
    }
    return BMP_OK;
}

BmpResult bmp_MakeLayerLCC(const BmpPaintContext& c, BmpLayer** layers, HPALETTE* palette) {
    if (!layers || !palette) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    *palette = nullptr;
    if (!c.session || !c.session->uiData || !c.control) return BMP_ERR_ARGUMENT;
    LccSample* sample = c.session->uiData->colourSample;
    if (!sample) return BMP_ERR_GDI;
    BmpResult r = bmp_ApplyLccSample(sample, c.session->devmode, c.session->printerData);
    if (r != BMP_OK) return r;
    // The palette is built from the adjusted working table.
    HPALETTE made = CreateDIBPalette(sample->working);
    if (!made) return BMP_ERR_MEMORY;
    HBITMAP bitmap = nullptr;
    HDC reference = GetDC(c.control);
    if (reference) {
        // The adjusted header and table are combined with the original pixel bits, because only
        // the colour table changes.
        bitmap = ConvertDIBToDDB(reference, sample->working, bmp_DibBits(sample->original), made);
        ReleaseDC(c.control, reference);
    }
    auto* array = bitmap ? (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * 2) : nullptr;
    if (!array) {
        // With no bitmap the error is BMP_ERR_GDI, and with no array it is BMP_ERR_MEMORY. The
        // palette is deleted in both cases.
        r = bitmap ? BMP_ERR_MEMORY : BMP_ERR_GDI;
        if (bitmap) DeleteObject(bitmap);
        DeleteObject(made);
        return r;
    }
    array[0] = BmpLayer{bitmap, 0, 0};
    *layers = array;
    *palette = made;
    return BMP_OK;
}

// ---- The document-type name ----

namespace {

// The font of the resource record, at the name's size for `dc`.
BmpResult NameFont(HINSTANCE module, HDC dc, HFONT* font) {
    *font = nullptr;
    HRSRC found = module ? FindResourceW(module, IDR_QOVA_LOGFONT, RT_QOVA_LOGFONT) : nullptr;
    if (!found) return BMP_ERR_RESOURCE;
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    auto* record = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    constexpr DWORD kFaceAt = 26;
    // The record must hold at least the fixed 26 bytes of fields before the face name, whose last
    // field sits at offsets 24 and 25.
    if (!record || size < kFaceAt) return BMP_ERR_RESOURCE;
    LOGFONTW lf{};
    // The height comes from the point size, not from the record. For example, 9 points at 96 dpi
    // gives -MulDiv(9, 96, 72) = -12. A negative height requests a 12-pixel character height.
    lf.lfHeight = -MulDiv(BMP_DOC_TYPE_FONT_POINTS, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWidth = (SHORT)cmn_GetLE16(record + 2);
    lf.lfEscapement = (SHORT)cmn_GetLE16(record + 4);
    lf.lfWeight = (SHORT)cmn_GetLE16(record + 8);
    lf.lfItalic = (BYTE)cmn_GetLE16(record + 10);
    lf.lfUnderline = (BYTE)cmn_GetLE16(record + 12);
    lf.lfStrikeOut = (BYTE)cmn_GetLE16(record + 14);
    lf.lfCharSet = (BYTE)cmn_GetLE16(record + 16);
    lf.lfOutPrecision = (BYTE)cmn_GetLE16(record + 18);
    lf.lfPitchAndFamily = (BYTE)cmn_GetLE16(record + 24);
    // The rest of the record is read as little-endian UTF-16 face name.
    DWORD chars = (size - kFaceAt) / 2;
    // The face name is capped at LF_FACESIZE - 1 characters. Because lf starts zeroed, it stays
    // terminated.
    for (DWORD i = 0; i < chars && i < LF_FACESIZE - 1; ++i) {
        WCHAR ch = (WCHAR)cmn_GetLE16(record + kFaceAt + 2 * i);
        if (!ch) break;
        lf.lfFaceName[i] = ch;
    }
    *font = CreateFontIndirectW(&lf);
    return *font ? BMP_OK : BMP_ERR_GDI;
}

void NameText(HINSTANCE module, const UiLParam* session, WCHAR (&text)[DTF_NAME_CHARS + 1]) {
    text[0] = 0;
    const DocTypeFileW* preset = nullptr;
    // The chosen preset's name comes first, cut to DTF_NAME_CHARS.
    if (session && ChosenPreset(session, &preset) == BMP_OK) {
        size_t n = 0;
        for (; n < DTF_NAME_CHARS && preset->name[n]; ++n)
            text[n] = preset->name[n];
        text[n] = 0;
        return;
    }
    // The string resource is used only when no preset can be chosen.
    WCHAR loaded[BMP_DOC_TYPE_NAME_CHARS + 1] = {};
    if (module &&
        LoadStringW(module, BMP_DOC_TYPE_NAME_STRING, loaded, (int)std::size(loaded)) > 0) {
        std::memcpy(text, loaded, sizeof loaded);
        return;
    }
    // The literal is the last fallback, when the string resource cannot be loaded.
    static const WCHAR kNothing[] = u"Nothing";
    std::memcpy(text, kNothing, sizeof kNothing);
}

} // namespace

// Fills the area with the tiled bitmap, then draws the name in white on one line, centred at the
// bottom.
BmpResult bmp_DrawDocTypeName(HINSTANCE module, HDC dc, const RECT& area, const UiLParam* session) {
    if (!dc) return BMP_ERR_ARGUMENT;
    HBITMAP tile = module ? LoadBitmapW(module, MAKEINTRESOURCEW(BMP_TILE_BITMAP)) : nullptr;
    if (!tile) return BMP_ERR_RESOURCE;
    HBRUSH brush = CreatePatternBrush(tile);
    // The tile is deleted as soon as the brush is made.
    DeleteObject(tile);
    if (!brush) return BMP_ERR_GDI;
    BOOL filled = FillRect(dc, &area, brush);
    DeleteObject(brush);
    if (!filled) return BMP_ERR_GDI;
    HFONT font = nullptr;
    BmpResult r = NameFont(module, dc, &font);
    // A font failure returns after the background has already been filled.
    if (r != BMP_OK) return r;
    WCHAR text[DTF_NAME_CHARS + 1];
    NameText(module, session, text);
    HGDIOBJ old = SelectObject(dc, font);
    COLORREF oldColour = SetTextColor(dc, BMP_WHITE);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT box = area;
    int drawn = DrawTextW(dc, text, -1, &box, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
    // The colour, mode and font are restored in the reverse order they were set, before the font
    // is deleted.
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SelectObject(dc, old);
    DeleteObject(font);
    // An empty name draws nothing, so a zero from DrawTextW counts as a failure only when there
    // was text.
    return drawn || !text[0] ? BMP_OK : BMP_ERR_GDI;
}

BmpResult uiDispDocTypeUpdate(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr; // the name is drawn here, not as layers
    if (!c.control || !c.session) return BMP_ERR_ARGUMENT;
    HDC dc = GetDC(c.control);
    if (!dc) return BMP_ERR_GDI;
    RECT client{};
    // The name is drawn directly on a DC fetched for the control, over its whole client area.
    BmpResult r = GetClientRect(c.control, &client)
                      ? bmp_DrawDocTypeName(c.module, dc, client, c.session)
                      : BMP_ERR_GDI;
    ReleaseDC(c.control, dc);
    return r;
}
