// The resource library's table: texts, dialogs, pictures and custom
// resources. The same sources build three libraries, chosen by
// QOVA_RES_VARIANT: 0 the full library, 1 the sparse one (documented texts
// left out for the literal fallbacks and empty texts, bitmap 374, the
// colour document-type sample 2105, the page-layout picture's binding-edge
// mark 316, icon 127, the stamps from 258 on, a
// line-height ratio with divisor 0), 2 the broken
// one (template 101 cut short, template 505 counting more controls than it
// holds, a 2-byte line-height record, a short font record, stamp 256 shorter
// than its fields, bitmap 226 holding less than its header claims).
#include "ui/uires.h"
#include "win/resources.h"

#include "custom.h"
#include "dialogs_full.h"
#include "pictures.h"

namespace {

// Every text of the library by string id, in the order copied into the table. Some texts repeat
// under different ids, such as Hue at 1593, 1660, 1666 and 1672, each id its own entry. Spaces at
// a text's start or end, as in 261, 281 and 5010, are part of the text. Only the sparse variant
// drops any of these, and only the six ids keepString names.
constexpr QOVA_STRING_RES kAllStrings[] = {
    {IDS_ADJUST_OBJECT_FIRST, u"Text"},
    {IDS_ADJUST_OBJECT_FIRST + 1, u"Graphics"},
    {IDS_ADJUST_OBJECT_LAST, u"Photo"},
    {76, u"Printer Properties"},
    {79, u"None"},
    {IDS_PRINTER_PROFILE, u"Use the printer's profile"},
    {81, u"No substitution"},
    {82, u"Printer default"},
    {261, u" must lie between"},
    {262, u"and"},
    {263, u"in the unit shown."},
    {264, u"The value is out of range."},
    {IDS_WARNING_CAPTION, u"Printer Driver Warning"},
    {270, u"This setting conflicts with other settings, which will be changed."},
    {271, u"Solutions:"},
    {272, u"No other setting can resolve this conflict."},
    {273, u"Fonts"},
    {274, u"Initial Settings"},
    {275, u"Options"},
    {276, u"The margin shift will be changed."},
    {277, u"This setting is not available with the current settings."},
    {278, u"This setting conflicts with other settings."},
    {279, u"Conflicting settings:"},
    {280, u"These settings were changed:"},
    {281, u"The paper "},
    {282, u"("},
    {283, u")"},
    {284, u" - "},
    {285, u"The default settings will be restored:"},
    {286, u"The default settings will be restored."},
    {287, u"(unknown setting)"},
    {288, u"(unknown value)"},
    {372, u"width"},
    {373, u"length"},
    {374, u"."},
    {375, u"Off"},
    {376, u"Portrait"},
    {377, u"The length must not be smaller than the width."},
    {378, u"Left"},
    {379, u"The width must not be larger than the length."},
    {IDS_ICC_PATH_TOO_LONG,
     u"The path of the profile is too long. Choose a profile in a folder with a shorter path."},
    {IDS_ICC_NOT_FOUND, u"The colour profile cannot be found. "},
    {IDS_ICC_NOT_FOUND_2, u"It is no longer used:"},
    {383, u"Booklet"},
    {384, u"Qova Color XL 2000 printer driver for Linux"},
    {385, u"Poster"},
    {IDS_ICC_DIALOG_TITLE, u"Choose a Colour Profile"},
    {387, u"Pages per sheet"},
    {IDS_ICC_UNUSABLE, u"This file is not a colour profile the printer can use: it must be an RGB "
                       u"monitor or scanner profile."},
    {389, u"Colour"},
    {390, u"Gray scale"},
    {391, u"Installed"},
    {392, u"Not installed"},
    {393, u"Standard"},
    {394, u"Fine"},
    {395, u"Fast"},
    {396, u"Custom"},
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
    {401, u"Unknown"},
    {422, u"The user name is not valid. Enter a name of at most 32 characters."},
    {423, u"The banner title is not valid. Enter a title of at most 32 characters."},
    {424, u"&Zoom"},
    {425, u"&Input tray:"},
    {426, u"(&O)"},
    {427, u"&Pages per sheet:"},
    {428, u"(&R)"},
    {429, u"(&U)"},
    {430, u"Paper type:"},
    {431, u"Duplex:"},
    {432, u"Binding:"},
    {433, u"Sorting:"},
    {434, u"Document type:"},
    {435, u"Resolution:"},
    {436, u"Colour mode:"},
    {437, u"Economy mode"},
    {438, u"Smooth edges"},
    {439, u"Document types:"},
    {440, u"No frame"},
    {441, u"Circle"},
    {442, u"Square"},
    {443, u"(&E)"},
    {444, u"Hue:"},
    {445, u"Saturation:"},
    {446, u"Brightness:"},
    {447, u"Cyan:"},
    {448, u"Magenta:"},
    {449, u"Yellow:"},
    {450, u"Layout:"},
    {451, u"(&C)"},
    {452, u"(&W)"},
    {453, u"Order:"},
    {454, u"Borders:"},
    {455, u"Times:"},
    {456, u"(&F)"},
    {457, u"(&B)"},
    {458, u"Right:"},
    {459, u"Bottom:"},
    {460, u"Width:"},
    {461, u"Length:"},
    {462, u"Name:"},
    {463, u"Unit:"},
    {464, u"Gap:"},
    {465, u"Poster size:"},
    {466, u"Binding margin:"},
    {467, u"Gap:"},
    {468, u"The host name is not valid. Enter a name of at most 32 characters."},
    {469, u"Orientation:"},
    {470, u"Document type"},
    {530, u"Default settings"},
    {1500, u"Paper"},
    {1501, u"Graphics"},
    {1502, u"Fonts"},
    {1505, u"Copies"},
    {1506, u"Input tray"},
    {1507, u"Output tray"},
    {1508, u"Zoom"},
    {1509, u"Pages per sheet"},
    {1510, u"Paper size"},
    {1512, u"Output size"},
    {1513, u"Paper type"},
    {1515, u"Collate"},
    {1516, u"Binding"},
    {1517, u"Sorting"},
    {1518, u"Transparency sheets"},
    {1519, u"Margins"},
    {1520, u"Margin side"},
    {1521, u"Shift image"},
    {1522, u"Left margin"},
    {1523, u"Top margin"},
    {1524, u"Rotate 180 degrees"},
    {1525, u"Orientation"},
    {1530, u"Document type"},
    {1533, u"Document type"},
    {1541, u"Document type"},
    {1543, u"TrueType fonts"},
    {1560, u"Layout"},
    {1561, u"Layout"},
    {1562, u"Pages across"},
    {1563, u"Pages down"},
    {1564, u"Page borders"},
    {1565, u"Repeat"},
    {1566, u"Poster size"},
    {1567, u"Overlap edges"},
    {1568, u"Booklet direction"},
    {1569, u"Binding margin"},
    {1570, u"Interleave sheets"},
    {1571, u"Interleave tray"},
    {1573, u"Download fonts"},
    {1574, u"Sheet type"},
    {1575, u"Page order"},
    {1576, u"Text"},
    {1578, u"First page only"},
    {1579, u"Font"},
    {1580, u"Size"},
    {1581, u"Style"},
    {1582, u"Shade"},
    {1583, u"Centre"},
    {1584, u"X position"},
    {1585, u"Y position"},
    {1586, u"Angle"},
    {1587, u"Watermark"},
    {1588, u"Resolution"},
    {1589, u"Profile"},
    {1590, u"Matching"},
    {1591, u"Colour adjustment"},
    {1592, u"Apply to"},
    {1593, u"Hue"},
    {1594, u"Saturation"},
    {1595, u"Brightness"},
    {1596, u"Cyan"},
    {1597, u"Magenta"},
    {1598, u"Yellow"},
    {1599, u"Details"},
    {1660, u"Hue"},
    {1661, u"Saturation"},
    {1662, u"Brightness"},
    {1663, u"Cyan"},
    {1664, u"Magenta"},
    {1665, u"Yellow"},
    {1666, u"Hue"},
    {1667, u"Saturation"},
    {1668, u"Brightness"},
    {1669, u"Cyan"},
    {1670, u"Magenta"},
    {1671, u"Yellow"},
    {1672, u"Hue"},
    {1673, u"Saturation"},
    {1674, u"Brightness"},
    {1675, u"Cyan"},
    {1676, u"Magenta"},
    {1677, u"Yellow"},
    {1678, u"All objects"},
    {1679, u"Text: "},
    {1680, u"Graphics: "},
    {1681, u"Photo: "},
    {1685, u"Transparent"},
    {1686, u"Frame"},
    {1687, u"Print page borders"},
    {1689, u"Margin width"},
    {1690, u"Split booklet"},
    {1691, u"Centre gap"},
    {1692, u"Gap width"},
    {1693, u"Four corners"},
    {1699, u"Pure black graphics"},
    {1816, u"Document monitor"},
    {1817, u"Show the document monitor"},
    {1819, u"Setting"},
    {1820, u"Value"},
    {1821, u"Setting"},
    {1822, u"Current value"},
    {1823, u"New value"},
    {1836, u"Print mode"},
    {1837, u"Fine lines"},
    {1838, u"Thin line correction"},
    {1839, u"https://qova.example.org/"},
    {1841, u"Economy mode"},
    {2000, u"Text"},
    {2001, u"Graphics"},
    {2002, u"Photo"},
    {3004, u"Paper of this size feeds from the bypass tray one way only, as shown."},
    {3005, u"Saved setting item 2"},
    {3006, u"Saved setting item 3"},
    {3007, u"Saved setting item 4"},
    {3008, u"The change was cancelled."},
    {3009, u"Saved setting item 6"},
    {3010, u"Saved setting item 7"},
    {3011, u"Saved setting item 8"},
    {3012, u"Saved setting item 9"},
    {3013, u"Saved setting item 10"},
    {3014, u"Saved setting item 11"},
    {3015, u"Saved setting item 12"},
    {3016, u"Saved setting item 13"},
    {3017, u"Saved setting item 14"},
    {3018, u"Saved setting item 15"},
    {3019, u"Saved setting item 16"},
    {3020, u"Saved setting item 17"},
    {3021, u"Saved setting item 18"},
    {3022, u"Saved setting item 19"},
    {3023, u"Saved setting item 20"},
    {3024, u"Saved setting item 21"},
    {3025, u"Saved setting item 22"},
    {3026, u"Saved setting item 23"},
    {3027, u"Saved setting item 24"},
    {3028, u"Saved setting item 25"},
    {3029, u"Saved setting item 26"},
    {3030, u"Saved setting item 27"},
    {3031, u"Saved setting item 28"},
    {3032, u"Saved setting item 29"},
    {3033, u"Saved setting item 30"},
    {3034, u"Saved setting item 31"},
    {3035, u"Saved setting item 32"},
    {3036, u"Saved setting item 33"},
    {3037, u"Saved setting item 34"},
    {3038, u"Saved setting item 35"},
    {3039, u"Saved setting item 36"},
    {3040, u"Saved setting item 37"},
    {3041, u"Saved setting item 38"},
    {3042, u"Saved setting item 39"},
    {3043, u"Saved setting item 40"},
    {3044, u"Saved setting item 41"},
    {3045, u"Saved setting item 42"},
    {3046, u"Saved setting item 43"},
    {3047, u"Saved setting item 44"},
    {3048, u"Saved setting item 45"},
    {3049, u"Saved setting item 46"},
    {3050, u"Nothing"},
    {3051, u"Saved setting item 48"},
    {3052, u"The list of settings is full. Delete a setting first."},
    {3053, u"On"},
    {3054, u"Off"},
    {3055, u"Settings"},
    {3056, u"Defaults"},
    {3057, u"Auto"},
    {3058, u"Portrait Setting"},
    {3059, u"Landscape Setting"},
    {3060, u"Always Use TrueType Fonts."},
    {3061, u"Replace TrueType Fonts with Printer Fonts."},
    {3062, u"Plain Paper"},
    {3063, u"Printed Paper"},
    {3064, u"Saved setting item 61"},
    {3065, u"Color Temperature/Gamma Correction"},
    {3066, u"ICC Profile"},
    {3067, u"Apply to Whole Document"},
    {3068, u"Apply to Selected Element"},
    {3069, u"Saved setting item 66"},
    {3070, u"Saved setting item 67"},
    {3071, u"Delete the setting \"%s\"?"},
    {3072, u"Use the setting \"%s\" now?"},
    {3073, u"The name \"%s\" cannot be used for this setting."},
    {3074, u"A setting named \"%s\" exists. Replace it?"},
    {3075, u"Saved setting item 72"},
    {3076, u"Off"},
    {3077, u"Circle"},
    {3078, u"Square"},
    {3079, u"Saved setting item 76"},
    {3080, u"Saved setting item 77"},
    {3081, u"Left/Up"},
    {3082, u"Right/Down"},
    {IDS_US_ENTRY_UNUSABLE, u"The setting \"%s\" cannot be used with this printer."},
    {IDS_US_NOT_SAVED,
     u"The settings could not be saved. The list shows the settings that are stored."},
    {5008, u"Layout option 1"},
    {5009, u"Layout option 2"},
    {5010, u" x "},
    {5011, u"Layout option 4"},
    {5012, u"Layout option 5"},
    {5013, u"Layout option 6"},
    {5014, u"Layout option 7"},
    {5015, u"Layout option 8"},
    {5016, u"Software\\Qova\\UserSettings"},
    {5017, u"in"},
    {5018, u"mm"},
    {5019, u"Layout option 12"},
    {5020, u"Layout option 13"},
    {5021, u"Layout option 14"},
    {5022, u"Layout option 15"},
    {5023, u"Layout option 16"},
    {5024, u"Layout option 17"},
    {5025, u"Layout option 18"},
    {5026, u"Layout option 19"},
    {5027, u"Layout option 20"},
    {5028, u"Layout option 21"},
    {5029, u"Layout option 22"},
    {5030, u"Layout option 23"},
    {5031, u"Layout option 24"},
    {5032, u"Layout option 25"},
    {5033, u"Layout option 26"},
    {5034, u"Layout option 27"},
    {5035, u"Layout option 28"},
    {5036, u"Layout option 29"},
    {5037, u"Layout option 30"},
    {5038, u"Layout option 31"},
    {5039, u"Layout option 32"},
    {5040, u"Layout option 33"},
    {5041, u"Layout option 34"},
    {5042, u"The page is printed on several sheets as a poster."},
    {5043, u"The picture is too big for the tiles."},
    {5044, u"Fewer tiles would do."},
    {5045, u"The poster cannot be built."},
    {5046, u"The poster cannot be built for this paper size."},
    {5047, u"The poster cannot be built for this layout."},
    {5048, u"The poster cannot be built with these settings."},
    {5049, u"Layout option 42"},
    {5050, u"Layout option 43"},
    {5051, u"Layout option 44"},
    {5052, u"Layout option 45"},
    {5053, u"Layout option 46"},
    {5054, u"Layout option 47"},
    {5055, u"%s: %s"},
    {5500, u"%s must lie between %s and %s."},
    {5501, u"%s: %s needs the margin shift %s.%s"},
    {5502, u"%s is not available with:%s"},
    {5503, u"%s: %s cannot be combined with the settings below."},
    {5504, u"%s: %s conflicts with other settings."},
    {IDS_DEFAULT_SET_ERROR,
     u"The default value of setting %d conflicts with other settings and cannot be set. The "
     u"previous settings are kept."},
    {IDS_SETTINGS_NOT_STORED,
     u"The settings could not be stored. You may not have the right to change this printer's "
     u"settings."},
    {11910, u"Drag the text in the preview to move it."},
    {11911, u"This font cannot be used for a watermark."},
    {11912, u"This size cannot be used for a watermark."},
    {11913, u"This text cannot be used for a watermark."},
    {11914, u"This style cannot be used for a watermark."},
    {11915, u"The position is fixed while the text is centred."},
    {11916, u"<New watermark>"},
    {11917, u"<Current text>"},
    {11918, u"No more watermarks can be registered. Remove one first."},
};

// Twenty stamp records built at compile time by qres::stamp, each giving the bytes and size used
// in kAllData; the first field runs 1 to 20 in step with the record's place, and kStampN goes
// under id IDR_STAMP_FIRST + N - 1.
constexpr auto kStamp1 =
    qres::stamp({1, 1, 0, 0, 0, 0, 720, 1, 255, 0, 0, 45, "Arial", "CONFIDENTIAL"});
constexpr auto kStamp2 =
    qres::stamp({2, 1, 0, 0, 1, 0, 960, 1, 128, 128, 128, 45, "Times New Roman", "DRAFT"});
constexpr auto kStamp3 = qres::stamp({3, 1, 0, 0, 1, 1, 960, 0, 0, 0, 255, 0, "Arial", "COPY"});
constexpr auto kStamp4 =
    qres::stamp({4, 0, 1, 1, 0, 0, 480, 1, 255, 0, 0, 0, "Times New Roman", "URGENT"});
constexpr auto kStamp5 =
    qres::stamp({5, 1, 0, 0, 0, 0, 600, 1, 255, 0, 0, 30, "Arial", "DO NOT COPY"});
constexpr auto kStamp6 =
    qres::stamp({6, 1, 0, 0, 1, 0, 960, 2, 0, 128, 0, 45, "Times New Roman", "SAMPLE"});
constexpr auto kStamp7 = qres::stamp({7, 0, 1, 0, 0, 1, 480, 1, 0, 128, 0, 0, "Arial", "APPROVED"});
constexpr auto kStamp8 =
    qres::stamp({8, 0, 1, 1, 0, 1, 400, 0, 0, 0, 0, 0, "Times New Roman", "ORIGINAL"});
constexpr auto kStamp9 =
    qres::stamp({9, 1, 0, 0, 1, 0, 640, 1, 0, 0, 128, 30, "Arial", "FOR REVIEW"});
constexpr auto kStamp10 =
    qres::stamp({10, 1, 0, 0, 0, 0, 480, 0, 128, 0, 0, 0, "Times New Roman", "INTERNAL USE ONLY"});
constexpr auto kStamp11 = qres::stamp({11, 1, 0, 0, 1, 1, 1200, 1, 255, 0, 0, 45, "Arial", "VOID"});
constexpr auto kStamp12 =
    qres::stamp({12, 0, 1, 0, 0, 1, 600, 1, 0, 128, 0, 0, "Times New Roman", "PAID"});
constexpr auto kStamp13 =
    qres::stamp({13, 0, 1, 1, 0, 1, 400, 0, 0, 0, 255, 0, "Arial", "RECEIVED"});
constexpr auto kStamp14 =
    qres::stamp({14, 1, 0, 0, 1, 0, 960, 1, 0, 0, 0, 45, "Times New Roman", "FINAL"});
constexpr auto kStamp15 =
    qres::stamp({15, 1, 0, 0, 0, 0, 720, 2, 128, 0, 128, 45, "Arial", "PRIVATE"});
constexpr auto kStamp16 =
    qres::stamp({16, 1, 0, 0, 0, 1, 640, 1, 255, 0, 0, 0, "Times New Roman", "TOP SECRET"});
constexpr auto kStamp17 =
    qres::stamp({17, 1, 0, 0, 1, 0, 600, 0, 128, 128, 128, 30, "Arial", "PRELIMINARY"});
constexpr auto kStamp18 =
    qres::stamp({18, 1, 0, 0, 0, 0, 480, 1, 255, 0, 0, 15, "Times New Roman", "NOT FOR RELEASE"});
constexpr auto kStamp19 =
    qres::stamp({19, 1, 0, 0, 1, 1, 840, 1, 255, 0, 0, 45, "Arial", "CANCELLED"});
// The last of the twenty; a new stamp needs its own kAllData entry too, since nothing walks these
// constants by itself.
constexpr auto kStamp20 =
    qres::stamp({20, 0, 0, 1, 1, 0, 400, 2, 0, 0, 255, 0, "Times New Roman", "THANK YOU"});
// The font record, stored under a named type and a named name, so isNamed rather than isEntry
// finds it.
constexpr auto kLogFont = qres::logFont(700, 0, "Arial");
// The line height is a x tmAscent / b.
alignas(8) constexpr BYTE kAscent[] = {3, 0, 2, 0};

// Every data resource in order: the generated dialogs and pictures, then the stamps, then the font
// and line-height records. Both kDataCount and table() walk this array, and changed only ever sees
// the entries keepData accepted.
constexpr QOVA_DATA_RES kAllData[] = {
    // The generated entries, each ending with a comma.
    // clang-format off
    QOVA_RES_DIALOGS
    QOVA_RES_PICTURES
    // clang-format on
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 0), kStamp1.bytes, kStamp1.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 1), kStamp2.bytes, kStamp2.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 2), kStamp3.bytes, kStamp3.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 3), kStamp4.bytes, kStamp4.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 4), kStamp5.bytes, kStamp5.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 5), kStamp6.bytes, kStamp6.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 6), kStamp7.bytes, kStamp7.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 7), kStamp8.bytes, kStamp8.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 8), kStamp9.bytes, kStamp9.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 9), kStamp10.bytes,
     kStamp10.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 10), kStamp11.bytes,
     kStamp11.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 11), kStamp12.bytes,
     kStamp12.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 12), kStamp13.bytes,
     kStamp13.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 13), kStamp14.bytes,
     kStamp14.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 14), kStamp15.bytes,
     kStamp15.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 15), kStamp16.bytes,
     kStamp16.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 16), kStamp17.bytes,
     kStamp17.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 17), kStamp18.bytes,
     kStamp18.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 18), kStamp19.bytes,
     kStamp19.size},
    {QOVA_RES_NAMED(RT_QOVA_STAMP), QOVA_RES_ID(IDR_STAMP_FIRST + 19), kStamp20.bytes,
     kStamp20.size},
    {QOVA_RES_NAMED(RT_QOVA_LOGFONT), QOVA_RES_NAMED(IDR_QOVA_LOGFONT), kLogFont.bytes,
     kLogFont.size},
    {QOVA_RES_NAMED(RT_QOVA_ASCENT), QOVA_RES_NAMED(IDR_QOVA_ASCENT), kAscent, sizeof kAscent},
};

#ifndef QOVA_RES_VARIANT
// A build that sets no variant gets the full library.
#define QOVA_RES_VARIANT 0
#endif
// Known at compile time, so the filters, the changed records and the array sizes all follow from
// it.
constexpr int kVariant = QOVA_RES_VARIANT;

// The texts the sparse library leaves out: the callers fall back to texts of
// their own (3050, 3057-3059) or show an empty text (81, 5018).
constexpr bool keepString(WORD id) {
    // Variants 0 and 2 keep every text.
    if (kVariant != 1) return true;
    return !(id == 81 || id == 3050 || (id >= 3057 && id <= 3059) || id == 5018);
}

// True only when type and name are both numbers equal to type and id; an entry with a named type
// or name never matches. Type 2 is RT_BITMAP, 5 RT_DIALOG and 14 RT_GROUP_ICON.
constexpr bool isEntry(const QOVA_DATA_RES& e, WORD type, WORD id) {
    return !e.type.name && e.type.id == type && !e.name.name && e.name.id == id;
}
// Type and name must both be strings, each compared with sameName.
constexpr bool isNamed(const QOVA_DATA_RES& e, const WCHAR* type, const WCHAR* name) {
    return e.type.name && qova_res::sameName(e.type.name, type) && e.name.name &&
           qova_res::sameName(e.name.name, name);
}
// Any entry of the stamp type with a numeric id, whatever the number.
constexpr bool isStamp(const QOVA_DATA_RES& e) {
    return e.type.name && qova_res::sameName(e.type.name, RT_QOVA_STAMP) && !e.name.name;
}

// The line-height record the sparse library ships in place of kAscent, the one its name calls
// divisor zero.
alignas(8) constexpr BYTE kAscentDivisorZero[] = {3, 0, 0, 0};

// In the sparse library, drops bitmaps 374, 2105 and 316, group icon 127 and each stamp from id
// 258 on; the other variants keep every entry.
constexpr bool keepData(const QOVA_DATA_RES& e) {
    if (kVariant != 1) return true;
    if (isEntry(e, 2, 374)) return false;  // RT_BITMAP
    if (isEntry(e, 2, 2105)) return false; // the document-type sample falls back
    if (isEntry(e, 2, 316)) return false;  // the page-layout picture fails
    if (isEntry(e, 14, 127)) return false; // RT_GROUP_ICON
    // A stamp with id 257 stays; 258 and above go.
    return !(isStamp(e) && e.name.id >= 258);
}

// The broken library's records: the same data, declared shorter, or other data.
constexpr QOVA_DATA_RES changed(QOVA_DATA_RES e) {
    // This step is for variant 1 alone and must come before the early return below, which passes
    // variants 0 and 1 on; it swaps the data pointer and size together so the two stay matched.
    if (kVariant == 1 && isNamed(e, RT_QOVA_ASCENT, IDR_QOVA_ASCENT)) {
        e.data = kAscentDivisorZero;
        e.size = sizeof kAscentDivisorZero;
    }
    if (kVariant != 2) return e;
    // Only the declared size shrinks while the pointer still reaches the whole template, so a
    // reader honouring size sees half: 600 bytes become 300, and an odd byte is lost to integer
    // division.
    if (isEntry(e, 5, 101)) e.size /= 2;      // cut inside its controls
    // 40 bytes is the size of a BITMAPINFOHEADER; 64 more leaves 104 bytes in all.
    if (isEntry(e, 2, 226)) e.size = 40 + 64; // the header and a few rows of bits
    // Only the stamp at IDR_STAMP_FIRST is cut, to 16 bytes; the others keep their full size.
    if (isStamp(e) && e.name.id == IDR_STAMP_FIRST) e.size = 16;
    if (isNamed(e, RT_QOVA_LOGFONT, IDR_QOVA_LOGFONT)) e.size = 20;
    // Two bytes, half of the four-byte record.
    if (isNamed(e, RT_QOVA_ASCENT, IDR_QOVA_ASCENT)) e.size = 2;
    return e;
}

// Counts the entries keep accepts; being constexpr, the count can size the table's arrays.
template <class T, size_t N, class Keep> constexpr size_t kept(const T (&all)[N], Keep keep) {
    size_t n = 0;
    for (const T& e : all)
        n += keep(e) ? 1 : 0;
    return n;
}

// In the sparse library six ids drop (81, 3050, 3057, 3058, 3059, 5018), so the count is six below
// the length of kAllStrings; in the other variants it equals it.
constexpr size_t kStringCount =
    kept(kAllStrings, [](const QOVA_STRING_RES& e) { return keepString(e.id); });
// Must use the same predicate as table(), or the copy loop would fill more or fewer slots than the
// array holds.
constexpr size_t kDataCount = kept(kAllData, keepData);

// Both arrays are sized exactly to the kept counts, so no slot is left over.
struct Table {
    QOVA_STRING_RES strings[kStringCount];
    QOVA_DATA_RES data[kDataCount];
};

// Copies kept texts and kept data in their original order, applying changed to each data entry
// only after keepData accepted it, so keepData always judges the unchanged record.
constexpr Table table() {
    Table t{};
    size_t s = 0, d = 0;
    for (const QOVA_STRING_RES& e : kAllStrings)
        if (keepString(e.id)) t.strings[s++] = e;
    for (const QOVA_DATA_RES& e : kAllData)
        if (keepData(e)) t.data[d++] = changed(e);
    return t;
}

// Built at compile time: were s or d to run past an array, constant evaluation would fail and the
// build with it.
constexpr Table kTable = table();

} // namespace

// Hands the two finished arrays, texts then data, to the macro that defines the library's
// resources.
QOVA_DEFINE_RESOURCES(kTable.strings, kTable.data);
