// Printer DCs made through GDI: the driver's calls and the user interface's
// document events in Windows' order, events that refuse what they announce,
// a user interface without events, ResetDC, escapes with their sizes, the
// capabilities, and the screen DC.
#include "gdi32_fixture.h"

#include "win/spooljob.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Printer = qt::GdiPrinter;
using Seq = std::vector<std::string>;
using qt::landscape;
using qt::spooled;

// Fills a DOCINFOW with only the document name and its size, leaving output, datatype and flags
// empty; StartDocW answers the job number (above 0) or SP_ERROR, and the tests check for both.
int startDoc(HDC dc, const char16_t* name = u"Letter") {
    DOCINFOW di{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    return StartDocW(dc, &di);
}

} // namespace

// Runs one document of two pages through a printer DC, then checks the merged order of driver
// calls and document events from CreateDC to DeleteDC.
TEST_F(Printer, DocumentReachesDriverAndEventsInWindowsOrder) {
    // The names live as long as the event.
    std::u16string device, driver;
    // The callback copies both names into strings that outlive it, because the checks on device
    // and driver run after CREATEDCPRE is over.
    act[DOCUMENTEVENT_CREATEDCPRE] = [&](HDC) {
        DOCEVENT_CREATEDCPRE info;
        std::memcpy(&info, current->events.back().in.data(), sizeof info);
        device = info.pszDevice;
        driver = info.pszDriver;
    };
    // Clears the driver's recorded calls so that sequence() begins with this DC's creation.
    Standin_DdiHostClearCalls(drv);
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    int job = startDoc(dc);
    ASSERT_GT(job, 0);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(StartPage(dc), 1);
        EXPECT_EQ(EndPage(dc), 1);
    }
    EXPECT_EQ(EndDoc(dc), 1);
    EXPECT_TRUE(DeleteDC(dc));

    // The events are the Windows DOCUMENTEVENT values: 1 and 2 wrap the PDEV and surface setup, 5
    // and 13 wrap the driver's StartDoc, each page has 6 before StartPage and 7 before SendPage,
    // and 8, 12 and 10 come before the driver tears down; counting the events gives the 11 checked
    // below.
    EXPECT_EQ(
        sequence(),
        (Seq{"event 1",  "EnablePDEV", "CompletePDEV",   "EnableSurface", "event 2", "event 5",
             "StartDoc", "event 13",   "event 6",        "StartPage",     "event 7", "SendPage",
             "event 6",  "StartPage",  "event 7",        "SendPage",      "event 8", "EndDoc",
             "event 12", "event 10",   "DisableSurface", "DisablePDEV"}));
    // The spooled job holds the document name and job number, a page and a send line for each page
    // numbered from 1, and a closing end.
    EXPECT_EQ(spooled(job), "doc Letter " + std::to_string(job) +
                                "\npage 1\nsend 1\npage 2\n"
                                "send 2\nend\n");

    // What came with the events.
    ASSERT_EQ(events.size(), 11u);
    // CREATEDCPRE is sent before any DC exists, so its DC is null.
    const auto& pre = events[0];
    EXPECT_EQ(pre.hdc, nullptr);
    ASSERT_EQ(pre.in.size(), sizeof(DOCEVENT_CREATEDCPRE));
    DOCEVENT_CREATEDCPRE info;
    std::memcpy(&info, pre.in.data(), sizeof info);
    EXPECT_EQ(device, kPrinter);
    EXPECT_EQ(driver, u"Qova GDI Driver");
    EXPECT_EQ(info.pdm, nullptr);
    EXPECT_FALSE(info.bIC);
    // The room for the answer is one DEVMODEW pointer, the size a user interface needs to hand
    // back a devmode of its own.
    EXPECT_EQ(pre.cbOut, sizeof(DEVMODEW*));
    EXPECT_EQ(events[1].hdc, dc); // CREATEDCPOST
    LONG id;
    // Index 3 is STARTDOCPOST, the fourth event in the order 1, 2, 5, 13, and its input is the job
    // number as a LONG.
    ASSERT_EQ(events[3].in.size(), sizeof id); // STARTDOCPOST: the job
    std::memcpy(&id, events[3].in.data(), sizeof id);
    EXPECT_EQ(id, job);
    // The loop starts at 1 because CREATEDCPRE is the only event without the DC.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i].hdc, dc) << "event " << events[i].event;
    EXPECT_NE(eventPrinter, nullptr);
}

// The ENDPAGE callback draws on the page's DC, and what it does reaches the driver before the
// driver gets the page.
TEST_F(Printer, EndPageEventDrawsOnThePageBeforeTheDriverGetsIt) {
    // As a watermark is drawn: escapes and saved state on the page's DC.
    char mode[4] = {1, 0, 0, 0}, previous[4] = {};
    act[DOCUMENTEVENT_ENDPAGE] = [&](HDC hdc) {
        int saved = SaveDC(hdc);
        EXPECT_EQ(SetMapMode(hdc, MM_TEXT), MM_TEXT);
        // The escape raises its own ESCAPE event (11) and driver Escape, nested inside ENDPAGE;
        // the fake copies the 4 input bytes back, so previous ends up equal to mode.
        EXPECT_EQ(ExtEscape(hdc, 0x1234, 4, mode, 4, previous), 4);
        // Restoring the saved state leaves the DC as the application had it once the callback
        // returns.
        EXPECT_TRUE(RestoreDC(hdc, saved));
    };
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(startDoc(dc), 0);
    // Clears after StartDoc so that the recorded sequence holds only the page's calls.
    Standin_DdiHostClearCalls(drv);
    events.clear();
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    // Escape comes after event 7 and before SendPage, which shows that the driver gets the page
    // only after the callback has drawn on it.
    EXPECT_EQ(sequence(),
              (Seq{"event 6", "StartPage", "event 7", "event 11", "Escape", "SendPage"}));
    EXPECT_EQ(std::memcmp(previous, mode, 4), 0);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
}

// Each case refuses one event with DOCUMENTEVENT_FAILURE and expects the call it announces to fail
// with ERROR_CANCELLED, to stop where the case says, and to work when asked again.
TEST_F(Printer, EventThatFailsStopsWhatItAnnounces) {
    // These are static so that the lambdas without captures, which turn into plain function
    // pointers for Case::call, can still use them.
    static char buf[4];
    static DEVMODEW dm = landscape();
    struct Case {
        INT event;
        int ready;         // document steps before: 0 none, 1 in a document, 2 in a page,
                           // 3 after the page
        int (*call)(HDC);  // the call the event announces
        int refusedAnswer; // what it answers when refused
        bool again;        // asked again, it goes through (answers > 0)
        Seq expected;      // from the call on
    };
    const Case cases[] = {
        {DOCUMENTEVENT_STARTDOCPRE,
         0,
         [](HDC dc) { return startDoc(dc); },
         SP_ERROR,
         true,
         {"event 5"}},
        {DOCUMENTEVENT_STARTDOCPOST,
         0,
         [](HDC dc) { return startDoc(dc); },
         SP_ERROR,
         true,
         {"event 5", "StartDoc", "event 13", "event 9", "EndDoc"}},
        {DOCUMENTEVENT_STARTPAGE, 1, StartPage, SP_ERROR, true, {"event 6"}},
        {DOCUMENTEVENT_ENDPAGE, 2, EndPage, SP_ERROR, true, {"event 7"}},
        {DOCUMENTEVENT_ENDDOCPRE, 3, EndDoc, SP_ERROR, true, {"event 8"}},
        {DOCUMENTEVENT_ESCAPE,
         0,
         [](HDC dc) { return ExtEscape(dc, 0x1234, 4, buf, 4, buf); },
         -1,
         true,
         {"event 11"}},
        {DOCUMENTEVENT_RESETDCPRE,
         0,
         [](HDC dc) { return ResetDCW(dc, &dm) ? 1 : 0; },
         0,
         false,
         {"event 3"}},
    };
    // Each case gets a fresh DC, so a refusal in one case cannot change the next.
    for (const Case& c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event));
        HDC dc = printerDC();
        ASSERT_NE(dc, nullptr);
        // Brings the DC to the state the case needs: a document, an open page, or a page already
        // ended.
        if (c.ready >= 1) {
            ASSERT_GT(startDoc(dc), 0);
        }
        if (c.ready >= 2) {
            ASSERT_EQ(StartPage(dc), 1);
        }
        if (c.ready >= 3) {
            ASSERT_EQ(EndPage(dc), 1);
        }
        // Clears both logs after the setup, so that sequence() and events cover only the refused
        // call.
        Standin_DdiHostClearCalls(drv);
        events.clear();
        // Only the case's event is refused; every other event is answered as usual.
        answers[c.event] = DOCUMENTEVENT_FAILURE;
        // Resetting the error first shows that the refused call set ERROR_CANCELLED itself.
        SetLastError(0);
        EXPECT_EQ(c.call(dc), c.refusedAnswer);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANCELLED);
        EXPECT_EQ(sequence(), c.expected);
        // 4960 is the portrait width of the default devmode; 7000 here would mean the refused
        // landscape reset had been applied.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4960); // a refused reset keeps the old PDEV
        // With the refusal removed, the second call is answered normally.
        answers.clear();
        // Nothing was left half done.
        if (c.again) {
            // If the refused call succeeds on a second try, the refusal left nothing half done;
            // for example, after a refused StartPage a page can still be started.
            EXPECT_GT(c.call(dc), 0);
        }
        events.clear();
        EXPECT_TRUE(DeleteDC(dc));
    }
}

// With CREATEDCPRE refused, only event 1 is recorded: EnablePDEV is never called and no DC is
// made.
TEST_F(Printer, CreateDcEventFailureMakesNoDcAndTheDriverIsNotAsked) {
    answers[DOCUMENTEVENT_CREATEDCPRE] = DOCUMENTEVENT_FAILURE;
    Standin_DdiHostClearCalls(drv);
    EXPECT_EQ(printerDC(), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANCELLED);
    EXPECT_EQ(sequence(), (Seq{"event 1"}));
}

// set("failEnablePdev", 1) makes the driver's EnablePDEV fail; CREATEDCPOST (2) still follows it,
// with a null DC.
TEST_F(Printer, FailedDcStillTellsTheUserInterfaceWithoutADc) {
    set("failEnablePdev", 1);
    Standin_DdiHostClearCalls(drv);
    EXPECT_EQ(printerDC(), nullptr);
    EXPECT_EQ(sequence(), (Seq{"event 1", "EnablePDEV", "event 2"}));
    EXPECT_EQ(events.back().hdc, nullptr);
}

TEST_F(Printer, UserInterfaceMayReplaceTheDevmode) {
    // The library answers CREATEDCPRE and RESETDCPRE with a DEVMODE of its
    // own, and gets it back with the POST events.
    static DEVMODEW mine = landscape();
    DEVMODEW* handedBack = nullptr;
    // Writes the address of mine into the event's output, which has room for exactly one pointer
    // (see cbOut in the first test).
    auto replace = [](HDC) {
        auto& e = current->events.back();
        DEVMODEW* p = &mine;
        std::memcpy(e.out, &p, sizeof p);
    };
    act[DOCUMENTEVENT_CREATEDCPRE] = replace;
    SHORT given = 0; // the orientation of the DEVMODE RESETDCPRE was given
    act[DOCUMENTEVENT_RESETDCPRE] = [&](HDC hdc) {
        DEVMODEW* dm;
        // The RESETDCPRE input holds a pointer to the devmode the application passed to ResetDCW.
        std::memcpy(&dm, current->events.back().in.data(), sizeof dm);
        given = dm->dmOrientation;
        replace(hdc);
    };
    // CREATEDCPOST brings back the devmode pointer that the CREATEDCPRE callback answered.
    act[DOCUMENTEVENT_CREATEDCPOST] = [&](HDC) {
        std::memcpy(&handedBack, current->events.back().in.data(), sizeof handedBack);
    };
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(handedBack, &mine);
    // 7000 is the landscape width, so the driver was given the library's devmode instead of the
    // default.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7000);

    // The application asks for landscape again, the library for portrait.
    DEVMODEW asked = landscape();
    // Orientation 1 is portrait and 2 is landscape: the event is given the application's landscape
    // devmode (given == 2), but the library's portrait one wins (width 4960).
    mine.dmOrientation = 1;
    EXPECT_EQ(ResetDCW(dc, &asked), dc);
    EXPECT_EQ(given, 2);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4960);
    EXPECT_EQ(events.back().event, DOCUMENTEVENT_RESETDCPOST);
    DeleteDC(dc);
}

TEST_F(Printer, ResetDcBetweenPagesRunsTheDriversResetInOrder) {
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(startDoc(dc), 0);
    ASSERT_EQ(StartPage(dc), 1);
    DEVMODEW dm = landscape();
    // This reset comes inside a page, so it answers null and changes nothing; the reset that works
    // comes after EndPage.
    EXPECT_EQ(ResetDCW(dc, &dm), nullptr); // not inside a page
    ASSERT_EQ(EndPage(dc), 1);
    Standin_DdiHostClearCalls(drv);
    events.clear();
    // The state set before the reset stays.
    SetROP2(dc, R2_MASKPEN);
    EXPECT_EQ(ResetDCW(dc, &dm), dc);
    // Inside an open document the new PDEV and surface are enabled and handed the old state with
    // ResetPDEV before the old ones are disabled, and the document is restarted on the new PDEV,
    // all between RESETDCPRE (3) and RESETDCPOST (4).
    EXPECT_EQ(sequence(),
              (Seq{"event 3", "EnablePDEV", "CompletePDEV", "EnableSurface", "ResetPDEV",
                   "DisableSurface", "DisablePDEV", "StartDoc", "event 4"}));
    // The landscape width shows the new devmode took effect, while the raster op set before the
    // reset is kept.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7000);
    EXPECT_EQ(GetROP2(dc), R2_MASKPEN);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
}

TEST_F(Printer, WithoutDocumentEventsTheUserInterfaceIsSkipped) {
    // A library without the export (the fake driver), a file that does not
    // exist, and no user-interface file at all.
    install(u"No Events", u"Qova GDI Driver 2", qt::fakeDriver());
    install(u"Missing UI", u"Qova GDI Driver 3", u"C:\\nowhere\\missing.dll");
    install(u"No UI", u"Qova GDI Driver 4", u"");
    // The three printers have no usable event export, an interface file that does not exist, and
    // no interface file at all; each one should still print.
    for (const char16_t* p : {u"No Events", u"Missing UI", u"No UI"}) {
        SCOPED_TRACE(qt::U8(p));
        Standin_DdiHostClearCalls(drv);
        events.clear();
        HDC dc = printerDC(nullptr, p);
        ASSERT_NE(dc, nullptr);
        ASSERT_GT(startDoc(dc), 0);
        ASSERT_EQ(StartPage(dc), 1);
        ASSERT_EQ(EndPage(dc), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        ASSERT_TRUE(DeleteDC(dc));
        // No event was recorded, and the driver saw the same calls as with events, without the
        // reset and abort steps.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(sequence(),
                  (Seq{"EnablePDEV", "CompletePDEV", "EnableSurface", "StartDoc", "StartPage",
                       "SendPage", "EndDoc", "DisableSurface", "DisablePDEV"}));
    }
}

TEST_F(Printer, EscapesPassTheSizesAsGivenAndRefuseWhatCannotBeRead) {
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    char in[6] = "ping", out[8] = {};
    events.clear();
    Standin_DdiHostClearCalls(drv);
    // The fake copies min(in, out) bytes and answers that count for 0x1234.
    EXPECT_EQ(ExtEscape(dc, 0x1234, 3, in, 8, out), 3);
    EXPECT_EQ(std::string(out), "pin");
    ASSERT_EQ(events.size(), 1u);
    DOCEVENT_ESCAPE esc;
    ASSERT_EQ(events[0].in.size(), sizeof esc);
    std::memcpy(&esc, events[0].in.data(), sizeof esc);
    EXPECT_EQ(esc.iEscape, 0x1234);
    EXPECT_EQ(esc.cjInput, 3);
    // The event is given the caller's own buffers and sizes, not copies of them.
    EXPECT_EQ(esc.pvInData, in);
    EXPECT_EQ(events[0].cbOut, 8u);
    EXPECT_EQ(events[0].out, out);
    // The fake answers 0 for any escape but 0x1234, and the event and driver call happen all the
    // same.
    EXPECT_EQ(ExtEscape(dc, 0x99, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(sequence(), (Seq{"event 11", "Escape", "event 11", "Escape"}));

    Standin_DdiHostClearCalls(drv);
    events.clear();
    // A negative input size, a null input with a size, and a null output with a size are each
    // refused with -1 before any event or driver call, so the sequence stays empty.
    EXPECT_EQ(ExtEscape(dc, 0x1234, -1, in, 8, out), -1);
    EXPECT_EQ(ExtEscape(dc, 0x1234, 4, nullptr, 8, out), -1);
    EXPECT_EQ(ExtEscape(dc, 0x1234, 4, in, 8, nullptr), -1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(sequence().empty());
    DeleteDC(dc);
}

TEST_F(Printer, CapabilitiesComeFromTheDriversGdiInfo) {
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    // The GDIINFO the host took from the driver is where the device caps below come from.
    const GDIINFO* gi = Standin_DdiHostGdiInfo(Standin_GdiHostDC(dc));
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4960);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7000);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, DRIVERVERSION), 0x400);
    EXPECT_EQ(GetDeviceCaps(dc, CLIPCAPS), CP_RECTANGLE);
    // An index GetDeviceCaps does not know answers 0.
    EXPECT_EQ(GetDeviceCaps(dc, 9999), 0);
    DeleteDC(dc);
}

// Deleting a DC with a page open aborts the document (ABORTDOC, 9, then driver EndDoc) with no
// ENDPAGE or SendPage, and the job is not marked printed.
TEST_F(Printer, DeleteDcAbortsAnOpenDocument) {
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    int job = startDoc(dc);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    Standin_DdiHostClearCalls(drv);
    events.clear();
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(sequence(), (Seq{"event 9", "EndDoc", "event 10", "DisableSurface", "DisablePDEV"}));
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult((DWORD)job, &r));
    EXPECT_FALSE(r.Status & JOB_STATUS_PRINTED);
}

// Each document call made out of order answers SP_ERROR and does not move the DC's state.
TEST_F(Printer, DocumentCallsOutOfOrderFail) {
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    // A DOCINFO too short to hold the name is not read.
    DOCINFOW shortInfo{4, u"x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(dc, &shortInfo), SP_ERROR);
    EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
    ASSERT_GT(startDoc(dc), 0);
    // A second StartDoc while a document is open is refused; so is a second StartPage while a page
    // is open.
    EXPECT_EQ(startDoc(dc), SP_ERROR);
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR); // a page is open
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
}

// The error code is only checked to be set, not checked for a particular value.
TEST_F(Printer, UnknownPrinterMakesNoDc) {
    EXPECT_EQ(printerDC(nullptr, u"No Such Printer"), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    // CreateDCW with no device name makes no DC.
    EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(GdiScreen, ScreenDcMeasuresAndPrintsNothing) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    // 271 mm follows from 1024 pixels at 96 per inch: 10.67 inches times 25.4 is 270.9.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 271);
    // The screen DC is not a printer, so document calls and ResetDC are refused there.
    EXPECT_EQ(startDoc(dc), SP_ERROR);
    EXPECT_EQ(ExtEscape(dc, 8, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
    // GetDC of a window handle that does not exist answers null.
    EXPECT_EQ(GetDC((HWND)0x1234), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // The first ReleaseDC gives the DC back, so a second release of the same handle answers 0.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0); // gone
    // The desktop window's DC is the screen's too.
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    HDC desk = GetDC(desktop);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(GetDeviceCaps(desk, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(ReleaseDC(desktop, desk), 1);
    // ReleaseDC leaves a DC it did not give out alone.
    HDC rec = Standin_GdiCreateRecordingDC(100, 100, 300, 300);
    EXPECT_EQ(ReleaseDC(nullptr, rec), 0);
    EXPECT_EQ(GetDeviceCaps(rec, HORZRES), 100);
    DeleteDC(rec);
}

TEST_F(Printer, ColourProfilesOfThePrinterAreListedInTheOrderAssociated) {
    struct Seen {
        std::vector<std::u16string> names;
        int stopAfter;
    };
    // The callback answers 7 while fewer than stopAfter names are seen and 0 after that;
    // EnumICMProfilesW answers the last value the callback gave.
    auto proc = [](LPWSTR name, LPARAM data) -> int {
        auto* seen = (Seen*)data;
        seen->names.push_back(name);
        name[0] = u'#'; // the callback's copy: the next one is unchanged
        return (int)seen->names.size() < seen->stopAfter ? 7 : 0;
    };
    HDC dc = printerDC();
    ASSERT_NE(dc, nullptr);
    Seen none{{}, 9};
    // With no profile associated, the callback is never called and the answer is -1.
    EXPECT_EQ(EnumICMProfilesW(dc, proc, (LPARAM)&none), -1);
    EXPECT_TRUE(none.names.empty());

    ASSERT_TRUE(Standin_AssociateColorProfile(kPrinter, u"C:\\WINDOWS\\system32\\a.icm"));
    ASSERT_TRUE(Standin_AssociateColorProfile(kPrinter, u"C:\\WINDOWS\\system32\\b.icm"));
    // Associating a profile with a printer that is not installed fails.
    EXPECT_FALSE(Standin_AssociateColorProfile(u"No Such Printer", u"c.icm"));
    Seen all{{}, 9};
    EXPECT_EQ(EnumICMProfilesW(dc, proc, (LPARAM)&all), 7);
    EXPECT_EQ(all.names, (std::vector<std::u16string>{u"C:\\WINDOWS\\system32\\a.icm",
                                                      u"C:\\WINDOWS\\system32\\b.icm"}));
    Seen first{{}, 1};
    // With stopAfter 1, the first callback answers 0, which ends the listing after one name.
    EXPECT_EQ(EnumICMProfilesW(dc, proc, (LPARAM)&first), 0);
    EXPECT_EQ(first.names.size(), 1u);
    DeleteDC(dc);

    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A display DC answers 0.
    EXPECT_EQ(EnumICMProfilesW(screen, proc, (LPARAM)&all), 0);
    DeleteDC(screen);
}
