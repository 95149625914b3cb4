// Module services: the engine loads a driver's data file whole and read-only,
// and finds resources in a driver module through the module's own table.
#include "standin/kernel32.h"
#include "win/kernel32.h"
#include "win/win32k.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A loaded file kept whole until EngFreeModule; EngMapModule hands out the storage of `bytes`,
// which nothing here changes after loading.
struct Module {
    std::vector<BYTE> bytes;
    std::u16string path;
    // The same file as a loaded module, for its resources; loaded when first
    // asked, since most files the engine loads are data, not modules.
    HMODULE image = nullptr;
    // Set on the first resource lookup even when LoadLibraryW fails, so a file that is not a
    // module is tried only once.
    bool imageTried = false;
};

std::mutex g_lock;
// Allocated once and never freed, so the set stays usable from calls made while statics are being
// destroyed.
std::unordered_set<Module*>& modules() {
    static auto* s = new std::unordered_set<Module*>;
    return *s;
}

// A handle is the Module's address; one not in the set, never loaded or already freed, gives null
// instead of being followed.
Module* lookup(HANDLE h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = modules().find((Module*)h);
    return it == modules().end() ? nullptr : *it;
}

} // namespace

QOVA_API HANDLE EngLoadModule(LPWSTR path) {
    if (!path || !*path) return nullptr;
    char host[4096];
    // A path the host cannot map fails like a missing file.
    if (!Standin_MapPath(path, host, sizeof host)) return nullptr;
    FILE* f = std::fopen(host, "rb");
    if (!f) return nullptr;
    auto* m = new Module;
    m->path = path;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        m->bytes.insert(m->bytes.end(), buf, buf + n);
    // The loop stops when fread returns 0; the error flag tells a read error from the end of the
    // file.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    // An empty file is refused as well, so every live module maps to at least one byte.
    if (bad || m->bytes.empty()) {
        delete m;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_lock);
    modules().insert(m);
    return (HANDLE)m;
}

QOVA_API PVOID EngMapModule(HANDLE module, PULONG size) {
    Module* m = lookup(module);
    if (!m) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = (ULONG)m->bytes.size();
    return m->bytes.data();
}

QOVA_API void EngFreeModule(HANDLE module) {
    Module* m;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = modules().find((Module*)module);
        if (it == modules().end()) return;
        m = *it;
        modules().erase(it);
    }
    if (m->image) FreeLibrary(m->image);
    delete m;
}

// Name and type are integer IDs, passed through MAKEINTRESOURCEW.
QOVA_API PVOID EngFindResource(HANDLE module, int name, int type, PULONG size) {
    if (size) *size = 0;
    HMODULE image;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = modules().find((Module*)module);
        if (it == modules().end()) return nullptr;
        Module* m = *it;
        if (!m->imageTried) {
            m->imageTried = true;
            // Loaded under the lock, so two threads asking at once load the image once.
            m->image = LoadLibraryW(m->path.c_str());
        }
        image = m->image;
    }
    if (!image) return nullptr;
    HRSRC r = FindResourceW(image, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
    if (!r) return nullptr;
    // The data lives in the loaded image, which stays loaded until EngFreeModule.
    PVOID data = LockResource(LoadResource(image, r));
    if (data && size) *size = SizeofResource(image, r);
    return data;
}
