// GDI over the fake graphics driver: a printer whose driver is the fake and
// whose user interface is the fake one (or another library), DCs made on it
// through CreateDCW, and the document events merged into the DDI host's log
// in the order they came.
#pragma once

#include "ddi_host_fixture.h"
#include "fakes/fake_ui.h"

#include "standin/gdi32.h"
#include "win/gdi32.h"
#include "standin/winspool.h"
#include "win/winspool.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qt {

inline std::u16string fakeUi() {
    return W(buildDir() + "/lib/libqova_fake_ui.so");
}

struct GdiPrinter : DdiHost {
    static constexpr const char16_t* kPrinter = u"Qova GDI Printer";

    struct Event {
        INT event;
        HDC hdc;
        size_t ddiCalls; // calls the driver had received when the event came
        std::vector<BYTE> in;
        ULONG cbOut;
        PVOID out;
    };
    static inline GdiPrinter* current = nullptr;
    std::vector<Event> events;
    std::map<INT, INT> answers;                  // events answered other than success
    std::map<INT, std::function<void(HDC)>> act; // what the library does at an event
    HANDLE eventPrinter = nullptr;

    HMODULE ui = nullptr;
    FAKE_UI_SET_HANDLER setHandler = nullptr;

    void SetUp() override {
        DdiHost::SetUp();
        ui = LoadLibraryW(fakeUi().c_str());
        ASSERT_NE(ui, nullptr);
        setHandler = reinterpret_cast<FAKE_UI_SET_HANDLER>(
            reinterpret_cast<void*>(GetProcAddress(ui, "FakeUi_SetHandler")));
        ASSERT_TRUE(setHandler);
        current = this;
        setHandler(&handler);
        load();
        install(kPrinter, u"Qova GDI Driver", fakeUi());
    }
    void TearDown() override {
        if (setHandler) setHandler(nullptr);
        current = nullptr;
        if (ui) FreeLibrary(ui);
        DdiHost::TearDown();
    }

    // A printer on the fake driver with `configFile` as its user interface
    // (empty: none).
    void install(const std::u16string& printer, const std::u16string& driverName,
                 const std::u16string& configFile) {
        std::u16string data = W(fx.model().mainName), driver = fakeDriver();
        STANDIN_PRINTER_SETUP s{};
        s.pPrinterName = printer.c_str();
        s.pDriverName = driverName.c_str();
        s.pDataFile = data.c_str();
        s.pDriverPath = driver.c_str();
        s.pConfigFile = configFile.empty() ? nullptr : configFile.c_str();
        s.pPortName = u"LPT1:";
        ASSERT_TRUE(Standin_AddPrinterEx(&s));
    }

    HDC printerDC(const DEVMODEW* dm = nullptr, const char16_t* printer = kPrinter) {
        return CreateDCW(u"WINSPOOL", printer, nullptr, dm);
    }

    static INT handler(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in, ULONG cbOut,
                       PVOID out) {
        GdiPrinter* t = current;
        Event e{event, hdc, t->calls().size(), {}, cbOut, out};
        if (in) e.in.assign((BYTE*)in, (BYTE*)in + cbIn);
        t->events.push_back(e);
        t->eventPrinter = printer;
        if (auto it = t->act.find(event); it != t->act.end()) it->second(hdc);
        auto a = t->answers.find(event);
        return a == t->answers.end() ? DOCUMENTEVENT_SUCCESS : a->second;
    }

    // The driver's calls by name and the events as "event N", in the order
    // they happened.
    std::vector<std::string> sequence() {
        static const std::map<ULONG, const char*> names = {
            {STANDIN_DDI_ENABLE_DRIVER, "EnableDriver"},
            {INDEX_DrvEnablePDEV, "EnablePDEV"},
            {INDEX_DrvCompletePDEV, "CompletePDEV"},
            {INDEX_DrvDisablePDEV, "DisablePDEV"},
            {INDEX_DrvEnableSurface, "EnableSurface"},
            {INDEX_DrvDisableSurface, "DisableSurface"},
            {INDEX_DrvResetPDEV, "ResetPDEV"},
            {INDEX_DrvStartDoc, "StartDoc"},
            {INDEX_DrvStartPage, "StartPage"},
            {INDEX_DrvSendPage, "SendPage"},
            {INDEX_DrvEndDoc, "EndDoc"},
            {INDEX_DrvEscape, "Escape"}};
        std::vector<STANDIN_DDI_CALL> log = calls();
        std::vector<std::string> out;
        size_t e = 0;
        for (size_t i = 0; i <= log.size(); ++i) {
            for (; e < events.size() && events[e].ddiCalls == i; ++e)
                out.push_back("event " + std::to_string(events[e].event));
            if (i < log.size()) {
                auto n = names.find(log[i].iFunc);
                out.push_back(n == names.end() ? std::to_string(log[i].iFunc) : n->second);
            }
        }
        return out;
    }
};

} // namespace qt
