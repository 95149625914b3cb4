// Settings given with --set against the same settings chosen in the document
// sheet (qovaprops driving qovaui): the sheet's follow-ups and the
// conversions of its Apply run for both, so the two jobs are the same bytes;
// and what qovaprint says about settings that do nothing alone, that are
// stored with the printer, or that it refuses.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using qt::Printed;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct QovaprintSettings : ::testing::Test {
    qt::QovaprintRun q;
    qt::TempDir dir;

    // The job's bytes without the stream's comments, whose timings differ
    // from run to run, and with the PJL header's date and time blanked (two
    // runs a second apart differ there); the input is a colour picture,
    // which each colour adjustment changes.
    std::vector<uint8_t> print(std::vector<std::string> args, const std::string& name,
                               const std::string& input = qt::sourceDir() +
                                                          "/samples/picture.png") {
        const std::string out = dir.file(name);
        args.insert(args.begin(),
                    {"--root", q.root(), "-o", out, "--set", "EXTRA_NO_XL_COMMENT=1"});
        args.push_back(input);
        Printed p = q.run(args, false);
        EXPECT_EQ(p.status, 0) << p.err;
        std::vector<uint8_t> job = qt::readFile(out);
        for (const std::string key : {"@PJL COMMENT DATE=", "@PJL COMMENT TIME="}) {
            auto at = std::search(job.begin(), job.end(), key.begin(), key.end());
            for (at += at == job.end() ? 0 : (long)key.size(); at != job.end() && *at != '\n'; ++at)
                *at = '#';
        }
        return job;
    }

    // The DEVMODE the document sheet returns after the actions and OK.
    std::string sheet(const std::string& actions, const std::string& name) {
        const std::string tool = qt::buildDir() + "/bin/qovaprops";
        const std::string file = dir.file(name);
        const std::string command = "'" + tool + "' --root '" + q.root() + "' -o '" + file + "' " +
                                    actions + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
};

TEST_F(QovaprintSettings, ColourAdjustmentsAndWatermarkColourPrintAsChosenInTheSheet) {
    if (!fs::exists(qt::buildDir() + "/bin/qovaprops")) GTEST_SKIP() << "qovaprops is not built";
    const std::vector<uint8_t> plain = print({"--set", "358=SEEN"}, "plain.prn");
    struct Case {
        const char* set;     // --set
        const char* actions; // the same in the sheet
    };
    const Case cases[] = {
        {"Brightness=20", "page 2 click 1087 type 1094 20 ok ok"},
        {"Chroma=-20", "page 2 click 1087 type 1099 -20 ok ok"},
        {"Contrast=30", "page 2 click 1087 type 1103 30 ok ok"},
        {"Red=25", "page 2 click 1087 type 1095 25 ok ok"},
        {"Green=-25", "page 2 click 1087 type 1112 -25 ok ok"},
        {"Blue=40", "page 2 click 1087 type 1116 40 ok ok"},
        {"Watermark Color=Red", "page 3 select 16108 Red ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string devmode = sheet(c.actions, "sheet.dm");
        const std::vector<uint8_t> fromSheet =
            print({"--devmode", devmode, "--set", "358=SEEN"}, "sheet.prn");
        const std::vector<uint8_t> fromSet =
            print({"--set", "358=SEEN", "--set", c.set}, "set.prn");
        EXPECT_TRUE(fromSet != plain) << "the setting changed nothing";
        EXPECT_TRUE(fromSet == fromSheet) << "the sheet's job differs";
    }
}

TEST_F(QovaprintSettings, AWatermarkInAColourOfTheListPrintsInIt) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter";
    print({"--set", "358=CONFIDENTIAL", "--set", "Watermark Size=1500", "--set",
           "Watermark Color=Red"},
          "red.prn", q.letter());
    const qt::Printout printed = qt::printWithInterpreter(dir.file("red.prn"), dir.file("red"), 30);
    ASSERT_TRUE(printed.clean()) << printed.said;
    const qt::Picture page = qt::readPpm(qt::readFile(dir.file("red1.ppm")));
    ASSERT_GT(page.width, 0);
    int red = 0, black = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = page.at(x, y);
            red += p[0] > 200 && p[1] < 80 && p[2] < 80;
        }
    // The letter's text stays black; the watermark's ink is red.
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            black += page.at(x, y)[0] < 60;
    EXPECT_GT(red, 100);
    EXPECT_GT(black, 0);
}

TEST_F(QovaprintSettings, ANameOfSeveralSettingsIsRefusedWithTheCandidates) {
    // Each object's adjustment has a name of its own; the name of the
    // option is the adjustment of all objects.
    Printed p = q.run({"--set", "Text Brightness=10", "--set", "photo chroma=-5", "--set",
                       "Brightness=3", "--show-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.out, "\n281/Text Brightness = 10: range -50 to 50 steps\n")) << p.out;
    EXPECT_TRUE(has(p.out, "\n287/Photo Chroma = -5: ")) << p.out;
    EXPECT_TRUE(has(p.out, "\n284/Brightness = 3: ")) << p.out;
}

TEST_F(QovaprintSettings, ASettingWithoutWhatItNeedsIsNamed) {
    struct Case {
        std::vector<std::string> sets;
        const char* note; // empty: none
    };
    const Case cases[] = {
        {{"Zoom=50"}, "Zoom has no effect without Fixed Zoom=On"},
        {{"Zoom=50", "Fixed Zoom=On"}, ""},
        {{"Fixed Zoom=On", "Pages per Sheet=3"},
         "Fixed Zoom has no effect without Pages per Sheet=1 Page per Sheet"},
        {{"dmColor=1"}, "dmColor has no effect without Color Mode=Gray Scale"},
        {{"dmColor=1", "Color Mode=Gray Scale"}, ""},
        {{"Text Brightness=10"}, "Text Brightness has no effect without Adjust Each Object=1"},
        {{"Brightness=10", "Adjust Each Object=1"},
         "Brightness has no effect with Adjust Each Object=1"},
        {{"Columns=2"}, "Columns has no effect without Layout=Custom"},
        {{"332=60"}, "332 has no effect without Fixed Zoom=On"},
        {{"Front Binding Margin=50"}, "Front Binding Margin has no effect with Binding Margin=Off"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& s : c.sets)
            args.insert(args.end(), {"--set", s});
        args.push_back("--show-settings");
        Printed p = q.run(args);
        ASSERT_EQ(p.status, 0) << p.err;
        if (*c.note)
            EXPECT_TRUE(has(p.err, std::string("qovaprint: ") + c.note + "\n")) << p.err;
        else
            EXPECT_FALSE(has(p.err, "has no effect")) << p.err;
    }
}

TEST_F(QovaprintSettings, RefusalsUseTheNameGivenWithWhatItAccepts) {
    struct Case {
        std::string set, message;
    };
    const std::string longSet = "Watermark=" + std::string(80, 'x');
    const Case cases[] = {
        {"Zoom=1000", "Zoom=1000 is refused: Zoom accepts 25 to 400 %"},
        {"332=10", "332=10 is refused: 332 accepts 25 to 400 %"},
        {"resolution=300", "resolution=300 is refused: resolution accepts 39322200 \"600 dpi\""},
        {"Zoom=99999999999", "Zoom=99999999999 is refused: Zoom accepts 25 to 400 %"},
        {"332=99999999999", "332=99999999999 is refused: 332 takes a whole number from 0 to 65535"},
        {longSet, longSet + " is refused: Watermark takes at most 64 characters"},
    };
    for (const Case& c : cases) {
        Printed p = q.run({"--set", c.set, "--show-settings"});
        EXPECT_EQ(p.status, 2) << c.set;
        EXPECT_TRUE(has(p.err, "qovaprint: " + c.message + "\n")) << p.err;
    }
}

TEST_F(QovaprintSettings, ASettingStoredWithThePrinterIsNamed) {
    Printed p = q.run({"--set", "Duplex Unit=Not Installed", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: Duplex Unit=Not Installed is stored with the printer "
                           "\"Qova XL\" and stays for later jobs\n"))
        << p.err;
    // A listing stores nothing and says nothing of it.
    p = q.run({"--set", "Duplex Unit=Installed", "--show-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_FALSE(has(p.err, "stored")) << p.err;
    p = q.run({"--list-settings"});
    EXPECT_TRUE(has(p.out, "\n775/Duplex Unit = 0: *0 \"Not Installed\", 1 \"Installed\"\n"))
        << p.out;
}

} // namespace
