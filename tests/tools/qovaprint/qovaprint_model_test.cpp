// The settings of the default model as a person uses them through qovaprint:
// every listed choice is accepted by its display name and prints, values
// outside what a setting offers are refused with what it accepts, and the
// model's constraints change conflicting settings, said on standard error and
// seen in the job.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using qt::Printed;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ListSetting {
    std::string title;
    std::vector<std::string> names; // display names of the choices
};

// The list settings of a listing that carry a display name: NAME/TITLE = V:
// v "choice", ...
std::vector<ListSetting> listSettings(const std::string& listing) {
    std::vector<ListSetting> out;
    std::istringstream in(listing);
    const std::regex line(R"(^[^/ ]+/([^=]+) = [^:]*: (.*)$)");
    const std::regex choice(R"(\*?-?[0-9]+ "([^"]*)\")");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        ListSetting s;
        s.title = m[1].str();
        const std::string choices = m[2].str();
        for (auto it = std::sregex_iterator(choices.begin(), choices.end(), choice);
             it != std::sregex_iterator(); ++it)
            s.names.push_back((*it)[1].str());
        if (!s.names.empty()) out.push_back(std::move(s));
    }
    return out;
}

const uint16_t kDuplexPageMode = 0x35;

struct QovaprintModel : ::testing::Test {
    qt::QovaprintRun q;

    xld::Dump dump;

    // The BeginPage operators of the job written last (kept in `dump`).
    std::vector<const xld::Op*> beginPages() {
        std::vector<const xld::Op*> pages;
        dump = q.job(xld::Mode::Job);
        EXPECT_TRUE(dump.ok()) << (dump.errors.empty() ? "" : dump.errors[0].message);
        for (const xld::Op& op : dump.ops)
            if (op.name() == "BeginPage") pages.push_back(&op);
        return pages;
    }
};

TEST_F(QovaprintModel, EveryListedChoiceIsAcceptedByItsNameAndPrints) {
    Printed list = q.run({"--list-settings"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<ListSetting> settings = listSettings(list.out);
    ASSERT_GT(settings.size(), 60u) << list.out;

    // Choice k of every setting that has one, all in one listing of the job.
    size_t most = 0;
    for (const ListSetting& s : settings)
        most = std::max(most, s.names.size());
    for (size_t k = 0; k < most; ++k) {
        std::vector<std::string> args{"--show-settings"};
        for (const ListSetting& s : settings)
            if (k < s.names.size()) args.insert(args.end(), {"--set", s.title + "=" + s.names[k]});
        Printed p = q.run(args);
        ASSERT_EQ(p.status, 0) << "choice " << k << ": " << p.err;
    }

    // One small job for each setting, with its last choice, given in another
    // case than listed.
    const std::string input = q.input("x");
    const bool render = !qt::interpreter().empty();
    for (const ListSetting& s : settings) {
        std::string title = s.title, choice = s.names.back();
        for (char& c : title)
            c = (char)std::tolower((unsigned char)c);
        for (char& c : choice)
            c = (char)std::toupper((unsigned char)c);
        Printed p = q.run({"--set", title + "=" + choice, input});
        ASSERT_EQ(p.status, 0) << s.title << "=" << s.names.back() << ": " << p.err;
        if (!render) continue;
        qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + ".page", 20);
        EXPECT_TRUE(out.clean()) << s.title << "=" << s.names.back() << ": " << out.said;
    }
}

TEST_F(QovaprintModel, ValuesASettingDoesNotOfferAreRefusedWithWhatItAccepts) {
    const std::string input = q.input("text");
    const std::pair<std::string, std::string> cases[] = {
        {"dmCopies=1000", "dmCopies accepts 1 to 999"},
        {"dmCopies=0", "dmCopies accepts 1 to 999"},
        {"Zoom=500", "Zoom accepts 25 to 400 %"},
        {"watermark angle=-181", "watermark angle accepts -180 to 180 degrees"},
        {"dmDuplex=7", "dmDuplex accepts 1 \"Off\", 2 \"Long Edge\", 3 \"Short Edge\""},
        {"Layout=Sideways", "unknown choice \"Sideways\" for field Layout"},
        {"No Such Setting=1", "unknown setting No Such Setting"},
        {"Brightness=51", "Brightness accepts -50 to 50 steps"},
    };
    for (const auto& [set, message] : cases) {
        Printed p = q.run({"--set", set, input});
        EXPECT_EQ(p.status, 2) << set;
        const bool refused = has(message, " accepts ");
        EXPECT_TRUE(has(p.err, "qovaprint: " + (refused ? set + " is refused: " : "") + message))
            << p.err;
        EXPECT_FALSE(fs::exists(q.output())) << set;
    }
}

TEST_F(QovaprintModel, ConflictingSettingsAreResolvedAndSaid) {
    const std::string input = q.input("one\ftwo\fthree\ffour");
    // Booklets print on both sides: duplex is switched on.
    Printed p = q.run({"--set", "Layout=Booklet", input});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err,
                    "qovaprint: dmDuplex: Off changed to Long Edge: Booklets are printed on both "
                    "sides.\n"))
        << p.err;
    EXPECT_TRUE(has(p.err, "(4 pages on 1 sheet, 1 copy,")) << p.err;
    auto pages = beginPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0]->find(kDuplexPageMode), nullptr);

    // No duplex from the bypass tray: the duplex choice gives way.
    p = q.run({"--set", "dmDuplex=long edge", "--set", "Paper Source=Bypass Tray", "--set",
               "dmCopies=2", input});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: dmDuplex: Long Edge changed to Off: Both sides cannot be "
                           "printed from the bypass tray or on transparencies.\n"))
        << p.err;
    EXPECT_TRUE(has(p.err, "(4 pages on 4 sheets, 2 copies,")) << p.err;
    for (const xld::Op* page : beginPages())
        EXPECT_EQ(page->find(kDuplexPageMode), nullptr);

    // The printer's data: without the duplex unit there is no duplex. A
    // listing takes it into its checks and stores nothing; a job stores it
    // with the printer, as its sheet would.
    p = q.run(
        {"--show-settings", "--set", "Duplex Unit=Not Installed", "--set", "dmDuplex=Long Edge"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "dmDuplex: Long Edge changed to Off")) << p.err;
    EXPECT_TRUE(has(p.out, "dmDuplex/Duplex = 1: ")) << p.out;
    p = q.run({"--show-settings"});
    EXPECT_TRUE(has(p.out, "775/Duplex Unit = 1: ")) << p.out;
    p = q.run({"--set", "Duplex Unit=Not Installed", "--set", "dmDuplex=Long Edge", input});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: dmDuplex: Long Edge changed to Off: The duplex unit is not "
                           "installed.\n"))
        << p.err;
    p = q.run({"--show-settings"});
    EXPECT_TRUE(has(p.out, "775/Duplex Unit = 0: *0 \"Not Installed\", 1 \"Installed\"\n"))
        << p.out;
}

TEST_F(QovaprintModel, UserDefinedAndCustomSizesPrintByTheirOwnNames) {
    const std::string input = q.input("text");
    auto mediaSize = [&](std::vector<float>& out) {
        auto pages = beginPages();
        ASSERT_FALSE(pages.empty());
        const xld::Attr* custom = pages[0]->find(0x2F);
        ASSERT_NE(custom, nullptr);
        out = {(float)custom->value.at(0), (float)custom->value.at(1)};
    };
    std::vector<float> size;
    // User size 1 takes the width and length the printer's data is given.
    Printed p = q.run(
        {"--set", "1033=1500", "--set", "1038=2000", "--set", "Paper Size=User Size 1", input});
    ASSERT_EQ(p.status, 0) << p.err;
    // The automatic tray takes no user-defined size.
    EXPECT_TRUE(has(p.err, "qovaprint: 264: Automatically Select changed to Bypass Tray: "
                           "User-defined sizes are fed from the bypass tray.\n"))
        << p.err;
    mediaSize(size);
    EXPECT_NEAR(size[0], 150, 0.05);
    EXPECT_NEAR(size[1], 200, 0.05);
    p = q.run({"--show-settings", "--set", "dmPaperSize=user size 1"});
    EXPECT_TRUE(has(p.out, "dmFormName/Form Name = \"User Size 1\"")) << p.out;
    EXPECT_TRUE(has(p.out, "dmPaperWidth/Paper Width = 1500\n")) << p.out;
    // A size the printer cannot take gives way to the model's paper.
    p = q.run({"--set", "1033=500", "--set", "Paper Size=User Size 1", input});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: dmPaperSize: User Size 1 changed to A4: The "
                           "user-defined size is outside the sizes the printer takes.\n"))
        << p.err;
    EXPECT_FALSE(has(p.err, "Bypass Tray")) << "a refused choice changes nothing else";
    auto pages = beginPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0]->find(0x2F), nullptr);
    ASSERT_NE(pages[0]->find(0x25), nullptr);
    EXPECT_EQ(pages[0]->find(0x25)->value.at(0), 2) << "A4";

    // A width and length of no form are the model's custom paper, not the
    // default paper; a size that has a form takes its name.
    for (const char* paperSize : {"", "dmPaperSize=256"}) {
        std::vector<std::string> args{"--show-settings", "--set", "dmPaperWidth=1600", "--set",
                                      "dmPaperLength=2000"};
        if (*paperSize) args.insert(args.end(), {"--set", paperSize});
        p = q.run(args);
        EXPECT_TRUE(has(p.out, "dmFormName/Form Name = \"Custom\"")) << paperSize << p.out;
        EXPECT_TRUE(has(p.out, "dmPaperSize/Paper Size = 256: ")) << paperSize << p.out;
    }
    p = q.run({"--show-settings", "--set", "dmPaperWidth=2970", "--set", "dmPaperLength=4200"});
    EXPECT_TRUE(has(p.out, "dmFormName/Form Name = \"A3\"")) << p.out;
}

TEST_F(QovaprintModel, APrinterThatIsNotInstalledIsNamedWithTheInstalledOnes) {
    const std::string input = q.input("text");
    Printed p = q.run({"--printer", "Other", input});
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(has(p.err, "qovaprint: the printer \"Other\" is not installed; no printer is "
                           "installed\n"))
        << p.err;
    // The default printer's name installs it on first use; then it is named.
    p = q.run({"--printer", "Qova XL", "--list-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    p = q.run({"--printer", "Other", "--show-settings"});
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(has(p.err, "is not installed; the installed printer is \"Qova XL\"\n")) << p.err;
    EXPECT_FALSE(fs::exists(q.output()));
}

} // namespace
