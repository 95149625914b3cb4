// A fixed zoom whose percentage is left at 0 or set past its range still
// makes a page the printer prints: no SetPageScale of 0 or below reaches the
// job, and the independent interpreter prints the page.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

TEST(QovaprintZoom, AnInvalidPercentageNeverWritesAScaleOfZeroOrBelow) {
    qt::QovaprintRun q;
    const std::vector<std::vector<std::string>> runs = {
        {"--set", "262=1"},
        {"--set", "262=1", "--set", "332=65535"},
        {"--set", "262=1", "--set", "332=0"},
    };
    for (std::vector<std::string> args : runs) {
        const std::string what = args.back();
        SCOPED_TRACE(what);
        args.push_back(q.letter());
        qt::Printed p = q.run(args);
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
        if (qt::interpreter().empty()) continue;
        const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 20);
        EXPECT_TRUE(out.clean()) << out.said;
    }
}
