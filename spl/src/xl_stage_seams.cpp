// The image link of photo correction as the token reader sees it until it is
// built: nothing is linked, every image band goes out on its own.
#include "spl/xlcom.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"

#include "spl/xl_token.h"

// TODO(seam): the image link of photo correction; bands go out one by one.
void XLSpl_StartImageLink(XlComContext*) {}
void XLSpl_EndImageLink(XlComContext*, XLOperator*) {}

// TODO(seam): ICC matching of image rows; no image ICC block is built yet.
int ColorConvImage_CST(XlComContext*, WORD, WORD, BYTE*, DWORD) {
    return 1;
}
