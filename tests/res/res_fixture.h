// What the resource library's suites share: a library file of the build
// installed into a fresh system root and loaded as the interface loads it,
// and findings joined into one text for a readable comparison.
#pragma once

#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <filesystem>
#include <string>
#include <vector>

namespace rest {

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// `file` of the build's lib directory copied into `root` as qovares.dll and
// loaded by its Windows path; the system root stays `root` until reset.
inline HMODULE installLibrary(const qt::TempDir& root, const std::string& file) {
    std::filesystem::create_directories(root.file("system32"));
    std::filesystem::copy_file(qt::buildDir() + "/lib/" + file, root.file("system32/qovares.dll"));
    Standin_SetSystemRoot(root.path().c_str());
    return LoadLibraryW(u"C:\\WINDOWS\\system32\\qovares.dll");
}

} // namespace rest
