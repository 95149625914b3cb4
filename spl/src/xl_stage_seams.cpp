// The image link of photo correction as the token reader sees it until it is
// built: nothing is linked, every image band goes out on its own.
#include "spl/xlcom.h"
#include "spl/xl_stages.h"

#include "spl/xl_token.h"

// TODO(seam): the image link of photo correction; bands go out one by one.
void XLSpl_StartImageLink(XlComContext*) {}
void XLSpl_EndImageLink(XlComContext*, XLOperator*) {}
