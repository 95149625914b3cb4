// Names of the user-defined sizes, read from the paper option of the model.
#include "common/cdm_userpaper.h"
#include "common/ddd.h"

#include "ddd_fixture.h"

#include <cstring>
#include <thread>

namespace {

// Opens the model at path into main and linked and closes both in the destructor. The open is
// checked with EXPECT rather than ASSERT, so a failed open lets the test go on with the
// zero-initialised files.
struct Opened {
    DddFile main{}, linked{};
    explicit Opened(const std::u16string& path) {
        EXPECT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
    }
    ~Opened() { ddd_CloseFile(&main, &linked); }
    // Converts the WCHAR name returned for size number n to UTF-8 for comparison.
    std::string name(WORD n) { return qt::U8(cdmGetUserPaperName(&main, &linked, n)); }
};

// A paper option whose items name sizes 2 and 4 only, the second through an
// item that comes before an ordinary paper.
std::string twoNamedSizes(const std::string& second) {
    return qt::minimalModel("QOVA DEVICE DATA:1.0.7", R"(,
      "sizes":[{"id":1,"lower":[2100,2970],"upper":[2100,2970]}],
      "papers":[{"id":9,"name":"A4","size":1,"imageable":1,"margins":1},{"id":263,"name":"U2","size":1,"imageable":1,"margins":1},
                {"id":265,"name":"U4","size":1,"imageable":1,"margins":1}],
      "documentOptions":[{"id":8,"name":"Paper Size","items":[
        {"name":"Envelope Wide","type":5,"value":263,"ref":[10,263]},
        {"name":"A4","type":5,"value":9,"ref":[10,9]},
        {"name":")" + second + R"(","type":5,"value":265,"ref":[10,265]}]}])");
}

TEST(CdmUserPaper, NamesComeFromItemsOfUserPapers) {
    // The default model names all five sizes "User Size n".
    Opened m(qt::defaultModelPath());
    for (WORD n = 1; n <= 5; ++n)
        EXPECT_EQ(m.name(n), "User Size " + std::to_string(n));
    // Numbers 0 and 6 lie outside the five sizes, and a null main file also yields no name.
    EXPECT_EQ(cdmGetUserPaperName(&m.main, &m.linked, 0), nullptr);
    EXPECT_EQ(cdmGetUserPaperName(&m.main, &m.linked, 6), nullptr);
    EXPECT_EQ(cdmGetUserPaperName(nullptr, &m.linked, 1), nullptr);
}

TEST(CdmUserPaper, UnnamedSizesKeepTheBuiltInNamesNotThoseOfAnotherModel) {
    qt::TempDir dir;
    // The full model is read first so that, if its names were kept, the partial model would
    // wrongly show "User Size n" for its unnamed sizes instead of "Custom Size n".
    Opened full(qt::defaultModelPath());
    EXPECT_EQ(full.name(1), "User Size 1");
    Opened part(qt::compileInto(dir, twoNamedSizes("Postcard Long")));
    EXPECT_EQ(part.name(1), "Custom Size 1");
    EXPECT_EQ(part.name(2), "Envelope Wide");
    EXPECT_EQ(part.name(3), "Custom Size 3");
    EXPECT_EQ(part.name(4), "Postcard Long");
    EXPECT_EQ(part.name(5), "Custom Size 5");
}

TEST(CdmUserPaper, LongNamesAreCutToSixtyFourCharacters) {
    qt::TempDir dir;
    // Seventy characters go in and only the first sixty-four come back.
    std::string longName(70, 'x');
    Opened m(qt::compileInto(dir, twoNamedSizes(longName)));
    EXPECT_EQ(m.name(4), std::string(64, 'x'));
}

// A file with the same address and size as the one before, but other content,
// is read again.
TEST(CdmUserPaper, ANewFileAtTheSameAddressIsReadAgain) {
    qt::TempDir a, b;
    Opened first(qt::compileInto(a, twoNamedSizes("Name One")));
    EXPECT_EQ(first.name(4), "Name One");
    Opened second(qt::compileInto(b, twoNamedSizes("Name Two")));
    // fake is a copy of first.main, so it keeps first's image pointer and size. Overwriting that
    // image with second's bytes changes only the content. The size ASSERT guards the memcpy into
    // first's buffer.
    DddFile fake = first.main;
    ASSERT_EQ(second.main.size, first.main.size);
    std::memcpy(first.main.image, second.main.image, second.main.size);
    EXPECT_EQ(qt::U8(cdmGetUserPaperName(&fake, &first.linked, 4)), "Name Two");
}

TEST(CdmUserPaper, EachThreadKeepsItsOwnNames) {
    qt::TempDir dir;
    Opened mine(qt::defaultModelPath());
    Opened other(qt::compileInto(dir, twoNamedSizes("Other")));
    // kept is fetched on this thread before another thread asks another model for the same size.
    // After the join it must still read "User Size 4", so the other thread's call did not replace
    // this thread's name.
    const WCHAR* kept = cdmGetUserPaperName(&mine.main, &mine.linked, 4);
    std::string seen;
    std::thread t([&] { seen = other.name(4); });
    t.join();
    EXPECT_EQ(seen, "Other");
    EXPECT_EQ(qt::U8(kept), "User Size 4");
}

} // namespace
