// A document-monitor client library for the suites: it honours the client's
// contract, records every call and the last job record, and fails any entry
// point on demand. Built four times: whole, without JbwSetJbwDataEx
// (JBWFAKE_NO_DATAEX), without any optional entry point (JBWFAKE_NO_OPTIONAL)
// and without JbwSetJobDestinations (JBWFAKE_NO_DESTINATIONS).
// Tests reach the controls (JbwFake_*) through the module they load.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#define FAKE_API extern "C" __attribute__((visibility("default")))

#ifdef JBWFAKE_NO_OPTIONAL
#define JBWFAKE_NO_DATAEX 1
#endif

namespace {

constexpr int kIdBuffer = 64;

struct Session {
    int number;
};

std::mutex g_lock;
std::string g_calls;
std::set<std::string> g_failing;
std::string g_clientId = "QOVACLIENT";
std::string g_jobId = "0001";
bool g_numberJobIds = false; // job ids are the session's number
struct Record {
    int kind; // 4 the version-4 record, 3 the older one
    std::vector<uint8_t> bytes;
};
std::vector<Record> g_records; // every record handed over, in order
std::set<void*> g_sessions;    // open ones: a stale or foreign session is refused
int g_opened = 0;

// Logs the call; false when the test wants this entry point to fail.
bool enter(const char* name) {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls += name;
    g_calls += ';';
    return g_failing.count(name) == 0;
}

bool valid(void* s) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_sessions.count(s) != 0;
}

uint32_t u32(const void* p, size_t at) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}

// The id exactly as set: shorter ids are terminated, a 64-byte one is not.
int writeId(const std::string& id, char* out) {
    if (!out) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    size_t n = std::min(id.size(), (size_t)kIdBuffer);
    std::memcpy(out, id.data(), n);
    if (n < (size_t)kIdBuffer) out[n] = 0;
    return 1;
}

void keepRecord(const void* rec, size_t bytes, int kind) {
    std::lock_guard<std::mutex> g(g_lock);
    const auto* p = static_cast<const uint8_t*>(rec);
    g_records.push_back({kind, std::vector<uint8_t>(p, p + bytes)});
}

} // namespace

// Controls.
FAKE_API void JbwFake_Reset(void) {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
    g_failing.clear();
    g_clientId = "QOVACLIENT";
    g_jobId = "0001";
    g_numberJobIds = false;
    g_records.clear();
}

FAKE_API void JbwFake_FailAt(const char* entry) {
    std::lock_guard<std::mutex> g(g_lock);
    if (entry) g_failing.insert(entry);
}

FAKE_API void JbwFake_SetClientId(const char* bytes, int len) {
    std::lock_guard<std::mutex> g(g_lock);
    g_clientId.assign(bytes, (size_t)std::clamp(len, 0, kIdBuffer));
}

FAKE_API void JbwFake_SetJobId(const char* bytes, int len) {
    std::lock_guard<std::mutex> g(g_lock);
    g_jobId.assign(bytes, (size_t)std::clamp(len, 0, kIdBuffer));
}

// The call log, "name;name;...", terminated within `size`; its full length.
FAKE_API int JbwFake_Calls(char* out, int size) {
    std::lock_guard<std::mutex> g(g_lock);
    if (out && size > 0) {
        size_t n = std::min(g_calls.size(), (size_t)size - 1);
        std::memcpy(out, g_calls.data(), n);
        out[n] = 0;
    }
    return (int)g_calls.size();
}

// Job ids from now on: the number of the session (counted from the library's
// load) when on, else the id set.
FAKE_API void JbwFake_NumberJobIds(int on) {
    std::lock_guard<std::mutex> g(g_lock);
    g_numberJobIds = on != 0;
}

FAKE_API int JbwFake_LiveSessions(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return (int)g_sessions.size();
}

FAKE_API int JbwFake_RecordCount(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return (int)g_records.size();
}

// Job record `index` in the order handed over: its kind (4 the version-4
// record, 3 the older one), up to `size` of its bytes copied into `out`; its
// full length, or -1 when there is no such record.
FAKE_API int JbwFake_Record(int index, void* out, int size, int* kind) {
    std::lock_guard<std::mutex> g(g_lock);
    if (index < 0 || (size_t)index >= g_records.size()) return -1;
    const Record& r = g_records[(size_t)index];
    if (kind) *kind = r.kind;
    size_t n = std::min(r.bytes.size(), (size_t)std::max(size, 0));
    if (out && n) std::memcpy(out, r.bytes.data(), n);
    return (int)r.bytes.size();
}

// The client's entry points.
FAKE_API void* JbwInitializeJobwatch(int) {
    if (!enter("JbwInitializeJobwatch")) return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto* s = new Session{++g_opened};
    g_sessions.insert(s);
    return s;
}

FAKE_API int JbwUnInitializeJobwatch(void* s) {
    bool ok = enter("JbwUnInitializeJobwatch");
    {
        // The session is finished whatever the answer.
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_sessions.erase(s)) return 0;
    }
    delete static_cast<Session*>(s);
    return ok ? 1 : 0;
}

FAKE_API int JbwCreateClientId(void* s, char* id) {
    if (!enter("JbwCreateClientId") || !valid(s)) return 0;
    return writeId(g_clientId, id);
}

FAKE_API int JbwCreateJobId(void* s, char* id) {
    if (!enter("JbwCreateJobId") || !valid(s)) return 0;
    std::string job;
    {
        std::lock_guard<std::mutex> g(g_lock);
        job = g_numberJobIds ? std::to_string(static_cast<Session*>(s)->number) : g_jobId;
    }
    return writeId(job, id);
}

#ifndef JBWFAKE_NO_DATAEX
// A 600-byte head, then its destination records of the size each states.
FAKE_API int JbwSetJbwDataEx(void* s, void* rec) {
    if (!enter("JbwSetJbwDataEx") || !valid(s) || !rec) return 0;
    uint32_t head = u32(rec, 0);
    uint32_t count = u32(rec, 4);
    if (head < 16 || head > 4096 || count > 16) return 0;
    uint32_t dest = count ? u32(rec, head) : 0;
    if (dest > 4096) return 0;
    keepRecord(rec, head + (size_t)count * dest, 4);
    return 1;
}
#endif

// The older record: a 532-byte head and 660 bytes for each destination.
FAKE_API int JbwSetJbwData(void* s, void* rec) {
    if (!enter("JbwSetJbwData") || !valid(s) || !rec) return 0;
    uint32_t count = u32(rec, 0);
    if (count > 16) return 0;
    keepRecord(rec, 532 + (size_t)count * 660, 3);
    return 1;
}

FAKE_API int JbwExecJobwatch(void* s) {
    return enter("JbwExecJobwatch") && valid(s) ? 1 : 0;
}

#ifndef JBWFAKE_NO_OPTIONAL
FAKE_API int JbwExecJobwatchWithStatus(void* s, int* status) {
    bool ok = enter("JbwExecJobwatchWithStatus") && valid(s);
    if (status) *status = ok ? 0 : 1;
    return ok ? 1 : 0;
}
#endif

FAKE_API int JbwExecJobwatchPreferences(void* s) {
    return enter("JbwExecJobwatchPreferences") && valid(s) ? 1 : 0;
}

#ifndef JBWFAKE_NO_OPTIONAL
FAKE_API int JbwExecJobwatchPreferencesWithStatus(void* s, int* status) {
    bool ok = enter("JbwExecJobwatchPreferencesWithStatus") && valid(s);
    if (status) *status = ok ? 0 : 1;
    return ok ? 1 : 0;
}
#endif

FAKE_API int JbwSetGroupStyle(void* s, unsigned) {
    return enter("JbwSetGroupStyle") && valid(s) ? 1 : 0;
}

FAKE_API int JbwSetJobId(void* s, const char*) {
    return enter("JbwSetJobId") && valid(s) ? 1 : 0;
}

FAKE_API int JbwSetDestinationCount(void* s, unsigned) {
    return enter("JbwSetDestinationCount") && valid(s) ? 1 : 0;
}

FAKE_API int JbwSetPortName(void* s, const char*) {
    return enter("JbwSetPortName") && valid(s) ? 1 : 0;
}

FAKE_API int JbwSetFriendlyName(void* s, const char*) {
    return enter("JbwSetFriendlyName") && valid(s) ? 1 : 0;
}

FAKE_API int JbwSetParamStyle(void* s, unsigned) {
    return enter("JbwSetParamStyle") && valid(s) ? 1 : 0;
}

#ifndef JBWFAKE_NO_DESTINATIONS
FAKE_API int JbwSetJobDestinations(void* s, void*, unsigned) {
    return enter("JbwSetJobDestinations") && valid(s) ? 1 : 0;
}
#endif
