// Jobs: a document started on a printer handle collects its spooled data
// and is printed when it ends. Printed jobs stay in the queue, as with
// "keep printed documents", until they are deleted.
#include "jobs_internal.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace spool {
namespace {

std::mutex g_lock;
DWORD g_nextJob = 1;
std::map<DWORD, std::shared_ptr<Job>>& jobs() {
    static auto* m = new std::map<DWORD, std::shared_ptr<Job>>;
    return *m;
}
// The queue shows submission times in UTC, from the machine's clock.
SYSTEMTIME utcNow() {
    SYSTEMTIME st{};
    GetSystemTime(&st);
    return st;
}

std::u16string userName() {
    WCHAR buf[257];
    DWORD n = 257;
    return GetUserNameW(buf, &n) ? std::u16string(buf) : std::u16string();
}

std::u16string machineName() {
    WCHAR buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(buf, &n) ? u"\\\\" + std::u16string(buf) : std::u16string();
}

std::shared_ptr<Job> document(HANDLE h) {
    return handleDocument(h, false);
}

std::shared_ptr<Job> takeDocument(HANDLE h) {
    return handleDocument(h, true);
}

bool deleted(Job& job) {
    std::lock_guard<std::mutex> l(job.m);
    return job.status & JOB_STATUS_DELETED;
}

// Printing starts with the document unless the printer prints only what is
// spooled whole (PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST).
bool printsWhileSpooling(const std::u16string& printer) {
    Key k;
    if (k.open(printerPath(printer), false) != ERROR_SUCCESS) return true;
    const DWORD attributes = readDword(k.get(), u"Attributes").value_or(PRINTER_ATTRIBUTE_LOCAL);
    return !(attributes & PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
}

// The printing is over: its spool file's handle goes, the file stays.
void printingDone(Job& job) {
    std::lock_guard<std::mutex> l(job.m);
    releaseSpoolHandle(job);
}

// Ends the document of a handle: a cancelled job goes, any other prints (or
// finishes printing).
void endDocument(const std::shared_ptr<Job>& job) {
    bool print;
    {
        std::lock_guard<std::mutex> l(job->m);
        print = !job->cancel.load();
        if (!job->printed) job->status = print ? JOB_STATUS_PRINTING : JOB_STATUS_DELETED;
        endSpool(*job);
    }
    if (job->despooler.joinable())
        job->despooler.join();
    else if (print)
        despool(job);
    printingDone(*job);
}

// A cancelled document: what was printed stays printed, the rest goes.
void abortDocument(const std::shared_ptr<Job>& job) {
    {
        std::lock_guard<std::mutex> l(job->m);
        job->cancel = true;
        job->status = JOB_STATUS_DELETED;
        if (!job->error) job->error = ERROR_PRINT_CANCELLED;
        endSpool(*job);
    }
    if (job->despooler.joinable()) job->despooler.join();
    std::lock_guard<std::mutex> l(job->m);
    job->status = JOB_STATUS_DELETED;
    releaseSpoolHandle(*job);
}

// The job `id` of the handle's printer, not deleted; else null with
// ERROR_INVALID_PARAMETER, as for a job id the spooler does not know.
std::shared_ptr<Job> printerJob(const Printer& p, DWORD id) {
    auto job = findJob(id);
    if (!job || !standin::equalNoCase(job->printer, p.name) || deleted(*job)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return job;
}

} // namespace

std::shared_ptr<Job> findJob(DWORD id) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = jobs().find(id);
    if (it == jobs().end() || it->second->root != Standin_GetSystemRoot()) return nullptr;
    return it->second;
}

void handleClosing(HANDLE h) {
    // A document still open is ended, as EndDocPrinter would.
    if (auto job = takeDocument(h)) endDocument(job);
}

} // namespace spool

using namespace spool;

QOVA_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    Printer p;
    if (!lookup(printer, PRINTER_ACCESS_USE, p)) return 0;
    if (p.portJob) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    if (!info || info->pOutputFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (info->pDatatype && !standin::equalNoCase(info->pDatatype, u"RAW")) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    if (document(printer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto job = std::make_shared<Job>();
    job->printer = p.name;
    // Document names are bounded as the queue shows them.
    if (info->pDocName)
        job->document.assign(info->pDocName,
                             std::min<size_t>(standin::boundedLength(info->pDocName, 259), 259));
    job->user = userName();
    job->machine = machineName();
    job->root = Standin_GetSystemRoot();
    job->submitted = utcNow();
    job->spoolFaults = FaultState(portConfig(p.name).spool);
    {
        std::lock_guard<std::mutex> g(g_lock);
        job->id = g_nextJob++;
    }
    if (!openSpoolFile(*job)) return 0;
    // A second StartDocPrinter racing on the same handle loses here and
    // leaves no job behind.
    if (!attachDocument(printer, job)) {
        closeSpoolFile(*job);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        jobs()[job->id] = job;
    }
    if (printsWhileSpooling(p.name)) job->despooler = std::thread([job] { despool(job); });
    return job->id;
}

// The hot path of every job: the handle carries its target, so a write costs
// one handle look-up and the job's own lock.
QOVA_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD bytes, LPDWORD written) {
    std::shared_ptr<Job> job;
    bool port = false;
    if (!writeTarget(printer, job, port)) return FALSE;
    if (!written || (!buffer && bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *written = 0;
    if (port) return portWrite(*job, (const BYTE*)buffer, bytes, written);
    if (!job) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(job->m);
    if (job->cancel.load()) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return FALSE;
    }
    DWORD take = 0, error = 0;
    if (!job->spoolFaults.next(bytes, take, error)) {
        SetLastError(error);
        return FALSE;
    }
    // A job's size is a 32-bit count in the queue.
    if (job->spoolBytes + take > 0xFFFFFFFFull) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (!appendSpool(*job, (const BYTE*)buffer, take, error)) {
        SetLastError(error);
        return FALSE;
    }
    *written = take;
    return TRUE;
}

QOVA_API BOOL EndDocPrinter(HANDLE printer) {
    Printer p;
    if (!lookup(printer, 0, p)) return FALSE;
    auto job = takeDocument(printer);
    if (!job) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    endDocument(job);
    return TRUE;
}

QOVA_API BOOL AbortPrinter(HANDLE printer) {
    Printer p;
    if (!lookup(printer, 0, p)) return FALSE;
    auto job = takeDocument(printer);
    if (!job) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    abortDocument(job);
    return TRUE;
}

QOVA_API BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD bytes,
                      LPDWORD needed) {
    Printer p;
    if (!lookup(printer, 0, p)) return FALSE;
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    auto job = printerJob(p, jobId);
    if (!job) return FALSE;
    JOB_INFO_1W info{};
    info.JobId = job->id;
    info.Priority = 1;
    info.Submitted = job->submitted;
    {
        std::lock_guard<std::mutex> l(job->m);
        info.Status = job->status | (job->error && !job->cancel.load() ? JOB_STATUS_ERROR : 0);
        if (job->cancel.load() && !(job->status & JOB_STATUS_DELETED))
            info.Status |= JOB_STATUS_DELETING;
    }
    // Its place among the printer's jobs still in the queue.
    {
        std::lock_guard<std::mutex> g(g_lock);
        DWORD pos = 0;
        for (auto& [id, j] : jobs()) {
            if (j->root != job->root || !standin::equalNoCase(j->printer, job->printer)) continue;
            if (j.get() != job.get()) {
                std::lock_guard<std::mutex> l(j->m);
                if (j->status & JOB_STATUS_DELETED) continue;
            }
            ++pos;
            if (id == job->id) break;
        }
        info.Position = pos;
    }
    Pieces pieces(sizeof info);
    pieces.string(offsetof(JOB_INFO_1W, pPrinterName), job->printer);
    pieces.string(offsetof(JOB_INFO_1W, pMachineName), job->machine);
    pieces.string(offsetof(JOB_INFO_1W, pUserName), job->user);
    pieces.string(offsetof(JOB_INFO_1W, pDocument), job->document);
    pieces.string(offsetof(JOB_INFO_1W, pDatatype), std::u16string(u"RAW"));
    if (!fits(pieces.size(), buffer, bytes, needed)) return FALSE;
    pieces.write(buffer, &info, sizeof info);
    return TRUE;
}

QOVA_API BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD command) {
    Printer p;
    if (!lookup(printer, 0, p)) return FALSE;
    if (level != 0 || job) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (command != JOB_CONTROL_CANCEL && command != JOB_CONTROL_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto j = printerJob(p, jobId);
    if (!j) return FALSE;
    std::lock_guard<std::mutex> l(j->m);
    j->cancel = true;
    if (!j->error) j->error = ERROR_PRINT_CANCELLED;
    // A despooler waiting for data learns it at once.
    j->spoolMore.notify_all();
    // A printing job goes when its printing has stopped; a printed one at once.
    if (j->status & JOB_STATUS_PRINTED) j->status = JOB_STATUS_DELETED;
    return TRUE;
}

QOVA_API BOOL Standin_GetJobData(DWORD jobId, DWORD which, LPBYTE buffer, DWORD bytes,
                                 LPDWORD needed) {
    auto job = findJob(jobId);
    if (!job || !needed || which > STANDIN_JOB_PORT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(job->m);
    std::vector<BYTE> spooled;
    if (which == STANDIN_JOB_SPOOLED && !copySpool(*job, spooled)) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    const std::vector<BYTE>& data = which == STANDIN_JOB_PORT ? job->portData : spooled;
    *needed = (DWORD)data.size();
    if (bytes < data.size() || (!buffer && !data.empty())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return TRUE;
}

QOVA_API BOOL Standin_GetJobResult(DWORD jobId, STANDIN_JOB_RESULT* result) {
    auto job = findJob(jobId);
    if (!job || !result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(job->m);
    result->Status = job->status | (job->error && !job->cancel.load() ? JOB_STATUS_ERROR : 0);
    result->Error = job->error;
    result->UserModeDriver = job->userMode;
    result->SpooledBytes = job->spoolBytes;
    result->PortBytes = job->portBytes;
    return TRUE;
}

QOVA_API BOOL Standin_ForgetJob(DWORD jobId) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = jobs().find(jobId);
        if (it == jobs().end() || it->second->root != Standin_GetSystemRoot()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::lock_guard<std::mutex> l(it->second->m);
        if (!(it->second->status & (JOB_STATUS_PRINTED | JOB_STATUS_DELETED)) ||
            it->second->despooler.joinable()) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
        job = it->second;
        jobs().erase(it);
    }
    std::lock_guard<std::mutex> l(job->m);
    closeSpoolFile(*job);
    return TRUE;
}
