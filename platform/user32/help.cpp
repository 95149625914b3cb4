// Help and shell calls: recorded for tests, never carried out. No help
// viewer is started and nothing is run or opened, whatever text arrives.
#include "standin/sheets.h"
#include "user32_internal.h"
#include "win/help.h"

#include <deque>
#include <mutex>

using namespace u32;

namespace {

// Help-id tables are read no further than this many pairs; one without its
// ending pair of zeros within it is refused.
constexpr size_t kMaxHelpPairs = 4096;

// WinHelpW and ShellExecuteW each turn a call into a record appended to a deque under one mutex,
// and the Standin_ functions let tests count, read back and clear those records. WinHelpW copies
// the help-id pairs of HELP_WM_HELP and HELP_CONTEXTMENU and records nothing when the table or the
// file name is unusable. ShellExecuteW records every call along with the result it returns, which
// Standin_SetShellExecuteResult chooses. Pointers handed out by the getters point into the stored
// records and stay usable until resetSheetsAndShell clears them.
struct HelpCall {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> pairs;
};
struct ShellCall {
    HWND window;
    std::u16string verb, file, parameters, directory;
    INT show;
    INT_PTR result;
};

// Guards both deques and g_shellResult; every function here that touches them takes it.
std::mutex g_lock;
// Deques keep earlier records in place while later ones arrive.
std::deque<HelpCall>& helpCalls() {
    // Allocated and never deleted, so the deque is still usable from calls made while static
    // objects are being destroyed.
    static auto* d = new std::deque<HelpCall>;
    return *d;
}
std::deque<ShellCall>& shellCalls() {
    static auto* d = new std::deque<ShellCall>;
    return *d;
}
// What ShellExecuteW returns for a non-null file; reset puts 42 back.
INT_PTR g_shellResult = 42;

// A null argument is stored as an empty string, so records never hold null text.
std::u16string orEmpty(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

} // namespace

// Clearing the records ends the life of every pointer that Standin_GetHelpCall and
// Standin_GetShellCall have handed out.
void u32::resetSheetsAndShell() {
    std::lock_guard<std::mutex> g(g_lock);
    helpCalls().clear();
    shellCalls().clear();
    g_shellResult = 42;
    Standin_FailComPropSheetAdds(0);
}

QOVA_API BOOL WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
    // The file name is copied, so the caller's buffer need not outlive the call.
    HelpCall c{window, orEmpty(helpFile), command, data, {}};
    switch (command) {
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
        // data points to DWORD pairs ended by a (0, 0) pair, which is not stored: {100, 200, 0, 0}
        // records pairs {100, 200}, a count of one.
        const DWORD* p = reinterpret_cast<const DWORD*>(data);
        if (!p) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        size_t i = 0;
        for (; i < kMaxHelpPairs; ++i) {
            if (!p[2 * i] && !p[2 * i + 1]) break;
            c.pairs.push_back(p[2 * i]);
            c.pairs.push_back(p[2 * i + 1]);
        }
        // The loop ran through all 4096 pairs without meeting (0, 0), so the call is refused and
        // nothing is recorded.
        if (i == kMaxHelpPairs) {
            logf("help", "help-id table without its ending pair within %zu pairs", kMaxHelpPairs);
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        break;
    }
    case HELP_CONTEXT:
    case HELP_FINDER:
    case HELP_QUIT:
        break;
    // Unknown commands are logged but still checked and recorded like the others.
    default:
        logf("help", "help command %u", command);
        break;
    }
    // Only HELP_QUIT may come without a file; the pair table is checked first, so a bad table
    // fails even with no file.
    if (command != HELP_QUIT && c.file.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The lock is taken only to append; the caller's table is read before it is held.
    std::lock_guard<std::mutex> g(g_lock);
    helpCalls().push_back(std::move(c));
    return TRUE;
}

QOVA_API HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                 LPCWSTR directory, INT show) {
    std::lock_guard<std::mutex> g(g_lock);
    // A null file is recorded and answered with SE_ERR_FNF; any other call gets the current
    // settable result.
    INT_PTR result = file ? g_shellResult : SE_ERR_FNF;
    shellCalls().push_back(ShellCall{window, orEmpty(verb), orEmpty(file), orEmpty(parameters),
                                     orEmpty(directory), show, result});
    return reinterpret_cast<HINSTANCE>(result);
}

QOVA_API size_t Standin_HelpCallCount(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return helpCalls().size();
}

// The record's strings and pairs are lent, not copied; pairs is null when there are none, and its
// count is in pairs, half the DWORDs stored.
QOVA_API BOOL Standin_GetHelpCall(size_t index, STANDIN_HELPCALL* out) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!out || index >= helpCalls().size()) return FALSE;
    const HelpCall& c = helpCalls()[index];
    *out = STANDIN_HELPCALL{c.window,
                            c.file.c_str(),
                            c.command,
                            c.data,
                            c.pairs.empty() ? nullptr : c.pairs.data(),
                            c.pairs.size() / 2};
    return TRUE;
}

// Only later ShellExecuteW calls see the new value; earlier records keep the result they were
// given.
QOVA_API void Standin_SetShellExecuteResult(INT_PTR result) {
    std::lock_guard<std::mutex> g(g_lock);
    g_shellResult = result;
}

QOVA_API size_t Standin_ShellCallCount(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return shellCalls().size();
}

QOVA_API BOOL Standin_GetShellCall(size_t index, STANDIN_SHELLCALL* out) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!out || index >= shellCalls().size()) return FALSE;
    const ShellCall& c = shellCalls()[index];
    *out = STANDIN_SHELLCALL{
        c.window, c.verb.c_str(), c.file.c_str(), c.parameters.c_str(), c.directory.c_str(),
        c.show,   c.result};
    return TRUE;
}
