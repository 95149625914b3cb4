// The common property-sheet host: calls the caller's function through a
// sheet's life (INIT, GET_INFO_HEADER, SET_RESULT, DESTROY), takes the pages
// it adds through the host function, and runs one property sheet of them.
#include "standin/sheets.h"
#include "win/compstui.h"
#include "win/kernel32.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Added {
    HANDLE handle;
    HPROPSHEETPAGE page;
};

struct Host {
    PFNPROPSHEETUI function = nullptr;
    PROPSHEETUI_INFO info{};
    std::vector<Added> added;
    bool running = false; // the sheet is open and owns the pages
};

std::mutex g_lock;
// The hosts running on every thread. The library may be unloaded, so the
// table is freed with it.
std::vector<Host*>& hosts() {
    static std::vector<Host*> v;
    return v;
}
uintptr_t g_nextHandle = 0x70000;

Host* hostOf(HANDLE h) {
    std::lock_guard<std::mutex> g(g_lock);
    for (Host* x : hosts())
        if (x->info.hComPropSheet == h) return x;
    return nullptr;
}

HANDLE newHandle() {
    std::lock_guard<std::mutex> g(g_lock);
    return reinterpret_cast<HANDLE>(g_nextHandle += 0x10);
}

LONG call(Host& h, WORD reason, LPARAM lParam) {
    h.info.Reason = reason;
    return h.function(&h.info, lParam);
}

LONG_PTR add(Host& h, HPROPSHEETPAGE page) {
    if (!page || h.running || h.added.size() >= MAXPROPPAGES ||
        Standin_TakeComPropSheetAddFailure())
        return 0;
    HANDLE handle = newHandle();
    h.added.push_back(Added{handle, page});
    return reinterpret_cast<LONG_PTR>(handle);
}

LONG_PTR hostFunction(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Host* h = hostOf(hComPropSheet);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
        return add(*h, reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        if (!lParam1 || h->running) return 0;
        HPROPSHEETPAGE page =
            CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
        LONG_PTR r = page ? add(*h, page) : 0;
        if (page && !r) DestroyPropertySheetPage(page);
        return r;
    }
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
        if (h->running) return 0;
        auto it = std::find_if(h->added.begin(), h->added.end(), [&](const Added& a) {
            return a.handle == reinterpret_cast<HANDLE>(lParam1);
        });
        if (it == h->added.end()) return 0;
        DestroyPropertySheetPage(it->page);
        h->added.erase(it);
        return 1;
    }
    case CPSFUNC_SET_RESULT: {
        // The result goes to the function that added the page.
        auto it = std::find_if(h->added.begin(), h->added.end(), [&](const Added& a) {
            return a.handle == reinterpret_cast<HANDLE>(lParam1);
        });
        if (it == h->added.end()) return 0;
        SETRESULT_INFO sr{};
        sr.cbSize = sizeof sr;
        sr.hSetResult = it->handle;
        sr.Result = lParam2;
        call(*h, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sr));
        return 1;
    }
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
}

struct Registered {
    Host& h;
    explicit Registered(Host& host) : h(host) {
        std::lock_guard<std::mutex> g(g_lock);
        hosts().push_back(&h);
    }
    ~Registered() {
        if (!h.running)
            for (const Added& a : h.added)
                DestroyPropertySheetPage(a.page);
        std::lock_guard<std::mutex> g(g_lock);
        hosts().erase(std::remove(hosts().begin(), hosts().end(), &h), hosts().end());
    }
};

} // namespace

// lParam of DESTROY is TRUE when the sheet closed with OK.
QOVA_API LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam,
                                     LPDWORD result) {
    if (!function) return ERR_CPSUI_INVALID_PDATA;
    Host h;
    h.function = function;
    h.info.cbSize = sizeof h.info;
    h.info.Version = PROPSHEETUI_INFO_VERSION;
    h.info.hComPropSheet = newHandle();
    h.info.pfnComPropSheet = hostFunction;
    h.info.lParamInit = lParam;
    LONG answer;
    {
        Registered reg(h);
        // An INIT that fails has cleaned up after itself: nothing more is called.
        if (call(h, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
            if (result) *result = (DWORD)h.info.Result;
            return ERR_CPSUI_GETLASTERROR;
        }
        PROPSHEETUI_INFO_HEADER header{};
        header.cbSize = sizeof header;
        header.hWndParent = owner;
        bool ok =
            call(h, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) > 0;
        std::vector<HPROPSHEETPAGE> handles;
        for (const Added& a : h.added)
            handles.push_back(a.page);
        INT_PTR closed = -1;
        if (!ok) {
            answer = ERR_CPSUI_GETLASTERROR;
        } else if (handles.empty()) {
            answer = ERR_CPSUI_NO_PROPSHEETPAGE;
        } else {
            PROPSHEETHEADERW psh{};
            psh.dwSize = sizeof psh;
            psh.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW ? PSH_NOAPPLYNOW : 0) |
                          (header.Flags & PSUIHDRF_PROPTITLE ? PSH_PROPTITLE : 0);
            psh.hwndParent = header.hWndParent;
            psh.hInstance = header.hInst;
            psh.pszCaption = header.pTitle;
            psh.nPages = (UINT)handles.size();
            psh.phpage = handles.data();
            // The sheet owns the pages from here, whatever way it ends.
            h.running = true;
            closed = PropertySheetW(&psh);
            answer = closed < 0   ? ERR_CPSUI_CREATEPROPPAGE_FAILED
                     : closed > 0 ? CPSUI_OK
                                  : CPSUI_CANCEL;
        }
        // A sheet that failed (its settings not stored) leaves its reason
        // as the last error for the caller, whatever DESTROY does.
        const DWORD why = GetLastError();
        call(h, PROPSHEETUI_REASON_DESTROY, closed > 0);
        if (closed < 0) SetLastError(why);
        if (h.running) h.added.clear();
    }
    if (result) *result = (DWORD)h.info.Result;
    return answer;
}
