// The DDI host over the fake graphics driver: a printer to make DCs on, the
// fake's switches, and the host's call log read back.
#pragma once

#include "fakes/fake_ddi.h"
#include "printer_fixture.h"

#include "standin/ddihost.h"
#include "win/kernel32.h"
#include "standin/winspool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qt {

inline std::u16string fakeDriver() {
    return W(buildDir() + "/lib/libqova_fake_ddi.so");
}

// What the driver wrote into a job's spooled data.
inline std::string spooled(DWORD job) {
    DWORD needed = 0;
    Standin_GetJobData(job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
    std::string s(needed, '\0');
    EXPECT_TRUE(Standin_GetJobData(job, STANDIN_JOB_SPOOLED, (LPBYTE)s.data(), needed, &needed));
    return s;
}

// An application's DEVMODE asking for landscape, which the fake shows in
// its surface's size.
inline DEVMODEW landscape() {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = 0x1;
    dm.dmOrientation = 2;
    return dm;
}

struct DdiHost : ::testing::Test {
    PrinterFixture fx;
    HMODULE fake = nullptr;
    FAKE_SET set = nullptr;
    FAKE_RESET reset = nullptr;
    FAKE_DRAW_CALLS drawCalls = nullptr;
    STANDIN_DDI_DRIVER* drv = nullptr;
    long surfaces = Standin_EngLiveSurfaces(), palettes = Standin_EngLivePalettes();

    void SetUp() override {
        Standin_DdiHostRecordCalls(TRUE);
        // The test's own reference keeps the fake's switches across loads.
        fake = LoadLibraryW(fakeDriver().c_str());
        ASSERT_NE(fake, nullptr);
        set = reinterpret_cast<FAKE_SET>(reinterpret_cast<void*>(GetProcAddress(fake, "Fake_Set")));
        reset = reinterpret_cast<FAKE_RESET>(
            reinterpret_cast<void*>(GetProcAddress(fake, "Fake_Reset")));
        drawCalls = reinterpret_cast<FAKE_DRAW_CALLS>(
            reinterpret_cast<void*>(GetProcAddress(fake, "Fake_DrawCalls")));
        ASSERT_TRUE(set && reset && drawCalls);
    }
    void TearDown() override {
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
        reset();
        FreeLibrary(fake);
        Standin_DdiHostRecordCalls(FALSE);
        EXPECT_EQ(Standin_EngLiveSurfaces(), surfaces);
        EXPECT_EQ(Standin_EngLivePalettes(), palettes);
    }
    STANDIN_DDI_DRIVER* load() {
        drv = Standin_DdiHostLoadDriver(fakeDriver().c_str(), 0, 0);
        EXPECT_NE(drv, nullptr);
        return drv;
    }
    STANDIN_DDI_DC* createDC(const DEVMODEW* dm = nullptr) {
        return Standin_DdiHostCreateDC(drv, fx.printerName().c_str(), dm);
    }
    std::vector<STANDIN_DDI_CALL> calls() {
        std::vector<STANDIN_DDI_CALL> v(Standin_DdiHostCalls(drv, nullptr, 0));
        Standin_DdiHostCalls(drv, v.data(), (ULONG)v.size());
        return v;
    }
    std::vector<ULONG> order() {
        std::vector<ULONG> v;
        for (auto& c : calls())
            v.push_back(c.iFunc);
        return v;
    }
    // What the fake received, oldest first.
    std::vector<FakeDrawCall> received() {
        std::vector<FakeDrawCall> v(drawCalls(nullptr, 0));
        drawCalls(v.data(), (ULONG)v.size());
        return v;
    }
};

} // namespace qt
