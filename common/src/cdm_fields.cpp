// The field table in defaulting order, its descriptors and the public-field
// selection table. The order is a contract: later fields take defaults that
// depend on earlier ones (the form name before the paper sizes, 400 before 369).
#include "common/cdm_fields.h"

#include "common/cddd.h"

namespace {

// Builds a descriptor with a null first member and the given function as its second, so every
// descriptor made here carries only a function.
constexpr CdmFieldDesc fn(CdmFieldFunc f) {
    return {nullptr, f};
}

const CdmFieldDesc dDeviceName = fn(cdmDeviceName);
const CdmFieldDesc dSpecVersion = fn(cdmSpecVersion);
const CdmFieldDesc dDriverVersion = fn(cdmDriverVersion);
const CdmFieldDesc dDevmodeSize = fn(cdmDevmodeSize);
const CdmFieldDesc dDriverExtra = fn(cdmDriverExtra);
const CdmFieldDesc dFields = fn(cdmFields);
const CdmFieldDesc dPaperLength = fn(cdmPaperLength);
const CdmFieldDesc dPaperWidth = fn(cdmPaperWidth);
const CdmFieldDesc dFormName = fn(cdmFormName);
const CdmFieldDesc dScale = fn(cdmScale);
const CdmFieldDesc dCopies = fn(cdmCopies);
const CdmFieldDesc dResolutionDT = fn(cdmResolutionDT);
const CdmFieldDesc dColor = fn(cdmColor);
const CdmFieldDesc dTTOption = fn(cdmTTOption);
const CdmFieldDesc dIcmMethod = fn(cdmIcmMethod);
const CdmFieldDesc dMediaType = fn(cdmMediaType);
const CdmFieldDesc dDitherType = fn(cdmDitherType);
const CdmFieldDesc dModelName = fn(cdmModelName);
// The one descriptor built the other way round: it points at the fixed data SetDataDmStructVersion
// and has no function. Rows 336 and 1059 both use it.
const CdmFieldDesc dStructVersion = {&SetDataDmStructVersion, nullptr};
const CdmFieldDesc dMarginFrontTrans = fn(cdmMarginFrontTrans);
const CdmFieldDesc dMarginBackTrans = fn(cdmMarginBackTrans);
const CdmFieldDesc dColorModeTrans = fn(cdmColorModeTrans);
const CdmFieldDesc dParameterType = fn(cdmParameterType);
const CdmFieldDesc dWMSelect = fn(cdmWMSelect);
const CdmFieldDesc dWMRegID = fn(cdmWMRegID);
const CdmFieldDesc dWMStrings = fn(cdmWMStrings);
const CdmFieldDesc dWMFontName = fn(cdmWMFontName);
const CdmFieldDesc dWMCurColor = fn(cdmWMCurColor);
const CdmFieldDesc dWMUserColor = fn(cdmWMUserColor);
const CdmFieldDesc dAdjustObjectType = fn(cdmAdjustObjectType);
const CdmFieldDesc dAdjustObject = fn(cdmAdjustObject);
const CdmFieldDesc dAdjustEachObject = fn(cdmAdjustEachObject);
const CdmFieldDesc dIccMonitorValid = fn(cdmIccProfileMonitorValid);
const CdmFieldDesc dIccImageValid = fn(cdmIccProfileImageValid);
const CdmFieldDesc dIccImageSame = fn(cdmIccProfileImageSame);
const CdmFieldDesc dIccMonitor = fn(cdmIccProfileMonitor);
const CdmFieldDesc dIccImage = fn(cdmIccProfileImage);
const CdmFieldDesc dPrinterDataSize = fn(cdmPrinterDataSize);
const CdmFieldDesc dUserName = fn(cdmUserName);
const CdmFieldDesc dHostName = fn(cdmHostName);
const CdmFieldDesc dBannerTitle = fn(cdmBannerTitle);
const CdmFieldDesc dDefineWidth = fn(cdmDefineWidth);
const CdmFieldDesc dDefineLength = fn(cdmDefineLength);
const CdmFieldDesc dDefineName = fn(cdmDefineName);
const CdmFieldDesc dDefineWidthTrans = fn(cdmDefineWidthTrans);
const CdmFieldDesc dDefineLengthTrans = fn(cdmDefineLengthTrans);
const CdmFieldDesc dDefineUnit = fn(cdmDefineUnit);

constexpr const CdmFieldDesc* kDevice = nullptr; // default, check and list from the device data

// Each row gets its id and its descriptor, and both middle members are always left null.
#define ROW(id, desc)                                                                              \
    { id, nullptr, nullptr, desc }
// A row made this way has a null descriptor, so it has no handler of its own in this table.
#define DD(id) ROW(id, kDevice)

} // namespace

// The fixed value behind dStructVersion: a word-typed cell holding VRM_STRUCT_VERSION. Both rows
// that use it write the same value.
const CdmFixedData SetDataDmStructVersion = {1, CDM_TYPE_WORD, -1, {VRM_STRUCT_VERSION}};

// Ids are not sorted, and one descriptor can serve several ids. dDriverVersion backs 3, 257 and
// 1049. The watermark string, font and colour descriptors each back two ids (358/372, 360/374,
// 369/380, 370/402). dDefineWidth, dDefineLength, dDefineName, dDefineWidthTrans and
// dDefineLengthTrans each back five consecutive ids. Such a function must tell its rows apart by
// the id it is given. The table is writable, and cdmSerchDmDataFuncTbl hands out pointers into it.
CdmDmDataFuncRow CdmDmDataFunc[CDM_FIELD_ROWS] = {
    ROW(1, &dDeviceName),
    ROW(2, &dSpecVersion),
    ROW(3, &dDriverVersion),
    ROW(4, &dDevmodeSize),
    ROW(5, &dDriverExtra),
    ROW(6, &dFields),
    DD(7),
    DD(8),
    ROW(19, &dFormName),
    ROW(9, &dPaperLength),
    ROW(10, &dPaperWidth),
    ROW(11, &dScale),
    ROW(12, &dCopies),
    DD(13),
    ROW(14, &dResolutionDT),
    ROW(15, &dColor),
    DD(16),
    ROW(17, &dTTOption),
    DD(18),
    ROW(22, &dIcmMethod),
    DD(23),
    ROW(24, &dMediaType),
    ROW(25, &dDitherType),
    ROW(257, &dDriverVersion),
    ROW(258, &dModelName),
    ROW(336, &dStructVersion),
    DD(260),
    DD(259),
    DD(261),
    DD(262),
    DD(332),
    DD(334),
    DD(263),
    DD(264),
    DD(265),
    DD(266),
    DD(267),
    DD(268),
    DD(269),
    DD(270),
    ROW(398, &dMarginFrontTrans),
    ROW(399, &dMarginBackTrans),
    DD(382),
    DD(271),
    DD(273),
    DD(396),
    DD(274),
    ROW(275, &dColorModeTrans),
    DD(272),
    DD(276),
    ROW(277, &dParameterType),
    DD(333),
    DD(335),
    DD(341),
    DD(342),
    DD(343),
    DD(344),
    DD(345),
    DD(352),
    DD(416),
    DD(417),
    DD(418),
    DD(419),
    DD(420),
    DD(421),
    DD(422),
    DD(423),
    DD(397),
    ROW(366, &dWMSelect),
    ROW(358, &dWMStrings),
    DD(359),
    DD(367),
    DD(355),
    ROW(360, &dWMFontName),
    DD(361),
    DD(362),
    DD(400),
    DD(363),
    DD(364),
    DD(365),
    DD(371),
    DD(404),
    ROW(369, &dWMCurColor),
    ROW(370, &dWMUserColor),
    ROW(403, &dWMRegID),
    ROW(372, &dWMStrings),
    DD(373),
    DD(383),
    DD(356),
    ROW(374, &dWMFontName),
    DD(375),
    DD(376),
    DD(401),
    DD(377),
    DD(378),
    DD(379),
    DD(381),
    DD(405),
    ROW(380, &dWMCurColor),
    ROW(402, &dWMUserColor),
    ROW(278, &dAdjustObjectType),
    ROW(279, &dAdjustObject),
    ROW(330, &dAdjustEachObject),
    DD(281),
    DD(282),
    DD(283),
    DD(284),
    DD(285),
    DD(286),
    DD(287),
    DD(288),
    DD(289),
    DD(290),
    DD(291),
    DD(292),
    DD(353),
    DD(354),
    DD(384),
    DD(385),
    DD(386),
    DD(387),
    DD(388),
    DD(389),
    DD(390),
    DD(391),
    DD(392),
    DD(393),
    DD(394),
    DD(395),
    DD(294),
    DD(295),
    DD(296),
    DD(297),
    DD(298),
    DD(299),
    DD(300),
    DD(301),
    DD(302),
    DD(303),
    DD(304),
    DD(305),
    DD(306),
    DD(307),
    DD(308),
    DD(309),
    DD(310),
    ROW(311, &dIccMonitorValid),
    ROW(315, &dIccMonitor),
    ROW(312, &dIccImageValid),
    ROW(313, &dIccImageSame),
    ROW(314, &dIccImage),
    DD(316),
    DD(317),
    DD(318),
    DD(319),
    DD(320),
    DD(321),
    DD(323),
    DD(324),
    DD(325),
    DD(326),
    DD(329),
    DD(331),
    DD(512),
    DD(513),
    DD(514),
    DD(515),
    DD(516),
    DD(517),
    DD(518),
    DD(519),
    DD(520),
    DD(521),
    DD(522),
    DD(523),
    DD(524),
    DD(525),
    DD(526),
    DD(527),
    DD(528),
    DD(529),
    DD(530),
    DD(531),
    DD(532),
    DD(533),
    DD(534),
    DD(535),
    DD(536),
    DD(537),
    DD(538),
    DD(539),
    DD(540),
    DD(541),
    DD(542),
    DD(543),
    DD(544),
    DD(322),
    DD(337),
    ROW(1048, &dPrinterDataSize),
    ROW(1049, &dDriverVersion),
    ROW(1059, &dStructVersion),
    DD(769),
    DD(770),
    DD(771),
    DD(772),
    DD(773),
    DD(774),
    DD(775),
    DD(776),
    DD(777),
    DD(778),
    DD(779),
    DD(780),
    DD(781),
    DD(782),
    DD(783),
    DD(784),
    DD(785),
    DD(786),
    DD(787),
    DD(788),
    DD(789),
    DD(790),
    DD(791),
    DD(792),
    DD(793),
    DD(794),
    DD(795),
    DD(796),
    DD(797),
    DD(798),
    DD(801),
    DD(800),
    ROW(1027, &dUserName),
    ROW(1068, &dHostName),
    DD(1051),
    DD(1067),
    DD(1028),
    DD(1029),
    DD(1030),
    DD(1031),
    DD(1032),
    DD(1061),
    DD(1063),
    ROW(1065, &dBannerTitle),
    DD(1066),
    DD(1069),
    DD(1070),
    DD(1073),
    DD(1025),
    ROW(1033, &dDefineWidth),
    ROW(1034, &dDefineWidth),
    ROW(1035, &dDefineWidth),
    ROW(1036, &dDefineWidth),
    ROW(1037, &dDefineWidth),
    ROW(1038, &dDefineLength),
    ROW(1039, &dDefineLength),
    ROW(1040, &dDefineLength),
    ROW(1041, &dDefineLength),
    ROW(1042, &dDefineLength),
    ROW(1043, &dDefineName),
    ROW(1044, &dDefineName),
    ROW(1045, &dDefineName),
    ROW(1046, &dDefineName),
    ROW(1047, &dDefineName),
    ROW(1082, &dDefineWidthTrans),
    ROW(1083, &dDefineWidthTrans),
    ROW(1084, &dDefineWidthTrans),
    ROW(1085, &dDefineWidthTrans),
    ROW(1086, &dDefineWidthTrans),
    ROW(1087, &dDefineLengthTrans),
    ROW(1088, &dDefineLengthTrans),
    ROW(1089, &dDefineLengthTrans),
    ROW(1090, &dDefineLengthTrans),
    ROW(1091, &dDefineLengthTrans),
    ROW(1092, &dDefineUnit),
};

#undef DD
#undef ROW

// A linear scan from the top that returns the first row with this id, or nullptr for an id not in
// the table. The pointer refers into the shared global table, so a write through it changes the
// row for every later lookup.
CdmDmDataFuncRow* cdmSerchDmDataFuncTbl(DDMID id) {
    for (CdmDmDataFuncRow& row : CdmDmDataFunc)
        if (row.id == id) return &row;
    return nullptr;
}

// Each row pairs a DEVMODE dm field bit with a field id and with flags that cdmGetFields reads.
// The paper length and width rows both carry DM_PAPERLENGTH | DM_PAPERWIDTH. A caller that tests
// `row.field & bits`, as the DEVMODE merge does, therefore takes both ids 9 and 10 when either bit
// is set. Example: an input with only DM_PAPERWIDTH still copies the paper length.
const CdmFieldTypeRow CdmFieldType[CDM_FIELDTYPE_ROWS] = {
    {DM_ORIENTATION, 7, 0, 3, 0},
    {DM_PAPERSIZE, 8, 0, 3, 0},
    {DM_PAPERLENGTH | DM_PAPERWIDTH, 9, 0, 3, 0},
    {DM_PAPERLENGTH | DM_PAPERWIDTH, 10, 0, 3, 0},
    {DM_SCALE, 11, 0, 0, 0},
    {DM_COPIES, 12, 0, 3, 0},
    {DM_DEFAULTSOURCE, 13, 0, 3, 0},
    {DM_PRINTQUALITY, 20, 0, 3, 0},
    {DM_COLOR, 15, 0, 3, 0},
    {DM_DUPLEX, 16, 0, 3, 0},
    {DM_YRESOLUTION, 21, 0, 3, 0},
    {DM_TTOPTION, 17, 0, 3, 0},
    {DM_COLLATE, 18, 0, 3, 0},
    {DM_FORMNAME, 19, 0, 3, 0},
    {DM_ICMMETHOD, 22, 1, 0, 3},
    {DM_ICMINTENT, 23, 1, 0, 3},
    {DM_MEDIATYPE, 24, 1, 0, 3},
    {DM_DITHERTYPE, 25, 1, 0, 3},
};

// ORs together the field bits of every row whose select flags share a bit with `selector`. Rows
// marked icm == 1 count only when the device reports an ICM version. Two rows with the same bits,
// such as the paper length and width rows, add them only once, because the result is a bit mask.
DWORD cdmGetFields(DddHandle* handle, WORD selector) {
    DWORD fields = 0;
    int icm = -1; // asked only when a row depends on it
    for (const CdmFieldTypeRow& row : CdmFieldType) {
        if (!(row.select & selector)) continue;
        if (row.icm == 1) {
            if (icm < 0) {
                SHORT v = cdddGetICMVersion(handle);
                // The version is read once per call and only when a marked row is reached. Both 0
                // and -1 (which reads as 0xFFFF as a WORD) mean no ICM, and every marked row is
                // then skipped.
                icm = (v != 0 && WORD(v) != 0xFFFF) ? 1 : 0;
            }
            if (!icm) continue;
        }
        fields |= row.field;
    }
    return fields;
}
