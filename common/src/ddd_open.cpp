// Opening a device-data file pair: the model file and the linked file that
// its header names, both version-checked.
#include "common/ddd.h"

#include "common/cmn_platform.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// Empties a file record and tags it with its role. Both records get this before any check, so an
// early return leaves them empty and tagged.
void clearFile(DddFile* f, WORD selector) {
    f->image = nullptr;
    f->size = 0;
    f->cursor = 0;
    f->version = 0;
    f->selector = selector;
}

// A header text: exactly `width` bytes at `offset`, terminated after them.
WORD readHeaderText(DddFile* file, DWORD offset, DWORD width, char* out) {
    // out must hold width + 1 bytes. On success the terminator goes at out[width]; on any failure
    // it goes at out[0], which leaves an empty string.
    WORD st = DFILE_Seek(file, 0, (LONG)offset);
    if (st == DDD_OK) st = DFILE_ReadFile(file, out, width);
    out[st == DDD_OK ? width : 0] = 0;
    return st;
}

bool hasDddExtension(const WCHAR* path) {
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = path; *p; p++)
        if (*p == u'.') dot = p;
    return dot && dot[1] == u'D' && dot[2] == u'D' && dot[3] == u'D' && dot[4] == 0;
}

// The linked file lies beside the model file, so its name must be a plain
// file name: nothing that could lead the open elsewhere.
bool isPlainFileName(const WCHAR* name) {
    // Rejects the empty name, "." and "..", and any name holding a backslash, slash or colon. A
    // name such as "..x" still passes.
    if (!name[0]) return false;
    if (name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0))) return false;
    for (const WCHAR* p = name; *p; p++)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return true;
}

} // namespace

// Reads the four header texts in order and returns the status of the first read that fails. The
// version text must then parse into major, minor and build. The caller owns the record and frees
// it with DFREE_FreeFileInfo; on any failure *out stays null.
WORD ddd_GetFileInfo(DddFile* file, DddFileInfo** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (!file || !file->image) return DDD_ERROR;
    char desc[DDD_HDR_DESCRIPTION_LEN + 1], ver[DDD_HDR_VERSION_LEN + 1];
    char model[DDD_HDR_MODEL_LEN + 1], linked[DDD_HDR_LINKED_LEN + 1];
    WORD st;
    if ((st = readHeaderText(file, DDD_HDR_DESCRIPTION, DDD_HDR_DESCRIPTION_LEN, desc)) ||
        (st = readHeaderText(file, DDD_HDR_VERSION, DDD_HDR_VERSION_LEN, ver)) ||
        (st = readHeaderText(file, DDD_HDR_MODEL, DDD_HDR_MODEL_LEN, model)) ||
        (st = readHeaderText(file, DDD_HDR_LINKED, DDD_HDR_LINKED_LEN, linked)))
        return st;
    WORD major, minor, build;
    if ((st = DFILE_strToVersion(ver, &major, &minor, &build))) return st;
    auto* info = (DddFileInfo*)DALLOC_AllocData(DDD_CAT_FILEINFO);
    if (!info) return DDD_NOMEMORY;
    info->head.selector = file->selector;
    info->description = allocAndCopyMB2WC(0, desc, nullptr);
    info->modelName = allocAndCopyMB2WC(0, model, nullptr);
    info->linkedName = allocAndCopyMB2WC(0, linked, nullptr);
    // A failed conversion frees the record along with whatever texts it already holds.
    if (!info->description || !info->modelName || !info->linkedName) {
        DFREE_FreeFileInfo(info);
        return DDD_NOMEMORY;
    }
    info->major = major;
    info->minor = minor;
    info->build = build;
    *out = info;
    return DDD_OK;
}

WORD ddd_VersionCheck(DddFile* file) {
    DddFileInfo* info = nullptr;
    WORD st = ddd_GetFileInfo(file, &info);
    if (st) return st;
    // The packed version stays in the file record even when it is out of range. Both bounds are
    // inclusive.
    file->version = DFILE_PackVersion(info->major, info->minor, info->build);
    DFREE_FreeFileInfo(info);
    if (file->version < DDD_VERSION_MIN || file->version > DDD_VERSION_MAX) return DDD_BADVERSION;
    return DDD_OK;
}

// Closes each record that is given. A null record makes the result DDD_ERROR but does not stop the
// other one from being closed.
WORD ddd_CloseFile(DddFile* main, DddFile* linked) {
    WORD st = DDD_OK;
    if (main)
        DFILE_CloseFileX(main);
    else
        st = DDD_ERROR;
    if (linked)
        DFILE_CloseFileX(linked);
    else
        st = DDD_ERROR;
    return st;
}

WORD ddd_OpenFile(const WCHAR* path, DWORD reserved, DddFile* main, DddFile* linked) {
    (void)reserved;
    if (!path || !main || !linked) return DDD_ERROR;
    clearFile(main, DDD_FILE_MAIN);
    clearFile(linked, DDD_FILE_LINKED);
    if (!hasDddExtension(path)) return DDD_ERROR;

    WORD st = DFILE_OpenFileX(0, path, main);
    if (st) {
        clearFile(main, DDD_FILE_MAIN);
        return st;
    }
    main->selector = DDD_FILE_MAIN;
    if ((st = ddd_VersionCheck(main))) {
        // linked is still the cleared record here, so closing the pair passes it to
        // DFILE_CloseFileX as well.
        ddd_CloseFile(main, linked);
        return st;
    }

    char name[DDD_HDR_LINKED_LEN + 1];
    if ((st = readHeaderText(main, DDD_HDR_LINKED, DDD_HDR_LINKED_LEN, name))) {
        ddd_CloseFile(main, linked);
        return st;
    }
    linked->selector = DDD_FILE_LINKED;
    // An empty linked name means the model file stands alone. The call succeeds, and linked stays
    // cleared and tagged with no image.
    if (!name[0]) return DDD_OK;

    WCHAR* wname = allocAndCopyMB2WC(0, name, nullptr);
    if (!wname) {
        ddd_CloseFile(main, linked);
        return DDD_NOMEMORY;
    }
    // The linked path: the model file's directory, then the name.
    size_t dirLen = 0;
    // dirLen ends just after the last separator, so the prefix keeps it: for C:\d\m.DDD it is 5,
    // giving C:\d\.
    for (size_t i = 0; path[i]; i++)
        if (path[i] == u'\\' || path[i] == u'/') dirLen = i + 1;
    size_t nameLen = cmn_WcsLen(wname);
    WCHAR linkedPath[MAX_PATH];
    // The + 1 counts the terminator. A 250-character directory and a 10-character name need 261
    // slots.
    if (!isPlainFileName(wname) || dirLen + nameLen + 1 > MAX_PATH) {
        cmn_Free(wname);
        ddd_CloseFile(main, linked);
        return DDD_ERROR;
    }
    std::memcpy(linkedPath, path, dirLen * sizeof(WCHAR));
    std::memcpy(linkedPath + dirLen, wname, (nameLen + 1) * sizeof(WCHAR));
    cmn_Free(wname);

    // The linked file must open and pass the same version check as the model file. Either failure
    // closes both.
    st = DFILE_OpenFileX(0, linkedPath, linked);
    if (st == DDD_OK) {
        linked->selector = DDD_FILE_LINKED;
        st = ddd_VersionCheck(linked);
    }
    if (st) {
        ddd_CloseFile(main, linked);
        linked->selector = DDD_FILE_LINKED;
        return st;
    }
    return DDD_OK;
}
