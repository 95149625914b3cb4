// One job as an application and the spooler make it: the printer installed
// on first use, the job's DEVMODE from the document properties with the
// settings applied, the pages drawn through the renderer on a printer DC,
// and the spooled stream despooled through the spool side into a file.
#pragma once

#include "qp_document.h"
#include "qp_options.h"
#include "qp_settings.h"

#include <ostream>
#include <string>
#include <vector>

namespace qp {

struct JobRequest {
    std::string buildDir;           // the libraries (lib/) and the compiled model (models/)
    std::string root;               // the system root, set already
    std::string output;             // absolute host path, or "-" with `stdOut`
    std::ostream* stdOut = nullptr; // the job goes here, not to a file
    std::u16string printer;
    bool install = false; // a printer of this name is installed when the root has none
    std::u16string doc;
    std::vector<BYTE> devmode; // an application's DEVMODE the job starts from; empty: none
    std::vector<Setting> settings;
    Document* document = nullptr; // what is printed
    std::vector<PageRange> pages; // the pages printed; empty: all
    bool progress = false;        // a line for each page
};

// Exit statuses.
constexpr int kPrinted = 0, kJobFailed = 1, kBadUsage = 2;

struct JobResult {
    int status = kJobFailed;
    bool installed = false; // the printer was added by this job
    unsigned long long bytes = 0;
    unsigned pages = 0;
};

// A Windows error code in words, as the system's own error texts read:
// "access is denied (error 5)".
std::string errorText(DWORD code);
// True when the last error says that memory could not be had.
bool memoryShort();

// Messages ("qovaprint: ...") go to `err`. The document is laid out on the
// job's printer DC before the first page.
JobResult printJob(const JobRequest& request, std::ostream& err);

// The printer prepared as for printing, then, without printing, a line for
// each setting of the job's DEVMODE on `out` with what it offers: of the
// printer's defaults, or (`job`) of the job as it would print, after the
// settings, the merge and the driver's checks. The exit status.
int showSettings(const JobRequest& request, bool job, std::ostream& out, std::ostream& err);

} // namespace qp
