// The grey test of colour detection: whether a colour makes its sheet a
// colour sheet.
#pragma once

#include "common/devmode.h"

constexpr int XL_PIXEL_GRAY = 3;
constexpr int XL_PIXEL_COLOR = 4;

// XL_PIXEL_GRAY or XL_PIXEL_COLOR for the three bytes of a device colour,
// -1 without a DEVMODE. Grey means equal bytes; with DDMID_NO_AUTO_GRAY set,
// bytes that stay within a small tolerance of their mean.
int isColorPixel(const VrmDevmode* devmode, BYTE c0, BYTE c1, BYTE c2);
// XL_PIXEL_GRAY when every one of `count` 3-byte pixels is grey, else the
// first other answer of isColorPixel. Order 1 takes the bytes as they stand,
// order 0 turned round.
int isColorBmpPixelOrder(const VrmDevmode* devmode, const BYTE* pixels, ULONG count, int order);
