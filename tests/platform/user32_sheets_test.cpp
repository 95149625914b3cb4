// Property sheets and the common property-sheet host: notifications in
// Windows' order from a recording page procedure, refusals, the answers,
// page records of every size, and the host loaded by its file name.
#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/sheets.h"
#include "test_support.h"
#include "user32_fixture.h"
#include "win/compstui.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

using namespace u32t;

namespace {

// What every page and page callback did, in order, as "<page>:<event>".
std::vector<std::string> g_events;
// Answers by "<page>:<event>"; unset answers 0.
std::map<std::string, LRESULT> g_answers;
// What a page does on PSN_APPLY before it answers; a non-zero result is its
// answer.
std::function<LRESULT(const std::string& page)> g_onApply;
// What a page does on PSN_SETACTIVE.
std::function<void(const std::string& page)> g_onActive;

// The object each page record's lParam points to; pageProc and pageCallback read its name to tag
// every event they log, so it must outlive the sheet.
struct PageData {
    std::string name;
};

// Maps a notification code to its event label; any other code is logged as "NOTIFY", so an
// unexpected notification still appears and breaks the exact sequences the tests compare.
const char* eventName(UINT code) {
    switch (code) {
    case PSN_SETACTIVE:
        return "SETACTIVE";
    case PSN_KILLACTIVE:
        return "KILLACTIVE";
    case PSN_APPLY:
        return "APPLY";
    case PSN_RESET:
        return "RESET";
    case PSN_HELP:
        return "HELP";
    case PSN_QUERYCANCEL:
        return "QUERYCANCEL";
    default:
        return "NOTIFY";
    }
}

// Logs each recognised message as "<page>:<event>", runs the hooks, then answers from g_answers.
// The PageData pointer comes from the record's lParam on WM_INITDIALOG, so messages that arrive
// before it find 0 in DWLP_USER and go unlogged.
INT_PTR pageProc(HWND d, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG)
        SetWindowLongPtrW(d, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(l)->lParam);
    auto* p = reinterpret_cast<PageData*>(GetWindowLongPtrW(d, DWLP_USER));
    if (!p) return FALSE;
    std::string e;
    switch (m) {
    case WM_INITDIALOG:
        e = "INIT";
        break;
    case WM_ERASEBKGND:
        e = "ERASE";
        break;
    case WM_PAINT:
        e = "PAINT";
        break;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(l);
        // Every notification must come from the sheet, the page's parent, with idFrom 0.
        EXPECT_EQ(n->hdr.hwndFrom, GetParent(d));
        EXPECT_EQ(n->hdr.idFrom, 0u);
        e = eventName(n->hdr.code);
        // PSN_APPLY's lParam tells OK (non-zero, "(ok)") from Apply Now ("(apply)"); the label
        // becomes part of the answer key, such as "B:APPLY(ok)".
        if (n->hdr.code == PSN_APPLY) e += n->lParam ? "(ok)" : "(apply)";
        break;
    }
    default:
        return FALSE;
    }
    // Logged before any answer is chosen, so a refused notification is still recorded.
    g_events.push_back(p->name + ":" + e);
    // The PSN_SETACTIVE hook runs after logging and its result is ignored, so it cannot change the
    // answer.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == PSN_SETACTIVE && g_onActive)
        g_onActive(p->name);
    // A non-zero g_onApply result wins and skips g_answers; a zero result falls through to the
    // table lookup below.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == PSN_APPLY && g_onApply)
        if (LRESULT r = g_onApply(p->name)) {
            SetWindowLongPtrW(d, DWLP_MSGRESULT, r);
            return TRUE;
        }
    auto it = g_answers.find(p->name + ":" + e);
    // With no answer set, WM_INITDIALOG returns TRUE and everything else FALSE, so the sheet gets
    // its default handling.
    if (it == g_answers.end()) return m == WM_INITDIALOG;
    // A dialog procedure hands a notification's result back through DWLP_MSGRESULT and returns
    // TRUE to say it has set one.
    SetWindowLongPtrW(d, DWLP_MSGRESULT, it->second);
    return TRUE;
}

// Logs PSPCB_ADDREF, PSPCB_RELEASE and any other message as CREATE, then returns 1 unless
// g_answers holds "<page>:<what>"; setting "B:CREATE" to 0 is how a test keeps page B's window
// from being made.
UINT pageCallback(HWND, UINT message, PROPSHEETPAGEW* p) {
    auto* data = reinterpret_cast<PageData*>(p->lParam);
    const char* what = message == PSPCB_ADDREF    ? "ADDREF"
                       : message == PSPCB_RELEASE ? "RELEASE"
                                                  : "CREATE";
    g_events.push_back(data->name + ":" + what);
    auto it = g_answers.find(data->name + ":" + what);
    return it == g_answers.end() ? 1 : (UINT)it->second;
}

// Strips "<page>:" from that page's events; rfind at position 0 is a starts-with test, and the
// colon keeps "A" from matching an event of a page named "AB".
std::vector<std::string> eventsOf(const std::string& page) {
    std::vector<std::string> out;
    for (const std::string& e : g_events)
        if (e.rfind(page + ":", 0) == 0) out.push_back(e.substr(page.size() + 1));
    return out;
}

// Pages over small templates in memory, with titles and the callback.
struct Pages {
    // One extended template that every record shares: a child DS_CONTROL dialog with a single edit
    // control of id 100; with PSP_USETITLE the tabs show the record's title rather than this
    // caption.
    std::vector<uint8_t> bytes = dlgt::writeEx([] {
        dlgt::Dialog d = dialog({control(dlgt::kEdit, u"", WS_TABSTOP, 100)});
        d.style = WS_CHILD | DS_CONTROL;
        d.title = u"From template";
        return d;
    }());
    std::vector<PageData> data;
    std::vector<PROPSHEETPAGEW> records;
    Pages(std::vector<std::string> names, DWORD extraFlags = 0) {
        // Reserving first keeps push_back from moving the elements, so each &data.back() stored in
        // an lParam stays valid.
        data.reserve(names.size());
        for (const std::string& n : names) {
            data.push_back(PageData{n});
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof p;
            // extraFlags is added to every record's flags.
            p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK | extraFlags;
            p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
            // titles can reallocate while it grows, so the c_str pointers are taken only in the
            // loop below, once every title is in place.
            titles.push_back(qt::W(n));
            p.pfnDlgProc = pageProc;
            p.pfnCallback = pageCallback;
            p.lParam = reinterpret_cast<LPARAM>(&data.back());
            records.push_back(p);
        }
        for (size_t i = 0; i < records.size(); ++i)
            records[i].pszTitle = titles[i].c_str();
    }
    std::vector<std::u16string> titles;
    // PSH_PROPSHEETPAGE makes ppsp an array of records rather than page handles; each call builds
    // a fresh header over the current records.
    PROPSHEETHEADERW header(DWORD flags = 0) {
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof h;
        h.dwFlags = PSH_PROPSHEETPAGE | flags;
        h.pszCaption = u"Sheet";
        h.nPages = (UINT)records.size();
        h.ppsp = records.data();
        return h;
    }
};

// A script as a function of the sheet.
std::function<void(HWND)> g_script;
// Installed as the modal script in SetUp; it checks that the modal window is a sheet and hands it
// to the test's g_script.
void runScript(HWND w, const STANDIN_MODAL_INFO* info, void*) {
    EXPECT_EQ(info->kind, STANDIN_MODAL_SHEET);
    if (g_script) g_script(w);
}

struct SheetTest : ::testing::Test {
    Fresh fresh;
    // Clears every global before each test so no events, answers or hooks leak from the one
    // before.
    void SetUp() override {
        g_events.clear();
        g_answers.clear();
        g_script = nullptr;
        g_onApply = nullptr;
        g_onActive = nullptr;
        Standin_SetModalScript(runScript, nullptr);
    }
    // The hooks capture test locals by reference, so they are dropped along with the modal script
    // once the test ends.
    void TearDown() override {
        Standin_SetModalScript(nullptr, nullptr);
        g_onApply = nullptr;
        g_onActive = nullptr;
    }
};

// A page record followed by 8 bytes of caller data; a dwSize of sizeof(ExtraPage) brings the extra
// field within the record's declared size.
struct ExtraPage {
    PROPSHEETPAGEW p;
    uint64_t extra;
};
uint64_t g_extraSeen = 0;
// Saves the extra field of the record WM_INITDIALOG receives, which is the sheet's copy, and
// returns TRUE only for WM_INITDIALOG.
INT_PTR extraProc(HWND, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG) g_extraSeen = reinterpret_cast<const ExtraPage*>(l)->extra;
    return m == WM_INITDIALOG;
}

HWND page(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

} // namespace

// Three pages: the script finds A current and shown, switches to B by its tab title and presses
// OK, which must make PropertySheetW return 1.
TEST_F(SheetTest, OpenChangeAndOkInWindowsOrder) {
    Pages p({"A", "B", "C"});
    HWND a = nullptr;
    bool aHiddenAfterChange = false;
    g_script = [&](HWND s) {
        a = page(s);
        EXPECT_EQ(GetParent(a), s);
        EXPECT_TRUE(IsWindowVisible(a));
        const WCHAR* title = nullptr;
        ASSERT_TRUE(Standin_SheetTab(s, 2, &title));
        EXPECT_EQ(std::u16string(title), u"C");
        EXPECT_TRUE(Standin_SheetSelectTitle(s, u"B"));
        EXPECT_EQ(Standin_SheetCurrent(s), 1);
        // After the switch the old page must be hidden and the new current page shown; the flag is
        // checked once the sheet has returned.
        aHiddenAfterChange = !IsWindowVisible(a) && IsWindowVisible(page(s));
        EXPECT_TRUE(Standin_SheetPress(s, PSBTN_OK));
    };
    PROPSHEETHEADERW h = p.header();
    EXPECT_EQ(PropertySheetW(&h), 1);
    EXPECT_TRUE(aHiddenAfterChange);
    // A page that is shown gets ADDREF, CREATE, INIT and SETACTIVE, then the erase and paint of
    // its showing, then KILLACTIVE, an OK apply and RELEASE.
    EXPECT_EQ(eventsOf("A"),
              (std::vector<std::string>{"ADDREF", "CREATE", "INIT", "SETACTIVE", "ERASE", "PAINT",
                                        "KILLACTIVE", "APPLY(ok)", "RELEASE"}));
    EXPECT_EQ(eventsOf("B"),
              (std::vector<std::string>{"ADDREF", "CREATE", "INIT", "SETACTIVE", "ERASE", "PAINT",
                                        "KILLACTIVE", "APPLY(ok)", "RELEASE"}));
    // A page never visited is never made, but it is released.
    EXPECT_EQ(eventsOf("C"), (std::vector<std::string>{"ADDREF", "RELEASE"}));
    // OK asks the current page, then applies every page made in page order.
    auto at = [](const std::string& e) {
        // Index of the first occurrence; an event that is missing gets g_events.size(), so any
        // ordering check that involves it fails.
        return std::find(g_events.begin(), g_events.end(), e) - g_events.begin();
    };
    EXPECT_LT(at("A:KILLACTIVE"), at("B:INIT"));
    EXPECT_LT(at("B:KILLACTIVE"), at("A:APPLY(ok)"));
    EXPECT_LT(at("A:APPLY(ok)"), at("B:APPLY(ok)"));
}

// A refuses to lose focus and the first cancel: B is never made, the sheet stays after one cancel,
// and the second cancel closes it with 0.
TEST_F(SheetTest, KillActiveAndQueryCancelKeepTheSheet) {
    Pages p({"A", "B"});
    g_answers["A:KILLACTIVE"] = TRUE;
    g_answers["A:QUERYCANCEL"] = TRUE;
    g_script = [&](HWND s) {
        // With A:KILLACTIVE answered TRUE the switch to B fails and A stays current.
        EXPECT_FALSE(Standin_SheetSelect(s, 1));
        EXPECT_EQ(Standin_SheetCurrent(s), 0);
        EXPECT_TRUE(Standin_SheetPress(s, PSBTN_CANCEL));
        EXPECT_TRUE(IsWindowVisible(s)) << "a non-zero PSN_QUERYCANCEL keeps the sheet";
        g_answers.erase("A:QUERYCANCEL");
        EXPECT_TRUE(Standin_SheetPress(s, PSBTN_CANCEL));
    };
    PROPSHEETHEADERW h = p.header();
    EXPECT_EQ(PropertySheetW(&h), 0);
    EXPECT_EQ(eventsOf("B"), (std::vector<std::string>{"ADDREF", "RELEASE"}));
    // One KILLACTIVE from the refused switch, one QUERYCANCEL for each cancel, and RESET only
    // after a cancel gets through.
    EXPECT_EQ(eventsOf("A"), (std::vector<std::string>{
                                 "ADDREF", "CREATE", "INIT", "SETACTIVE", "ERASE", "PAINT",
                                 "KILLACTIVE", "QUERYCANCEL", "QUERYCANCEL", "RESET", "RELEASE"}));
}

TEST_F(SheetTest, AnInvalidApplyKeepsTheSheetOnTheRightPage) {
    // PSNRET_INVALID moves the sheet to the refusing page B, index 1; PSNRET_INVALID_NOCHANGEPAGE
    // keeps A, index 0, current.
    struct Case {
        LRESULT answer;
        int pageAfter; // B refuses while A is current
    } cases[] = {{PSNRET_INVALID, 1}, {PSNRET_INVALID_NOCHANGEPAGE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        g_events.clear();
        // Replaces every answer for this case; the Pages are also made anew inside the loop, so
        // nothing is carried between cases.
        g_answers = {{"B:APPLY(ok)", c.answer}};
        Pages p({"A", "B"});
        g_script = [&](HWND s) {
            // Visiting B and then A makes both pages, so both are asked to apply and B's refusal
            // is met while A is current.
            ASSERT_TRUE(Standin_SheetSelect(s, 1));
            ASSERT_TRUE(Standin_SheetSelect(s, 0));
            EXPECT_TRUE(Standin_SheetPress(s, PSBTN_OK));
            EXPECT_TRUE(IsWindowVisible(s));
            EXPECT_EQ(Standin_SheetCurrent(s), c.pageAfter);
            EXPECT_TRUE(IsWindowVisible(page(s)));
            EXPECT_TRUE(Standin_SheetPress(s, PSBTN_CANCEL));
        };
        PROPSHEETHEADERW h = p.header();
        EXPECT_EQ(PropertySheetW(&h), 0);
        // The closing cancel resets each page made exactly once, whichever page refused.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:RESET"), 1);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "B:RESET"), 1);
    }
}

// The sheet's answer is 1 once an apply has gone through, even if a later cancel closes it: OK
// gives 1, cancel 0, a script that presses nothing 0, and Apply followed by cancel 1.
TEST_F(SheetTest, ApplyIsEnabledByChangesPerPageAndDecidesTheAnswer) {
    struct Case {
        const char* what;
        std::function<void(HWND)> script;
        INT_PTR answer;
    } cases[] = {
        {"ok", [](HWND s) { Standin_SheetPress(s, PSBTN_OK); }, 1},
        {"cancel", [](HWND s) { Standin_SheetPress(s, PSBTN_CANCEL); }, 0},
        {"nothing", [](HWND) {}, 0},
        {"apply then cancel",
         [](HWND s) {
             // Apply starts disabled, and pressing it then is refused.
             HWND apply = GetDlgItem(s, IDC_PS_APPLYNOW);
             EXPECT_FALSE(IsWindowEnabled(apply));
             EXPECT_FALSE(Standin_SheetPress(s, PSBTN_APPLYNOW)) << "refused while disabled";
             HWND a = page(s);
             ASSERT_TRUE(Standin_SheetSelect(s, 1));
             HWND b = page(s);
             // Changes are kept per page: marking A and B changed and then A unchanged leaves B
             // changed, so Apply stays enabled.
             SendMessageW(s, PSM_CHANGED, (WPARAM)a, 0);
             SendMessageW(s, PSM_CHANGED, (WPARAM)b, 0);
             SendMessageW(s, PSM_UNCHANGED, (WPARAM)a, 0);
             EXPECT_TRUE(IsWindowEnabled(apply)) << "B is still changed";
             EXPECT_TRUE(Standin_SheetPress(s, PSBTN_APPLYNOW));
             EXPECT_TRUE(IsWindowVisible(s));
             // A successful Apply leaves the sheet open and disables Apply again.
             EXPECT_FALSE(IsWindowEnabled(apply));
             Standin_SheetPress(s, PSBTN_CANCEL);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // g_events is cleared at the start of each case, so the counts below see only the last
        // case's events.
        g_events.clear();
        Pages p({"A", "B"});
        g_script = c.script;
        PROPSHEETHEADERW h = p.header();
        EXPECT_EQ(PropertySheetW(&h), c.answer);
    }
    // The last case applied with lParam FALSE, never with TRUE.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:APPLY(apply)"), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:APPLY(ok)"), 0);
}

// Pages that store settings in the registry on PSN_APPLY: an OK or an
// Apply writes the registry's file once for all of them; a file that cannot
// be written keeps the store before the step, and an OK then closes the
// sheet as failed with the store's error, an Apply leaves it open.
TEST_F(SheetTest, TheRegistryChangesOfAnOkAreWrittenOnceWholeOrNotAtAll) {
    // A temporary system root, then a reload, so the registry works from registry.dat under that
    // root.
    qt::TempDir root;
    Standin_SetSystemRoot(root.path().c_str());
    Standin_RegistryReload();
    const std::string store = root.path() + "/registry.dat";
    // Each page stores three values of its own; a change that fails is
    // refused, as a page of the system refuses it.
    DWORD round = 1;
    // On PSN_APPLY each page creates its own key and writes One, Two and Three as REG_DWORD; any
    // failure returns PSNRET_INVALID, a refusal.
    g_onApply = [&](const std::string& name) -> LRESULT {
        HKEY k = nullptr;
        std::u16string path = u"Software\\Sheet\\" + qt::W(name);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr) != ERROR_SUCCESS)
            return PSNRET_INVALID;
        bool ok = true;
        for (const char16_t* value : {u"One", u"Two", u"Three"})
            ok = ok &&
                 RegSetValueExW(k, value, 0, REG_DWORD, (const BYTE*)&round, 4) == ERROR_SUCCESS;
        RegCloseKey(k);
        return ok ? 0 : PSNRET_INVALID;
    };
    // Reads the page's "Three": 0 if the key is missing, -1 if the value is missing, otherwise its
    // DWORD.
    const auto stored = [&](const std::string& name) {
        DWORD v = 0, size = 4;
        std::u16string path = u"Software\\Sheet\\" + qt::W(name);
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return 0L;
        LONG rc = RegQueryValueExW(k, u"Three", nullptr, nullptr, (LPBYTE)&v, &size);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? (long)v : -1L;
    };
    // A first visit stores defaults, as the watermark page's does: each
    // change of page writes the store once.
    g_onActive = [&](const std::string& name) {
        HKEY k = nullptr;
        std::u16string path = u"Software\\Sheet\\" + qt::W(name) + u"\\Defaults";
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, &disposition) != ERROR_SUCCESS)
            return;
        for (const char16_t* value : {u"One", u"Two"})
            if (disposition == REG_CREATED_NEW_KEY)
                RegSetValueExW(k, value, 0, REG_DWORD, (const BYTE*)&round, 4);
        RegCloseKey(k);
    };
    Pages p({"A", "B", "C"});
    // Visits B and C so all three pages are made and asked to apply, and marks C changed so Apply
    // is enabled; pressing it while disabled would be refused. If the sheet is still open
    // afterwards, the script cancels it.
    const auto visitAndPress = [&](int button) {
        return [button](HWND s) {
            ASSERT_TRUE(Standin_SheetSelect(s, 1));
            ASSERT_TRUE(Standin_SheetSelect(s, 2));
            SendMessageW(s, PSM_CHANGED, (WPARAM)page(s), 0); // Apply is enabled
            EXPECT_TRUE(Standin_SheetPress(s, button));
            if (IsWindow(s)) Standin_SheetPress(s, PSBTN_CANCEL);
        };
    };
    // Baseline for the counter: 4 writes come from three first visits plus one for the OK that
    // covers all three pages.
    long writes = Standin_RegistryStoreWrites();
    g_script = visitAndPress(PSBTN_OK);
    PROPSHEETHEADERW h = p.header();
    ASSERT_EQ(PropertySheetW(&h), 1);
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 4)
        << "one store for each page's first visit, one for the OK of the three pages";
    // From here on only the applies touch the registry.
    g_onActive = nullptr;
    for (const char* page : {"A", "B", "C"})
        EXPECT_EQ(stored(page), 1);
    // The store after the first run, with every value 1, is restored before each failing step.
    const std::vector<uint8_t> before = qt::readFile(store);

    // For each button, steps 0, 1, 2 and on arm a failure of the registry file after that many
    // steps, until a run closes with 1, which means the whole apply was stored.
    for (int button : {PSBTN_OK, PSBTN_APPLYNOW}) {
        SCOPED_TRACE(button == PSBTN_OK ? "OK" : "Apply");
        long step = 0;
        for (;; ++step) {
            SCOPED_TRACE(step);
            // Each step starts from the same file and values, so what a failed step leaves behind
            // can be compared with before.
            qt::writeFile(store, before);
            Standin_RegistryReload();
            round = 2;
            writes = Standin_RegistryStoreWrites();
            // Odd steps fail with ENOSPC and even steps with EIO; for example step 3 uses ENOSPC,
            // so a failed OK must report ERROR_DISK_FULL.
            const int error = step % 2 ? ENOSPC : EIO;
            Standin_FailRegistryFileStepAfter(step, error);
            g_events.clear();
            g_script = visitAndPress(button);
            h = p.header();
            // Cleared so why reflects only this sheet run.
            SetLastError(0);
            const INT_PTR closed = PropertySheetW(&h);
            const DWORD why = GetLastError();
            // The failure is disarmed as soon as the sheet returns, before the checks below read
            // the store.
            Standin_FailRegistryFileStepAfter(-1, 0);
            if (closed == 1) break;
            // A failed step leaves the file byte for byte as before, every value still 1 both in
            // memory and after a reload from the file, and no store write counted.
            EXPECT_EQ(qt::readFile(store), before);
            for (const char* page : {"A", "B", "C"})
                EXPECT_EQ(stored(page), 1) << page;
            Standin_RegistryReload();
            EXPECT_EQ(stored("C"), 1);
            EXPECT_EQ(Standin_RegistryStoreWrites(), writes);
            // If C was never asked to apply, an earlier page refused when its own change failed,
            // so the sheet stayed open until the script's cancel closed it with 0.
            const bool refused = std::none_of(g_events.begin(), g_events.end(),
                                              [](auto& e) { return e.rfind("C:APPLY", 0) == 0; });
            if (refused) {
                // The lock fails at the first page's change: it refuses, and
                // the sheet stays open until cancelled.
                EXPECT_EQ(closed, 0);
            } else if (button == PSBTN_OK) {
                // Every page applied but the store could not be written: OK closes with -1 and
                // ENOSPC maps to ERROR_DISK_FULL, EIO to ERROR_WRITE_FAULT.
                EXPECT_EQ(closed, -1);
                EXPECT_EQ(why, (DWORD)(error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT));
            } else {
                EXPECT_EQ(closed, 0) << "an Apply that stored nothing left the sheet open";
            }
            // A bound on the steps, so a store that never gets through ends the loop.
            ASSERT_LT(step, 40) << "the step never got through";
        }
        // At least five failing steps came first, and the step that got through wrote the store
        // once, with every page holding 2.
        EXPECT_GE(step, 5);
        EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 1);
        Standin_RegistryReload();
        for (const char* page : {"A", "B", "C"})
            EXPECT_EQ(stored(page), 2) << page;
        // The first run's value and file are restored before the next button.
        round = 1;
        qt::writeFile(store, before);
    }
    // The registry is reloaded and the system root cleared so later tests start from their own
    // root.
    Standin_RegistryReload();
    Standin_SetSystemRoot(nullptr);
}

TEST_F(SheetTest, HelpGoesToTheCurrentPageWhenItHasHelp) {
    Pages p({"A", "B"});
    // Only B sets PSP_HASHELP, so Help is refused on A and reaches B.
    p.records[1].dwFlags |= PSP_HASHELP;
    g_script = [&](HWND s) {
        EXPECT_FALSE(Standin_SheetPress(s, PSBTN_HELP)) << "A has no help";
        ASSERT_TRUE(Standin_SheetSelect(s, 1));
        EXPECT_TRUE(Standin_SheetPress(s, PSBTN_HELP));
    };
    PROPSHEETHEADERW h = p.header(PSH_NOAPPLYNOW);
    // inner is copied when this lambda is made, so replacing g_script with it does not make it
    // call itself; the outer step checks that PSH_NOAPPLYNOW leaves Apply unpressable.
    g_script = [&, inner = g_script](HWND s) {
        EXPECT_FALSE(Standin_SheetPress(s, PSBTN_APPLYNOW)) << "hidden";
        inner(s);
    };
    EXPECT_EQ(PropertySheetW(&h), 0);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "B:HELP"), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:HELP"), 0);
    // At least two refusals are logged: Apply while hidden and Help on A.
    EXPECT_GE(logged("refused"), 2u);
}

TEST_F(SheetTest, PageRecordSizes) {
    // 40 is the first layout; the layouts themselves; extra bytes past the
    // last; any other size is refused.
    struct Case {
        DWORD size;
        bool ok;
    } cases[] = {{40, true},
                 {(DWORD)PROPSHEETPAGEW_V1_SIZE, true},
                 {(DWORD)PROPSHEETPAGEW_V2_SIZE, true},
                 {(DWORD)PROPSHEETPAGEW_V4_SIZE, true},
                 {(DWORD)PROPSHEETPAGEW_V4_SIZE + 8, true},
                 {41, false},
                 {0, false},
                 {(DWORD)PROPSHEETPAGEW_V1_SIZE + 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Zeroed, with only dwSize set, so the size alone decides whether a page handle is
        // returned.
        ExtraPage rec{};
        rec.p.dwSize = c.size;
        rec.extra = 0x1122334455667788ull;
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&rec.p);
        EXPECT_EQ(h != nullptr, c.ok);
        if (h) {
            EXPECT_TRUE(DestroyPropertySheetPage(h));
        }
    }
    // The page copy carries the extra bytes and WM_INITDIALOG receives it.
    Pages p({"A"});
    // A working record from Pages with the 8 extra bytes after it; the callback is turned off and
    // extraProc replaces pageProc.
    ExtraPage rec{p.records[0], 0x1122334455667788ull};
    rec.p.dwSize = sizeof rec;
    rec.p.dwFlags &= ~PSP_USECALLBACK;
    rec.p.pfnDlgProc = extraProc;
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&rec.p);
    ASSERT_NE(h, nullptr);
    // Clearing the caller's field after creation means the value WM_INITDIALOG sees can only come
    // from the copy made at creation.
    rec.extra = 0; // the sheet sees the copy, not the caller's record
    g_extraSeen = 0;
    // Without PSH_PROPSHEETPAGE, phpage holds page handles rather than records.
    PROPSHEETHEADERW hdr{};
    hdr.dwSize = sizeof hdr;
    hdr.nPages = 1;
    hdr.phpage = &h;
    EXPECT_EQ(PropertySheetW(&hdr), 0);
    EXPECT_EQ(g_extraSeen, 0x1122334455667788ull);
    // The second destroy must fail, since the sheet already destroyed the handle it was given.
    EXPECT_FALSE(DestroyPropertySheetPage(h)) << "the sheet destroyed the page it was given";
    // A PSH_PROPSHEETPAGE array of size-40 records steps by the first layout.
    Pages q({"X", "Y"});
    // Both records are cut to V1's size, dwSize 40, and packed at that stride, so Y is found only
    // if the sheet steps by the first layout rather than by sizeof(PROPSHEETPAGEW).
    std::vector<uint8_t> packed(2 * PROPSHEETPAGEW_V1_SIZE);
    for (int i = 0; i < 2; ++i) {
        PROPSHEETPAGEW r = q.records[i];
        r.dwSize = 40;
        std::memcpy(packed.data() + i * PROPSHEETPAGEW_V1_SIZE, &r, PROPSHEETPAGEW_V1_SIZE);
    }
    g_events.clear();
    g_script = [](HWND s) { EXPECT_TRUE(Standin_SheetSelect(s, 1)); };
    PROPSHEETHEADERW qh = q.header();
    qh.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(packed.data());
    EXPECT_EQ(PropertySheetW(&qh), 0);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "Y:INIT"), 1);
}

TEST_F(SheetTest, StartPagesAndPagesThatCannotBeMade) {
    // A later page its callback leaves out: the sheet stays where it was.
    {
        Pages p({"A", "B", "C"});
        // B's callback answers 0 to CREATE, so B's window is never made.
        g_answers["B:CREATE"] = 0;
        g_script = [](HWND s) {
            // PSH_USEPSTARTPAGE starts the sheet on the page titled "C", and PSH_PROPTITLE turns
            // the caption "Sheet" into "Sheet Properties".
            EXPECT_EQ(Standin_SheetCurrent(s), 2) << "started by title";
            EXPECT_FALSE(Standin_SheetSelect(s, 1));
            EXPECT_EQ(Standin_SheetCurrent(s), 2);
            EXPECT_TRUE(Standin_SheetSelect(s, 0));
            WCHAR caption[64];
            GetWindowTextW(s, caption, 64);
            EXPECT_EQ(std::u16string(caption), u"Sheet Properties");
        };
        PROPSHEETHEADERW h = p.header(PSH_USEPSTARTPAGE | PSH_PROPTITLE);
        h.pStartPage = u"C";
        EXPECT_EQ(PropertySheetW(&h), 0);
        EXPECT_EQ(eventsOf("B"), (std::vector<std::string>{"ADDREF", "CREATE", "RELEASE"}));
    }
    // A start page that cannot be made fails the sheet; every page is
    // released and no window is left (Fresh checks).
    {
        g_events.clear();
        Pages p({"A", "B"});
        // B now names resource 999 with no module in hInstance, so it cannot be made; as the start
        // page it makes PropertySheetW return -1 before the script runs.
        p.records[1].pResource = nullptr;
        p.records[1].dwFlags &= ~PSP_DLGINDIRECT;
        p.records[1].pszTemplate = MAKEINTRESOURCEW(999); // not in any module
        bool scripted = false;
        g_script = [&](HWND) { scripted = true; };
        PROPSHEETHEADERW h = p.header();
        h.nStartPage = 1;
        EXPECT_EQ(PropertySheetW(&h), -1);
        EXPECT_FALSE(scripted);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:RELEASE"), 1);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "B:RELEASE"), 1);
    }
    // No pages, too many pages, a wrong header size.
    {
        g_events.clear();
        Pages p({"A"});
        PROPSHEETHEADERW h = p.header();
        // No pages, a header size of 40, and MAXPROPPAGES + 1 handles each return -1.
        h.nPages = 0;
        EXPECT_EQ(PropertySheetW(&h), -1);
        h = p.header();
        h.dwSize = 40;
        EXPECT_EQ(PropertySheetW(&h), -1);
        std::vector<HPROPSHEETPAGE> many;
        for (int i = 0; i < MAXPROPPAGES + 1; ++i)
            many.push_back(CreatePropertySheetPageW(&p.records[0]));
        h = p.header();
        // Flags are cleared so phpage is read as handles; every one of the extra handles must
        // still be released.
        h.dwFlags = 0;
        h.nPages = (UINT)many.size();
        h.phpage = many.data();
        EXPECT_EQ(PropertySheetW(&h), -1);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:RELEASE"), MAXPROPPAGES + 1);
    }
}

TEST_F(SheetTest, SheetMessages) {
    Pages p({"A", "B"});
    g_script = [](HWND s) {
        HWND a = page(s);
        // PSM_SETCURSEL to index 1 makes a different page window current.
        EXPECT_TRUE(SendMessageW(s, PSM_SETCURSEL, 1, 0));
        HWND b = page(s);
        EXPECT_NE(a, b);
        // No page answers PSM_QUERYSIBLINGS, so the sheet returns 0.
        EXPECT_EQ(SendMessageW(s, PSM_QUERYSIBLINGS, 7, 8), 0);
        // PSM_CANCELTOCLOSE disables Cancel and relabels OK "Close".
        SendMessageW(s, PSM_CANCELTOCLOSE, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, IDCANCEL)));
        EXPECT_EQ(textOf(GetDlgItem(s, IDOK)), u"Close");
        // Pressed through the queue, as a click.
        SendMessageW(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_TRUE(IsWindowVisible(s));
        Standin_PumpMessages();
        EXPECT_FALSE(IsWindowVisible(s));
    };
    PROPSHEETHEADERW h = p.header();
    EXPECT_EQ(PropertySheetW(&h), 1);
}

// ---- The common property-sheet host -----------------------------------------

namespace {

// What the host's callback and pages record: reasons in call order, each SET_RESULT's handle and
// result, the handles returned by each add in record order, and the host handle and function saved
// at INIT for the pages to call back through.
struct HostLog {
    std::vector<std::string> reasons;
    std::vector<std::pair<HANDLE, LRESULT>> results;
    std::vector<HANDLE> added;
    Pages* pages = nullptr;
    // failInit makes INIT return -1; zeroAdds counts adds that returned 0.
    bool failInit = false;
    int zeroAdds = 0;
    HANDLE host = nullptr;
    PFNCOMPROPSHEET fn = nullptr;
};

// The callback and page procedure take no context of their own, so HostRun points this at the log
// for each run.
HostLog* g_host = nullptr;

INT_PTR hostPageProc(HWND d, UINT m, WPARAM w, LPARAM l);

// Answers the host by reason: INIT adds every record with hostPageProc, GET_INFO_HEADER sets the
// title and flags, SET_RESULT logs the result and stores it in info->Result, and any other reason
// returns -1.
LONG hostCallback(PROPSHEETUI_INFO* info, LPARAM lParam) {
    HostLog& log = *g_host;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        log.reasons.push_back("INIT");
        // 1234 is the lParam the test passes to the entry point; UserData 77 is checked again at
        // GET_INFO_HEADER.
        EXPECT_EQ(info->lParamInit, 1234);
        EXPECT_NE(info->hComPropSheet, nullptr);
        info->UserData = 77;
        log.host = info->hComPropSheet;
        log.fn = info->pfnComPropSheet;
        // Every record has its procedure swapped to hostPageProc before it is added, so applies
        // report to the host.
        for (PROPSHEETPAGEW& r : log.pages->records) {
            r.pfnDlgProc = hostPageProc;
            LONG_PTR h = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                               reinterpret_cast<LPARAM>(&r), 0);
            if (!h) ++log.zeroAdds;
            log.added.push_back(reinterpret_cast<HANDLE>(h));
        }
        return log.failInit ? -1 : 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        log.reasons.push_back("GET_INFO_HEADER");
        EXPECT_EQ(info->UserData, 77u);
        auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        // Static, so the title pointer stays valid after the callback returns; with PROPTITLE and
        // NOAPPLYNOW the sheet shows "Printer Properties" and hides Apply.
        static WCHAR title[] = u"Printer";
        hdr->pTitle = title;
        hdr->Flags = PSUIHDRF_PROPTITLE | PSUIHDRF_NOAPPLYNOW;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        log.reasons.push_back("SET_RESULT");
        auto* sr = reinterpret_cast<SETRESULT_INFO*>(lParam);
        log.results.push_back({sr->hSetResult, sr->Result});
        // The last result stored here is what the caller receives; with two pages that is B's 101.
        info->Result = (ULONG_PTR)sr->Result;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        log.reasons.push_back("DESTROY");
        return 1;
    default:
        return -1;
    }
}

// The pages tell the host their result when applied.
INT_PTR hostPageProc(HWND d, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG) {
        SetWindowLongPtrW(d, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(l)->lParam);
        return TRUE;
    }
    // Only PSN_APPLY is handled. Page A uses index 0 and any other page 1, so the page reports 100
    // plus the index under the handle it was added with; returning FALSE accepts the apply.
    if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(l)->code != PSN_APPLY) return FALSE;
    auto* data = reinterpret_cast<PageData*>(GetWindowLongPtrW(d, DWLP_USER));
    HostLog& log = *g_host;
    size_t i = data->name == "A" ? 0 : 1;
    g_events.push_back(data->name + ":APPLY");
    EXPECT_EQ(log.fn(log.host, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(log.added[i]),
                     100 + (LPARAM)i),
              1);
    return FALSE;
}

// Builds a fresh machine with a system32 folder and links the built host there as compstui.dll, so
// it is loaded by file name; an empty path skips the link to leave the module missing.
struct HostDll {
    qt::FreshMachine machine;
    HMODULE module = nullptr;
    PFNCOMMONPROPERTYSHEETUIW entry = nullptr;
    explicit HostDll(const std::string& from = qt::buildDir() + "/lib/compstui.dll") {
        std::filesystem::create_directories(machine.root().path() + "/system32");
        if (!from.empty())
            std::filesystem::create_symlink(std::filesystem::absolute(from),
                                            machine.root().path() + "/system32/compstui.dll");
        module = LoadLibraryA("compstui.dll");
        // entry stays null if the module lacks the CommonPropertySheetUIW export.
        if (module)
            entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
                reinterpret_cast<void*>(GetProcAddress(module, "CommonPropertySheetUIW")));
    }
    ~HostDll() {
        if (module) FreeLibrary(module);
    }
};

// The host loaded, two pages for the callback to add, and its log.
struct HostRun {
    HostDll dll;
    Pages p{{"A", "B"}};
    HostLog log;
    HostRun() {
        log.pages = &p;
        g_host = &log;
    }
    ~HostRun() { g_host = nullptr; }
};

} // namespace

TEST_F(SheetTest, TheHostCallsTheReasonsInOrderAndRunsOneSheet) {
    HostRun run;
    HostDll& dll = run.dll;
    HostLog& log = run.log;
    ASSERT_NE(dll.entry, nullptr);
    // The caption and hidden Apply come from GET_INFO_HEADER; the script visits B so both pages
    // are made and asked to apply.
    g_script = [&](HWND s) {
        WCHAR caption[64];
        GetWindowTextW(s, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Printer Properties");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(s, IDC_PS_APPLYNOW)));
        ASSERT_TRUE(Standin_SheetSelect(s, 1));
        Standin_SheetPress(s, PSBTN_OK);
    };
    DWORD result = 0;
    // No parent window, lParamInit 1234; result receives the last result a page set.
    EXPECT_EQ(dll.entry(nullptr, hostCallback, 1234, &result), CPSUI_OK);
    // Each page's result reached the function under the handle it was
    // added with; the last one is what the caller gets.
    EXPECT_EQ(log.reasons, (std::vector<std::string>{"INIT", "GET_INFO_HEADER", "SET_RESULT",
                                                     "SET_RESULT", "DESTROY"}));
    EXPECT_EQ(log.zeroAdds, 0);
    ASSERT_EQ(log.results.size(), 2u);
    EXPECT_EQ(log.results[0], std::make_pair(log.added[0], (LRESULT)100));
    EXPECT_EQ(log.results[1], std::make_pair(log.added[1], (LRESULT)101));
    EXPECT_NE(log.added[0], log.added[1]);
    EXPECT_EQ(result, 101u);
    EXPECT_EQ(eventsOf("A"), (std::vector<std::string>{"ADDREF", "CREATE", "APPLY", "RELEASE"}));
    EXPECT_EQ(eventsOf("B"), (std::vector<std::string>{"ADDREF", "CREATE", "APPLY", "RELEASE"}));
}

TEST_F(SheetTest, TheHostsFailures) {
    {
        // A zero page handle: the page is not shown, the rest are.
        HostRun run;
        HostDll& dll = run.dll;
        HostLog& log = run.log;
        ASSERT_NE(dll.entry, nullptr);
        // One add is made to return 0: that page is left out and the other still shows.
        Standin_FailComPropSheetAdds(1);
        int tabs = 0;
        g_script = [&](HWND s) {
            while (Standin_SheetTab(s, tabs, nullptr))
                ++tabs;
        };
        DWORD result = 5;
        // The script presses nothing: the host returns CPSUI_CANCEL and overwrites result with 0.
        EXPECT_EQ(dll.entry(nullptr, hostCallback, 1234, &result), CPSUI_CANCEL);
        EXPECT_EQ(log.zeroAdds, 1);
        EXPECT_EQ(tabs, 1);
        EXPECT_EQ(result, 0u);
        // Both page copies were released, the refused one at once.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A:RELEASE"), 1);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "B:RELEASE"), 1);
        // An INIT that fails: nothing more is called.
        g_events.clear();
        HostLog failing;
        failing.pages = &run.p;
        failing.failInit = true;
        g_host = &failing;
        EXPECT_LT(dll.entry(nullptr, hostCallback, 1234, &result), 0);
        EXPECT_EQ(failing.reasons, (std::vector<std::string>{"INIT"}));
        EXPECT_EQ(dll.entry(nullptr, nullptr, 0, &result), ERR_CPSUI_INVALID_PDATA);
    }
    {
        // No link was made, so loading fails with ERROR_MOD_NOT_FOUND.
        HostDll missing("");
        EXPECT_EQ(missing.module, nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    }
    {
        // A library that loads but lacks the export leaves entry null.
        HostDll withoutExport(qt::buildDir() + "/lib/ws2_32.dll");
        ASSERT_NE(withoutExport.module, nullptr);
        EXPECT_EQ(withoutExport.entry, nullptr);
    }
}

TEST_F(SheetTest, PagesFromAModulesTemplates) {
    HMODULE mod = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_dlgmod.so").c_str());
    ASSERT_NE(mod, nullptr);
    Pages p({"A", "B"});
    for (PROPSHEETPAGEW& r : p.records) {
        // Without PSP_DLGINDIRECT the templates are looked up by id in hInstance, and without
        // PSP_USETITLE the tab takes the template's caption.
        r.dwFlags &= ~(PSP_DLGINDIRECT | PSP_USETITLE);
        r.hInstance = mod;
    }
    p.records[0].pszTemplate = MAKEINTRESOURCEW(100); // a captioned popup template
    p.records[1].pszTemplate = MAKEINTRESOURCEW(102); // cut short
    g_script = [](HWND s) {
        const WCHAR* title = nullptr;
        ASSERT_TRUE(Standin_SheetTab(s, 0, &title));
        EXPECT_EQ(std::u16string(title), u"Res") << "the template's caption";
        HWND a = page(s);
        DWORD style = (DWORD)GetWindowLongPtrW(a, GWL_STYLE);
        // The popup template is made as a child of the sheet, with its popup and caption styles
        // removed.
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_FALSE(style & (WS_POPUP | WS_CAPTION));
        EXPECT_EQ(GetParent(a), s);
        // Switching to the page whose template fails to parse is refused, and A stays current and
        // shown.
        EXPECT_FALSE(Standin_SheetSelect(s, 1)) << "a page whose template does not parse";
        EXPECT_EQ(page(s), a);
        EXPECT_TRUE(IsWindowVisible(a));
    };
    PROPSHEETHEADERW h = p.header();
    EXPECT_EQ(PropertySheetW(&h), 0);
    // A is reactivated after the failed switch, so a second SETACTIVE follows its KILLACTIVE.
    EXPECT_EQ(eventsOf("A"), (std::vector<std::string>{"ADDREF", "CREATE", "INIT", "SETACTIVE",
                                                       "ERASE", "PAINT", "KILLACTIVE", "SETACTIVE",
                                                       "QUERYCANCEL", "RESET", "RELEASE"}));
    EXPECT_GE(logged("template"), 1u);
    FreeLibrary(mod);
}

TEST_F(SheetTest, TheSheetHoldsItsLargestPageAboveItsButtons) {
    Pages p({"Small", "Large"});
    // A template of 400 by 300 dialog units for the second page, larger than the shared one.
    std::vector<uint8_t> large = dlgt::writeEx([] {
        dlgt::Dialog d = dialog({control(dlgt::kEdit, u"", WS_TABSTOP, 100)});
        d.style = WS_CHILD | DS_CONTROL;
        d.cx = 400;
        d.cy = 300;
        return d;
    }());
    p.records[1].pResource = reinterpret_cast<LPCDLGTEMPLATEW>(large.data());
    g_script = [](HWND s) {
        ASSERT_TRUE(SendMessageW(s, PSM_SETCURSEL, 1, 0));
        // A child's window rectangle mapped into the sheet's client coordinates.
        auto within = [&](HWND w) {
            RECT r{};
            GetWindowRect(w, &r);
            POINT c[2] = {{r.left, r.top}, {r.right, r.bottom}};
            MapWindowPoints(nullptr, s, c, 2);
            return RECT{c[0].x, c[0].y, c[1].x, c[1].y};
        };
        RECT client{}, made{};
        GetClientRect(s, &client);
        RECT pg = within(page(s)), ok = within(GetDlgItem(s, IDOK)),
             cancel = within(GetDlgItem(s, IDCANCEL)), tabs = within(GetDlgItem(s, IDC_PS_TABS));
        // The page as its template asks, whole in the sheet; the buttons and
        // the tab row under and over it, inside the sheet too.
        GetClientRect(page(s), &made);
        // The template size in pixels for this page's font; the page as made must be at least that
        // size.
        RECT asked{0, 0, 400, 300};
        MapDialogRect(page(s), &asked);
        EXPECT_GT(asked.right, 384); // wider and taller than the sheet's default page
        EXPECT_GT(asked.bottom, 297);
        EXPECT_GE(made.right, asked.right);
        EXPECT_GE(made.bottom, asked.bottom);
        for (const RECT& r : {pg, ok, cancel, tabs}) {
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, client.right);
            EXPECT_LE(r.bottom, client.bottom);
        }
        // From top to bottom the tab row, the page and the buttons, with OK left of Cancel.
        EXPECT_LE(pg.bottom, ok.top);
        EXPECT_LE(tabs.bottom, pg.top);
        EXPECT_LE(ok.right, cancel.left);
        // Posted and then pumped, so the cancel arrives as a click would.
        PostMessageW(s, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        Standin_PumpMessages();
    };
    PROPSHEETHEADERW h = p.header();
    EXPECT_EQ(PropertySheetW(&h), 0);
}
