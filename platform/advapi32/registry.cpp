// The registry: one store per system root, shared with the other processes
// of that root as the real registry is. A change is made under the writers'
// lock of the root: the store is read again when another process replaced
// its file, the change applied, and the whole store written under a name of
// its own and renamed into place, so that no writer's change is lost and a
// reader never sees half a store. A store that cannot be written keeps what
// it held and the change is undone. A damaged file is set aside as
// registry.dat.bad at the first write instead of being overwritten, so
// nothing in it is lost. Volatile keys live in the process that made them.
//
// The changes of one step of the user (a property sheet's OK or Apply) may be
// made together, between Standin_RegistryBeginChanges and
// Standin_RegistryEndChanges: the lock is taken at the first of them and held
// to the end, the changes are made in memory, and the end writes the store
// once, or undoes them all when it cannot. Other threads wait for the end;
// other processes read the store as it was until the new one is renamed in.
#include "identity.h"
#include "regstore.h"
#include "regtree.h"
#include "standin_countdown.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

using reg::Key;
using reg::Value;

constexpr DWORD kWowFlags = 0x0100 | 0x0200; // KEY_WOW64_64KEY, KEY_WOW64_32KEY

struct Hive {
    explicit Hive(std::string root) : file(std::move(root)) {}
    reg::StoreFile file; // the system root's store as this process read it last
    reg::Store store;
    bool damaged = false;
    uint64_t generation = 0;
};

struct OpenKey {
    std::shared_ptr<Key> key;
    REGSAM granted = 0;
    bool restricted = false; // HKEY_LOCAL_MACHINE or HKEY_USERS: administrators change it
    bool system = false;     // opened by the spooler as the local system account
    uint64_t generation = 0;
};

std::mutex g_lock;
std::optional<Hive> g_hive;
uint64_t g_generation = 0;
std::unordered_map<uintptr_t, OpenKey> g_open;
uintptr_t g_nextHandle = 0x1000;
StandinCountdown g_failWriteAfter;
long g_storeWrites = 0; // stores this process renamed into place
std::string g_setAside; // where this process last moved a damaged store

// The changes made together since the outermost begin, on the thread that
// began them. The lock is taken at the first change; each change leaves
// what undoes it, last first.
struct Batch {
    int depth = 0;
    std::thread::id owner;
    reg::StoreLock lock;
    bool frozen = false; // the store read under the lock: nothing replaces it until the end
    std::vector<std::function<void()>> undo;
    bool lost = false; // the store was forgotten (a reload, another root) with changes made
};
Batch g_batch;
std::condition_variable g_batchEnded;

bool g_together = true; // Standin_RegistryMakeChangesTogether

bool inBatch() {
    return g_batch.depth > 0 && g_batch.owner == std::this_thread::get_id();
}

// A change of this thread waits for the end of its step.
bool holding() {
    return g_together && inBatch();
}

// The registry's lock of this process; a batch of another thread is waited for.
struct Guard {
    std::unique_lock<std::mutex> lock{g_lock};
    Guard() {
        g_batchEnded.wait(
            lock, [] { return g_batch.depth == 0 || g_batch.owner == std::this_thread::get_id(); });
    }
};

// The batch's changes are gone with the store they were made in.
void dropBatchChanges() {
    if (!g_batch.undo.empty()) g_batch.lost = true;
    g_batch.undo.clear();
    g_batch.lock.release();
    g_batch.frozen = false;
}

// Every key below `k`, and `k`, marked deleted: handles to them say so.
void markDeleted(Key& k) {
    k.deleted = true;
    for (auto& [id, sub] : k.subkeys)
        markDeleted(*sub);
}

// The store's file as it is now; an unreadable or damaged file reads as an
// empty store.
void readStore(Hive& h, reg::Store& out) {
    std::vector<BYTE> image;
    bool missing = false;
    out = reg::Store{};
    h.damaged = false;
    if (h.file.read(image, missing)) {
        if (!reg::parse(image, out)) h.damaged = true;
    } else if (!missing) {
        h.damaged = true;
    }
}

using Path = std::vector<std::u16string>; // folded names below a hive's root

bool pathBelow(const Key* k, const Key* root, Path& out) {
    out.clear();
    for (; k && k != root; k = k->parent)
        out.push_back(standin::fold(k->name));
    std::reverse(out.begin(), out.end());
    return k == root;
}

std::shared_ptr<Key> keyAt(std::shared_ptr<Key> at, const Path& path) {
    for (const std::u16string& id : path) {
        auto it = at->subkeys.find(id);
        if (it == at->subkeys.end()) return nullptr;
        at = it->second;
    }
    return at;
}

// The volatile keys of this process go over to the store read again, under
// the same parents where those are still there.
void carryVolatile(const Key& old, Key& now) {
    if (&old == &now) return;
    for (const auto& [id, sub] : old.subkeys) {
        auto it = now.subkeys.find(id);
        if (sub->isVolatile) {
            if (it != now.subkeys.end()) continue;
            sub->parent = &now;
            now.subkeys.emplace(id, sub);
        } else if (it != now.subkeys.end()) {
            carryVolatile(*sub, *it->second);
        }
    }
}

// Another process replaced the store: read it again and move the open
// handles over to the same keys in it; a handle whose key is gone refers to
// a deleted key, as on Windows.
void sync(Hive& h) {
    // Under a batch's lock no writer replaces the store, and the batch's
    // changes live only in memory.
    if (g_batch.frozen) return;
    if (!h.file.changed()) return;
    reg::Store fresh;
    readStore(h, fresh);
    reg::Store old = std::move(h.store);
    struct Moved {
        OpenKey* handle;
        bool machine;
        Path path;
    };
    std::vector<Moved> moved;
    for (auto& [id, k] : g_open) {
        if (k.generation != h.generation || k.key->deleted) continue;
        Moved m{&k, true, {}};
        if (!pathBelow(k.key.get(), old.machine.get(), m.path)) {
            m.machine = false;
            if (!pathBelow(k.key.get(), old.users.get(), m.path)) continue;
        }
        moved.push_back(std::move(m));
    }
    // A user's hive made in memory and not written yet holds only volatile
    // keys: it stays as it is.
    for (const auto& [id, user] : old.users->subkeys)
        if (!fresh.users->subkeys.count(id)) {
            user->parent = fresh.users.get();
            fresh.users->subkeys.emplace(id, user);
        }
    carryVolatile(*old.machine, *fresh.machine);
    carryVolatile(*old.users, *fresh.users);
    h.store = std::move(fresh);
    for (Moved& m : moved) {
        std::shared_ptr<Key> now = keyAt(m.machine ? h.store.machine : h.store.users, m.path);
        if (now)
            m.handle->key = now;
        else
            m.handle->key->deleted = true;
    }
}

// The store of the current system root, loaded on first use.
Hive& hive() {
    std::string root = Standin_GetSystemRoot();
    if (g_hive && g_hive->file.root() == root) return *g_hive;
    dropBatchChanges();
    g_hive.emplace(root);
    g_hive->generation = ++g_generation;
    g_open.clear();
    readStore(*g_hive, g_hive->store);
    return *g_hive;
}

// The store as the last writer left it, for a read.
Hive& current() {
    Hive& h = hive();
    sync(h);
    return h;
}

// The store written whole, a damaged one set aside first.
LONG writeStore(Hive& h) {
    LONG rc = h.file.write(reg::serialize(h.store), h.damaged);
    if (h.file.movedAside()) g_setAside = h.file.path() + ".bad";
    if (rc != ERROR_SUCCESS) return rc;
    h.damaged = false;
    ++g_storeWrites;
    return rc;
}

// The writers' lock for a change: its own, or the batch's, taken at the
// batch's first change and held to its end. The store is read again under
// it, as another process may have written since.
LONG takeLock(Hive& h, reg::StoreLock& own) {
    const bool batch = holding();
    reg::StoreLock& lock = batch ? g_batch.lock : own;
    if (lock.held()) return ERROR_SUCCESS;
    LONG rc = lock.take(h.file.root());
    sync(h);
    if (batch && rc == ERROR_SUCCESS) g_batch.frozen = true;
    return rc;
}

// A change in the making: the writers' lock of the root, and the store read
// again under it.
struct Change {
    Hive& h;
    reg::StoreLock lock;
    LONG locked;
    Change() : h(hive()), locked(takeLock(h, lock)) {}
};

// Writes the store with the change applied; when it cannot be written the
// change is undone, so that memory and file never disagree. In a batch the
// change waits in memory for the batch's end, which writes or undoes it.
LONG commit(Change& c, std::function<void()> undo) {
    LONG rc = g_failWriteAfter.fire()     ? ERROR_WRITE_FAULT
              : c.locked != ERROR_SUCCESS ? c.locked
              : holding()                 ? ERROR_SUCCESS
                                          : writeStore(c.h);
    if (rc != ERROR_SUCCESS)
        undo();
    else if (holding())
        g_batch.undo.push_back(std::move(undo));
    return rc;
}

std::shared_ptr<Key> userHive(Hive& h) {
    std::u16string user = standin_currentUser();
    auto& subs = h.store.users->subkeys;
    auto it = subs.find(standin::fold(user));
    if (it != subs.end()) return it->second;
    // Made in memory on first use; written with the first change inside it.
    auto k = std::make_shared<Key>();
    k->name = user.substr(0, reg::kMaxKeyName);
    k->parent = h.store.users.get();
    k->lastWrite = reg::nowFileTime();
    subs.emplace(standin::fold(k->name), k);
    return k;
}

REGSAM mapGeneric(REGSAM desired) {
    REGSAM r =
        desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | kWowFlags);
    if (desired & GENERIC_READ) r |= KEY_READ;
    if (desired & GENERIC_WRITE) r |= KEY_WRITE;
    if (desired & GENERIC_EXECUTE) r |= KEY_EXECUTE;
    if (desired & GENERIC_ALL) r |= KEY_ALL_ACCESS;
    return r;
}

// The rights the user may hold on a key: only administrators (and the
// spooler's own system access) change HKEY_LOCAL_MACHINE and HKEY_USERS.
REGSAM allowedRights(bool restricted, bool system) {
    if (restricted && !system && !standin_userIsAdministrator())
        return KEY_READ | KEY_NOTIFY | SYNCHRONIZE;
    return KEY_ALL_ACCESS | SYNCHRONIZE | MAXIMUM_ALLOWED;
}

// Resolves a handle (predefined or opened) to its key. The predefined keys
// carry the rights the user holds on them.
LONG resolve(Hive& h, HKEY key, OpenKey& out) {
    out = {};
    out.generation = h.generation;
    if (key == HKEY_LOCAL_MACHINE) {
        out.key = h.store.machine;
        out.restricted = true;
    } else if (key == HKEY_CURRENT_USER) {
        out.key = userHive(h);
    } else if (key == HKEY_USERS) {
        out.key = h.store.users;
        out.restricted = true;
    } else {
        auto it = g_open.find((uintptr_t)key);
        if (it == g_open.end() || it->second.generation != h.generation)
            return ERROR_INVALID_HANDLE;
        out = it->second;
        if (out.key->deleted) return ERROR_KEY_DELETED;
        return ERROR_SUCCESS;
    }
    out.granted = allowedRights(out.restricted, false) & ~MAXIMUM_ALLOWED;
    return ERROR_SUCCESS;
}

// Splits a subkey path into names. A leading separator and empty names
// inside the path are invalid; a trailing separator is ignored.
LONG splitPath(LPCWSTR subKey, std::vector<std::u16string>& parts) {
    parts.clear();
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    std::u16string_view s(subKey);
    if (s.front() == u'\\') return ERROR_BAD_PATHNAME;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t sep = s.find(u'\\', pos);
        std::u16string_view part = s.substr(pos, sep == s.npos ? s.npos : sep - pos);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (part.size() > reg::kMaxKeyName) return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (sep == s.npos) break;
        pos = sep + 1;
    }
    return ERROR_SUCCESS;
}

HKEY newHandle(const OpenKey& k) {
    uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_open[id] = k;
    return (HKEY)id;
}

LONG openOrCreate(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, bool create, bool system,
                  PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (create && (options & ~REG_OPTION_VOLATILE)) return ERROR_INVALID_PARAMETER;
    Guard g;
    // Only a create may change the store; an open reads it as it is.
    std::optional<Change> change;
    if (create) change.emplace();
    Hive& h = create ? change->h : current();
    OpenKey base;
    LONG rc = resolve(h, key, base);
    if (rc != ERROR_SUCCESS) return rc;
    system = system || base.system;
    std::vector<std::u16string> parts;
    if ((rc = splitPath(subKey, parts)) != ERROR_SUCCESS) return rc;
    if (create && !subKey) return ERROR_INVALID_PARAMETER;

    REGSAM want = system ? KEY_ALL_ACCESS : mapGeneric(desired);
    REGSAM allowed = allowedRights(base.restricted, system);
    if (want & MAXIMUM_ALLOWED) want = (want | allowed) & ~MAXIMUM_ALLOWED;
    if (want & ~allowed) return ERROR_ACCESS_DENIED;

    std::shared_ptr<Key> at = base.key;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        auto it = at->subkeys.find(standin::fold(parts[i]));
        if (it == at->subkeys.end()) break;
        at = it->second;
    }
    DWORD disp = REG_OPENED_EXISTING_KEY;
    if (i < parts.size()) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        if (!(allowed & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // A volatile key may not hold keys that outlive it.
        if (at->isVolatile && !(options & REG_OPTION_VOLATILE)) return ERROR_CHILD_MUST_BE_VOLATILE;
        std::shared_ptr<Key> firstNew;
        Key* firstParent = at.get();
        for (; i < parts.size(); ++i) {
            auto k = std::make_shared<Key>();
            k->name = parts[i];
            k->parent = at.get();
            k->isVolatile = (options & REG_OPTION_VOLATILE) != 0;
            k->lastWrite = reg::nowFileTime();
            at->subkeys.emplace(standin::fold(k->name), k);
            if (!firstNew) firstNew = k;
            at = k;
        }
        disp = REG_CREATED_NEW_KEY;
        rc = commit(*change, [firstParent, firstNew] {
            firstParent->subkeys.erase(standin::fold(firstNew->name));
            markDeleted(*firstNew);
        });
        if (rc != ERROR_SUCCESS) return rc;
    }
    OpenKey opened;
    opened.key = at;
    opened.granted = want;
    opened.restricted = base.restricted;
    opened.system = system;
    opened.generation = h.generation;
    *result = newHandle(opened);
    if (disposition) *disposition = disp;
    return ERROR_SUCCESS;
}

// Finds a value by name; the empty name is the key's default value.
Value* findValue(Key& k, LPCWSTR name) {
    std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
    for (Value& v : k.values)
        if (standin::equalNoCase(v.name, n)) return &v;
    return nullptr;
}

LONG keyFor(Hive& h, HKEY key, REGSAM need, OpenKey& out) {
    LONG rc = resolve(h, key, out);
    if (rc != ERROR_SUCCESS) return rc;
    if ((out.granted & need) != need) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Copies a value's data by the size protocol of the query and enum calls.
LONG copyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
    if (type) *type = v.type;
    if (!dataBytes) return ERROR_SUCCESS;
    DWORD size = (DWORD)v.data.size();
    if (data && *dataBytes < size) {
        *dataBytes = size;
        return ERROR_MORE_DATA;
    }
    if (data && size) std::memcpy(data, v.data.data(), size);
    *dataBytes = size;
    return ERROR_SUCCESS;
}

void toFileTime(uint64_t t, PFILETIME ft) {
    ft->dwLowDateTime = (DWORD)t;
    ft->dwHighDateTime = (DWORD)(t >> 32);
}

} // namespace

QOVA_API LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    (void)options;
    return openOrCreate(key, subKey, 0, desired, false, false, result, nullptr);
}

QOVA_API LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                              DWORD options, REGSAM desired, void* security, PHKEY result,
                              LPDWORD disposition) {
    (void)reserved;
    (void)keyClass;
    (void)security;
    return openOrCreate(key, subKey, options, desired, true, false, result, disposition);
}

QOVA_API LONG Standin_RegOpenKeySystem(HKEY key, LPCWSTR subKey, BOOL create, PHKEY result) {
    return openOrCreate(key, subKey, 0, KEY_ALL_ACCESS, create != FALSE, true, result, nullptr);
}

QOVA_API LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_USERS)
        return ERROR_SUCCESS;
    Guard g;
    return g_open.erase((uintptr_t)key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

QOVA_API LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                               LPBYTE data, LPDWORD dataBytes) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    Guard g;
    OpenKey k;
    LONG rc = keyFor(current(), key, KEY_QUERY_VALUE, k);
    if (rc != ERROR_SUCCESS) return rc;
    const Value* v = findValue(*k.key, valueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, dataBytes);
}

QOVA_API LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                             const BYTE* data, DWORD dataBytes) {
    (void)reserved;
    if (!data && dataBytes) return ERROR_INVALID_PARAMETER;
    if (valueName && standin::boundedLength(valueName, reg::kMaxValueName) > reg::kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    Guard g;
    Change change;
    OpenKey k;
    LONG rc = keyFor(change.h, key, KEY_SET_VALUE, k);
    if (rc != ERROR_SUCCESS) return rc;
    std::shared_ptr<Key> node = k.key;
    std::vector<BYTE> bytes(data, data + dataBytes);
    uint64_t oldTime = node->lastWrite;
    node->lastWrite = reg::nowFileTime();
    if (Value* v = findValue(*node, valueName)) {
        Value old = *v;
        size_t index = (size_t)(v - node->values.data());
        v->type = type;
        v->data = std::move(bytes);
        return commit(change, [node, index, old = std::move(old), oldTime] {
            node->values[index] = old;
            node->lastWrite = oldTime;
        });
    }
    node->values.push_back(
        {valueName ? std::u16string(valueName) : std::u16string(), type, std::move(bytes)});
    return commit(change, [node, oldTime] {
        node->values.pop_back();
        node->lastWrite = oldTime;
    });
}

QOVA_API LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    Guard g;
    Change change;
    OpenKey k;
    LONG rc = keyFor(change.h, key, KEY_SET_VALUE, k);
    if (rc != ERROR_SUCCESS) return rc;
    std::shared_ptr<Key> node = k.key;
    Value* v = findValue(*node, valueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    size_t index = (size_t)(v - node->values.data());
    Value old = std::move(*v);
    node->values.erase(node->values.begin() + (std::ptrdiff_t)index);
    return commit(change, [node, index, old = std::move(old)] {
        node->values.insert(node->values.begin() + (std::ptrdiff_t)index, old);
    });
}

QOVA_API LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    Guard g;
    Change change;
    Hive& h = change.h;
    OpenKey base;
    LONG rc = resolve(h, key, base);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::u16string> parts;
    if ((rc = splitPath(subKey, parts)) != ERROR_SUCCESS) return rc;
    std::shared_ptr<Key> at = base.key;
    for (const auto& p : parts) {
        auto it = at->subkeys.find(standin::fold(p));
        if (it == at->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        at = it->second;
    }
    Key* parent = at->parent;
    if (!parent || parent == h.store.users.get()) return ERROR_ACCESS_DENIED; // a hive's root
    if (!(allowedRights(base.restricted, base.system) & DELETE)) return ERROR_ACCESS_DENIED;
    if (!at->subkeys.empty()) return ERROR_ACCESS_DENIED;
    std::u16string id = standin::fold(at->name);
    parent->subkeys.erase(id);
    at->deleted = true;
    return commit(change, [at, parent, id] {
        at->deleted = false;
        parent->subkeys.emplace(id, at);
    });
}

QOVA_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                            LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite) {
    if (!name || !nameChars || reserved) return ERROR_INVALID_PARAMETER;
    Guard g;
    OpenKey k;
    LONG rc = keyFor(current(), key, KEY_ENUMERATE_SUB_KEYS, k);
    if (rc != ERROR_SUCCESS) return rc;
    if (index >= k.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k.key->subkeys.begin();
    std::advance(it, index);
    const Key& sub = *it->second;
    if (sub.name.size() + 1 > *nameChars) return ERROR_MORE_DATA;
    std::memcpy(name, sub.name.c_str(), (sub.name.size() + 1) * sizeof(WCHAR));
    *nameChars = (DWORD)sub.name.size();
    if (keyClass && classChars) {
        if (*classChars < 1) return ERROR_MORE_DATA;
        keyClass[0] = 0;
        *classChars = 0;
    }
    if (lastWrite) toFileTime(sub.lastWrite, lastWrite);
    return ERROR_SUCCESS;
}

QOVA_API LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
    return RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
}

QOVA_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                            LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (!name || !nameChars || reserved) return ERROR_INVALID_PARAMETER;
    Guard g;
    OpenKey k;
    LONG rc = keyFor(current(), key, KEY_QUERY_VALUE, k);
    if (rc != ERROR_SUCCESS) return rc;
    if (index >= k.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.key->values[index];
    if (v.name.size() + 1 > *nameChars) return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
    *nameChars = (DWORD)v.name.size();
    return copyData(v, type, data, dataBytes);
}

QOVA_API void Standin_FailRegistryWriteAfter(long successes) {
    g_failWriteAfter.set(successes);
}

QOVA_API void Standin_FailRegistryFileStepAfter(long successes, int hostError) {
    reg::failFileStepAfter(successes, hostError);
}

QOVA_API void Standin_RegistryReload(void) {
    Guard g;
    dropBatchChanges();
    g_hive.reset();
    g_open.clear();
}

QOVA_API void Standin_RegistryBeginChanges(void) {
    Guard g;
    if (g_batch.depth++ > 0) return;
    g_batch.owner = std::this_thread::get_id();
    g_batch.lost = false;
}

QOVA_API LONG Standin_RegistryEndChanges(void) {
    Guard g;
    if (!inBatch()) return ERROR_INVALID_FUNCTION;
    if (--g_batch.depth > 0) return ERROR_SUCCESS;
    // Changes made in a store that was forgotten meanwhile are not written
    // with those made after.
    LONG rc = g_batch.lost ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
    if (rc == ERROR_SUCCESS && !g_batch.undo.empty() && g_hive) rc = writeStore(*g_hive);
    if (rc != ERROR_SUCCESS)
        for (auto undo = g_batch.undo.rbegin(); undo != g_batch.undo.rend(); ++undo)
            (*undo)();
    g_batch.undo.clear();
    g_batch.lost = false;
    dropBatchChanges();
    g_batch.owner = {};
    g_batchEnded.notify_all();
    return rc;
}

QOVA_API void Standin_RegistryMakeChangesTogether(BOOL together) {
    Guard g;
    g_together = together != FALSE;
}

QOVA_API long Standin_RegistryStoreWrites(void) {
    Guard g;
    return g_storeWrites;
}

QOVA_API BOOL Standin_RegistryStoreSetAside(char* path, DWORD chars) {
    Guard g;
    if (g_setAside.empty()) return FALSE;
    if (path && chars) {
        size_t n = std::min<size_t>(g_setAside.size(), chars - 1);
        std::memcpy(path, g_setAside.data(), n);
        path[n] = 0;
    }
    g_setAside.clear();
    return TRUE;
}
