// What makes libqovaspl.so a module of its own: its string table (the file
// names of the helper libraries, as this build produces them), its version
// and its entry point.
#include "spl/spl_helpers.h"

#include "win/dllentry.h"
#include "win/resources.h"
#include "win/version.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_DLL_DLUT, u"libqovadlut.so"},
    {IDS_DLL_JPEG, u"libqovajpeg.so"},
    {IDS_DLL_IMG, u"libqovaimg.so"},
    {IDS_DLL_NET, u"libqovanet.so"},
};

QOVA_DEFINE_VERSION_BLOCK(kVersion, QOVA_VERSION);

constexpr QOVA_DATA_RES kData[] = {QOVA_VERSION_RESOURCE(kVersion)};

} // namespace

QOVA_DEFINE_RESOURCES(kStrings, kData);
QOVA_DEFINE_DLL_ENTRY(DllEntryPoint);
