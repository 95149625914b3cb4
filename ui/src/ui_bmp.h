// The preview pictures' common records: the layer list every picture builder
// fills and the drawing routine lays over a background, and the result every
// builder and the drawing routine answer.
#pragma once

#include "win/gdi32.h"
#include "win/types.h"

// One layer of a picture. A picture is an array of layers ended by one whose
// bitmap is null, drawn in array order (later layers over earlier ones).
// Position (0, 0) centres the layer in the control. The array is zero-filled
// global memory; it and its bitmaps belong to the painting procedure, which
// deletes every bitmap and frees the array after drawing.
struct BmpLayer {
    HBITMAP bitmap;
    LONG x;
    LONG y;
};

// Results of the picture builders and of the drawing routine.
enum BmpResult : int {
    BMP_OK = 0,
    BMP_ERR_ARGUMENT = 1, // a missing argument, or a setting outside its values
    BMP_ERR_MEMORY = 2,
    BMP_ERR_DEVMODE = 3,  // a DEVMODE value could not be read
    BMP_ERR_DEVDATA = 4,  // the device data could not be read
    BMP_ERR_RESOURCE = 5, // a bitmap or icon is missing from the resource library
    BMP_ERR_GDI = 6,
};
