/*
 * Builds the message for a failed GDI call from the thread's last error.
 */
#include "qp_document.h"

#include "qp_job.h"

#include "win/kernel32.h"

namespace qp {

// The text reads GetLastError, so call it right after the failing call, before anything else can
// set the error again.
std::string gdiError(const char* call) {
    return std::string(call) + " failed: " + errorText(GetLastError());
}

} // namespace qp
