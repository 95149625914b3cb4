// The document-monitor session of a job, as the hand-off ends it.
#pragma once

#include "common/jbw_client.h"

#include <cstddef>

// At the end of input: runs the client for the job, then ends the session.
// 1 when both succeeded, 3 when not, 6 without a session.
int bdjw_Go(HBDJW session);
// After a failure or an abort: ends the session without running the client.
// 1, 3, or 6 without a session.
int bdjw_Reset(HBDJW session);
// At BeginSession: opens a client session for the job and hands the job
// record over; `session` and `jobClientId` (BDJW_JOBCLIENTID_BYTES, the
// client id, "." and the job id) receive the session and its identifier.
// 1 success, 3 the client refused, 4 no session, 5 a text too long, 6 a
// null argument; on failure the identifier is empty and the session null.
constexpr size_t BDJW_JOBCLIENTID_BYTES = 48;
int bdjw_Ready(HBDJW* session, char* jobClientId, const char* portName, const char* docName,
               const char* destName, const char* printerName, const char* userName);
