// Controls of the registry and security stand-in: the user the process runs
// as, whether that user is an administrator, reloading the registry, failing
// its writes, the spooler's own access to its keys, the changes of one step
// of the user written together, and what the store's file went through.
// Tools, tests and the other stand-in libraries use them; the system never
// sees them.
#pragma once

#include "win/advapi32.h"

// The user the process runs as (null: the host's login name). Each user has
// a hive of its own behind HKEY_CURRENT_USER.
QOVA_API void Standin_SetUserName(const WCHAR* name);
// Whether that user is in the built-in Administrators group (default TRUE,
// the situation of installing a printer). Tokens opened later follow it.
// Only administrators open keys of HKEY_LOCAL_MACHINE for writing.
QOVA_API void Standin_SetUserIsAdministrator(BOOL isAdministrator);
// The built-in Administrators group in the token for deny only (as in a
// filtered token): tokens opened later list it with
// SE_GROUP_USE_FOR_DENY_ONLY and not enabled, and no access check counts the
// user as an administrator. Standin_SetUserIsAdministrator ends it.
QOVA_API void Standin_SetAdministratorsDenyOnly(void);
// Forgets the registry in memory, as a new process would; the next call
// loads it again from the system root. Open keys become invalid. (Another
// process's changes need no reload: every call sees the store as the last
// writer of the system root left it.)
QOVA_API void Standin_RegistryReload(void);
// The spooler's own access to its keys: it runs as the local system account,
// so these open (or create) a key with every right whatever the user is.
QOVA_API LONG Standin_RegOpenKeySystem(HKEY key, LPCWSTR subKey, BOOL create, PHKEY result);

// Write failure injection: after `successes` more successful changes of the
// registry (a value set or deleted, a key created or deleted), every further
// change fails with ERROR_WRITE_FAULT and is undone, as when the store cannot
// be written, until reset with -1. Reads and opening existing keys are not
// changes and never fail by it.
QOVA_API void Standin_FailRegistryWriteAfter(long successes);
// Failure of the store's file itself: after `successes` more steps of
// writing it (opening and taking the writers' lock registry.dat.lock,
// setting a damaged store aside, making the new file, each write into it,
// its fsync, its rename over registry.dat), every further step fails with
// the host error `hostError` (errno), a write after writing half its bytes,
// until reset with -1.
QOVA_API void Standin_FailRegistryFileStepAfter(long successes, int hostError);

// The changes of one step of the user made together, as the property-sheet
// stand-in makes the saves of an OK or an Apply: from the begin to its end
// each change is made in memory (and refused at once as it would be alone:
// access, a lock that cannot be had, the injected failures above); the
// writers' lock is taken at the first change and held to the end, which
// writes the store once. When that write fails every change since the begin
// is undone and the end answers the write's error (ERROR_WRITE_FAULT,
// ERROR_DISK_FULL); the store's file keeps the old store whole meanwhile,
// and other processes read it until the new one is renamed into place.
// Begins nest: only the outermost end writes. The thread that began is the
// only one to reach the registry until the end; others wait for it.
QOVA_API void Standin_RegistryBeginChanges(void);
// ERROR_SUCCESS when every change since the begin is in the store's file
// (or there was none); ERROR_INVALID_FUNCTION without a begin.
QOVA_API LONG Standin_RegistryEndChanges(void);
// Whether a begin makes the changes after it together (TRUE, the default);
// with FALSE each change writes the store at once as without a begin, for
// comparing the two.
QOVA_API void Standin_RegistryMakeChangesTogether(BOOL together);
// How many new stores this process has renamed into place: one a change
// alone, one a batch of changes.
QOVA_API long Standin_RegistryStoreWrites(void);
// Whether this process, since the last call, found the store's file damaged
// or unreadable and moved it aside to registry.dat.bad at its first write
// (the store then started empty): TRUE with the path of the file kept, in
// up to `chars` bytes with the terminator.
QOVA_API BOOL Standin_RegistryStoreSetAside(char* path, DWORD chars);
