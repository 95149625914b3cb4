// The settings qovaprint lists from the printer's device data: every option
// of the default model with its choices and default, choices given by their
// display names, and the settings of a job as it would print.
#include "printer_fixture.h"
#include "qovaprint_run.h"
#include "qp_choices.h"
#include "qp_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using qt::Printed;

// The lines of a listing by the name --set accepts (the part before "/" or
// " = ").
std::map<std::string, std::string> byName(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines[line.substr(0, line.find_first_of("/ "))] = line;
    return lines;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

struct QovaprintList : ::testing::Test {
    qt::QovaprintRun q;
};

TEST_F(QovaprintList, EveryOptionOfTheModelIsListedWithItsChoicesAndDefault) {
    Printed p = q.run({"--list-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "installed the printer \"Qova XL\"")) << p.err;
    EXPECT_FALSE(fs::exists(q.output()));
    auto lines = byName(p.out);

    std::ifstream file(qt::sourceDir() + "/models/default.json");
    const nlohmann::json model = nlohmann::json::parse(file);
    ASSERT_FALSE(model["documentOptions"].empty());
    for (const auto& option : model["documentOptions"]) {
        const DDMID id = option["id"].get<DDMID>();
        if (id >= 0x8000) continue; // a feature of the device data (font substitution), no field
        const std::string name = qp::fieldName(id);
        ASSERT_TRUE(lines.count(name)) << name;
        const std::string& line = lines[name];
        // qovaprint's own name, where the model's is shared or internal.
        const char* own = qp::settingTitle(id);
        const std::string title = own ? own : option["name"].get<std::string>();
        EXPECT_EQ(line.rfind(name + "/" + title + " = ", 0), 0u) << line;
        const int method = option["method"].get<int>();
        if (method != 1 && method != 2) continue;
        // The resolution is set through the document type, never by the job.
        if (id == 14) continue;
        const auto& items = option["items"];
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& v = items[i]["value"];
            const std::string value =
                v.is_string() ? quoted(v.get<std::string>()) : std::to_string(v.get<long>());
            const std::string choice = value + " " + quoted(items[i]["name"].get<std::string>());
            const bool isDefault = i + 1 == option["default"].get<size_t>();
            // The first choice follows ": ", the others ", ".
            const bool marked = has(line, ": *" + choice) || has(line, ", *" + choice);
            EXPECT_TRUE(has(line, choice)) << choice << " in " << line;
            EXPECT_EQ(marked, isDefault) << choice << " in " << line;
            if (isDefault) {
                EXPECT_TRUE(has(line, " = " + value + ": ")) << line;
            }
        }
    }
    // A range, a text, a setting with no choices, and fields reached by
    // number and by engine-switch name.
    EXPECT_EQ(lines["dmCopies"], "dmCopies/Copies = 1: range 1 to 999");
    EXPECT_EQ(lines["dmFormName"], "dmFormName/Form Name = \"A4\": text of up to 31 characters");
    EXPECT_EQ(lines["dmScale"], "dmScale = 100");
    // Names the field model takes from the resource strings; the document
    // type offers one choice for each preset the model installs.
    EXPECT_EQ(lines["278"], "278/Adjustment Object = 0: *0 \"Text\", 1 \"Graphics\", 2 \"Photo\"");
    EXPECT_EQ(lines["277"], "277/Document Type Preset = 0: *0, 1, 2, 3, 4");
    EXPECT_TRUE(lines.count("EXTRA_NO_XL_COMMENT"));
    EXPECT_EQ(lines["14"], "14/Resolution = 39322200: *39322200 \"600 dpi\"");
    // A rule of the field model's own sets the colour mode; its choices are
    // the device data's.
    EXPECT_EQ(lines["275"], "275/Color Mode = 0: *0 \"Automatic\", 1 \"Gray Scale\", 2 \"Color\"");
    // A range carries its unit; the printer's data and its installed options
    // follow the job's settings.
    EXPECT_EQ(lines["332"], "332/Zoom = 100: range 25 to 400 %");
    EXPECT_EQ(lines["775"], "775/Duplex Unit = 1: 0 \"Not Installed\", *1 \"Installed\"");
}

TEST_F(QovaprintList, EverySettingHasADisplayNameAndTheOtherFieldsAreListedApart) {
    Printed p = q.run({"--list-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    std::istringstream in(p.out);
    bool apart = false;
    size_t named = 0, others = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == qp::kApartHeading) {
            EXPECT_FALSE(apart) << "one heading";
            apart = true;
            continue;
        }
        const std::string field = line.substr(0, line.find(" = "));
        EXPECT_EQ(field.find('/') == std::string::npos, apart) << line;
        EXPECT_FALSE(has(line, "QVXLDT")) << line;
        EXPECT_FALSE(has(line, "text of up to 0 characters")) << line;
        ++(apart ? others : named);
    }
    EXPECT_TRUE(apart) << p.out;
    EXPECT_GT(named, 100u);
    EXPECT_GT(others, 0u);
    const auto lines = byName(p.out);
    EXPECT_EQ(lines.at("1043"),
              "1043/User Defined Size 1 Name = \"User Size 1\": text of up to 14 characters");
    EXPECT_EQ(lines.at("333"), "333/Document Type = 0: *0 \"Standard\"");
    EXPECT_EQ(lines.at("369"), "369 = 0");
    EXPECT_EQ(lines.at("279"), "279 = 0");
    for (const char* id : {"281", "282", "283", "284"})
        EXPECT_TRUE(has(lines.at(id), " = 0: range -50 to 50 steps")) << lines.at(id);
    EXPECT_TRUE(has(lines.at("281"), "281/Text Brightness = "));
    EXPECT_TRUE(has(lines.at("283"), "283/Photo Brightness = "));

    // Field names in any case, as --help says.
    p = q.run({"--set", "DMCOPIES=4", "--set", "dmorientation=Landscape", "--show-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.out, "\ndmCopies/Copies = 4: ")) << p.out;
    EXPECT_TRUE(has("\n" + p.out, "\ndmOrientation/Orientation = 2: ")) << p.out;
}

TEST_F(QovaprintList, AChoiceByItsNameReachesTheJob) {
    Printed shown =
        q.run({"--show-settings", "--set", "265=face UP tray", "--set", "dmOrientation=LANDSCAPE"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    auto lines = byName(shown.out);
    EXPECT_EQ(lines["265"], "265/Output Tray = 2: 1 \"Face Down Tray\", *2 \"Face Up Tray\"");
    EXPECT_EQ(lines["dmOrientation"],
              "dmOrientation/Orientation = 2: 1 \"Portrait\", *2 \"Landscape\"");
    EXPECT_FALSE(has(shown.err, "not offered")) << shown.err;

    // Printed: the duplex chosen by name is in the pages.
    Printed p = q.run({"--set", "dmDuplex=long edge", q.input("one\ftwo")});
    ASSERT_EQ(p.status, 0) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    ASSERT_TRUE(d.ok());
    const uint16_t kDuplexPageMode = 0x35;
    size_t pages = 0;
    for (const xld::Op& op : d.ops)
        if (op.name() == "BeginPage") {
            ++pages;
            EXPECT_NE(op.find(kDuplexPageMode), nullptr) << op.offset;
        }
    EXPECT_EQ(pages, 2u);
}

TEST_F(QovaprintList, AnUnknownChoiceIsBadUsageThatNamesTheChoices) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--set", "dmOrientation=Sideways", q.input("text")},
         "unknown choice \"Sideways\" for field dmOrientation; the choices are 1 \"Portrait\", "
         "2 \"Landscape\""},
        {{"--show-settings", "--set", "16=Both Edges"},
         "unknown choice \"Both Edges\" for field 16; the choices are 1 \"Off\", 2 \"Long "
         "Edge\", 3 \"Short Edge\""},
        // Only a list has choices by name.
        {{"--set", "dmCopies=many", q.input("text")}, "value many does not fit field dmCopies"},
        {{"--set", "dmScale=half", q.input("text")}, "value half does not fit field dmScale"},
    };
    for (const Case& c : cases) {
        Printed p = q.run(c.args);
        EXPECT_EQ(p.status, 2) << c.message;
        EXPECT_TRUE(has(p.err, "qovaprint: " + c.message + "\n")) << p.err;
        EXPECT_TRUE(p.out.empty()) << p.out;
        EXPECT_FALSE(fs::exists(q.output())) << c.message;
    }
}

// Names are compared without case; two choices of one name are no choice.
TEST(QovaprintChoices, ANameTwoChoicesShareIsAmbiguous) {
    std::ifstream file(qt::sourceDir() + "/models/default.json");
    nlohmann::json model = nlohmann::json::parse(file);
    for (auto& option : model["documentOptions"])
        if (option["id"] == 265) {
            option["items"][0]["name"] = "Tray";
            option["items"][1]["name"] = "TRAY";
        } else if (option["id"] == 16) {
            option["items"][2]["name"] = "Kurze Kante \u00E9";
        }
    qt::PrinterFixture printer(model.dump());
    HANDLE h = printer.open();
    ASSERT_NE(h, nullptr);
    qp::PrinterChoices choices;
    std::string error;
    ASSERT_TRUE(choices.open(h, u"", error)) << error;
    ClosePrinter(h);

    struct Case {
        const char* text;
        DWORD number; // 0: refused
        const char* message;
    } cases[] = {
        {"265=tray", 0,
         "ambiguous choice \"tray\" for field 265; the choices are 1 \"Tray\", 2 \"TRAY\""},
        {"dmDuplex=KURZE KANTE \u00C9", 3, ""},
        {"dmDuplex=Kurze", 0, "unknown choice \"Kurze\" for field dmDuplex"},
    };
    for (const Case& c : cases) {
        qp::Setting s;
        ASSERT_TRUE(qp::parseSetting(c.text, s, error)) << error;
        ASSERT_FALSE(s.choice.empty()) << c.text;
        error.clear();
        EXPECT_EQ(qp::chooseByName(choices, s, error), c.number != 0) << c.text;
        EXPECT_EQ(s.number, c.number) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(QovaprintList, ShownSettingsAreTheJobsAfterTheSettingsAndTheDriversChecks) {
    Printed p = q.run({"--show-settings", "--set", "dmCopies=3", "--set", "dmPrintQuality=1200",
                       "--set", "dmPaperSize=Letter", "--set", "dmFormName=Letter"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_FALSE(fs::exists(q.output()));
    auto lines = byName(p.out);
    EXPECT_EQ(lines["dmCopies"], "dmCopies/Copies = 3: range 1 to 999");
    EXPECT_TRUE(has(lines["dmPaperSize"], "dmPaperSize/Paper Size = 1: ")) << lines["dmPaperSize"];
    EXPECT_TRUE(has(lines["dmPaperSize"], ", *1 \"Letter\"")) << lines["dmPaperSize"];
    EXPECT_EQ(lines["dmFormName"],
              "dmFormName/Form Name = \"Letter\": text of up to 31 characters");
    // The driver's correction, named and shown.
    EXPECT_TRUE(
        has(p.err, "qovaprint: dmPrintQuality: 1200 changed to 600 by the driver's checks\n"))
        << p.err;
    EXPECT_EQ(lines["dmPrintQuality"], "dmPrintQuality = 600");

    // The defaults stay the printer's.
    Printed defaults = q.run({"--list-settings"});
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(byName(defaults.out)["dmCopies"], "dmCopies/Copies = 1: range 1 to 999");
}

} // namespace
