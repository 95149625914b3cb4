// The table of installed faces: the TrueType files and collections of the
// system's font folder and of the host's installed fonts, and those added
// with AddFontResourceW, each face read through the engine's font loader.
// Font files are outside input: a file the engine refuses is left out.
#include "fonts_internal.h"

#include "standin/kernel32.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace gdi {

namespace {

// The collections the engine reads are bounded; this only stops a loop
// over a file that claims absurdly many members.
constexpr ULONG kMaxMembers = 256;

// Host folders of installed fonts, searched with their subfolders.
const char* const kHostFolders[] = {"/usr/share/fonts/truetype", "/usr/local/share/fonts"};

// Code-page bits of the OS/2 table and the character set each stands for,
// in the order Windows enumerates them.
struct CodePage {
    int bit;
    BYTE charSet;
    const char16_t* script;
};
const CodePage kCodePages[] = {
    {0, ANSI_CHARSET, u"Western"},          {1, EASTEUROPE_CHARSET, u"Central European"},
    {2, RUSSIAN_CHARSET, u"Cyrillic"},      {3, GREEK_CHARSET, u"Greek"},
    {4, TURKISH_CHARSET, u"Turkish"},       {5, HEBREW_CHARSET, u"Hebrew"},
    {6, ARABIC_CHARSET, u"Arabic"},         {7, BALTIC_CHARSET, u"Baltic"},
    {8, VIETNAMESE_CHARSET, u"Vietnamese"}, {16, THAI_CHARSET, u"Thai"},
    {17, SHIFTJIS_CHARSET, u"Japanese"},    {18, GB2312_CHARSET, u"CHINESE_GB2312"},
    {19, HANGEUL_CHARSET, u"Hangul"},       {20, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {21, JOHAB_CHARSET, u"Johab"},          {31, SYMBOL_CHARSET, u"Symbol"},
};

std::u16string wide(const std::string& s) {
    std::u16string w;
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 1) return w;
    w.resize((size_t)n);
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), n);
    w.pop_back();
    return w;
}

bool fontFileName(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    return ext == ".ttf" || ext == ".ttc";
}

// Font files of a folder, by name; with `deep`, of its subfolders too.
void listFolder(const std::string& dir, bool deep, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string path = dir + "/" + n;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (deep) listFolder(path, deep, out);
        } else if (S_ISREG(st.st_mode) && fontFileName(n)) {
            char real[4096];
            out.push_back(::realpath(path.c_str(), real) ? real : path);
        }
    }
}

std::u16string ifiText(const IFIMETRICS* ifi, PTRDIFF32 off) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + off);
}

// The face of one member as the engine realises it, at one pixel a unit.
bool readFace(const std::u16string& file, ULONG member, FONTOBJ*& keep, Face& out) {
    STANDIN_FONT_DESC d{};
    d.file = file.c_str();
    d.member = member;
    d.xform = {1, 0, 0, 1};
    d.resolution = {72, 72};
    FONTOBJ* fo = Standin_CreateFont(&d);
    if (!fo) return false;
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    ULONG pages[2] = {0, 0};
    bool ok = ifi && ifi->cjThis >= sizeof(IFIMETRICS) && Standin_FontCodePages(fo, pages);
    if (ok) {
        out.file = file;
        out.member = member;
        out.family = ifiText(ifi, ifi->dpwszFamilyName);
        out.style = ifiText(ifi, ifi->dpwszStyleName);
        out.full = ifiText(ifi, ifi->dpwszFaceName);
        out.unique = ifiText(ifi, ifi->dpwszUniqueName);
        out.weight = ifi->usWinWeight ? ifi->usWinWeight : (USHORT)FW_NORMAL;
        out.italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
        out.fixedPitch = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0;
        out.symbol = ifi->jWinCharSet == SYMBOL_CHARSET;
        out.pitchAndFamily = ifi->jWinPitchAndFamily;
        out.codePages[0] = pages[0];
        out.codePages[1] = pages[1];
        const BYTE* b = reinterpret_cast<const BYTE*>(ifi);
        out.ifi.assign(b, b + ifi->cjThis);
        if (out.symbol) {
            out.charSets = {SYMBOL_CHARSET};
        } else {
            for (const CodePage& cp : kCodePages)
                if (pages[0] >> cp.bit & 1) out.charSets.push_back(cp.charSet);
            if (out.charSets.empty()) out.charSets = {ANSI_CHARSET};
        }
        ok = !out.family.empty();
    }
    // The first member stays realised while the others are read, so that the
    // engine reads the file once.
    if (keep)
        Standin_DeleteFont(fo);
    else
        keep = fo;
    return ok;
}

// Every face of a file; none for a file the engine refuses.
std::vector<Face> readFile(const std::string& host) {
    std::vector<Face> faces;
    std::u16string file = wide(host);
    FONTOBJ* keep = nullptr;
    // A member the engine refuses ends the file: past the last member of a
    // collection, or a file it cannot read at all.
    for (ULONG m = 0; m < kMaxMembers; ++m) {
        Face f;
        if (!readFace(file, m, keep, f)) break;
        faces.push_back(std::move(f));
    }
    if (keep) Standin_DeleteFont(keep);
    return faces;
}

struct Source {
    std::string host;
    std::vector<Face> faces;
};

struct TableState {
    std::mutex lock;
    bool hostRead = false;
    std::vector<Source> host;
    std::string systemRoot;  // the system root it was built for
    std::string root;        // the root's font folder the table was built for
    std::string folderTimes; // the folder's own change times when last listed
    bool checkDue = true;    // the folder is looked at on the next call
    std::string rootListing; // names, sizes and times of its files then
    std::vector<Source> rootFiles;
    std::vector<Source> addedFiles;
    std::shared_ptr<const std::vector<Face>> table;
};

TableState& state() {
    static auto* s = new TableState;
    return *s;
}

std::string rootFolder() {
    char host[4096];
    if (!Standin_MapPath(u"C:\\WINDOWS\\Fonts", host, sizeof host)) return {};
    return host;
}

// When the folder's list of files last changed, or "" without the folder.
std::string folderTimes(const std::string& dir) {
    struct stat st;
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0) return {};
    return std::to_string((long long)st.st_mtim.tv_sec) + "." +
           std::to_string((long long)st.st_mtim.tv_nsec) + " " +
           std::to_string((long long)st.st_ctim.tv_sec) + "." +
           std::to_string((long long)st.st_ctim.tv_nsec);
}

std::string listing(const std::vector<std::string>& files) {
    std::string s;
    for (const std::string& f : files) {
        struct stat st;
        if (::stat(f.c_str(), &st) != 0) continue;
        s += f + "\n" + std::to_string((long long)st.st_size) + " " +
             std::to_string((long long)st.st_mtim.tv_sec) + "." +
             std::to_string((long long)st.st_mtim.tv_nsec) + "\n";
    }
    return s;
}

std::vector<Source> readAll(const std::vector<std::string>& files) {
    std::vector<Source> out;
    for (const std::string& f : files)
        out.push_back({f, readFile(f)});
    return out;
}

// Under the state's lock.
void rebuild(TableState& s) {
    auto t = std::make_shared<std::vector<Face>>();
    for (auto* list : {&s.rootFiles, &s.host, &s.addedFiles})
        for (const Source& src : *list)
            t->insert(t->end(), src.faces.begin(), src.faces.end());
    s.table = std::move(t);
}

bool inTable(const TableState& s, const std::string& host) {
    for (auto* list : {&s.rootFiles, &s.host, &s.addedFiles})
        for (const Source& src : *list)
            if (src.host == host) return true;
    return false;
}

} // namespace

bool Face::holds(BYTE charSet) const {
    return std::find(charSets.begin(), charSets.end(), charSet) != charSets.end();
}

const char16_t* scriptName(BYTE charSet) {
    for (const CodePage& cp : kCodePages)
        if (cp.charSet == charSet) return cp.script;
    return u"";
}

std::shared_ptr<const std::vector<Face>> faceTable() {
    TableState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    bool changed = false;
    if (!s.hostRead) {
        std::vector<std::string> files;
        for (const char* dir : kHostFolders)
            listFolder(dir, true, files);
        s.host = readAll(files);
        s.hostRead = true;
        changed = true;
    }
    // The folder is listed again only when its change time moved, and that
    // is looked at once a document (or a font listing), not on every call.
    // Mapping the folder's name looks names up on disk: only when the
    // system root changed or the folder is looked at anyway.
    const char* system = Standin_GetSystemRoot();
    std::string systemRoot = system ? system : "";
    if (systemRoot != s.systemRoot) s.checkDue = true;
    std::string root = s.checkDue ? rootFolder() : s.root;
    s.systemRoot = systemRoot;
    if (s.checkDue) {
        s.checkDue = false;
        std::string times = folderTimes(root);
        if (root != s.root || times != s.folderTimes || times.empty()) {
            std::vector<std::string> files;
            if (!root.empty()) listFolder(root, false, files);
            std::string now = listing(files);
            if (root != s.root || now != s.rootListing) {
                s.rootListing = now;
                s.rootFiles = readAll(files);
                changed = true;
            }
            s.root = root;
            s.folderTimes = times;
        }
    }
    if (changed || !s.table) rebuild(s);
    return s.table;
}

void checkFontFolder() {
    TableState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.checkDue = true;
}

} // namespace gdi

using namespace gdi;

namespace {

// A bare file name is looked up in the system's font folder.
bool hostPathOf(LPCWSTR file, std::string& out) {
    std::u16string f = file;
    if (f.find(u'\\') == std::u16string::npos && f.find(u'/') == std::u16string::npos)
        f = u"C:\\WINDOWS\\Fonts\\" + f;
    char host[4096];
    if (!Standin_MapPath(f.c_str(), host, sizeof host)) return false;
    char real[4096];
    out = ::realpath(host, real) ? real : host;
    return true;
}

} // namespace

QOVA_API int AddFontResourceW(LPCWSTR file) {
    std::string host;
    if (!file || !*file || !hostPathOf(file, host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    checkFontFolder();
    faceTable(); // the installed fonts first
    TableState& s = state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (auto* list : {&s.rootFiles, &s.host, &s.addedFiles})
            for (const Source& src : *list)
                if (src.host == host) return (int)src.faces.size();
    }
    std::vector<Face> faces = readFile(host);
    if (faces.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::lock_guard<std::mutex> g(s.lock);
    if (inTable(s, host)) return (int)faces.size();
    int n = (int)faces.size();
    s.addedFiles.push_back({host, std::move(faces)});
    rebuild(s);
    return n;
}

QOVA_API BOOL RemoveFontResourceW(LPCWSTR file) {
    std::string host;
    if (!file || !*file || !hostPathOf(file, host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TableState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (size_t i = 0; i < s.addedFiles.size(); ++i)
        if (s.addedFiles[i].host == host) {
            s.addedFiles.erase(s.addedFiles.begin() + (long)i);
            rebuild(s);
            return TRUE;
        }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
