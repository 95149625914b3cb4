// Fuzz target of the registry file loader: any bytes as the registry file of a
// system root, then the whole store walked through the registry calls and
// written back. The length and CRC-32 of the header are set to match the
// payload, so mutations reach the key reader instead of stopping at the check.
#include "testkit/fuzz_driver.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

const std::string& root() {
    static const std::string dir = [] {
        std::string d = fuzz::scratchDir().string();
        Standin_SetSystemRoot(d.c_str());
        return d;
    }();
    return dir;
}

std::string file() {
    return root() + "/registry.dat";
}

// Reads every subkey and value below `k`, with buffers of the sizes the
// registry reports, and counts the keys it opens. The buffers are on the
// heap: a tree as deep as the loader allows must not end the walk's stack.
void walk(HKEY k, int depth, size_t& keys, size_t maxKeys) {
    // Every key stored takes at least 18 bytes of the file, so a walk that
    // opens more keys than that is going round in circles.
    if (depth > 520 || ++keys > maxKeys) std::abort();
    std::vector<WCHAR> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = (DWORD)name.size(), type = 0, size = 0;
        LONG rc = RegEnumValueW(k, i, name.data(), &nameLen, nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size + 2);
        DWORD got = size;
        RegQueryValueExW(k, name.data(), nullptr, &type, data.data(), &got);
    }
    for (DWORD i = 0;; ++i) {
        DWORD len = 256;
        if (RegEnumKeyExW(k, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(k, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        walk(sub, depth + 1, keys, maxKeys);
        RegCloseKey(sub);
    }
}

// A whole file's bytes; only the bounded main reads its seed from a file.
[[maybe_unused]] std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    if (image.size() >= 16) {
        uint32_t len = (uint32_t)(image.size() - 16);
        uint32_t crc = (uint32_t)::crc32_z(0, image.data() + 16, len);
        std::memcpy(&image[8], &len, 4);
        std::memcpy(&image[12], &crc, 4);
    }
    std::filesystem::remove(file() + ".bad");
    {
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write((const char*)image.data(), (std::streamsize)image.size());
    }
    Standin_RegistryReload();
    // A hive root the file does not hold is there all the same.
    size_t keys = 0, maxKeys = size / 18 + 2;
    walk(HKEY_LOCAL_MACHINE, 0, keys, maxKeys);
    walk(HKEY_CURRENT_USER, 0, keys, maxKeys);
    // A write saves the store as loaded; a store that loaded must load again.
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                        nullptr) == ERROR_SUCCESS) {
        DWORD one = 1;
        RegSetValueExW(k, u"x", 0, REG_DWORD, (const BYTE*)&one, 4);
        RegCloseKey(k);
        Standin_RegistryReload();
        HKEY again = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Fuzz", 0, KEY_READ, &again) != ERROR_SUCCESS)
            std::abort(); // the file just written did not load
        RegCloseKey(again);
    }
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// A registry of every value type, empty values among them, in both hives,
// made through the registry calls and saved by them.
std::vector<fuzz::Bytes> seeds() {
    std::filesystem::remove(file());
    Standin_RegistryReload();
    for (HKEY base : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY k = nullptr;
        RegCreateKeyExW(base, u"SOFTWARE\\Qova\\Values", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                        nullptr);
        const std::u16string sz = u"text", expand = u"%SystemRoot%\\x";
        const char16_t multi[] = u"one\0two\0";
        const DWORD dw = 0x12345678;
        const uint64_t qw = 0x0102030405060708ull;
        const BYTE bin[] = {0, 1, 2, 0xFF};
        RegSetValueExW(k, u"Sz", 0, REG_SZ, (const BYTE*)sz.c_str(), (DWORD)(sz.size() + 1) * 2);
        RegSetValueExW(k, u"Expand", 0, REG_EXPAND_SZ, (const BYTE*)expand.c_str(),
                       (DWORD)(expand.size() + 1) * 2);
        RegSetValueExW(k, u"Multi", 0, REG_MULTI_SZ, (const BYTE*)multi, sizeof multi);
        RegSetValueExW(k, u"Dword", 0, REG_DWORD, (const BYTE*)&dw, 4);
        RegSetValueExW(k, u"Qword", 0, REG_QWORD, (const BYTE*)&qw, 8);
        RegSetValueExW(k, u"Binary", 0, REG_BINARY, bin, sizeof bin);
        RegSetValueExW(k, u"None", 0, REG_NONE, nullptr, 0);
        RegSetValueExW(k, u"EmptyBinary", 0, REG_BINARY, nullptr, 0);
        RegSetValueExW(k, u"", 0, REG_SZ, nullptr, 0);
        HKEY sub = nullptr;
        RegCreateKeyExW(k, u"Nested\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                        nullptr);
        RegSetValueExW(sub, u"Dword", 0, REG_DWORD, (const BYTE*)&dw, 4);
        RegCloseKey(sub);
        RegCloseKey(k);
    }
    std::vector<fuzz::Bytes> out{readAll(file())};
    if (out[0].size() < 16) out.clear();
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
