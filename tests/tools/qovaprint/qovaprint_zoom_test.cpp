// A fixed zoom makes a page the printer prints: no SetPageScale of 0 or below
// reaches the job, and the independent interpreter prints the page. A
// percentage outside the model's range never gets that far: qovaprint refuses
// it by name (the merge's own reset of such a value is checked with the merge).
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

TEST(QovaprintZoom, AFixedZoomWritesAPositiveScaleThePrinterPrints) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--set", "262=1", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    size_t scales = 0;
    for (const xld::Op& op : d.ops) {
        if (op.name() != "SetPageScale") continue;
        const xld::Attr* scale = op.find(0x2B); // PageScale
        ASSERT_NE(scale, nullptr);
        EXPECT_GT(scale->value.at(0), 0);
        EXPECT_GT(scale->value.at(1), 0);
        scales++;
    }
    EXPECT_GT(scales, 0u);
    if (qt::interpreter().empty()) return;
    const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 20);
    EXPECT_TRUE(out.clean()) << out.said;
}

TEST(QovaprintZoom, APercentageOutsideItsRangeIsRefusedByName) {
    for (const char* value : {"332=0", "332=65535"}) {
        SCOPED_TRACE(value);
        qt::QovaprintRun q;
        qt::Printed p = q.run({"--set", "262=1", "--set", value, q.letter()});
        EXPECT_EQ(p.status, 2) << p.err;
        EXPECT_NE(p.err.find("332 accepts"), std::string::npos) << p.err;
    }
}
