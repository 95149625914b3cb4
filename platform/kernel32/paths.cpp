// Windows paths inside the system root. "C:\WINDOWS" is the root; other
// drive paths land in root/drive_<letter>; host paths (starting with '/')
// stay as they are. Both separators work, a "\\?\" in front changes
// nothing, and every existing component is found case-insensitively, as on
// Windows.
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include "standin_names.h"
#include "paths_internal.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

std::mutex g_rootLock;
std::string g_root;

std::string defaultRoot() {
    const char* env = std::getenv("QOVA_ROOT");
    if (env && *env) return env;
    return "./qova-root";
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` in `dir` regardless of case; empty when absent.
std::string findCaseless(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string hit;
    while (dirent* e = ::readdir(d)) {
        if (standin::equalNoCaseUtf8(e->d_name, name)) {
            hit = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return hit;
}

// dir + "/" + name, without doubling a separator.
std::string joinPath(const std::string& dir, const std::string& name) {
    std::string r;
    r.reserve(dir.size() + 1 + name.size());
    r.append(dir);
    if (!r.empty() && r.back() != '/') r.push_back('/');
    r.append(name);
    return r;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

} // namespace

QOVA_API void Standin_SetSystemRoot(const char* hostDir) {
    std::lock_guard<std::mutex> g(g_rootLock);
    g_root = hostDir ? hostDir : "";
}

QOVA_API const char* Standin_GetSystemRoot(void) {
    std::lock_guard<std::mutex> g(g_rootLock);
    if (g_root.empty()) g_root = defaultRoot();
    return g_root.c_str();
}

std::string standin_mapPath(const std::string& in) {
    std::string p = in;
    for (char& c : p)
        if (c == '\\') c = '/';
    // "\\?\" only asks Windows to take the rest as it stands.
    if (p.rfind("//?/", 0) == 0) p.erase(0, 4);
    std::string base;
    std::string rest;
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        std::string tail = p.substr(2);
        while (!tail.empty() && tail[0] == '/')
            tail.erase(0, 1);
        std::string l = lower(tail);
        std::string root = Standin_GetSystemRoot();
        char drive = (char)(p[0] | 0x20);
        if (drive == 'c' && (l == "windows" || l.rfind("windows/", 0) == 0)) {
            base = root;
            rest = tail.size() > 7 ? tail.substr(8) : "";
        } else {
            base = root + "/drive_" + drive;
            rest = tail;
        }
    } else if (!p.empty() && p[0] == '/') {
        base.assign(1, '/');
        rest = p.substr(1);
    } else {
        rest = p;
    }
    // Walk the components, replacing each existing one by its real spelling.
    std::string out = base;
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t slash = rest.find('/', pos);
        std::string comp =
            rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? rest.size() + 1 : slash + 1;
        if (comp.empty()) continue;
        std::string dir = out;
        std::string joined = joinPath(dir, comp);
        if (comp != "." && comp != ".." && !exists(joined)) {
            std::string real = findCaseless(dir, comp);
            if (!real.empty()) joined = joinPath(dir, real);
        }
        out = joined;
    }
    if (out.empty()) out = base.empty() ? "." : base;
    return out;
}

std::string standin_narrow(const WCHAR* w) {
    std::string s;
    if (!w) return s;
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return s;
    s.resize((size_t)n);
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

QOVA_API size_t Standin_MapPathA(const char* winPath, char* hostOut, size_t capacity) {
    if (!winPath || !hostOut || capacity == 0) return 0;
    std::string mapped = standin_mapPath(winPath);
    if (mapped.size() + 1 > capacity) return 0;
    std::memcpy(hostOut, mapped.c_str(), mapped.size() + 1);
    return mapped.size();
}

QOVA_API size_t Standin_MapPath(const WCHAR* winPath, char* hostOut, size_t capacity) {
    if (!winPath) return 0;
    return Standin_MapPathA(standin_narrow(winPath).c_str(), hostOut, capacity);
}

namespace {
UINT copyOut(const char16_t* text, LPWSTR buffer, UINT size) {
    UINT n = (UINT)std::char_traits<char16_t>::length(text);
    if (!buffer || size <= n) return n + 1;
    std::memcpy(buffer, text, (n + 1) * sizeof(WCHAR));
    return n;
}
} // namespace

QOVA_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    return copyOut(u"C:\\WINDOWS\\system32", buffer, size);
}

QOVA_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return copyOut(u"C:\\WINDOWS", buffer, size);
}
