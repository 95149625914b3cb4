// The device-data ids (DDMIDs) of the settings, one name each, in number
// order. Every library reads and writes settings through these names; the
// field tables of the model (ddm_field.cpp, cdm_fields.cpp) are the only
// places that list ids as numbers.
//
// 1..25 reach the operating system's DEVMODE fields, 257..544 the private
// part of the driver DEVMODE, 769..1092 the printer-data block, 0x8001 and up
// are device-data features that are never stored.
#pragma once

#include "win/types.h"

typedef WORD DDMID;

// Public DEVMODE fields.
constexpr DDMID DDMID_DEVICE_NAME = 1;
constexpr DDMID DDMID_SPEC_VERSION = 2;
constexpr DDMID DDMID_DRIVER_VERSION = 3;
constexpr DDMID DDMID_SIZE = 4;
constexpr DDMID DDMID_DRIVER_EXTRA = 5;
constexpr DDMID DDMID_FIELDS = 6;
constexpr DDMID DDMID_ORIENTATION = 7;
constexpr DDMID DDMID_PAPER_SIZE = 8;
constexpr DDMID DDMID_PAPER_LENGTH = 9;
constexpr DDMID DDMID_PAPER_WIDTH = 10;
constexpr DDMID DDMID_SCALE = 11;
constexpr DDMID DDMID_COPIES = 12;
constexpr DDMID DDMID_DEFAULT_SOURCE = 13;
constexpr DDMID DDMID_RESOLUTION = 14; // x resolution high, y resolution low
constexpr DDMID DDMID_COLOR = 15;
constexpr DDMID DDMID_DUPLEX = 16;
constexpr DDMID DDMID_TT_OPTION = 17;
constexpr DDMID DDMID_COLLATE = 18; // dmCollate as a Boolean
constexpr DDMID DDMID_FORM_NAME = 19;
constexpr DDMID DDMID_X_RESOLUTION = 20; // dmPrintQuality
constexpr DDMID DDMID_Y_RESOLUTION = 21;
constexpr DDMID DDMID_ICM_METHOD = 22;
constexpr DDMID DDMID_ICM_INTENT = 23;
constexpr DDMID DDMID_MEDIA_TYPE = 24;
constexpr DDMID DDMID_DITHER_TYPE = 25;

// Private part of the driver DEVMODE.
constexpr DDMID DDMID_PRIVATE_DRIVER_VERSION = 257;
constexpr DDMID DDMID_MODEL_NAME = 258;
constexpr DDMID DDMID_PAGE_TURNED_180 = 259;
constexpr DDMID DDMID_LANDSCAPE_TURNED = 260;
constexpr DDMID DDMID_OUTPUT_PAPER = 261; // PAPER_SAME_AS_DOCUMENT: as DDMID_PAPER_SIZE
constexpr DDMID DDMID_FIXED_ZOOM = 262;
constexpr DDMID DDMID_NUP = 263;
constexpr DDMID DDMID_INPUT_TRAY = 264;
constexpr DDMID DDMID_OUTPUT_BIN = 265;
constexpr DDMID DDMID_OFFSET_STACKING = 266;
constexpr DDMID DDMID_PRIVATE_MEDIA_TYPE = 267;
constexpr DDMID DDMID_MARGIN_SHIFT = 268;
constexpr DDMID DDMID_FRONT_BINDING_SHIFT = 269;
constexpr DDMID DDMID_BACK_BINDING_SHIFT = 270;
constexpr DDMID DDMID_KEEP_WIDTH = 271;
constexpr DDMID DDMID_GRAPHICS_KIND = 272; // matched by the document-type presets
constexpr DDMID DDMID_SLIP_SHEET = 273;
constexpr DDMID DDMID_SLIP_SHEET_FEEDER = 274;
constexpr DDMID DDMID_RENDER_MODE = 275; // 0 automatic colour, 1 grey scale, 2 colour
constexpr DDMID DDMID_GRAY_NO_MATCHING = 276;
constexpr DDMID DDMID_DOC_TYPE_PRESET = 277;
constexpr DDMID DDMID_ADJUST_OBJECT_CHOICE = 278;
constexpr DDMID DDMID_ADJUST_OBJECTS = 279; // bit per object
// The six groups of per-object colour adjustments, four ids each: text (the
// group's _FIRST), graphics, image, all objects.
constexpr DDMID DDMID_BRIGHTNESS_FIRST = 281;
constexpr DDMID DDMID_BRIGHTNESS_GRAPHICS = 282;
constexpr DDMID DDMID_BRIGHTNESS_IMAGE = 283;
constexpr DDMID DDMID_BRIGHTNESS_ALL = 284;
constexpr DDMID DDMID_CHROMA_FIRST = 285;
constexpr DDMID DDMID_CHROMA_GRAPHICS = 286;
constexpr DDMID DDMID_CHROMA_IMAGE = 287;
constexpr DDMID DDMID_CHROMA_ALL = 288;
constexpr DDMID DDMID_CONTRAST_FIRST = 289;
constexpr DDMID DDMID_CONTRAST_GRAPHICS = 290;
constexpr DDMID DDMID_CONTRAST_IMAGE = 291;
constexpr DDMID DDMID_CONTRAST_ALL = 292;
constexpr DDMID DDMID_ICC_MATCHING = 308; // 0 off, 1 white point and gamma, 2 profiles
constexpr DDMID DDMID_WHITE_POINT = 309;
constexpr DDMID DDMID_GAMMA = 310;
constexpr DDMID DDMID_MONITOR_PROFILE_VALID = 311;
constexpr DDMID DDMID_IMAGE_PROFILE_VALID = 312;
constexpr DDMID DDMID_IMAGE_PROFILE_SAME = 313;
constexpr DDMID DDMID_IMAGE_PROFILE = 314;
constexpr DDMID DDMID_MONITOR_PROFILE = 315;
constexpr DDMID DDMID_TEXT_FLAT_GRAY = 316;
constexpr DDMID DDMID_TEXT_BLACK = 318;
constexpr DDMID DDMID_GRAPHICS_FLAT_GRAY = 319;
constexpr DDMID DDMID_GRAPHICS_BLACK = 321;
constexpr DDMID DDMID_PHOTO_CORRECTION = 322;
constexpr DDMID DDMID_TRAPPING = 324;
constexpr DDMID DDMID_FONT_SUBST_MODE = 329; // kept in step with dmTTOption; 255: none
constexpr DDMID DDMID_ADJUST_EACH_OBJECT = 330;
constexpr DDMID DDMID_JOB_DOC_MONITOR = 331;
constexpr DDMID DDMID_SCALE_PERCENT = 332;
constexpr DDMID DDMID_DOC_TYPE = 333;
constexpr DDMID DDMID_PRIVATE_COLLATE = 334; // the driver collates
constexpr DDMID DDMID_SIDE_ORIENTATION = 335;
constexpr DDMID DDMID_STRUCT_VERSION = 336;
constexpr DDMID DDMID_TT_AS_BITMAP = 337;
constexpr DDMID DDMID_LAYOUT = 341; // 0 normal, 1 custom, 2 repeat, 3 poster, 4 booklet
constexpr DDMID DDMID_LAYOUT_COLUMNS = 342;
constexpr DDMID DDMID_LAYOUT_ROWS = 343;
constexpr DDMID DDMID_LAYOUT_ORDER = 344;
constexpr DDMID DDMID_LAYOUT_ORIENTATION = 345;
constexpr DDMID DDMID_REPEAT_COUNT = 352;
constexpr DDMID DDMID_ROP_PROTECT = 353;
constexpr DDMID DDMID_DOC_TYPE_SHOW_ALL = 354; // every document-type preset is listed
constexpr DDMID DDMID_WM_FRAME = 355;
constexpr DDMID DDMID_USER_WM_FRAME = 356;
constexpr DDMID DDMID_JOB_CLIENT_ID = 357;
constexpr DDMID DDMID_WM_TEXT = 358;
constexpr DDMID DDMID_WM_FIRST_PAGE = 359;
constexpr DDMID DDMID_WM_FACE_NAME = 360;
constexpr DDMID DDMID_WM_SIZE = 361;
constexpr DDMID DDMID_WM_STYLE = 362;
constexpr DDMID DDMID_WM_ANGLE = 363;
constexpr DDMID DDMID_WM_X = 364;
constexpr DDMID DDMID_WM_Y = 365;
constexpr DDMID DDMID_WM_SELECT = 366;
constexpr DDMID DDMID_WM_TRANSPARENT = 367;
constexpr DDMID DDMID_WM_COLOR = 369;
constexpr DDMID DDMID_WM_USER_COLOR = 370;
constexpr DDMID DDMID_WM_CENTER = 371;
constexpr DDMID DDMID_USER_WM_TEXT = 372;
constexpr DDMID DDMID_USER_WM_FIRST_PAGE = 373;
constexpr DDMID DDMID_USER_WM_FACE_NAME = 374;
constexpr DDMID DDMID_USER_WM_SIZE = 375;
constexpr DDMID DDMID_USER_WM_STYLE = 376;
constexpr DDMID DDMID_USER_WM_ANGLE = 377;
constexpr DDMID DDMID_USER_WM_X = 378;
constexpr DDMID DDMID_USER_WM_Y = 379;
constexpr DDMID DDMID_USER_WM_COLOR = 380;
constexpr DDMID DDMID_USER_WM_CENTER = 381;
constexpr DDMID DDMID_BINDING_SHIFT_UNIT = 382;
constexpr DDMID DDMID_USER_WM_TRANSPARENT = 383;
constexpr DDMID DDMID_RED_FIRST = 384;
constexpr DDMID DDMID_RED_GRAPHICS = 385;
constexpr DDMID DDMID_RED_IMAGE = 386;
constexpr DDMID DDMID_RED_ALL = 387;
constexpr DDMID DDMID_GREEN_FIRST = 388;
constexpr DDMID DDMID_GREEN_GRAPHICS = 389;
constexpr DDMID DDMID_GREEN_IMAGE = 390;
constexpr DDMID DDMID_GREEN_ALL = 391;
constexpr DDMID DDMID_BLUE_FIRST = 392;
constexpr DDMID DDMID_BLUE_GRAPHICS = 393;
constexpr DDMID DDMID_BLUE_IMAGE = 394;
constexpr DDMID DDMID_BLUE_ALL = 395;
constexpr DDMID DDMID_SLIP_SHEET_KIND = 396;
constexpr DDMID DDMID_PAPER_DIRECTION = 397; // 0 short edge first, 1 long edge first
constexpr DDMID DDMID_FRONT_MARGIN = 398;
constexpr DDMID DDMID_BACK_MARGIN = 399;
constexpr DDMID DDMID_WM_COLOR_CHOICE = 400;
constexpr DDMID DDMID_USER_WM_COLOR_CHOICE = 401;
constexpr DDMID DDMID_USER_WM_USER_COLOR = 402;
constexpr DDMID DDMID_STAMP_ID = 403;
constexpr DDMID DDMID_WM_CORNER = 404;
constexpr DDMID DDMID_USER_WM_CORNER = 405;
constexpr DDMID DDMID_POSTER_SIZE = 416;
constexpr DDMID DDMID_POSTER_MARKS = 417;
constexpr DDMID DDMID_RIGHT_BINDING = 418;
constexpr DDMID DDMID_SUB_BOOKLETS = 419;
constexpr DDMID DDMID_SHEETS_PER_BOOKLET = 420;
constexpr DDMID DDMID_CREEP = 421;
constexpr DDMID DDMID_CREEP_INSIDE = 422;
constexpr DDMID DDMID_CREEP_WIDTH = 423;

// Engine switches: one id per bit of ExtraField (448 + bit) and DebugField
// (480 + bit), under the names the switch dialog and qovaprint use.
constexpr DDMID EXTRA_HP_COMPATIBLE = 448;
constexpr DDMID EXTRA_HP_COMPATIBLE_PJL_ONLY = 449;
constexpr DDMID EXTRA_OUTPUT_ERROR_PAGE = 450;
constexpr DDMID EXTRA_NO_XL_COMMENT = 451;
constexpr DDMID EXTRA_CP_REGION32 = 452;
constexpr DDMID EXTRA_CLIP_REGION_EXPANSION = 453;
constexpr DDMID EXTRA_CLIP_EXPANSION_THRESHOLD = 454;
constexpr DDMID EXTRA_LARGE_PATTERN = 455;
constexpr DDMID EXTRA_SMALL_PATTERN = 456;
constexpr DDMID EXTRA_FONT_4BYTE_ALIGN = 457;
constexpr DDMID EXTRA_FONT_BITMAP_ROTATION = 458;
constexpr DDMID EXTRA_CLEAR_DL_FONTS = 459;
constexpr DDMID EXTRA_RLE_COMPRESS = 460;
constexpr DDMID EXTRA_YCRCB_RLE = 461;
constexpr DDMID EXTRA_BITMAP_ROTATION = 462;
constexpr DDMID EXTRA_BITMAP_ROTATION_ALWAYS = 463;
constexpr DDMID EXTRA_RESOLUTION_CONVERSION = 464;
constexpr DDMID EXTRA_NO_RESCONV_WITH_CLIPRGN = 465;
constexpr DDMID EXTRA_BW_DITHER = 466;
constexpr DDMID EXTRA_BITMAP_ROTATION_A4_MC = 467;
constexpr DDMID EXTRA_BITMAP_WITHOUT_MASKS = 468;
constexpr DDMID EXTRA_MULTIPLE_PROPERTY_SHEETS = 469;
constexpr DDMID EXTRA_SCANLINE_COMMAND = 470;
constexpr DDMID EXTRA_STAMP_TEXT = 471;
constexpr DDMID EXTRA_DLUT_RGB = 472;
constexpr DDMID EXTRA_DLUT_MMX = 473;
constexpr DDMID EXTRA_DLUT_16BIT = 474;
constexpr DDMID EXTRA_GRAPHICS_DLUT = 475;
constexpr DDMID EXTRA_DMCOLOR_BY_APPLICATION = 476;
constexpr DDMID EXTRA_RESCONV_FIX_RATE = 477;
constexpr DDMID EXTRA_COLOR_JUDGMENT = 478;
constexpr DDMID EXTRA_TRANSPARENT_STAMP_ROP = 479;

constexpr DDMID DEBUG_EXT_DEVICE_CAPS = 480;
constexpr DDMID DEBUG_CLIP_IN_PATH = 481;
constexpr DDMID DEBUG_BITMAP_VERTICAL_FONT = 482;
constexpr DDMID DEBUG_DELTAROW_COMPRESS = 483;
constexpr DDMID DEBUG_NOP_ROP2_PATH_CONTROL = 484;
constexpr DDMID DEBUG_FONT_HEADER_SPACING = 485;
// Bits 6..31 of DebugField (486..511) are reserved.

// The third flag word: one id per bit (512 + bit).
constexpr DDMID DDMID_FAST_GRAPHICS = 512;
constexpr DDMID DDMID_MONOCHROME_DEVICE = 513; // one bit per pixel, two colours
constexpr DDMID DDMID_FAST_CMS = 515;          // also: no DLUT tables are loaded
constexpr DDMID DDMID_NO_AUTO_GRAY = 516;      // widens the grey test of colour detection
constexpr DDMID DDMID_JPEG_QUALITY = 544;

// Printer-data block.
// Installed device options: one id per bit (769 + bit for bits 0..29).
constexpr DDMID DDMID_INSTALLED_FIRST = 769;
constexpr DDMID DDMID_INSTALLED_LAST = 798; // bit 29
constexpr DDMID DDMID_INSTALLED_BIT31 = 800;
constexpr DDMID DDMID_INSTALLED_BIT30 = 801;
constexpr DDMID DDMID_PRINTER_COLLATES = 771;
constexpr DDMID DDMID_DUPLEX_UNIT = 775;
constexpr DDMID DDMID_DOC_MONITOR = 1025;
constexpr DDMID DDMID_JOB_USER_NAME = 1027;
constexpr DDMID DDMID_GRAPHICS_CAPS = 1028; // 0 adds a capability
constexpr DDMID DDMID_TONER_SAVE = 1029;
constexpr DDMID DDMID_SLEEP_MODE = 1031;
constexpr DDMID DDMID_QUIET_MODE = 1032;
// The five user-defined paper sizes: width, length and name of size n are
// DDMID_USER_PAPER_WIDTH_FIRST + n - 1 and so on.
constexpr DDMID DDMID_USER_PAPER_WIDTH_FIRST = 1033;
constexpr DDMID DDMID_USER_PAPER_LENGTH_FIRST = 1038;
constexpr DDMID DDMID_USER_PAPER_NAME_FIRST = 1043;
constexpr DDMID DDMID_BLOCK_SIZE = 1048;
constexpr DDMID DDMID_BLOCK_DRIVER_VERSION = 1049;
constexpr DDMID DDMID_JOB_USER_NAME_SOURCE = 1051;
constexpr DDMID DDMID_BLOCK_STRUCT_VERSION = 1059;
constexpr DDMID DDMID_BANNER_POSITION = 1061; // 0 off, 1 first, 2 last
constexpr DDMID DDMID_TIMEOUT = 1063;
constexpr DDMID DDMID_BANNER_TITLE = 1065;
constexpr DDMID DDMID_BLANK_PAGE = 1066;
constexpr DDMID DDMID_JOB_HOST_NAME_SOURCE = 1067;
constexpr DDMID DDMID_JOB_HOST_NAME = 1068;
constexpr DDMID DDMID_FAST_PRINT = 1069;
constexpr DDMID DDMID_COLLATION = 1070; // 2: the printer collates
constexpr DDMID DDMID_TRAY_SUBSTITUTION = 1073;
constexpr DDMID DDMID_USER_PAPER_UNIT = 1092;

// Device-data features fetched through the same calls as settings: the
// record of a paper, tray or bin by its id, and the font-substitution items.
constexpr DDMID DDMID_PAPER = 0x8001;
constexpr DDMID DDMID_TRAY = 0x8002;
constexpr DDMID DDMID_BIN = 0x8003;
constexpr DDMID DDMID_FONTSUBST = 0x8004;
