// The job information of the PJL job header, gathered on the parser thread at
// BeginSession: user, host, user id, the output bin's name and the
// document-monitor job-client identifier. Every text is ANSI, bounded by its
// room (terminator included) and terminated.
#pragma once

#include "spl/xlcom.h"

#include <cstddef>

// By the printer data: the user of the job (starting from "UnknownUser"),
// the printer data's user name, or nothing.
void XlGetUserName(XlComContext* ctx, char* destination, size_t room);
// The user of the spooler job unless it is "UNKNOWN", else the registry's
// default user name, else the user the process runs as (asked again, up to
// three times 1 ms apart, while that is "SYSTEM"). FALSE, with `destination`
// untouched, when none is found.
BOOL XlGetUserNameSub(XlComContext* ctx, char* destination, size_t room);
// The user lookup alone, starting from "Unknown UserID".
void XlGetUserID(XlComContext* ctx, char* destination, size_t room);
// By the printer data: this computer's name (starting from "UnknownHost"),
// the printer data's host name, or nothing.
void XlGetHostName(XlComContext* ctx, char* destination, size_t room);
// The device data's name of the selected output bin, or "UnknownTray".
void XlGetDestName(XlComContext* ctx, char* destination, size_t room);
// The job-client identifier (XLPJL_JOBCLIENTID_BYTES of room): from a new
// document-monitor session when the printer data, the devmode and the client
// ask for one (the session stays in the context); else, with the monitor
// off, the devmode's identifier, which the devmode copy then loses; else
// empty.
void XlGetJobClientID(XlComContext* ctx, const char* userName, const char* printerName,
                      const char* destName, const char* docName, const char* portName,
                      char* jobClientId);
