// Version resources: the block a module carries as its RT_VERSION resource,
// a compile-time builder of it, and the calls that read it from a file.
//
// A module defines its block once, from the build's version text:
//
//   QOVA_DEFINE_VERSION_BLOCK(kVersion, "0.1.0");
//   constexpr QOVA_DATA_RES kData[] = {QOVA_VERSION_RESOURCE(kVersion), ...};
//
// The block also lands in a section of its own of the module's file, so that
// a file's version is read from the file without loading it, as Windows reads
// a version resource without running the module.
#pragma once

#include "win/resources.h"
#include "win/types.h"

#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO layout");

// The section of a module's file that holds its version block.
#define QOVA_VERSION_SECTION ".qova_version"

// Bytes of a version block and its file section: the block's length (a
// DWORD) followed by the block.
constexpr DWORD QOVA_VERSION_BLOCK_MAX = 508;
struct QOVA_VERSION_IMAGE {
    DWORD size;
    BYTE block[QOVA_VERSION_BLOCK_MAX];
};
static_assert(sizeof(QOVA_VERSION_IMAGE) == 512, "the version section is 512 bytes");

#ifndef QOVA_KERNEL_MODE
// The size of the version block of `file` (a Windows path or a host path);
// 0 without one (ERROR_FILE_NOT_FOUND when the file cannot be opened,
// ERROR_RESOURCE_TYPE_NOT_FOUND when it has no version). `handle` gets 0.
QOVA_API DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies the block (at most `bytes`) into `data`.
QOVA_API BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD bytes, LPVOID data);
// A value of a block, by its path: a lone backslash the fixed information
// (bytes); VarFileInfo then Translation the language and code-page pairs
// (bytes); StringFileInfo, then "<lang><cp>", then a name, a text
// (characters with its terminator). Names compare without regard to case.
// FALSE when there is no such value.
QOVA_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length);
#endif

namespace qova_ver {

// US English, Unicode: the one translation a block of this system carries.
constexpr WORD kLanguage = 0x0409;
constexpr WORD kCodePage = 0x04B0;

struct Writer {
    BYTE* out;
    DWORD at = 0;
    bool ok = true;
    constexpr void byte(BYTE b) {
        if (at >= QOVA_VERSION_BLOCK_MAX) {
            ok = false;
            return;
        }
        out[at++] = b;
    }
    constexpr void word(WORD w) {
        byte((BYTE)(w & 0xFF));
        byte((BYTE)(w >> 8));
    }
    constexpr void dword(DWORD d) {
        word((WORD)(d & 0xFFFF));
        word((WORD)(d >> 16));
    }
    constexpr void pad() {
        while (at % 4)
            byte(0);
    }
    constexpr void text(const char* s) { // ASCII, with its terminator
        for (; *s; ++s)
            word((WORD)(BYTE)*s);
        word(0);
    }
    // A node's header; answers where its length goes.
    constexpr DWORD open(WORD valueLength, WORD type, const char* key) {
        DWORD start = at;
        word(0);
        word(valueLength);
        word(type);
        text(key);
        pad();
        return start;
    }
    constexpr void close(DWORD start) {
        DWORD length = at - start;
        if (ok) {
            out[start] = (BYTE)(length & 0xFF);
            out[start + 1] = (BYTE)(length >> 8);
        }
        pad();
    }
};

constexpr DWORD textChars(const char* s) {
    DWORD n = 0;
    while (s[n])
        ++n;
    return n + 1;
}

// "a.b.c.d" as the two version words; missing parts are 0.
constexpr void versionWords(const char* s, DWORD* ms, DWORD* ls) {
    DWORD part[4] = {0, 0, 0, 0};
    int i = 0;
    for (; *s && i < 4; ++s) {
        if (*s == '.')
            ++i;
        else if (*s >= '0' && *s <= '9')
            part[i] = part[i] * 10 + (DWORD)(*s - '0');
    }
    *ms = (part[0] << 16) | (part[1] & 0xFFFF);
    *ls = (part[2] << 16) | (part[3] & 0xFFFF);
}

// The block of a module of version `version`: the fixed information, the
// "FileVersion" text under the one translation, and that translation.
constexpr QOVA_VERSION_IMAGE makeVersion(const char* version) {
    QOVA_VERSION_IMAGE image{};
    Writer w{image.block};
    DWORD root = w.open(sizeof(VS_FIXEDFILEINFO), 0, "VS_VERSION_INFO");
    DWORD ms = 0, ls = 0;
    versionWords(version, &ms, &ls);
    const DWORD fixed[13] = {VS_FFI_SIGNATURE,
                             VS_FFI_STRUCVERSION,
                             ms,
                             ls,
                             ms,
                             ls,
                             VS_FFI_FILEFLAGSMASK,
                             0,
                             VOS_NT_WINDOWS32,
                             VFT_DLL,
                             0,
                             0,
                             0};
    for (DWORD d : fixed)
        w.dword(d);
    w.pad();
    DWORD strings = w.open(0, 1, "StringFileInfo");
    DWORD table = w.open(0, 1, "040904B0");
    DWORD entry = w.open((WORD)textChars(version), 1, "FileVersion");
    w.text(version);
    w.close(entry);
    w.close(table);
    w.close(strings);
    DWORD vars = w.open(0, 1, "VarFileInfo");
    DWORD var = w.open(4, 0, "Translation");
    w.word(kLanguage);
    w.word(kCodePage);
    w.close(var);
    w.close(vars);
    w.close(root);
    image.size = w.ok ? w.at : 0;
    return image;
}

} // namespace qova_ver

// Defines the module's version block `name` for `version` and places it in
// the module's version section.
#define QOVA_DEFINE_VERSION_BLOCK(name, version)                                                   \
    alignas(4) constexpr QOVA_VERSION_IMAGE name                                                   \
        __attribute__((section(QOVA_VERSION_SECTION), used)) = qova_ver::makeVersion(version);     \
    static_assert(name.size != 0, "the version block must fit its section")

// The table entry of a block defined by QOVA_DEFINE_VERSION_BLOCK.
#define QOVA_VERSION_RESOURCE(name)                                                                \
    QOVA_DATA_RES {                                                                                \
        QOVA_RES_ID(16), QOVA_RES_ID(VS_VERSION_INFO), name.block, name.size                       \
    }
