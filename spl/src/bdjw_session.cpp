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
