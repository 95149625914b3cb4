// The document-monitor session.
#include "spl/bdjw_session.h"

// TODO(seam): running and ending a client session come with the session
// code; no session is opened before the job header code opens one, so these
// are never reached with a session yet.
int bdjw_Go(HBDJW session) {
    (void)session;
    return 6;
}

// TODO(seam): as bdjw_Go.
int bdjw_Reset(HBDJW session) {
    (void)session;
    return 6;
}

// TODO(seam): opening a client session, creating its ids and handing over
// the job record come with the session code; until then no session opens
// and no identifier is made.
int bdjw_Ready(HBDJW* session, char* jobClientId, const char* portName, const char* docName,
               const char* destName, const char* printerName, const char* userName) {
    (void)portName, (void)docName, (void)destName, (void)printerName, (void)userName;
    if (!session || !jobClientId) return 6;
    *session = nullptr;
    jobClientId[0] = '\0';
    return 4;
}
