// What makes libqovaspl.so a module of its own: its string table (the file
// names of the helper libraries, as this build produces them) and its entry
// point.
#include "spl/spl_helpers.h"

#include "win/dllentry.h"
#include "win/resources.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_DLL_DLUT, u"libqovadlut.so"},
    {IDS_DLL_JPEG, u"libqovajpeg.so"},
    {IDS_DLL_IMG, u"libqovaimg.so"},
    {IDS_DLL_NET, u"libqovanet.so"},
};

} // namespace

QOVA_DEFINE_STRINGS(kStrings);
QOVA_DEFINE_DLL_ENTRY(DllEntryPoint);
