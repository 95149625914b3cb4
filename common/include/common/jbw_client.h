// What the system calls in the outside document-monitor client library. The
// library is not ours: it is found through the registry and bound by name
// (jbw_loader.h). Text is ANSI; results are non-zero on success.
#pragma once

#include "win/types.h"

// A client session; opaque to us.
typedef void* HBDJW;

// Status of the ...WithStatus entry points and of LoadJbwApi.
typedef int JBW_ERROR_CODE;
#define JBW_OK 0
#define JBW_ERROR_NOT_INSTALLED 1
#define JBW_ERROR_LOAD_FAILED 2
#define JBW_ERROR_ENTRY_MISSING 3

// Both identifiers come back in buffers of this size; the client promises a
// terminated id shorter than that, which callers still do not rely on.
#define JBW_ID_BUFFER 64

// Entry points called for a job or for the client test.
typedef HBDJW (*PFN_JbwInitializeJobwatch)(int reserved); // always 0
typedef BOOL (*PFN_JbwUnInitializeJobwatch)(HBDJW session);
typedef BOOL (*PFN_JbwCreateClientId)(HBDJW session, char* id /* JBW_ID_BUFFER bytes */);
typedef BOOL (*PFN_JbwCreateJobId)(HBDJW session, char* id /* JBW_ID_BUFFER bytes */);
typedef BOOL (*PFN_JbwSetJbwDataEx)(HBDJW session, void* version4Record);
typedef BOOL (*PFN_JbwSetJbwData)(HBDJW session, void* olderRecord);
typedef BOOL (*PFN_JbwExecJobwatch)(HBDJW session);

// Bound with the others but never called.
typedef BOOL (*PFN_JbwSetGroupStyle)(HBDJW session, unsigned style);
typedef BOOL (*PFN_JbwSetJobId)(HBDJW session, const char* jobId);
typedef BOOL (*PFN_JbwSetDestinationCount)(HBDJW session, unsigned count);
typedef BOOL (*PFN_JbwSetPortName)(HBDJW session, const char* port);
typedef BOOL (*PFN_JbwSetFriendlyName)(HBDJW session, const char* name);
typedef BOOL (*PFN_JbwSetParamStyle)(HBDJW session, unsigned style);
typedef BOOL (*PFN_JbwExecJobwatchPreferences)(HBDJW session);
typedef BOOL (*PFN_JbwSetJobDestinations)(HBDJW session, void* destinations, unsigned count);
typedef BOOL (*PFN_JbwExecJobwatchWithStatus)(HBDJW session, JBW_ERROR_CODE* status);
typedef BOOL (*PFN_JbwExecJobwatchPreferencesWithStatus)(HBDJW session, JBW_ERROR_CODE* status);

// The bound entry points. The last three are optional; a client that has
// JbwSetJbwDataEx takes the version-4 job record (bBD40Client).
struct JbwApiTable {
    PFN_JbwSetGroupStyle JbwSetGroupStyle;
    PFN_JbwCreateJobId JbwCreateJobId;
    PFN_JbwSetJobId JbwSetJobId;
    PFN_JbwUnInitializeJobwatch JbwUnInitializeJobwatch;
    PFN_JbwInitializeJobwatch JbwInitializeJobwatch;
    PFN_JbwSetDestinationCount JbwSetDestinationCount;
    PFN_JbwSetPortName JbwSetPortName;
    PFN_JbwSetFriendlyName JbwSetFriendlyName;
    PFN_JbwSetParamStyle JbwSetParamStyle;
    PFN_JbwCreateClientId JbwCreateClientId;
    PFN_JbwExecJobwatch JbwExecJobwatch;
    PFN_JbwExecJobwatchPreferences JbwExecJobwatchPreferences;
    PFN_JbwSetJobDestinations JbwSetJobDestinations;
    PFN_JbwSetJbwData JbwSetJbwData;
    PFN_JbwExecJobwatchWithStatus JbwExecJobwatchWithStatus;
    PFN_JbwExecJobwatchPreferencesWithStatus JbwExecJobwatchPreferencesWithStatus;
    PFN_JbwSetJbwDataEx JbwSetJbwDataEx;
    BOOL bBD40Client;
};
