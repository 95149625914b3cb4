// Grouping of tokens into operator lists and the dispatch of each list
// through the job hooks, the private commands, the colour stage and the
// graphics-state filter.
#include "spl/xlcom.h"
#include "spl/xl_cgsfilter.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"

void OutputOperator(XlComContext* ctx, XLData* list) {
    if (!list) return;
    // A refused write (abort, failed port) drops the output; the stream is
    // still read to its end.
    const XLData* t = list;
    do {
        XLSpl_PutToken(ctx, t);
        t = t->next;
    } while (t != list);
    XLDataListFree(ctx, list);
}

void FreeOperator(XlComContext* ctx, XLData* list) {
    XLDataListFree(ctx, list);
}

void WriteOperator(XlComContext* ctx, XLOperator* op) {
    if (IsNewXLCGSAttr(ctx, op))
        OutputOperator(ctx, op->list);
    else
        FreeOperator(ctx, op->list);
    op->list = nullptr;
}

namespace {

// The session and page structure ends an open image link first: its images
// go out before it.
bool endsImageLink(BYTE opTag) {
    switch (opTag) {
    case XLO_BeginSession:
    case XLO_EndSession:
    case XLO_BeginPage:
    case XLO_EndPage:
    case XLO_OpenDataSource:
    case XLO_CloseDataSource:
        return true;
    default:
        return false;
    }
}

} // namespace

int ParseOperator(XlComContext* ctx, BYTE opTag, XLData* list) {
    XLOperator op{list, opTag, 0};
    if (endsImageLink(opTag)) XLSpl_FlushImageLink(ctx);
    switch (opTag) {
    case XLO_BeginSession:
        // The header goes out before the BeginSession list, and with
        // recording on, BeginSession is the first thing recorded. A job
        // that needs its recording (page order, copies, banner) cannot be
        // printed without it, and a stream without its job header is never
        // sent as a job.
        if (!XLSpl_Init(ctx) || !OutputPJL(ctx)) {
            FreeOperator(ctx, op.list);
            ctx->alive.store(0);
            return 0;
        }
        break;
    case XLO_CloseDataSource:
        XLSpl_CloseDataSource(ctx);
        break;
    case XLO_KMUMComm:
        ParseJVNTKMUMComm(ctx, &op);
        if (!(ctx->alive.load() != 0)) {
            FreeOperator(ctx, op.list);
            return 0;
        }
        break;
    default:
        break;
    }

    int r = XLColorConv(ctx, &op);
    if (r == 1) {
        WriteOperator(ctx, &op);
        if (op.tag == XLO_EndSession) {
            if (!OutputUEL(ctx)) ctx->alive.store(0);
            XLSpl_Exit(ctx);
        } else if (op.tag == XLO_EndPage) {
            XLSpl_EndPage(ctx);
        }
    } else if (r == 2) {
        FreeOperator(ctx, op.list);
    } else {
        FreeOperator(ctx, op.list);
        ctx->alive.store(0);
    }
    return 0;
}

namespace {

int parseLists(XlComContext* ctx, int mode) {
    XLData* list = nullptr;
    bool previousWasOperator = false;
    BYTE opTag = 0; // the operator of the list being gathered; 0 before it
    auto dispatch = [&] {
        if (mode == XLPARSE_LISTS_OUT) {
            OutputOperator(ctx, list);
        } else if (mode == XLPARSE_LISTS_DROP) {
            FreeOperator(ctx, list);
        } else if (!opTag) {
            // Tokens that belong to no operator (stray bytes after the last
            // one, data with none before it) are no stream the printer can
            // take, and never another instance of the operator before them.
            FreeOperator(ctx, list);
            ctx->alive.store(0);
        } else {
            ParseOperator(ctx, opTag, list);
        }
        list = nullptr;
        opTag = 0;
    };
    while (XLData* t = ParseTag(ctx)) {
        if (list && previousWasOperator && !IsEmbedData(t)) dispatch();
        list = XLListAddTail(list, t);
        previousWasOperator = IsOperator(t);
        if (previousWasOperator) opTag = t->tag;
        if (IsEmbedData(t)) dispatch();
        if (!(ctx->alive.load() != 0)) break;
    }
    // After a failure what is left is no whole operator: it is freed, never
    // dispatched.
    if (list) {
        if ((ctx->alive.load() != 0))
            dispatch();
        else
            FreeOperator(ctx, list);
    }
    // A stream that ends inside an image link still prints its images.
    if (mode == XLPARSE_FULL && ctx->alive.load()) XLSpl_FlushImageLink(ctx);
    return (ctx->alive.load() != 0) ? 1 : 0;
}

int parseTokens(XlComContext* ctx, bool write) {
    while (XLData* t = ParseTag(ctx)) {
        if (write)
            OutputOperator(ctx, t);
        else
            FreeOperator(ctx, t);
    }
    return (ctx->alive.load() != 0) ? 1 : 0;
}

} // namespace

int XlParseStream(XlComContext* ctx, int mode) {
    switch (mode) {
    case XLPARSE_TOKENS_OUT:
        return parseTokens(ctx, true);
    case XLPARSE_TOKENS_DROP:
        return parseTokens(ctx, false);
    case XLPARSE_LISTS_OUT:
    case XLPARSE_LISTS_DROP:
        return parseLists(ctx, mode);
    default:
        return parseLists(ctx, XLPARSE_FULL);
    }
}
