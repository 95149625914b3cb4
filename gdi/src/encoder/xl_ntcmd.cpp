// Private in-stream commands for the spool side.
#include "gdi/xl_ntcmd.h"
#include "gdi/xl_tags.h"

#include "common/cmn_bytes.h"

#include <cstring>

namespace {

// Writes the code as a ubyte value, then the command-code attribute, then the private operator:
// the same value, attribute, operator order as every other operator.
int command(PXLENC pdev, BYTE code) {
    if (xl_data_ubyte(pdev, code) || xl_attribute(pdev, XLA_KMUMCommCode)) return -1;
    return xl_tag(pdev, XLO_KMUMComm);
}

// Any data follows the operator as embedded data. Null bytes with a nonzero length are refused
// before anything is written.
int commandWithData(PXLENC pdev, BYTE code, const void* bytes, ULONG length) {
    if (length && !bytes) return -1;
    if (command(pdev, code)) return -1;
    return xl_embeddeddata(pdev, bytes, length);
}

// The value goes into four bytes in cmn_PutLE32's order and is sent as embedded data.
int commandWithU32(PXLENC pdev, BYTE code, ULONG v) {
    BYTE b[4];
    cmn_PutLE32(b, v);
    return commandWithData(pdev, code, b, 4);
}

} // namespace

int xl_nt_senddevmode(PXLENC pdev, ULONG length, const void* bytes) {
    return commandWithData(pdev, XL_NT_SENDDEVMODE, bytes, length);
}

int xl_nt_senddocname(PXLENC pdev, ULONG length, const void* bytes) {
    // The reader takes a missing block for "no command data"; an empty name
    // is therefore two zero bytes, never nothing.
    static const BYTE none[2] = {0, 0};
    if (!bytes || !length) return commandWithData(pdev, XL_NT_SENDDOCNAME, none, 2);
    return commandWithData(pdev, XL_NT_SENDDOCNAME, bytes, length);
}

int xl_nt_startimagelink(PXLENC pdev) {
    return command(pdev, XL_NT_STARTIMAGELINK);
}
int xl_nt_endimagelink(PXLENC pdev) {
    return command(pdev, XL_NT_ENDIMAGELINK);
}
int xl_nt_opentmpbuf(PXLENC pdev) {
    return command(pdev, XL_NT_OPENTMPBUF);
}
int xl_nt_endspooltmpbuf(PXLENC pdev) {
    return command(pdev, XL_NT_ENDSPOOLTMPBUF);
}
int xl_nt_closetmpbuf(PXLENC pdev) {
    return command(pdev, XL_NT_CLOSETMPBUF);
}
int xl_nt_initcgs(PXLENC pdev) {
    return command(pdev, XL_NT_INITCGS);
}

int xl_nt_timestamp(PXLENC pdev, const CHAR* label) {
    size_t n = label ? std::strlen(label) : 0;
    // A null or empty label sends the bare command with no data. Otherwise the label is sent
    // without its terminator.
    if (!n) return command(pdev, XL_NT_TIMESTAMP);
    return commandWithData(pdev, XL_NT_TIMESTAMP, label, (ULONG)n);
}

int xl_nt_startspooltmpbuf(PXLENC pdev, ULONG area) {
    return commandWithU32(pdev, XL_NT_STARTSPOOLTMPBUF, area);
}

int xl_nt_outputtmpbuf(PXLENC pdev, ULONG area) {
    return commandWithU32(pdev, XL_NT_OUTPUTTMPBUF, area);
}

int xl_nt_pagestart(PXLENC pdev, ULONG backSide) {
    return commandWithU32(pdev, XL_NT_PAGESTART, backSide);
}
