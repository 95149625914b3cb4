// Device capabilities: what the printer offers with its default settings,
// answered from the model's device data and the spooler's forms.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"

#include "win/spooltypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The paper-source value that stands for "no tray of its own".
constexpr WORD kNoBin = 258;

// The result of every failed answer, DWORD -1.
constexpr DWORD kFailed = (DWORD)-1;

// Copies at most `chars` characters and zero-fills the rest of the field; a
// name that fills the field has no terminator, as the interface has it.
void copyName(WCHAR* field, size_t chars, const WCHAR* name) {
    // A null name leaves the whole field zero.
    size_t i = 0;
    for (; name && i < chars && name[i]; ++i)
        field[i] = name[i];
    for (; i < chars; ++i)
        field[i] = 0;
}

// A null on either side never matches, not even two nulls.
bool sameText(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return false;
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// One choice of a setting: its value as a number and its display name.
struct Choice {
    // status keeps the lookup's result. The destructor frees name and value, which is why copying
    // is deleted.
    WORD status = DDD_ERROR;
    WCHAR* name = nullptr;
    void* value = nullptr;
    WORD type = 0;

    Choice(DddHandle* ddd, DDMID id, WORD index) {
        status = ddma_GetNameAndDEVMODE(ddd->main, ddd->linked, id, index, &name, &value, &type);
    }
    ~Choice() {
        cmn_Free(name);
        cmn_Free(value);
    }
    Choice(const Choice&) = delete;
    Choice& operator=(const Choice&) = delete;
};

// Fills at most `capacity` records from `list`; the count of the whole list.
template <class T> int deliver(const std::vector<T>& list, T* out, int capacity) {
    // A null buffer or a non-positive capacity only counts, so callers can size a buffer first.
    if (out && capacity > 0)
        std::copy_n(list.begin(), std::min<size_t>(list.size(), (size_t)capacity), out);
    return (int)list.size();
}

// The forms database as the driver sees it; empty when it cannot be read.
struct FormList {
    FORM_INFO_1W* forms = nullptr;
    DWORD count = 0;
    bool ok = false;

    // CDM_FORMS_FAILED still counts as usable but with no forms; any status other than these two
    // makes the list unusable.
    FormList(HANDLE printer, DddHandle* ddd) {
        DWORD needed = 0;
        WORD st = MyEnumForms(printer, &forms, &needed, &count, ddd->main, ddd->linked);
        ok = st == CDM_FORMS_OK || st == CDM_FORMS_FAILED;
        if (st != CDM_FORMS_OK) count = 0;
    }
    ~FormList() { cmn_Free(forms); }
    FormList(const FormList&) = delete;
    FormList& operator=(const FormList&) = delete;

    // Returns the form's 1-based position in the database, which serves as the paper number; 0
    // when no form has the name.
    WORD positionOf(const WCHAR* name) const {
        for (DWORD i = 0; i < count; ++i)
            if (sameText(forms[i].pName, name)) return (WORD)(i + 1);
        return 0;
    }
};

} // namespace

int w40c_GetDDDPaperInfo(HANDLE printer, DddHandle* ddd, W40cPaperInfo* out, int capacity) {
    if (!ddd) return -1;
    FormList forms(printer, ddd);
    if (!forms.ok) return -1;
    std::vector<W40cPaperInfo> list;
    bool offered[CDM_USER_PAPERS] = {};
    // Choices are numbered from 1 until the model reports DDD_NOTFOUND, and the index != 0 test
    // ends the loop if the WORD wraps. Any other failing choice fails the whole answer with -1.
    for (WORD index = 1; index != 0; ++index) {
        Choice c(ddd, DDMID_PAPER_SIZE, index);
        if (c.status == DDD_NOTFOUND) break;
        if (c.status != DDD_OK || !c.value) return -1;
        // The choice's value, in whatever type it has, read as a paper id.
        WORD paper = cdmDmConvertWORD(c.type, c.value);
        if (paper >= CDM_USER_PAPER_FIRST_ID && paper < CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS) {
            // A user-defined size is listed by its form below.
            offered[paper - CDM_USER_PAPER_FIRST_ID] = true;
            continue;
        }
        WORD width = 0, length = 0, error = 0;
        if (!cdddGetPaperSize(ddd, DDMID_PAPER_SIZE, c.value, &width, &length, nullptr, nullptr,
                              &c.type, &error))
            return -1;
        W40cPaperInfo rec{};
        copyName(rec.name, CCHPAPERNAME, c.name);
        rec.width = width;
        rec.length = length;
        // A model paper without a form of the same name gets paper number 0.
        rec.paperNumber = forms.positionOf(c.name);
        list.push_back(rec);
    }

    // The user papers' display names are read from the printer data.
    PrinterDataBlock printerData{};
    if (!pd_GetPrinterData(printer, &printerData, ddd)) return -1;
    bool listed[CDM_USER_PAPERS] = {};
    // User papers follow the model's papers, in the order of their forms. Only papers the model
    // offered are considered. listed keeps a user paper from being added twice when several forms
    // carry its name.
    for (DWORD i = 0; i < forms.count; ++i) {
        for (WORD k = 1; k <= CDM_USER_PAPERS; ++k) {
            if (!offered[k - 1] || listed[k - 1]) continue;
            if (!sameText(forms.forms[i].pName, cdmGetUserPaperName(ddd->main, ddd->linked, k)))
                continue;
            const WCHAR* name = (const WCHAR*)ddm_GetText(
                DDMID(DDMID_USER_PAPER_NAME_FIRST + k - 1), nullptr, &printerData);
            if (!name) return -1;
            W40cPaperInfo rec{};
            rec.paperNumber = (WORD)(i + 1);
            // Form sizes are in thousandths of a millimetre, so dividing by 100 gives tenths. For
            // example, 210000 becomes 2100, and the name shows 2100 / 10 = 210, as in "Name
            // (210x297mm)".
            rec.width = forms.forms[i].Size.cx / 100;
            rec.length = forms.forms[i].Size.cy / 100;
            DQPsprintf(nullptr, rec.name, CCHPAPERNAME, nullptr, u"%s (%dx%dmm)", name,
                       (int)(rec.width / 10), (int)(rec.length / 10));
            list.push_back(rec);
            listed[k - 1] = true;
        }
    }
    return deliver(list, out, capacity);
}

// Bins as the model lists them, with the no-tray value left out. The loop and failure rules are
// the same as for the paper list.
int w40c_GetDDDBinInfo(DddHandle* ddd, W40cBinInfo* out, int capacity) {
    if (!ddd) return -1;
    std::vector<W40cBinInfo> list;
    for (WORD index = 1; index != 0; ++index) {
        Choice c(ddd, DDMID_INPUT_TRAY, index);
        if (c.status == DDD_NOTFOUND) break;
        if (c.status != DDD_OK || !c.value) return -1;
        W40cBinInfo rec{};
        rec.binNumber = cdmDmConvertWORD(c.type, c.value);
        if (rec.binNumber == kNoBin) continue;
        copyName(rec.name, CCHBINNAME, c.name);
        list.push_back(rec);
    }
    return deliver(list, out, capacity);
}

int w40c_GetDDDResInfo(DddHandle* ddd, W40cResInfo* out, int capacity) {
    if (!ddd) return -1;
    std::vector<W40cResInfo> list;
    for (WORD index = 1; index != 0; ++index) {
        Choice c(ddd, DDMID_RESOLUTION, index);
        if (c.status == DDD_NOTFOUND) break;
        if (c.status != DDD_OK || !c.value) return -1;
        // x comes from the low word and y from the high word of the value.
        DWORD v = cdmDmConvertDWORD(c.type, c.value);
        W40cResInfo rec{LOWORD(v), HIWORD(v)};
        // A 16-bit value is one resolution for both directions, as the
        // resolution field takes it.
        if (c.type == CDM_TYPE_SHORT || c.type == CDM_TYPE_WORD) rec.y = rec.x;
        list.push_back(rec);
    }
    return deliver(list, out, capacity);
}

namespace {

// Calls the builder twice, once to count and once to fill. If the second call reports fewer
// records, the list shrinks to them; if it reports more, only the first count are kept.
template <class T>
bool fetch(int (*build)(DddHandle*, T*, int), DddHandle* ddd, std::vector<T>& list) {
    int n = build(ddd, nullptr, 0);
    if (n < 0) return false;
    list.resize((size_t)n);
    int again = build(ddd, list.data(), n);
    if (again < 0) return false;
    list.resize((size_t)std::min(n, again));
    return true;
}

// The same two calls for papers, which also need the printer handle.
bool fetchPapers(HANDLE printer, DddHandle* ddd, std::vector<W40cPaperInfo>& list) {
    int n = w40c_GetDDDPaperInfo(printer, ddd, nullptr, 0);
    if (n < 0) return false;
    list.resize((size_t)n);
    int again = w40c_GetDDDPaperInfo(printer, ddd, list.data(), n);
    if (again < 0) return false;
    list.resize((size_t)std::min(n, again));
    return true;
}

// The caller's buffer is unaligned as far as we know.
template <class T> void put(void* output, size_t index, const T& v) {
    // Element `index` of an array of T in the output, copied byte by byte.
    std::memcpy((BYTE*)output + index * sizeof(T), &v, sizeof(T));
}

DWORD paperAnswer(HANDLE printer, DddHandle* ddd, WORD capability, void* output) {
    std::vector<W40cPaperInfo> papers;
    if (!fetchPapers(printer, ddd, papers)) return kFailed;
    // Width and length are reduced separately, so the extent may pair one paper's width with
    // another paper's length. MAKELONG puts the width in the low word, and an empty list fails.
    if (capability == DC_MINEXTENT || capability == DC_MAXEXTENT) {
        if (papers.empty()) return kFailed;
        LONG w = papers[0].width, l = papers[0].length;
        for (const W40cPaperInfo& p : papers) {
            w = capability == DC_MINEXTENT ? std::min(w, p.width) : std::max(w, p.width);
            l = capability == DC_MINEXTENT ? std::min(l, p.length) : std::max(l, p.length);
        }
        return (DWORD)MAKELONG(w, l);
    }
    // Without an output buffer only the count is returned.
    if (output) {
        for (size_t i = 0; i < papers.size(); ++i) {
            // DC_PAPERS writes WORD paper numbers and DC_PAPERSIZE one POINT of width and length
            // per paper. DC_PAPERNAMES writes CCHPAPERNAME characters per name.
            if (capability == DC_PAPERS)
                put(output, i, papers[i].paperNumber);
            else if (capability == DC_PAPERSIZE)
                put(output, i, POINT{papers[i].width, papers[i].length});
            else
                std::memcpy((WCHAR*)output + i * CCHPAPERNAME, papers[i].name,
                            sizeof papers[i].name);
        }
    }
    return (DWORD)papers.size();
}

DWORD binAnswer(DddHandle* ddd, WORD capability, void* output) {
    std::vector<W40cBinInfo> bins;
    if (!fetch(w40c_GetDDDBinInfo, ddd, bins)) return kFailed;
    if (output) {
        for (size_t i = 0; i < bins.size(); ++i) {
            // DC_BINS writes WORD bin numbers; DC_BINNAMES writes CCHBINNAME characters per name.
            if (capability == DC_BINS)
                put(output, i, bins[i].binNumber);
            else
                std::memcpy((WCHAR*)output + i * CCHBINNAME, bins[i].name, sizeof bins[i].name);
        }
    }
    return (DWORD)bins.size();
}

DWORD resolutionAnswer(DddHandle* ddd, void* output) {
    std::vector<W40cResInfo> res;
    if (!fetch(w40c_GetDDDResInfo, ddd, res)) return kFailed;
    if (output)
        for (size_t i = 0; i < res.size(); ++i) {
            // Each resolution takes two LONGs, x then y, so record i fills slots 2i and 2i + 1.
            put(output, 2 * i, (LONG)res[i].x);
            put(output, 2 * i + 1, (LONG)res[i].y);
        }
    return (DWORD)res.size();
}

DWORD duplexAnswer(HANDLE printer, DddHandle* ddd) {
    PrinterDataBlock printerData{};
    if (!pd_GetPrinterData(printer, &printerData, ddd)) return kFailed;
    DWORD value = 0;
    // Any nonzero duplex unit setting counts as duplex being available.
    if (!ddm_ReadNumber(DDMID_DUPLEX_UNIT, nullptr, &printerData, &value)) return kFailed;
    return value ? 1 : 0;
}

} // namespace

namespace {

// A capability in range but without a case here stays kFailed.
DWORD answer(HANDLE printer, DddHandle* ddd, WORD capability, void* output,
             const VrmPublicDevmode* dm) {
    DWORD r = kFailed;
    switch (capability) {
    case DC_FIELDS:
        // When default records could not be made, dm is null and these fixed numbers answer
        // instead.
        r = dm ? dm->dmFields : 0x1FF03;
        break;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_PAPERNAMES:
        r = paperAnswer(printer, ddd, capability, output);
        break;
    case DC_BINS:
    case DC_BINNAMES:
        r = binAnswer(ddd, capability, output);
        break;
    case DC_DUPLEX:
        r = duplexAnswer(printer, ddd);
        break;
    case DC_SIZE:
        r = dm ? dm->dmSize : 220;
        break;
    case DC_EXTRA:
        r = dm ? dm->dmDriverExtra : 1852;
        break;
    case DC_VERSION:
        r = dm ? dm->dmSpecVersion : 0x401;
        break;
    case DC_DRIVER:
        r = dm ? dm->dmDriverVersion : 0x1001;
        break;
    case DC_ENUMRESOLUTIONS:
        r = resolutionAnswer(ddd, output);
        break;
    case DC_FILEDEPENDENCIES:
        // No file dependencies: the list is empty, written as a single zero WORD when there is a
        // buffer.
        if (output) put(output, 0, (WORD)0);
        r = 0;
        break;
    // Without default records the answer is bitmap with substitution. Records with the TrueType
    // option field answer download with substitution, and others answer 0.
    case DC_TRUETYPE:
        r = !dm                            ? (DCTT_BITMAP | DCTT_SUBDEV)
            : (dm->dmFields & DM_TTOPTION) ? (DCTT_DOWNLOAD | DCTT_SUBDEV)
                                           : 0;
        break;
    case DC_ORIENTATION:
        // The rotation in degrees between portrait and landscape.
        r = 90;
        break;
    case DC_COPIES:
        r = ddd_GetMaxCopies(ddd->main);
        break;
    }
    return r;
}

} // namespace

// The device name and the caller's DEVMODE play no part: every answer
// describes the printer's default settings.
QOVA_API DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability,
                                     void* output, DEVMODEW* devmode) {
    (void)deviceName;
    (void)devmode;
    // Capabilities outside the handled range fail before the model is opened.
    if (capability < DC_FIELDS || capability > DC_COPIES) return kFailed;
    DddHandle* ddd = cddd_Open(printer);
    if (!ddd) return kFailed;
    VrmDevmode defaults{};
    PrinterDataBlock printerData{};
    // Without defaults the fixed answers of this driver's record stand in.
    const VrmPublicDevmode* dm =
        uiDefaultRecords(printer, ddd, &defaults, &printerData) ? &defaults.dm : nullptr;

    DWORD r = kFailed;
    // The lists are built in vectors; running out of memory is a failure.
    try {
        r = answer(printer, ddd, capability, output, dm);
    } catch (...) {
        r = kFailed;
    }
    // The model is closed on every path after a successful open, including a caught exception.
    cddd_Close(ddd);
    return r;
}
