// Module services: the engine loads a driver's data file whole and read-only.
#include "win/kernel32.h"
#include "win/standin.h"
#include "win/win32k.h"

#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

struct Module {
    std::vector<BYTE> bytes;
};

std::mutex g_lock;
std::unordered_set<Module*>& modules() {
    static auto* s = new std::unordered_set<Module*>;
    return *s;
}

Module* lookup(HANDLE h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = modules().find((Module*)h);
    return it == modules().end() ? nullptr : *it;
}

} // namespace

QOVA_API HANDLE EngLoadModule(LPWSTR path) {
    if (!path || !*path) return nullptr;
    char host[4096];
    if (!Standin_MapPath(path, host, sizeof host)) return nullptr;
    FILE* f = std::fopen(host, "rb");
    if (!f) return nullptr;
    auto* m = new Module;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        m->bytes.insert(m->bytes.end(), buf, buf + n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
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
    delete m;
}
