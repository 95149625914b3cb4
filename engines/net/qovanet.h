// Export of qovanet: the IPv4 address of this computer.
#pragma once

#include "win/types.h"

// Asks Winsock (version `winsockVersion`) for the first address of the
// local host's name and stores its 4 bytes, in network byte order, at
// `address`. FALSE, with `address` as it was, when Winsock is missing or
// lacks an entry point, does not start, or has no address for the name.
QOVA_API BOOL JvGetIpAddress(DWORD* address, WORD winsockVersion);

// The export as its callers bind it by name.
typedef decltype(&JvGetIpAddress) PFN_JvGetIpAddress;
