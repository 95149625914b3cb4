// qovaui starts up however a process first loads it: here through a printer
// DC, whose document events GDI takes from the printer's user interface. The
// loader attaches it once (the resource library loaded beside it, the
// TrueType face-list file written) and detaches it when the last reference
// goes.
#include "printer_fixture.h"

#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <link.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char16_t* kPrinter = u"Qova XL";

// Is a library of this file name mapped into the process?
bool mapped(const char* fileName) {
    struct Search {
        const char* name;
        bool found;
    } search{fileName, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (slash && std::strcmp(slash + 1, s->name) == 0) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

TEST(UiStartUp, APrinterDcOpenedFirstAttachesTheUserInterfaceOncePerProcess) {
    qt::PrinterFixture fx;
    ASSERT_TRUE(fx.addUiPrinter(kPrinter));

    const std::filesystem::path faceList = fx.root() + "/system32/Jvkprfnt.tmp";
    ASSERT_FALSE(mapped("libqovares.so"));
    ASSERT_FALSE(std::filesystem::exists(faceList));

    HDC first = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(mapped("libqovares.so"));
    EXPECT_TRUE(std::filesystem::exists(faceList));

    // A second DC shares the loaded library: no second attach rewrites the
    // file.
    std::filesystem::remove(faceList);
    HDC second = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(std::filesystem::exists(faceList));
    DeleteDC(first);
    EXPECT_TRUE(mapped("libqovares.so")) << "detached while a DC still holds it";

    // The last DC gone, the library is detached and its resources freed; the
    // next DC attaches it afresh.
    DeleteDC(second);
    EXPECT_FALSE(mapped("libqovares.so"));
    HDC again = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(mapped("libqovares.so"));
    EXPECT_TRUE(std::filesystem::exists(faceList));
    DeleteDC(again);
}

} // namespace
