/*
 * Runs one print job from start to end. It makes the printer ready, opens its device data,
 * resolves the settings by name, stores the printer-data settings, builds the job's DEVMODE
 * through the driver's document properties, and tells every change the driver's checks and the
 * constraints made. It then draws the document on a printer DC and checks what the spooler wrote
 * to the port's file. Each step reports failure by filling a Stop, and printJob chains the steps
 * with && so the first failure ends the job with that Stop. showSettings runs the same chain up to
 * the settings check, without printing, and only applies the printer data in memory.
 */
#include "qp_job.h"

#include "qp_choices.h"
#include "qp_constraints.h"
#include "qp_devmode_file.h"
#include "qp_output.h"
#include "qp_watermark_face.h"

#include "common/cdm_value.h"
#include "common/ddm_field.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/ddmid.h"
#include "common/pd_printerdata.h"
#include "printer_setup.h"
#include "ui_module.h"
#include "wide_text.h"

#include "standin/user32.h"
#include "standin/winspool.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace qp {
namespace {

// A failure that ends the job: its exit status and message.
struct Stop {
    // One of kJobFailed, kBadUsage or kPrinted as the steps set it; printJob treats anything but
    // kPrinted as failure.
    int status;
    // Told after "qovaprint: " when the job does not end printed.
    std::string message;
};

} // namespace

// Linear search of a fixed table; the first entry with the code gives the words, and the number is
// always appended, so ERROR_ACCESS_DENIED (5) reads "access is denied (error 5)". The
// ERROR_SUCCESS entry covers a call that failed without setting an error.
std::string errorText(DWORD code) {
    // Every error the stand-in's calls, the driver and the spooler set.
    static const std::pair<DWORD, const char*> kTexts[] = {
        {ERROR_SUCCESS, "the call failed without saying why"},
        {ERROR_INVALID_FUNCTION, "the function is not valid here"},
        {ERROR_FILE_NOT_FOUND, "the file cannot be found"},
        {ERROR_PATH_NOT_FOUND, "the path cannot be found"},
        {ERROR_ACCESS_DENIED, "access is denied"},
        {ERROR_INVALID_HANDLE, "the handle is invalid"},
        {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
        {ERROR_INVALID_DATA, "the data is invalid"},
        {ERROR_OUTOFMEMORY, "out of memory"},
        {ERROR_NO_MORE_FILES, "there are no more files"},
        {ERROR_WRITE_FAULT, "the device cannot be written"},
        {31, "a device attached to the system is not working"},
        {ERROR_SHARING_VIOLATION, "the file is in use"},
        {ERROR_NOT_SUPPORTED, "the request is not supported"},
        {ERROR_FILE_EXISTS, "the file exists"},
        {ERROR_INVALID_PARAMETER, "a parameter is wrong"},
        {ERROR_BUFFER_OVERFLOW, "the file name is too long"},
        {ERROR_DISK_FULL, "the disk is full"},
        {ERROR_INSUFFICIENT_BUFFER, "the data area is too small"},
        {ERROR_INVALID_NAME, "the name is not valid"},
        {ERROR_INVALID_LEVEL, "the level of the call is wrong"},
        {ERROR_MOD_NOT_FOUND, "a module of the driver cannot be found"},
        {ERROR_PROC_NOT_FOUND, "an entry point of the driver cannot be found"},
        {ERROR_BUSY, "the resource is in use"},
        {ERROR_ALREADY_EXISTS, "the object exists already"},
        {ERROR_DIRECTORY, "the directory name is invalid"},
        {ERROR_CAN_NOT_COMPLETE, "the driver cannot complete the job"},
        {ERROR_STACK_OVERFLOW, "the call ran out of stack"},
        {ERROR_INVALID_FLAGS, "the flags are invalid"},
        {ERROR_NO_UNICODE_TRANSLATION, "a character has no Unicode translation"},
        {1114, "a module of the driver failed to start"},
        {ERROR_NOT_FOUND, "the element cannot be found"},
        {ERROR_CANCELLED, "the operation was cancelled"},
        {ERROR_INVALID_WINDOW_HANDLE, "the window handle is invalid"},
        {ERROR_CANNOT_FIND_WND_CLASS, "the window class cannot be found"},
        {ERROR_INVALID_INDEX, "the index is invalid"},
        {ERROR_UNKNOWN_PRINTER_DRIVER, "the printer driver is unknown"},
        {ERROR_PRINTER_ALREADY_EXISTS, "the printer exists already"},
        {ERROR_INVALID_DATATYPE, "the data type is invalid"},
        {ERROR_INVALID_ENVIRONMENT, "the environment is invalid"},
        {ERROR_INVALID_PRINTER_NAME, "the printer name is invalid"},
        {ERROR_RESOURCE_DATA_NOT_FOUND, "the resource's data cannot be found"},
        {ERROR_RESOURCE_TYPE_NOT_FOUND, "the resource type cannot be found"},
        {ERROR_RESOURCE_NAME_NOT_FOUND, "the resource name cannot be found"},
        {2001, "the driver is not valid"},
        {ERROR_SPL_NO_STARTDOC, "the document was not started"},
        {ERROR_PRINT_CANCELLED, "the job was cancelled"},
    };
    for (const auto& [c, text] : kTexts)
        if (c == code) return std::string(text) + " (error " + std::to_string(code) + ")";
    // An unknown code still carries its number.
    return "an error the system has no words for (error " + std::to_string(code) + ")";
}

// Reads the last error, so it must be called right after the failing call.
bool memoryShort() {
    const DWORD e = GetLastError();
    return e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY;
}

namespace {

std::string lastError() {
    return errorText(GetLastError());
}

// Every message box the system raised while the job ran, with its caption,
// its text on one line and the answer qovaprint gave.
void tellMessageBoxes(std::ostream& err) {
    // The count is read again on each pass; the loop stops at the first box that cannot be
    // fetched.
    for (size_t i = 0; i < Standin_MessageBoxCount(); ++i) {
        STANDIN_MESSAGEBOX box{};
        if (!Standin_GetMessageBox(i, &box)) break;
        // The text is flattened so each box is told on one line.
        const std::string line = qinst::oneLine(box.text);
        // The answer indexes this table, so 0 means the box failed and 1 through 7 are the
        // buttons.
        static const char* const kAnswers[] = {
            "none (the box failed)", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
        // Answers outside 0..7 are named generically rather than indexing past the table.
        const char* answer =
            box.answer >= 0 && box.answer <= 7 ? kAnswers[box.answer] : "an unknown button";
        // A null caption prints as an empty pair of quotes.
        err << "qovaprint: message \"" << (box.caption ? qinst::toUtf8(box.caption) : "")
            << "\": " << line << " (answered " << answer << ")\n";
    }
    // Cleared so the next job's boxes start from none; printJob also clears them when it starts.
    Standin_ResetMessageBoxes();
}

// The printer made ready under the install lock; a new one is told.
std::unique_ptr<qinst::UiModule> readyPrinter(const JobRequest& r, JobResult& result, Stop& stop,
                                              std::ostream& err) {
    std::string error;
    std::unique_ptr<qinst::UiModule> ui = qinst::readyPrinter(
        qinst::PrinterSetup{r.buildDir, r.root, r.printer, r.install}, result.installed, error);
    // A non-empty reset report is told whether or not the printer became ready.
    if (const std::string reset = qinst::storeResetReport(); !reset.empty())
        err << "qovaprint: " << reset << "\n";
    // A null module is the failure callers test: every later step is skipped when it is null.
    if (!ui)
        stop = {kJobFailed, error};
    else if (result.installed)
        err << "qovaprint: installed the printer \"" << qinst::toUtf8(r.printer) << "\" in "
            << r.root << "\n";
    return ui;
}

// The printer's device data, and the resource library beside its user
// interface, where the user interface finds it.
bool openChoices(const JobRequest& r, PrinterChoices& choices, Stop& stop) {
    qinst::OpenedPrinter p;
    std::u16string ui;
    std::string error;
    // Either failure, opening the printer or finding its interface path, gives the same message
    // with the last error.
    if (!qinst::openPrinter(r.printer, p) || !qinst::interfacePath(p.handle, ui)) {
        stop = {kJobFailed, "cannot open the printer (" + lastError() + ")"};
        return false;
    }
    // The resource library is looked up beside the interface module's path.
    if (!choices.open(p.handle, qinst::resourcesBeside(ui), error)) {
        stop = {kJobFailed, error};
        return false;
    }
    return true;
}

// A user-defined size is chosen as an application chooses a form: by its
// name, whose form holds the size the printer's data gives it (a paper size
// of 262..266 would be read as a position in the forms database).
bool userSizeByName(const PrinterChoices& choices, Setting& s, std::string& error) {
    // Only a paper size within the user-defined range is rewritten; any other setting passes
    // unchanged.
    if (s.id != DDMID_PAPER_SIZE || s.number < CDM_USER_PAPER_FIRST_ID ||
        s.number >= CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS)
        return true;
    DddHandle* h = choices.handle();
    const WCHAR* name =
        cdmGetUserPaperName(h->main, h->linked, WORD(s.number - CDM_USER_PAPER_FIRST_ID + 1));
    if (!name) {
        error = "the printer names no user-defined size " + std::to_string(s.number);
        return false;
    }
    // A copy retargeted to the form-name field, so parseValue checks and encodes the name as it
    // would a form given by the user. The original text is put back so messages quote what was
    // written, and userPaper keeps the paper number asked for.
    Setting form = s;
    form.field = fieldName(DDMID_FORM_NAME);
    form.id = DDMID_FORM_NAME;
    form.value = qinst::toUtf8(name);
    form.choice.clear();
    if (!parseValue(form, error)) return false;
    form.text = s.text;
    form.userPaper = (WORD)s.number;
    s = std::move(form);
    return true;
}

// Settings named by an option's display name find their field, values given
// by a choice's name take that choice's value, and every value must be one
// the printer offers.
bool chooseByNames(const PrinterChoices& choices, std::vector<Setting>& settings, Stop& stop) {
    std::string error;
    // Per setting: the title lookup only when no id is known, then the choice's name, then the
    // value check, and last the user-size rewrite, so the paper number is checked before it
    // becomes a form. Any failure is bad usage.
    for (Setting& s : settings)
        if ((!s.id && !findByTitle(choices, s, error)) ||
            (!s.choice.empty() && !chooseByName(choices, s, error)) ||
            !checkValue(choices, s, error) || !userSizeByName(choices, s, error)) {
            stop = {kBadUsage, error};
            return false;
        }
    return true;
}

// The form of user-defined size k (0..4) takes the width and length of the
// printer's data, keeping its margins, as the user paper dialog stores it;
// `was` receives the form as it was (a FORM_INFO_1W with its name).
bool storeUserSize(HANDLE printer, PrinterChoices& choices, WORD k, std::vector<BYTE>& was,
                   std::string& error) {
    DddHandle* h = choices.handle();
    const WCHAR* name = cdmGetUserPaperName(h->main, h->linked, WORD(k + 1));
    const PrinterDataBlock& pd = choices.printerData();
    // Reads a width or length from the printer's data times 100, so 2100 becomes 210000 in the
    // form's Size; a failed read gives 0.
    const auto size = [&](DDMID id) {
        WORD type = 0;
        DWORD bytes = 0;
        CdmValue cell{};
        return ddm_GetValue(id, nullptr, const_cast<PrinterDataBlock*>(&pd), &type, &bytes,
                            &cell) == DDM_OK
                   ? (LONG)cell.w * 100
                   : 0;
    };
    const LONG width = size(DDMID_USER_PAPER_WIDTH_FIRST + k),
               length = size(DDMID_USER_PAPER_LENGTH_FIRST + k);
    // This first call only asks for the size needed; the second fills a buffer of that size.
    DWORD needed = 0;
    XlGetForm(printer, name, 1, nullptr, 0, &needed, h->main, h->linked);
    std::vector<BYTE> buf(needed);
    // A missing name, a zero size or a failed fetch all give the same message.
    if (!name || !needed ||
        !XlGetForm(printer, name, 1, buf.data(), needed, &needed, h->main, h->linked)) {
        error = "the printer has no form for user-defined size " + std::to_string(k + 1);
        return false;
    }
    // The fixed part is copied; pName is replaced below so the form stored names the printer's
    // user size.
    FORM_INFO_1W form = *(const FORM_INFO_1W*)buf.data();
    const RECTL old = form.ImageableArea;
    // Margins are kept as distances from the right and bottom edges. With Size.cx 210000 and right
    // 205000, the margin is 5000, so a new width of 148000 gives a right of 143000.
    const LONG right = form.Size.cx - old.right, bottom = form.Size.cy - old.bottom;
    form.pName = const_cast<LPWSTR>(name);
    form.Size = {width, length};
    // The max stops the area's right and bottom from falling before its left and top when the new
    // size is smaller than the margins.
    form.ImageableArea = {old.left, old.top, std::max(old.left, width - right),
                          std::max(old.top, length - bottom)};
    if (!XlSetForm(printer, name, 1, &form, h->main, h->linked)) {
        error = "the form of user-defined size " + std::to_string(k + 1) + " cannot be stored (" +
                lastError() + ")";
        return false;
    }
    // The form as it was goes to the caller only when the new one was stored, so only stored forms
    // are restored.
    was = std::move(buf);
    return true;
}

// Settings of the printer's data are written to it before the job, as the
// printer's sheet stores them, each told on `told`; without it (a listing) they are only
// taken into the data the job's checks read.
bool storePrinterData(const JobRequest& r, PrinterChoices& choices,
                      const std::vector<Setting>& settings, std::ostream* told, Stop& stop) {
    // Every printer-data setting is applied to the in-memory data first, listing or not, so the
    // later checks read the values asked for.
    bool any = false;
    std::string error;
    for (const Setting& s : settings)
        if (s.printerData) {
            if (!applySetting(s, nullptr, &choices.printerData(), error)) {
                stop = {kBadUsage, error};
                return false;
            }
            any = true;
        }
    // Nothing reaches the printer when no setting is printer data or when listing.
    if (!any || !told) return true;
    std::u16string name = r.printer;
    // Full access is asked because the forms and the printer's data are both changed.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, &all)) {
        stop = {kJobFailed, "cannot open the printer to change its data (" + lastError() + ")"};
        return false;
    }
    // The user sizes' forms before the printer data that names them; when
    // the data cannot be stored they are put back as they were.
    int ok = 1;
    std::vector<std::pair<WORD, std::vector<BYTE>>> stored; // k and its form as it was
    // A form is stored only for a user size k that has a width or length setting; the loop stops
    // at the first form that fails.
    for (WORD k = 0; ok && k < CDM_USER_PAPERS; ++k)
        if (std::any_of(settings.begin(), settings.end(), [&](const Setting& s) {
                return s.id == DDMID_USER_PAPER_WIDTH_FIRST + k ||
                       s.id == DDMID_USER_PAPER_LENGTH_FIRST + k;
            })) {
            std::vector<BYTE> was;
            ok = storeUserSize(h, choices, k, was, error);
            if (ok)
                stored.emplace_back(k, std::move(was));
            else
                stop = {kJobFailed, error};
        }
    // The data is stored only when every form was.
    if (ok && !pd_SetPrinterData(h, &choices.printerData())) {
        stop = {kJobFailed, "the printer's data cannot be stored (" + lastError() + ")"};
        ok = 0;
    }
    DddHandle* ddd = choices.handle();
    // On any failure, each form stored is put back from its saved copy under its current name; the
    // result of that store is not checked.
    for (size_t i = 0; !ok && i < stored.size(); ++i) {
        FORM_INFO_1W form = *(const FORM_INFO_1W*)stored[i].second.data();
        const WCHAR* paper = cdmGetUserPaperName(ddd->main, ddd->linked, WORD(stored[i].first + 1));
        form.pName = const_cast<LPWSTR>(paper);
        XlSetForm(h, paper, 1, &form, ddd->main, ddd->linked);
    }
    // The handle is closed on every path once it was opened.
    ClosePrinter(h);
    // The notes are told only when everything was stored.
    for (const std::string& note : storedNotes(settings, qinst::toUtf8(r.printer)))
        if (ok) *told << "qovaprint: " << note << "\n";
    return ok;
}

// The printer's defaults from the document properties, the settings applied,
// and the record merged back as an application's.
// A width and length given without a form are named as the model names a
// custom paper; a form of that size takes its own name in the merge.
void nameCustomPaper(const PrinterChoices& choices, const std::vector<Setting>& settings,
                     VrmDevmode& devmode) {
    // DMPAPER_USER is the system's paper number for a size outside the list.
    constexpr WORD kUserPaper = 256; // DMPAPER_USER: no paper of the list
    bool custom = false;
    // The last form or paper-size setting decides. A width or length sets custom, and a later form
    // or paper size clears it unless it is paper size 256. So width then form "A4" is not custom,
    // while form then width is.
    for (const Setting& s : settings)
        if (s.id == DDMID_PAPER_WIDTH || s.id == DDMID_PAPER_LENGTH)
            custom = true;
        else if (s.id == DDMID_FORM_NAME || s.id == DDMID_PAPER_SIZE)
            custom = s.id == DDMID_PAPER_SIZE && s.number == kUserPaper;
    if (!custom) return;
    WCHAR prefix[10] = {};
    DddHandle* h = choices.handle();
    // Without a prefix, or with an empty one, the record is left as it is.
    if (!cdmGetCustomPaperPrefix(h->main, h->linked, prefix) || !prefix[0]) return;
    CdmValue cell{};
    cell.str = prefix;
    // DM_FORMNAME is set only when the name was written, while the paper size is set in any case.
    if (cdm_SetValue(DDMID_FORM_NAME, &devmode, nullptr, (DWORD)-1, CDM_TYPE_STRING, &cell))
        devmode.dm.dmFields |= DM_FORMNAME;
    devmode.dm.dmPaperSize = (SHORT)kUserPaper;
    devmode.dm.dmFields |= DM_PAPERSIZE;
}

bool jobDevmode(const qinst::UiModule& ui, const JobRequest& r, const PrinterChoices& choices,
                const std::vector<Setting>& settings, VrmDevmode& devmode, std::ostream& err,
                Stop& stop) {
    qinst::OpenedPrinter p;
    if (!qinst::openPrinter(r.printer, p)) {
        stop = {kJobFailed, "cannot open the printer (" + lastError() + ")"};
        return false;
    }
    std::u16string name = r.printer;
    // A size query, with no buffers and no mode. It must equal sizeof(VrmDevmode), because both
    // records below are that size and the driver writes into them.
    LONG size = ui.DrvDocumentProperties(nullptr, p.handle, name.data(), nullptr, nullptr, 0);
    if (size != (LONG)sizeof(VrmDevmode)) {
        stop = {kJobFailed,
                "the document properties give a DEVMODE of " + std::to_string(size) + " bytes"};
        return false;
    }
    // The printer's defaults, or the application's DEVMODE as the driver
    // merges and checks it.
    VrmDevmode defaults{};
    // A copy of the application's bytes for the merge, so the repair reads the record as given; in
    // is null without --devmode.
    std::vector<BYTE> input = r.devmode;
    DEVMODEW* in = input.empty() ? nullptr : (DEVMODEW*)input.data();
    // The first call gives the printer's defaults, or the application's record merged into them
    // when in is set.
    if (ui.DrvDocumentProperties(nullptr, p.handle, name.data(), (DEVMODEW*)&defaults, in,
                                 DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0)) != IDOK) {
        stop = {kJobFailed, in ? "the document properties refused the DEVMODE of --devmode (" +
                                     lastError() + ")"
                               : "the document properties gave no DEVMODE (" + lastError() + ")"};
        return false;
    }
    std::string error;
    // A damaged record is repaired as the document sheet repairs it, each
    // value replaced named.
    std::vector<std::string> replaced;
    // Repair runs only on an application's record; each value it or the merge replaced is told
    // below.
    if (in && !repairMergedDevmode(choices, input, defaults, replaced, error)) {
        stop = {kJobFailed, error};
        return false;
    }
    for (const std::string& line : replaced)
        err << "qovaprint: --devmode: " << line << "\n";
    // The settings are applied after the repair so they override the file's values.
    if (!applySettings(choices, p.handle, settings, defaults, error)) {
        stop = {kBadUsage, error};
        return false;
    }
    // The custom paper's name is written before the final merge, so the driver's merge sees it.
    nameCustomPaper(choices, settings, defaults);
    // The final merge writes the job's record from the defaults with the settings.
    if (ui.DrvDocumentProperties(nullptr, p.handle, name.data(), (DEVMODEW*)&devmode,
                                 (DEVMODEW*)&defaults, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
        stop = {kJobFailed, "the document properties refused the settings (" + lastError() + ")"};
        return false;
    }
    return true;
}

// No setting is changed in silence: what the merge changed, then what the
// printer's constraints changed, each with the old and the new value.
bool checkSettings(const std::u16string& printer, PrinterChoices& choices,
                   const std::vector<Setting>& settings, VrmDevmode& devmode, std::ostream& err,
                   Stop& stop) {
    // The driver's changes first, as the value asked against the value kept.
    for (const Changed& c : settingsChanged(settings, &devmode))
        err << "qovaprint: " << fieldName(c.setting->id) << ": "
            << valueWords(choices, c.setting->id, c.asked) << " changed to "
            << valueWords(choices, c.setting->id, c.kept) << " by the driver's checks\n";
    std::vector<Resolution> changes;
    std::string error;
    qinst::OpenedPrinter p;
    if (!qinst::openPrinter(printer, p)) {
        stop = {kJobFailed, "cannot open the printer (" + lastError() + ")"};
        return false;
    }
    bool conflict = false;
    // A conflict among the settings is bad usage; any other failure is a job failure.
    if (!resolveConstraints(choices, p.handle, devmode, settings, changes, error, conflict)) {
        stop = {conflict ? kBadUsage : kJobFailed, error};
        return false;
    }
    for (const Resolution& c : changes)
        err << "qovaprint: " << resolutionLine(choices, c) << "\n";
    for (const std::string& note : settingNotes(choices, settings, devmode))
        err << "qovaprint: " << note << "\n";
    return true;
}

// Maps a pages-per-side setting to a count: 1..2 give 2, 3..6 give 4, 7..10 give 8, 11..14 give
// 16, 15..18 give 32, and 0 or above 18 give 1.
unsigned pagesPerSide(WORD nup) {
    return nup == 0 || nup > 18 ? 1
           : nup <= 2           ? 2
           : nup <= 6           ? 4
           : nup <= 10          ? 8
           : nup <= 14          ? 16
                                : 32;
}

// A number of the job's DEVMODE or of the printer's data; 0 when it has none.
unsigned numberOf(DDMID id, const VrmDevmode* dm, const PrinterDataBlock* pd) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    // Copies made so ddm_GetValue gets writable records without touching the caller's; an absent
    // source is passed as null.
    VrmDevmode dmCopy = dm ? *dm : VrmDevmode{};
    PrinterDataBlock pdCopy = pd ? *pd : PrinterDataBlock{};
    // Any failed read gives 0, which callers handle as none.
    return ddm_GetValue(id, dm ? &dmCopy : nullptr, pd ? &pdCopy : nullptr, &type, &size, &cell) ==
                   DDM_OK
               ? (unsigned)cdmDmConvertDWORD(type, cdmSetValueData(type, &cell))
               : 0u;
}

// The sheets the printer uses for one copy of `pages` pages by the job's
// layout and duplex setting.
unsigned sheetCount(const VrmDevmode& dm, unsigned pages) {
    const auto word = [&](DDMID id) { return numberOf(id, &dm, nullptr); };
    const unsigned layout = word(DDMID_LAYOUT);
    // Four pages a sheet, returned before the duplex check: 9 pages take 3 sheets.
    if (layout == 4) return (pages + 3) / 4;
    unsigned sides = pages;
    if (layout == 0) {
        const unsigned n = pagesPerSide((WORD)word(DDMID_NUP));
        // Rounded up: 10 pages at a setting of 4 (4 per side) take 3 sides.
        sides = (pages + n - 1) / n;
    } else if (layout == 1) {
        // A zero column or row count counts as one page per side.
        const unsigned n = std::max(1u, word(DDMID_LAYOUT_COLUMNS) * word(DDMID_LAYOUT_ROWS));
        sides = (pages + n - 1) / n;
    } else if (layout == 3) {
        const unsigned n = std::max(1u, word(DDMID_POSTER_SIZE));
        // Each page takes n by n sides: 2 pages at n 3 take 18.
        sides = pages * n * n;
    }
    // Duplex 2 or 3 prints two sides a sheet, rounded up, so 3 sides take 2 sheets; other values
    // take one sheet per side.
    return dm.dm.dmDuplex == 2 || dm.dm.dmDuplex == 3 ? (sides + 1) / 2 : sides;
}

// Lays the document out on a printer DC and draws its pages, as an
// application prints, and ends the document, which prints the job. The job
// id, or 0.
DWORD drawPages(const JobRequest& r, const VrmDevmode& devmode, const JobFacts& facts,
                std::ostream& err, Stop& stop, JobResult& result) {
    // The DC is made with the job's final DEVMODE.
    HDC dc = CreateDCW(nullptr, r.printer.c_str(), nullptr, &devmode.dm);
    if (!dc) {
        stop = {kJobFailed, "the printer gave no device context (" + lastError() + ")"};
        return 0;
    }
    Document& doc = *r.document;
    std::string error;
    int job = 0;
    // Every page in order, none told: the document may lay its pages out
    // as they are drawn.
    const bool inOrder = r.pages.empty() && !r.progress;
    // Asked before layout, as the document's interface requires.
    if (inOrder) doc.drawInOrder();
    if (!doc.layout(dc, facts, error)) {
        stop = {kJobFailed, error};
    } else {
        // Told after layout and before the document starts.
        tellWatermarkLacks(dc, devmode, err);
        DOCINFOW info{sizeof info, r.doc.c_str(), nullptr, nullptr, 0};
        // StartDocW gives the job id, positive on success.
        job = StartDocW(dc, &info);
        if (job <= 0) {
            stop = {kJobFailed, "the document could not be started (" + lastError() + ")"};
            job = 0;
        }
    }
    std::vector<unsigned> chosen;
    // Only now is the page count known for the selection; a bad selection aborts the started
    // document.
    if (job && !inOrder && !selectPages(r.pages, doc.pageCount(), chosen, error)) {
        stop = {kBadUsage, error};
        AbortDoc(dc);
        job = 0;
    }
    if (job) {
        // 0 in order; it is unused then, since in-order drawing has no progress lines.
        const unsigned pages = inOrder ? 0 : doc.pageCount();
        bool ok = true;
        unsigned drawn = 0;
        // Page numbers are counted from 1. In order, the loop walks on until hasPage says no; a no
        // with an empty error is the document's end, not a failure.
        for (size_t i = 0; ok; ++i) {
            if (!inOrder && i == chosen.size()) break;
            if (inOrder && !doc.hasPage((unsigned)i, error)) {
                if (!error.empty()) {
                    stop = {kJobFailed, error};
                    ok = false;
                }
                break;
            }
            const unsigned page = inOrder ? (unsigned)i + 1 : chosen[i];
            ++drawn;
            if (r.progress) err << "qovaprint: page " << page << " of " << pages << "\n";
            std::string why;
            // The first failing step names the page's failure; once drawing fails, EndPage is not
            // called.
            if (StartPage(dc) <= 0)
                why = lastError();
            else if (!doc.drawPage(dc, page - 1, error))
                why = error;
            else if (EndPage(dc) <= 0)
                why = lastError();
            ok = why.empty();
            if (!ok) stop = {kJobFailed, "page " + std::to_string(page) + " failed: " + why};
        }
        // The pages drawn in order, or all the pages chosen.
        result.pages = inOrder ? drawn : (unsigned)chosen.size();
        // A failed page aborts the document, and a failed EndDoc also gives no job.
        if (!ok) {
            AbortDoc(dc);
            job = 0;
        } else if (EndDoc(dc) <= 0) {
            stop = {kJobFailed, "the document could not be ended (" + lastError() + ")"};
            job = 0;
        }
    }
    // The DC is deleted on every path once it was made.
    DeleteDC(dc);
    return (DWORD)job;
}

// How the spooler printed the job, and what the port's file holds.
bool checkOutput(const JobRequest& r, const std::string& portFile, DWORD job, JobResult& result,
                 Stop& stop) {
    STANDIN_JOB_RESULT jr{};
    // The spooler's record of the job gives its error, its status and the bytes its port received.
    if (!Standin_GetJobResult(job, &jr)) {
        stop = {kJobFailed, "the spooler knows no job " + std::to_string(job)};
        return false;
    }
    if (jr.Error) {
        stop = {kJobFailed, "printing the job failed: " + errorText(jr.Error) +
                                "; nothing was written to " + r.output};
        return false;
    }
    // Printed, and through the user-mode driver, or the output is not this driver's.
    if (!(jr.Status & JOB_STATUS_PRINTED) || !jr.UserModeDriver) {
        stop = {kJobFailed, "the spooler did not print the job through the spool side"};
        return false;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(portFile, ec);
    // The port must have received bytes, and the file must hold exactly that many.
    if (ec || jr.PortBytes == 0 || size != jr.PortBytes) {
        stop = {kJobFailed, r.output + " does not hold the " + std::to_string(jr.PortBytes) +
                                " bytes the port received"};
        return false;
    }
    result.bytes = jr.PortBytes;
    return true;
}

} // namespace

JobResult printJob(const JobRequest& r, std::ostream& err) {
    JobResult result;
    // Failure until the output file is kept.
    Stop stop{kJobFailed, ""};
    // Cleared so only this job's boxes are told.
    Standin_ResetMessageBoxes();
    std::unique_ptr<qinst::UiModule> ui = readyPrinter(r, result, stop, err);
    PrinterChoices choices;
    std::vector<Setting> settings = r.settings;
    VrmDevmode devmode{};
    DWORD job = 0;
    JobOutput file;
    std::string error;
    // Standard output or the named file; a failure drops the module so the whole chain is skipped.
    if (ui && !(r.stdOut ? file.createFor(*r.stdOut, error) : file.createOutput(r.output, error))) {
        stop = {kJobFailed, error};
        ui.reset();
    }
    // The sink is built even when the output failed; it is used only when the chain runs.
    std::u16string output = qinst::toWide(file.path());
    STANDIN_PORT_SINK sink{STANDIN_PORT_FILE, output.c_str()};
    // The settings in words are read only for a document that shows them.
    const bool words = r.document->showsSettings();
    // The facts point at devmode, which the chain fills before the pages are drawn.
    JobFacts facts{r.printer, &devmode, {}};
    if (ui && openChoices(r, choices, stop) && chooseByNames(choices, settings, stop) &&
        storePrinterData(r, choices, settings, &err, stop) &&
        jobDevmode(*ui, r, choices, settings, devmode, err, stop) &&
        checkSettings(r.printer, choices, settings, devmode, err, stop)) {
        if (words) facts.settings = settingWords(choices, devmode);
        // The port sink is set before drawing so the spooler writes the job to the output file.
        if (!Standin_SetPortSink(r.printer.c_str(), &sink))
            stop = {kJobFailed, "cannot send the job to " + r.output + " (" + lastError() + ")"};
        else if ((job = drawPages(r, devmode, facts, err, stop, result)) &&
                 checkOutput(r, file.path(), job, result, stop)) {
            // The file is kept only after the output checked out.
            if (file.keep(error))
                stop.status = kPrinted;
            else
                stop = {kJobFailed, error};
        }
    }
    // The module is released before the message boxes are told.
    ui.reset();
    tellMessageBoxes(err);
    if (stop.status != kPrinted) {
        err << "qovaprint: " << stop.message << "\n";
        result.status = stop.status;
        return result;
    }
    result.status = kPrinted;
    const unsigned sheets = sheetCount(devmode, result.pages);
    // A zero or negative copy count counts as one copy.
    const unsigned copies = devmode.dm.dmCopies > 0 ? (unsigned)devmode.dm.dmCopies : 1u;
    // The banner, first or last, prints once a job, not once a copy.
    const unsigned banner = numberOf(DDMID_BANNER_POSITION, nullptr, &choices.printerData());
    err << "qovaprint: job written to " << (r.stdOut ? "the standard output" : r.output) << " ("
        << result.pages << (result.pages == 1 ? " page on " : " pages on ") << sheets
        << (sheets == 1 ? " sheet, " : " sheets, ") << copies
        << (copies == 1 ? " copy, " : " copies, ")
        << (banner == 1 || banner == 2 ? "a banner sheet, " : "") << result.bytes << " bytes)\n";
    return result;
}

// With job false no setting is applied, so the printer's defaults are listed; a null stream keeps
// the printer's data from being stored. The lines go to out, and the status is kPrinted on
// success.
int showSettings(const JobRequest& r, bool job, std::ostream& out, std::ostream& err) {
    JobResult result;
    Stop stop{kJobFailed, ""};
    std::unique_ptr<qinst::UiModule> ui = readyPrinter(r, result, stop, err);
    PrinterChoices choices;
    std::vector<Setting> settings;
    if (job) settings = r.settings;
    VrmDevmode devmode{};
    if (!ui || !openChoices(r, choices, stop) || !chooseByNames(choices, settings, stop) ||
        !storePrinterData(r, choices, settings, nullptr, stop) ||
        !jobDevmode(*ui, r, choices, settings, devmode, err, stop) ||
        !checkSettings(r.printer, choices, settings, devmode, err, stop)) {
        err << "qovaprint: " << stop.message << "\n";
        return stop.status;
    }
    for (const std::string& line : settingLines(choices, devmode))
        out << line << "\n";
    return kPrinted;
}

} // namespace qp
