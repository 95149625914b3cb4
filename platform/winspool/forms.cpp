// The forms database of a printer: Windows' built-in forms, whose positions
// are the paper-size numbers of a DEVMODE, then the forms added to it, kept
// in the printer's Forms key in the order they were added.
#include "spool_internal.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include "win/kernel32.h"

#include <cstddef>

namespace {

struct BuiltinForm {
    const char16_t* name;
    // The whole sheet; for the built-in forms this is also the imageable area.
    LONG cx, cy; // micrometres
};

// Position n (from 1) is paper size n. 48 and 49 are reserved numbers that
// Windows lists under these names so that the positions stay aligned.
const BuiltinForm kBuiltin[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"Reserved48", 1000, 1000},
    {u"Reserved49", 1000, 1000},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 296926, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 235585, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},
};

// Longest form name accepted, in characters, without the terminator.
constexpr size_t kMaxFormName = 63;

struct Form {
    std::u16string name;
    // Starts as built-in. Stored forms replace this with only their FORM_PRINTER bit, so a form
    // read from the key is never reported as built-in.
    DWORD flags = FORM_BUILTIN;
    SIZEL size{};
    RECTL area{};
};

// A stored form: size, imageable area and flags, seven little-endian i32.
constexpr size_t kStoredBytes = 28;

// Seven LONGs are copied byte for byte in host order, matching the 28 bytes that allForms reads
// back.
std::vector<BYTE> encode(const Form& f) {
    LONG v[7] = {f.size.cx,    f.size.cy,     f.area.left,  f.area.top,
                 f.area.right, f.area.bottom, (LONG)f.flags};
    std::vector<BYTE> b(kStoredBytes);
    std::memcpy(b.data(), v, kStoredBytes);
    return b;
}

std::u16string formsPath(const spool::Printer& p) {
    return spool::printerPath(p.name) + u"\\Forms";
}

// The whole database in order. Stored entries that do not read back as a
// form are left out rather than handed on.
std::vector<Form> allForms(const spool::Printer& p) {
    std::vector<Form> forms;
    // The eight extra slots leave room for a few stored forms without reallocating.
    forms.reserve(std::size(kBuiltin) + 8);
    for (const BuiltinForm& b : kBuiltin) {
        Form f;
        f.name = b.name;
        f.size = {b.cx, b.cy};
        f.area = {0, 0, b.cx, b.cy};
        forms.push_back(std::move(f));
    }
    spool::Key k;
    // When the Forms key cannot be opened, the built-ins alone are the database.
    if (k.open(formsPath(p), false) != ERROR_SUCCESS) return forms;
    for (DWORD i = 0;; ++i) {
        // One character beyond the longest name plus its terminator is allowed, so RegEnumValueW
        // fails on any name longer than that instead of truncating it.
        WCHAR name[kMaxFormName + 2];
        DWORD nameChars = kMaxFormName + 2, type = 0;
        // One byte beyond a stored form lets a 29-byte value read in and then fail the size check.
        // Longer values fail the read itself.
        BYTE data[kStoredBytes + 1];
        DWORD size = sizeof data;
        LONG rc = RegEnumValueW(k.get(), i, name, &nameChars, nullptr, &type, data, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // Any value that is not exactly 28 binary bytes with a name is skipped, and enumeration
        // moves on to the next index.
        if (rc != ERROR_SUCCESS || type != REG_BINARY || size != kStoredBytes || nameChars == 0)
            continue;
        LONG v[7];
        std::memcpy(v, data, kStoredBytes);
        Form f;
        f.name.assign(name, nameChars);
        f.size = {v[0], v[1]};
        f.area = {v[2], v[3], v[4], v[5]};
        // Every bit other than FORM_PRINTER is dropped, so a stored FORM_BUILTIN flag cannot make
        // a stored form undeletable.
        f.flags = (DWORD)v[6] & FORM_PRINTER;
        forms.push_back(std::move(f));
    }
    return forms;
}

// Names are compared ignoring case and the first match wins. Built-ins come first, so they are
// always found ahead of stored forms. The pointer points into forms, which must outlive its use.
const Form* findForm(const std::vector<Form>& forms, std::u16string_view name) {
    for (const Form& f : forms)
        if (standin::equalNoCase(f.name, name)) return &f;
    return nullptr;
}

// The record's pName stays null here. The name goes to pieces at the byte offset of this record's
// pName field, where base is the record's offset in the output.
void addPieces(spool::Pieces& pieces, size_t base, const Form& f, FORM_INFO_1W& rec) {
    rec.Flags = f.flags;
    rec.pName = nullptr;
    rec.Size = f.size;
    rec.ImageableArea = f.area;
    pieces.string(base + offsetof(FORM_INFO_1W, pName), f.name);
}

// The checks Windows makes of a form to be stored.
DWORD validate(const FORM_INFO_1W* f, bool needName) {
    // The name is required only when adding; SetFormW takes the name from its own argument and
    // ignores the one in the structure.
    if (needName &&
        (!f->pName || !*f->pName || standin::boundedLength(f->pName, kMaxFormName) > kMaxFormName))
        return ERROR_INVALID_FORM_NAME;
    // FORM_PRINTER is the only flag a caller may set, so a form can never be added as built-in.
    if (f->Flags & ~FORM_PRINTER) return ERROR_INVALID_PARAMETER;
    const RECTL& a = f->ImageableArea;
    // The area must start at or right of the sheet's origin and have positive width and height.
    // For example, left 10 with right 10 is rejected as ERROR_INVALID_FORM_SIZE.
    if (f->Size.cx <= 0 || f->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.right <= a.left ||
        a.bottom <= a.top)
        return ERROR_INVALID_FORM_SIZE;
    return ERROR_SUCCESS;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Writes one stored form (added or changed); keeps its place when it exists.
BOOL store(const spool::Printer& p, const std::u16string& name, const FORM_INFO_1W* f) {
    Form form;
    // Only the data is built; the name travels as the registry value name rather than inside the
    // 28 bytes.
    form.flags = f->Flags & FORM_PRINTER;
    form.size = f->Size;
    form.area = f->ImageableArea;
    std::vector<BYTE> b = encode(form);
    spool::Key k;
    LONG rc = k.open(formsPath(p), true);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(k.get(), name.c_str(), 0, REG_BINARY, b.data(), (DWORD)b.size());
    return rc == ERROR_SUCCESS ? TRUE : fail((DWORD)rc);
}

} // namespace

QOVA_API BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                         LPDWORD returned) {
    spool::Printer p;
    // Any open handle may read forms; only AddFormW, SetFormW and DeleteFormW ask for
    // PRINTER_ACCESS_ADMINISTER.
    if (!spool::lookup(printer, 0, p)) return FALSE;
    if (!needed || !returned) return fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1) return fail(ERROR_INVALID_LEVEL);
    std::vector<Form> forms = allForms(p);
    std::vector<FORM_INFO_1W> recs(forms.size());
    // The fixed records come first; their size is the base that the names follow.
    spool::Pieces pieces(recs.size() * sizeof(FORM_INFO_1W));
    for (size_t i = 0; i < forms.size(); ++i)
        addPieces(pieces, i * sizeof(FORM_INFO_1W), forms[i], recs[i]);
    // Nothing is written to buffer unless fits accepts its size.
    if (!spool::fits(pieces.size(), buffer, bytes, needed)) return FALSE;
    pieces.write(buffer, recs.data(), recs.size() * sizeof(FORM_INFO_1W));
    *returned = (DWORD)recs.size();
    return TRUE;
}

QOVA_API BOOL GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD bytes,
                       LPDWORD needed) {
    spool::Printer p;
    if (!spool::lookup(printer, 0, p)) return FALSE;
    if (!needed || !formName) return fail(ERROR_INVALID_PARAMETER);
    if (level != 1) return fail(ERROR_INVALID_LEVEL);
    std::vector<Form> forms = allForms(p);
    const Form* f = findForm(forms, formName);
    // An unknown name reports ERROR_INVALID_FORM_NAME, the same error as a bad name when adding.
    if (!f) return fail(ERROR_INVALID_FORM_NAME);
    FORM_INFO_1W rec{};
    spool::Pieces pieces(sizeof rec);
    addPieces(pieces, 0, *f, rec);
    if (!spool::fits(pieces.size(), buffer, bytes, needed)) return FALSE;
    pieces.write(buffer, &rec, sizeof rec);
    return TRUE;
}

QOVA_API BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
    spool::Printer p;
    if (!spool::lookup(printer, PRINTER_ACCESS_ADMINISTER, p)) return FALSE;
    if (level != 1) return fail(ERROR_INVALID_LEVEL);
    if (!form) return fail(ERROR_INVALID_PARAMETER);
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(form);
    if (DWORD rc = validate(f, true)) return fail(rc);
    // The duplicate check ignores case and covers built-in names too. For example, adding "letter"
    // fails with ERROR_FILE_EXISTS.
    if (findForm(allForms(p), f->pName)) return fail(ERROR_FILE_EXISTS);
    return store(p, f->pName, f);
}

QOVA_API BOOL SetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE form) {
    spool::Printer p;
    if (!spool::lookup(printer, PRINTER_ACCESS_ADMINISTER, p)) return FALSE;
    if (level != 1) return fail(ERROR_INVALID_LEVEL);
    if (!form || !formName) return fail(ERROR_INVALID_PARAMETER);
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(form);
    if (DWORD rc = validate(f, false)) return fail(rc);
    std::vector<Form> forms = allForms(p);
    const Form* existing = findForm(forms, formName);
    if (!existing) return fail(ERROR_INVALID_FORM_NAME);
    // A built-in form can be read but not changed; the same rule applies in DeleteFormW.
    if (existing->flags & FORM_BUILTIN) return fail(ERROR_INVALID_PARAMETER);
    // The stored name is kept as first written, so changing "MyForm" through "myform" does not
    // alter its case.
    return store(p, existing->name, f);
}

QOVA_API BOOL DeleteFormW(HANDLE printer, LPWSTR formName) {
    spool::Printer p;
    if (!spool::lookup(printer, PRINTER_ACCESS_ADMINISTER, p)) return FALSE;
    if (!formName) return fail(ERROR_INVALID_PARAMETER);
    std::vector<Form> forms = allForms(p);
    const Form* existing = findForm(forms, formName);
    if (!existing) return fail(ERROR_INVALID_FORM_NAME);
    if (existing->flags & FORM_BUILTIN) return fail(ERROR_INVALID_PARAMETER);
    spool::Key k;
    LONG rc = k.open(formsPath(p), false);
    // The value is deleted under the name as stored, whatever case formName used.
    if (rc == ERROR_SUCCESS) rc = RegDeleteValueW(k.get(), existing->name.c_str());
    return rc == ERROR_SUCCESS ? TRUE : fail((DWORD)rc);
}
