// What makes libqovaui.so a module of its own: its string table (the file
// name of the resource library) and its entry point.
#include "ui_internal.h"

#include "ui/uires.h"

#include "win/dllentry.h"
#include "win/resources.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_RESOURCE_LIBRARY, u"libqovares.so"},
};

} // namespace

QOVA_DEFINE_STRINGS(kStrings);
QOVA_DEFINE_DLL_ENTRY(DllInitialize);
