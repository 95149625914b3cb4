// The font set a test puts in place of the installed fonts: what font
// enumeration lists from it on the screen's DC, and the installed fonts
// back once it is taken away.
#include "test_support.h"

#include "standin/gdi32_fontset.h"
#include "win/gdi32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listed {
    std::u16string family, full;
    DWORD type;
    bool operator==(const Listed& o) const {
        return family == o.family && full == o.full && type == o.type;
    }
};

int collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
    auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
    // A full name may fill its field; read no further.
    std::u16string full(elf->elfFullName, LF_FULLFACESIZE);
    full.resize(full.find(u'\0') == std::u16string::npos ? full.size() : full.find(u'\0'));
    reinterpret_cast<std::vector<Listed>*>(p)->push_back({lf->lfFaceName, full, type});
    return 1;
}

std::vector<Listed> list(HDC dc, const char16_t* family) {
    std::vector<Listed> v;
    EXPECT_EQ(EnumFontFamiliesW(dc, family, collect, (LPARAM)&v), 1);
    return v;
}

std::vector<Listed> listEx(HDC dc, const char16_t* family, BYTE charSet) {
    std::vector<Listed> v;
    LOGFONTW lf{};
    std::char_traits<char16_t>::copy(lf.lfFaceName, family,
                                     std::char_traits<char16_t>::length(family));
    lf.lfCharSet = charSet;
    EnumFontFamiliesExW(dc, &lf, collect, (LPARAM)&v, 0);
    return v;
}

TEST(GdiFontSet, EnumerationListsTheSetInPlaceOfTheInstalledFonts) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<Listed> installed = list(dc, nullptr);
    ASSERT_FALSE(installed.empty());

    std::u16string longName(70, u'n');
    const STANDIN_ENUM_FACE set[] = {
        {u"Courier", u"Courier", RASTER_FONTTYPE},
        {u"Alpha", u"Alpha", TRUETYPE_FONTTYPE},
        {u"Beta", u"Shared", TRUETYPE_FONTTYPE},
        {u"alpha", u"Alpha Bold", TRUETYPE_FONTTYPE},
        {u"Alpha", u"Shared", TRUETYPE_FONTTYPE},
        {u"Dev", longName.c_str(), DEVICE_FONTTYPE | TRUETYPE_FONTTYPE},
    };
    Standin_GdiSetEnumFontSet(set, 6);
    using L = std::vector<Listed>;
    // One face of each family, the first; the family named finds every face.
    EXPECT_EQ(list(dc, nullptr), (L{{u"Courier", u"Courier", RASTER_FONTTYPE},
                                    {u"Alpha", u"Alpha", TRUETYPE_FONTTYPE},
                                    {u"Beta", u"Shared", TRUETYPE_FONTTYPE},
                                    {u"Dev", longName.substr(0, LF_FULLFACESIZE),
                                     DEVICE_FONTTYPE | TRUETYPE_FONTTYPE}}));
    EXPECT_EQ(list(dc, u"ALPHA"), (L{{u"Alpha", u"Alpha", TRUETYPE_FONTTYPE},
                                     {u"alpha", u"Alpha Bold", TRUETYPE_FONTTYPE},
                                     {u"Alpha", u"Shared", TRUETYPE_FONTTYPE}}));
    EXPECT_TRUE(list(dc, u"Gamma").empty());
    EXPECT_EQ(listEx(dc, u"Beta", DEFAULT_CHARSET), (L{{u"Beta", u"Shared", TRUETYPE_FONTTYPE}}));
    EXPECT_TRUE(listEx(dc, u"Beta", SHIFTJIS_CHARSET).empty());

    // A callback that answers 0 stops the listing with that answer.
    int calls = 0;
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
        ++*reinterpret_cast<int*>(p);
        return 0;
    };
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, stop, (LPARAM)&calls), 0);
    EXPECT_EQ(calls, 1);

    Standin_GdiSetEnumFontSet(set, 0);
    EXPECT_TRUE(list(dc, nullptr).empty());
    Standin_GdiSetEnumFontSet(nullptr, 0);
    EXPECT_EQ(list(dc, nullptr), installed);
    ReleaseDC(nullptr, dc);
}

} // namespace
