// The later stages as the token reader sees them until each is built: the
// list goes on unchanged and nothing is recorded, linked or converted.
#include "spl/xlcom.h"
#include "spl/xl_stages.h"

#include "spl/xl_token.h"

// TODO(seam): the image link of photo correction; bands go out one by one.
void XLSpl_StartImageLink(XlComContext*) {}
void XLSpl_EndImageLink(XlComContext*, XLOperator*) {}

// TODO(seam): the PJL job header and the closing UEL.
int OutputPJL(XlComContext*) {
    return 1;
}
int OutputUEL(XlComContext*) {
    return 1;
}
