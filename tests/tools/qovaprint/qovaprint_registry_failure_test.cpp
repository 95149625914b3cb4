// A registry that stops taking writes at any point of a run that changes the
// printer's data and a user size: the data and the size's form are each as
// before or as after, never a mix, the data never names a size its form does
// not hold yet, and a run that did not store them fails with the store's
// reason.
#include "qovaprint_run.h"

#include "common/cmn_platform.h"
#include "common/pd_printerdata.h"
#include "wide_text.h"
#include "standin/advapi32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Stored {
    std::vector<BYTE> data;         // the printer-data block as readers take it
    std::vector<std::string> forms; // every form: name, size and area
};

Stored stored(const qt::QovaprintRun& q) {
    Standin_SetSystemRoot(q.root().c_str());
    Stored s;
    HANDLE p = nullptr;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW((LPWSTR)u"Qova XL", &p, &use)) return s;
    DWORD length = 0;
    void* blob = nullptr;
    if (jvGetPrinterDataFromRegistry(p, &length, PD_REG_PRINTERDATA, &blob, PD_READ_ALLOC, 0)) {
        s.data.assign((BYTE*)blob, (BYTE*)blob + length);
        cmn_Free(blob);
    }
    DWORD needed = 0, count = 0;
    EnumFormsW(p, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    if (EnumFormsW(p, 1, buf.data(), needed, &needed, &count))
        for (DWORD i = 0; i < count; ++i) {
            const FORM_INFO_1W& f = ((const FORM_INFO_1W*)buf.data())[i];
            const RECTL& a = f.ImageableArea;
            s.forms.push_back(qinst::toUtf8(f.pName) + " " + std::to_string(f.Size.cx) + "x" +
                              std::to_string(f.Size.cy) + " " + std::to_string(a.left) + "," +
                              std::to_string(a.top) + "," + std::to_string(a.right) + "," +
                              std::to_string(a.bottom));
        }
    ClosePrinter(p);
    return s;
}

TEST(QovaprintRegistryFailure, PrinterDataAndTheUserSizesFormAreStoredWholeOrNotAtAll) {
    qt::QovaprintRun q;
    const std::string doc = q.input("stored settings");
    qt::Printed first = q.run({doc});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string store = q.root() + "/registry.dat";
    const std::vector<uint8_t> pristine = qt::readFile(store);
    const Stored before = stored(q);
    const std::vector<std::string> args = {"--set", "Duplex Unit=Not Installed", "--set",
                                           "1033=1000", doc};
    qt::Printed through = q.run(args);
    ASSERT_EQ(through.status, 0) << through.err;
    const Stored after = stored(q);
    ASSERT_NE(after.data, before.data);
    ASSERT_NE(after.forms, before.forms);

    for (long point = 0;; ++point) {
        SCOPED_TRACE("failing after " + std::to_string(point) + " writes");
        qt::writeFile(store, pristine);
        Standin_RegistryReload();
        Standin_FailRegistryWriteAfter(point);
        qt::Printed p = q.run(args);
        Standin_FailRegistryWriteAfter(-1);
        const Stored now = stored(q);
        EXPECT_TRUE(now.data == before.data || now.data == after.data);
        EXPECT_TRUE(now.forms == before.forms || now.forms == after.forms);
        if (now.data == after.data) {
            EXPECT_EQ(now.forms, after.forms) << "the data names a size its form lacks";
        }
        if (now.data != after.data || now.forms != after.forms) {
            EXPECT_EQ(p.status, 1);
            EXPECT_NE(p.err.find("cannot be stored (the device cannot be written (error 29))"),
                      std::string::npos)
                << p.err;
        }
        EXPECT_EQ(p.err.find("error 122"), std::string::npos) << p.err;
        if (p.status == 0) break;
        ASSERT_LT(point, 80) << "the run never got through";
    }
}

} // namespace
