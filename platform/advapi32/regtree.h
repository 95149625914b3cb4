// The registry in memory and its file in the system root.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reg {

struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values; // creation order, as Windows enumerates them
    std::map<std::u16string, std::shared_ptr<Key>> subkeys; // by upper-cased name
    Key* parent = nullptr;
    bool deleted = false;
    bool isVolatile = false;
    uint64_t lastWrite = 0; // FILETIME ticks
};

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr int kMaxDepth = 512;

// The whole store: the machine hive and the users' hives (one subkey each).
struct Store {
    std::shared_ptr<Key> machine = std::make_shared<Key>();
    std::shared_ptr<Key> users = std::make_shared<Key>();
};

// The file image of a store; volatile keys are left out.
std::vector<BYTE> serialize(const Store& store);
// False for a truncated or damaged image; `out` is then untouched.
bool parse(const std::vector<BYTE>& image, Store& out);

uint64_t nowFileTime();

} // namespace reg
