// The token reader's interface as the parser thread uses it.
#pragma once

struct XlComContext;
struct XLData; // one token of the stream

// The next token, or null at the end of the stream or after a failure (a
// failure clears the job's alive word).
XLData* ParseTag(XlComContext* context);
