// The token reader.
#include "spl/xl_parse.h"

#include "spl/xlcom.h"

// TODO(seam): the tokeniser (tokens built from the stream, in the pool or by
// themselves) comes with the token reader; until then the stream is read
// through to its end and no token is handed back.
XLData* ParseTag(XlComContext* context) {
    BYTE scratch[4096];
    while (GetData(context, scratch, sizeof scratch) == sizeof scratch) {
    }
    return nullptr;
}
