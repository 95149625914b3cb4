// Loader of the outside document-monitor client: finds its library through
// the registry, binds its entry points by name and opens and closes client
// sessions. The state is process-wide and locked, so jobs may run at once.
// User-mode builds only.
#pragma once

#include "common/jbw_client.h"

#include "win/types.h"

// Where the client is registered, under HKEY_LOCAL_MACHINE: the key's
// default value names the monitor program, "JbwApi" the client library.
#define JBW_REGISTRY_KEY u"SOFTWARE\\Velmo\\Brightdesk\\Client\\Jobwatch"
#define JBW_REGISTRY_API_VALUE u"JbwApi"
#define JBW_API_PATH_BYTES 128
#define JBW_MONITOR_PATH_BYTES 260

// Opens a client session: null when the client is not installed, does not
// load, lacks a required entry point or refuses to start.
HBDJW InitializeJobwatch(int param);
// Ends a session opened by InitializeJobwatch and releases its hold on the
// library. The client's result, or 0 when no client is bound.
BOOL UnInitializeJobwatch(HBDJW session);

// Loads the library that the last registry test found and binds its entry
// points; null when it does not load or a required entry point is missing.
// `status` (may be null) receives a JBW_ code. While sessions are open, only
// the library they use is accepted.
HMODULE LoadJbwApi(int param, JBW_ERROR_CODE* status);
// Frees a library that LoadJbwApi returned and clears every entry point.
void UnloadJbwApi(HMODULE handle);

// 3 Windows NT family, 2 Windows 9x family, 0 otherwise or unknown.
int GetOsVersion(void);
// 2 installed through the registry, 1 through an initialisation file, 0 not.
int JobwatchInstalled(int osVersion);
// The registry key opens for reading, its default value names an existing
// file and "JbwApi" holds an absolute library path that fits its buffer.
BOOL VerifyJobwatchRegistry(void);
// The client is never installed through an initialisation file.
BOOL VerifyJobwatchIni(void);
// Logging hook of the loader; it writes nothing.
void LogMessage(const char* text);

// A copy of the bound entry points; FALSE (and a cleared table) when no
// client is bound. The entries stay valid while the caller's session is open.
BOOL GetJbwApiTable(JbwApiTable* out);

// Whether the client works: a trial session is opened and closed. The result
// of closing it, 0 when none opened.
BOOL bdjw_IsValid(void);
