// Winsock as the system uses it: start-up and clean-up, the local host name
// and the IPv4 addresses of a host. The system loads "ws2_32.dll" at run time
// and binds these by name, so they are given here as pointer types; the
// functions themselves are not declared, since their names are also those of
// the host's C library. Nothing that includes this may include <netdb.h>:
// `hostent` here has the Winsock layout.
#pragma once

#include "win/types.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

#define SOCKET_ERROR (-1)

#ifndef AF_INET
#define AF_INET 2
#endif

// Errors, as WSAStartup answers them or the last error holds them.
#define WSA_NOT_ENOUGH_MEMORY 8
#define WSAEFAULT 10014
#define WSAENETDOWN 10050
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// A host entry. The addresses are 4 bytes each in network byte order; both
// lists end with a null pointer.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

typedef int (*LPFN_WSASTARTUP)(WORD versionRequested, LPWSADATA data);
typedef int (*LPFN_WSACLEANUP)(void);
typedef int (*LPFN_GETHOSTNAME)(char* name, int nameLength);
// The entry lives in storage of the calling thread until its next call.
typedef hostent* (*LPFN_GETHOSTBYNAME)(const char* name);
