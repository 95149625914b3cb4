// Texts of the resource library.
#include "ui/uires.h"
#include "win/resources.h"

#include "dialogs_full.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {IDS_ADJUST_OBJECT_FIRST, u"Text"},
    {IDS_ADJUST_OBJECT_FIRST + 1, u"Graphics"},
    {IDS_ADJUST_OBJECT_LAST, u"Photo"},
    {IDS_WARNING_CAPTION, u"Printer Driver Warning"},
    {IDS_SPLNAME_MISSING_USER,
     u"The settings of this printer are incomplete: the name of its spool-side module is "
     u"missing, so documents may not print correctly."},
    {IDS_SPLNAME_MISSING_USER_HINT,
     u"You cannot change the settings of this printer. Ask your administrator to open the "
     u"printer's properties and apply them once to repair it."},
    {IDS_SPLNAME_MISSING_ADMIN,
     u"The settings of this printer are incomplete: the name of its spool-side module is "
     u"missing. It will be written again now."},
    {IDS_SPLNAME_MISSING_ADMIN_HINT,
     u"If documents still do not print, remove the printer and install its driver again."},
    {IDS_DEFAULT_SET_ERROR,
     u"The default value of setting %d conflicts with other settings and cannot be set. The "
     u"previous settings are kept."},
};

constexpr QOVA_DATA_RES kData[] = {QOVA_RES_DIALOGS};

} // namespace

QOVA_DEFINE_RESOURCES(kStrings, kData);
