// A printer installed on a model (the default one unless a test edits it),
// its device-data handle and the default records built for it, with checks
// that nothing a test ran leaked.
#pragma once

#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"
#include "common/movemem.h"
#include "standin/kernel32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace cx {

inline nlohmann::json defaultModel() {
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    return nlohmann::json::parse(in);
}

inline std::string text(const WCHAR* w) {
    return w ? qt::U8(w) : std::string("(null)");
}

inline std::u16string wide(const std::string& s) {
    return qt::W(s);
}

class PrinterTest : public ::testing::Test {
  protected:
    // Tests that need another model call this before anything else.
    void install(const nlohmann::json& model) {
        machine = std::make_unique<qt::PrinterFixture>(model.dump());
        printer = machine->open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer, nullptr);
        WORD error = 0;
        h = cddd_Open(printer, &error);
        ASSERT_NE(h, nullptr) << "error " << error;
        cMoveMemGetCounters(&moveable, &locks);
        global = Standin_GlobalLiveBlocks();
    }
    void SetUp() override { install(defaultModel()); }
    void TearDown() override {
        long m = 0, l = 0;
        cMoveMemGetCounters(&m, &l);
        EXPECT_EQ(m, moveable) << "moveable blocks leaked";
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global blocks leaked";
        if (h) cddd_Close(h);
        if (printer) ClosePrinter(printer);
        machine.reset();
    }
    void reinstall(const nlohmann::json& model) {
        if (h) cddd_Close(h);
        if (printer) ClosePrinter(printer);
        h = nullptr;
        printer = nullptr;
        machine.reset();
        install(model);
    }

    // The default records of the installed model.
    void defaults(VrmDevmode& dm, PrinterDataBlock& pd, BOOL presets = TRUE) {
        ASSERT_EQ(cdm_SetDefaultDevmode(h, &dm, &pd, u"Qova Test Printer", presets), 1);
    }

    // Adds a form to the database directly, as another program would.
    void addRawForm(const std::u16string& name, LONG cx, LONG cy) {
        FORM_INFO_1W f{};
        f.pName = const_cast<WCHAR*>(name.c_str());
        f.Size = {cx, cy};
        f.ImageableArea = {0, 0, cx, cy};
        ASSERT_TRUE(AddFormW(printer, 1, (LPBYTE)&f)) << GetLastError();
    }

    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE printer = nullptr;
    DddHandle* h = nullptr;
    long moveable = 0, locks = 0, global = 0;
};

} // namespace cx
