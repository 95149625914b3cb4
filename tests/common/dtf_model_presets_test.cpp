// The document-type presets the compiler writes from a model's list: the
// default model's load in their order, the first holds the built-in block
// (so a default record is the same with them as without), every other has
// settings of its own; a list the compiler cannot write is refused by entry.
#include "ddd_fixture.h"
#include "test_support.h"

#include "dddc.h"

#include "common/dtf_presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string defaultModel() {
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string narrow(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s += (char)*w;
    return s;
}

TEST(ModelPresets, TheDefaultModelsPresetsLoadAndTheFirstIsTheBuiltInBlock) {
    dddc::Output out;
    std::string error;
    ASSERT_TRUE(dddc::compile(defaultModel(), out, error)) << error;
    qt::TempDir dir;
    ASSERT_TRUE(dddc::writeFiles(out, dir.path(), error)) << error;

    DocTypeFileW records[8] = {};
    const std::u16string wdir = qt::W(dir.path());
    ASSERT_EQ(LoadDocTypeListV3((const WCHAR*)wdir.c_str(), u"QVXLDT", records, 8), 5);
    const char* names[] = {"Standard", "Text", "Photo", "Presentation", "Drawing"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(narrow(records[i].name), names[i]);
        EXPECT_NE(records[i].comment[0], 0) << names[i];
        EXPECT_EQ(records[i].graphicsKind, 1) << names[i];
    }

    // A default record built from the first preset equals one built without.
    VrmDevmode builtIn{}, fromFirst{};
    SetDefaultDTF(&builtIn, nullptr);
    SetDefaultDTF(&fromFirst, &records[0]);
    EXPECT_EQ(std::memcmp(&builtIn, &fromFirst, sizeof builtIn), 0);

    // Each other preset changes the block, and no two are alike.
    for (int i = 1; i < 5; ++i) {
        VrmDevmode dm{};
        SetDefaultDTF(&dm, &records[i]);
        EXPECT_NE(std::memcmp(&dm, &builtIn, sizeof dm), 0) << names[i];
        for (int j = 1; j < i; ++j)
            EXPECT_NE(std::memcmp(records[i].block, records[j].block, DTF_BLOCK_SIZE), 0)
                << names[i] << " and " << names[j];
    }
    // What the Photo preset names lands at its offsets; the rest is the first's.
    const DocTypeBlock* photo = reinterpret_cast<const DocTypeBlock*>(records[2].block);
    EXPECT_EQ(photo->printQuality, 2);
    EXPECT_EQ(photo->gloss, 2);
    EXPECT_EQ(photo->qci, 2);
    EXPECT_EQ(photo->resolution, 600);
    EXPECT_EQ(photo->image.dlut, 2);
    EXPECT_EQ(photo->specialColors[15][7], 7);
}

TEST(ModelPresets, AListTheCompilerCannotWriteIsRefusedByEntry) {
    const std::string option = R"(,"documentOptions":[{"id":333,"name":"%NAME%","method":2,
        "default":1,"items":[{"name":"Standard","type":6,"value":0}]}])";
    struct Case {
        const char* name;    // of option 333
        const char* presets; // the list
        const char* said;
    };
    const Case cases[] = {
        {"QVXLDT", R"([{"name":"A","settings":{"sparkle":1}}])",
         "documentTypes[0].settings.sparkle: no such document-type setting"},
        {"QVXLDT", R"([{"name":"A","settings":{"gloss":70000}}])",
         "documentTypes[0].settings.gloss: 70000 is outside 0..65535"},
        {"QVXLDT", R"([{"name":"A","settings":{"text":{"tint":1}}}])",
         "documentTypes[0].settings.text.tint: no such setting of an object record"},
        {"QVXLDT", R"([{"comment":"no name"}])", "documentTypes[0]: needs \"name\""},
        {"QVXLDT", R"([{"name":"A name of more than thirty-two characters"}])",
         "documentTypes[0].name: longer than 32 characters"},
        {"QVXLDT", R"([{"name":"A","picture":17}])", "documentTypes[0].picture: 17 is outside"},
        {"QVXLDT", R"([])", "documentTypes: a list of 1 to 99 presets"},
        {"QV.LDT", R"([{"name":"A"}])", "option 333 must be named by six letters or digits"},
        {"QVXLD", R"([{"name":"A"}])", "option 333 must be named by six letters or digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::string opt = option;
        opt.replace(opt.find("%NAME%"), 6, c.name);
        const std::string model =
            qt::minimalModel("QOVA DEVICE DATA:1.0.7", opt + R"(,"documentTypes":)" + c.presets);
        dddc::Output out;
        std::string error;
        EXPECT_FALSE(dddc::compile(model, out, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

} // namespace
