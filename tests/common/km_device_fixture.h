// The kernel-mode suites' machine: a printer on a model, opened, and the
// engine's device for it. Every pool block taken during a test is given back,
// and the kernel build takes no global memory at all.
#pragma once

#include "printer_fixture.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

class KernelDevice : public ::testing::Test {
  protected:
    explicit KernelDevice(std::string model, ACCESS_MASK access = PRINTER_ACCESS_USE)
        : model_(std::move(model)), access_(access) {}

    void SetUp() override {
        machine = std::make_unique<qt::PrinterFixture>(model_);
        printer = machine->open(access_);
        ASSERT_NE(printer, nullptr);
        device = Standin_CreateDevice(printer);
        ASSERT_NE(device, nullptr);
        pool = Standin_PoolLiveBlocks();
        global = Standin_GlobalLiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(Standin_PoolLiveBlocks(), pool) << "pool blocks leaked";
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global memory in the kernel build";
        Standin_DeleteDevice(device);
        ClosePrinter(printer);
        machine.reset();
    }

    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE printer = nullptr;
    HDEV device = nullptr;
    long pool = 0, global = 0;

  private:
    std::string model_;
    ACCESS_MASK access_;
};
