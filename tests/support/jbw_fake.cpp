#include "jbw_fake.h"

#include "test_support.h"

#include "common/jbw_loader.h"

#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace qt {

namespace {

// A fake that did not load (not built) fails the test, and its calls answer
// nothing rather than jumping to a null entry point.
template <class R, class... A> auto entry(HMODULE m, const char* name) {
    using Fn = R (*)(A...);
    // The cast goes through void(*)() to turn the looked-up address into the exact function type.
    Fn fn =
        m ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name))) : nullptr;
    // A module that failed to load was already reported by the constructor, so only a missing
    // export is reported here.
    if (m && !fn) ADD_FAILURE() << "the fake client has no " << name;
    return [fn](A... a) -> R {
        if constexpr (std::is_void_v<R>) {
            if (fn) fn(a...);
        } else {
            // A missing entry answers R{}, for example 0 for int, which makes calls() return an
            // empty string.
            return fn ? fn(a...) : R{};
        }
    };
}

} // namespace

std::string jbwFakePath(const char* name) {
    return buildDir() + "/lib/lib" + name + ".so";
}

// reset() runs on every successful load, so each fixture starts from the library's reset state.
JbwFake::JbwFake(const char* name) : module_(LoadLibraryA(jbwFakePath(name).c_str())) {
    if (!module_)
        ADD_FAILURE() << "no fake client " << name;
    else
        reset();
}

JbwFake::~JbwFake() {
    if (module_) FreeLibrary(module_);
}

void JbwFake::reset() const {
    entry<void>(module_, "JbwFake_Reset")();
}

void JbwFake::failAt(const char* e) const {
    entry<void, const char*>(module_, "JbwFake_FailAt")(e);
}

void JbwFake::setClientId(const std::string& id) const {
    entry<void, const char*, int>(module_, "JbwFake_SetClientId")(id.data(), (int)id.size());
}

void JbwFake::setJobId(const std::string& id) const {
    entry<void, const char*, int>(module_, "JbwFake_SetJobId")(id.data(), (int)id.size());
}

void JbwFake::numberJobIds() const {
    entry<void, int>(module_, "JbwFake_NumberJobIds")(1);
}

int JbwFake::live() const {
    return entry<int>(module_, "JbwFake_LiveSessions")();
}

std::string JbwFake::calls() const {
    auto fn = entry<int, char*, int>(module_, "JbwFake_Calls");
    // The first call with a null buffer returns the log's length; the buffer is one larger for the
    // terminator. For "Open;Close", the buffer holds 11 chars and pop_back leaves 10.
    std::string s((size_t)fn(nullptr, 0) + 1, '\0');
    fn(s.data(), (int)s.size());
    s.pop_back();
    return s;
}

int JbwFake::callsOf(const std::string& name) const {
    const std::string all = calls();
    int n = 0;
    // The log is split on ';' and only exact names count, so "Open" does not match "OpenEx"; the
    // last name needs no trailing ';'.
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        if (all.compare(at, end - at, name) == 0) ++n;
        at = end + 1;
    }
    return n;
}

std::vector<JbwFake::Record> JbwFake::records() const {
    auto count = entry<int>(module_, "JbwFake_RecordCount");
    auto get = entry<int, int, void*, int, int*>(module_, "JbwFake_Record");
    std::vector<Record> v((size_t)count());
    for (size_t i = 0; i < v.size(); ++i) {
        // Each record takes two calls: the first returns its size and kind, the second fills the
        // sized buffer.
        int n = get((int)i, nullptr, 0, &v[i].kind);
        v[i].bytes.resize((size_t)n);
        get((int)i, v[i].bytes.data(), n, nullptr);
    }
    return v;
}

void jbwSetValue(const char16_t* name, const std::u16string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, JBW_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating null: u"ab" is written as 6 bytes.
    EXPECT_EQ(RegSetValueExW(k, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                             (DWORD)((value.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

void jbwInstall(const std::string& library, const std::u16string& monitor) {
    char host[1024];
    // The monitor's Windows path is mapped to a host file, which gets an "MZ" start so that it
    // exists as a program file.
    ASSERT_NE(Standin_MapPath(monitor.c_str(), host, sizeof host), 0u);
    writeFile(host, {'M', 'Z'});
    // A null name sets the key's default value.
    jbwSetValue(nullptr, monitor);
    jbwSetValue(JBW_REGISTRY_API_VALUE, W(library));
}

void jbwUninstall() {
    // The result is ignored, so uninstalling when nothing is installed still passes.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, JBW_REGISTRY_KEY);
}

} // namespace qt
