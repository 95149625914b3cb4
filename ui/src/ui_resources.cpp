// qovaui's own string table: the file name of the resource library.
#include "ui/uires.h"

#include "win/resources.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_RESOURCE_LIBRARY, u"libqovares.so"},
};

} // namespace

QOVA_DEFINE_STRINGS(kStrings);
