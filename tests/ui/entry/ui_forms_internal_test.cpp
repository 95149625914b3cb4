// The result of adding the model's papers as spooler forms when a paper in
// the middle of the list is bad: margins that reach across the paper (made
// good), a name the spooler refuses, a record cut short (each a failure).
#include "printer_fixture.h"
#include "entry/ui_internal.h"
#include "support/ui_model.h"

#include "common/cddd.h"

#include "win/winspool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qt::bad_papers;

// What installation cannot show: the call's own result.
TEST(AddPrinterForms, ABadPaperFailsTheCall) {
    struct Case {
        Bad bad;
        BOOL result;
    } cases[] = {{None, TRUE}, {WideMargins, TRUE}, {LongName, FALSE}, {CutShort, FALSE}};
    for (const Case& c : cases) {
        qt::PrinterFixture fx(modelWithBadMiddlePaper(c.bad));
        HANDLE printer = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer, nullptr);
        WORD error = 0;
        DddHandle* ddd = cddd_Open(printer, &error);
        ASSERT_NE(ddd, nullptr) << error;
        EXPECT_EQ(AddPrinterForms(printer, ddd), c.result) << c.bad;
        cddd_Close(ddd);
        ClosePrinter(printer);
    }
}

} // namespace
