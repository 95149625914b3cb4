// What makes libqovaui.so a module of its own: its string table (the file
// name of the resource library), its version and its entry point.
#include "entry/ui_internal.h"

#include "ui/uires.h"

#include "win/dllentry.h"
#include "win/resources.h"
#include "win/version.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_RESOURCE_LIBRARY, u"libqovares.so"},
};

QOVA_DEFINE_VERSION_BLOCK(kVersion, QOVA_VERSION);

constexpr QOVA_DATA_RES kData[] = {QOVA_VERSION_RESOURCE(kVersion)};

} // namespace

QOVA_DEFINE_RESOURCES(kStrings, kData);
QOVA_DEFINE_DLL_ENTRY(DllInitialize);
