// Row encoders behind the compressed ReadImage bands: run-length (mode 1),
// delta row (mode 3), the YCC planes that are then run-length encoded
// (mode 99), and the hand-off of a band to the JPEG engine (mode 2).
//
// The encoders write into band buffers sized by XLCC_GetImageBands, which
// holds for every input; they take no capacity of their own.
#pragma once

#include "qovajpeg.h"

#include "win/types.h"

// PackBits of PCL XL: repeats of 2..127 bytes (control 1 - n), literals of
// 1..127 bytes (control n - 1). With a null out it only counts.
DWORD Run_LengthCompress(BYTE* out, const BYTE* bytes, DWORD n);

// The run-length form of a row's pad bytes, written once per image and
// appended after every row; *outSize is 0 when there is no pad.
void MakeAddData_Press(DWORD* outSize, const BYTE* pad, BYTE* out, DWORD padLen);

// Appends one raw row and its pad (zeros when pad is null); returns the next
// position.
BYTE* MakeXLdata(BYTE* pos, const BYTE* row, DWORD rowBytes, const BYTE* pad, DWORD padLen);

// Appends the run-length form of a row followed by the prepared pad form and
// adds the bytes written to *compSize; returns the next position.
BYTE* MakeXLdata_Compress(BYTE* pos, const BYTE* row, DWORD rowBytes, const BYTE* padRle,
                          DWORD padRleSize, DWORD* compSize);

// Delta-row record limits: a command carries 1..8 bytes; offsets from 31 on
// continue in extra bytes.
#define DELTAROW_MAX_RUN 8
#define DELTAROW_MAX_LENGTH 0xFFFF

// Differing bytes from the start, at most 8, up to the first that equals the
// seed again.
DWORD CountDiffByte(const BYTE* row, const BYTE* seed, DWORD n);
// One command (offset and run) with its bytes; returns the bytes written.
DWORD MakeDeltaRowData(BYTE* out, DWORD offset, DWORD run, const BYTE* bytes);
// One row's record (2-byte length, low byte first, then the commands);
// returns its size, or 0 when the commands do not fit the 16-bit length.
DWORD DeltaRowCompress(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n);
// The same record, given up (0) as soon as its commands would take more than
// `limit` bytes (at most DELTAROW_MAX_LENGTH): the bytes are those of
// DeltaRowCompress whenever it fits.
DWORD DeltaRowCompressWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n, DWORD limit);
// The size of the record DeltaRowCompress writes for the row, its 2-byte
// length included, counted without writing anything; beyond
// DELTAROW_MAX_LENGTH + 2 for a row whose commands do not fit the length.
DWORD DeltaRowSize(const BYTE* row, const BYTE* seed, DWORD n);
// The same counted with the plain comparison, whatever the processor.
DWORD DeltaRowSizePlain(const BYTE* row, const BYTE* seed, DWORD n);
// The same record written a command at a time, whatever the processor: what
// DeltaRowCompressWithin does where the processor lacks the vector unit's
// byte compression.
DWORD DeltaRowCompressPlainWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n,
                                  DWORD limit);

// Appends a row's delta-row record and adds its size to *compSize; the seed
// then becomes the row. Returns the next position, or null when the record
// does not fit its 16-bit length: nothing is counted, and the band holding
// the row has to go out uncompressed.
BYTE* MakeXLdata_DeltaRow(BYTE* pos, const BYTE* row, BYTE* seed, DWORD rowBytes, DWORD* compSize);
// The same with the record given up beyond `limit` command bytes.
BYTE* MakeXLdata_DeltaRowWithin(BYTE* pos, const BYTE* row, BYTE* seed, DWORD rowBytes,
                                DWORD* compSize, DWORD limit);

// One R, G, B row as width bytes of Y, then of Cb, then of Cr (3 x width bytes
// in line), chroma quantised to multiples of 4.
void RGB_to_YCC(BYTE* line, const BYTE* rgb, DWORD width);

// Compresses a band of rows x width R, G, B pixels without pad into out,
// which holds rows x width x 3 x 15 / 10 bytes. Returns the JPEG length, 0
// when the engine is missing or fails.
DWORD Write_JPEG_Data(PFN_JVXZJC jvxzjc, BYTE* out, const BYTE* rgb, WORD rows, WORD width,
                      WORD selector);
