// libqovaui.so loaded by its path and started as the Windows loader would
// start it, with every printer-interface entry point bound by name.
#pragma once

#include "test_support.h"

#include "ui_module.h"

#include <gtest/gtest.h>

#include <string>

namespace qt {

// The tools' loader; a library that does not load or lacks an entry point
// fails the test.
class UiLibrary : public qinst::UiModule {
  public:
    explicit UiLibrary(const std::string& path = buildDir() + "/lib/libqovaui.so")
        : UiModule(W(path)) {
        EXPECT_TRUE(loaded()) << "cannot load " << path;
        EXPECT_EQ(missing(), nullptr) << "libqovaui.so does not export " << missing();
    }
};

} // namespace qt
