// The document-monitor session of a job, as the hand-off ends it.
#pragma once

#include "common/jbw_client.h"

// At the end of input: runs the client for the job, then ends the session.
// 1 when both succeeded, 3 when not, 6 without a session.
int bdjw_Go(HBDJW session);
// After a failure or an abort: ends the session without running the client.
// 1, 3, or 6 without a session.
int bdjw_Reset(HBDJW session);
