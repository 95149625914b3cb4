// Device-data fixtures compiled from small model descriptions.
#pragma once

#include "dddc.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qt {

// A header-only model: the texts and the printer block, no records.
inline std::string minimalModel(const std::string& version = "QOVA DEVICE DATA:1.0.7",
                                const std::string& extra = "") {
    return R"({"main":{"file":"TEST.DDD","description":"test","version":")" + version +
           R"(","model":"Test Model"},"printer":{"maxCopies":99,"color":2,"customPaperPrefix":"Cust"})" +
           extra + "}";
}

// Compiles a description into `dir` and returns the main file's path.
inline std::u16string compileInto(const TempDir& dir, const std::string& json,
                                  dddc::Output* keep = nullptr) {
    dddc::Output out;
    std::string error;
    EXPECT_TRUE(dddc::compile(json, out, error)) << error;
    EXPECT_TRUE(dddc::writeFiles(out, dir.path(), error)) << error;
    if (keep) *keep = out;
    return W(dir.file(out.mainName));
}

inline std::u16string defaultModelPath() {
    return W(buildDir() + "/models/QOVAXL.DDD");
}

} // namespace qt
