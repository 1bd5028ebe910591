#pragma once
// The monitor on its prepared memory map, with a small test window as the
// default window: where the tests of its commands start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

class MonitorFixture : public testing::Test {
 public:
  static constexpr uint8_t kMonitorWindow = 2;

 protected:
  void SetUp() override {
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    testWindow(kMonitorWindow, 8, 80, 25);
    previousDefault_ = t_DefaultWindow.exchange(kMonitorWindow);
    cpu_MonitorAdr = 0;
    cpu_MonitorSymbols.clear();
  }
  void TearDown() override {
    t_DefaultWindow = previousDefault_;
    cpu_MonitorSymbols.clear();
  }

  // The raw output of one line; its diagnostics are kept in diag_.
  std::string run(const std::string& line) {
    diag_.clear();
    cpu_Monitor(Bytes(line.begin(), line.end()));
    return std::string(cpu_MonitorOutput.begin(), cpu_MonitorOutput.end());
  }
  // The last diagnostic line, without its line end.
  std::string lastDiag() const {
    std::string text = diag_.text();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
  static std::string peek(Int address, Int count) {
    std::string bytes;
    for (Int i = 0; i < count; ++i) bytes += static_cast<char>(mmu_GetByte(address + i, 1));
    return bytes;
  }

  DiagCapture diag_;

 private:
  uint8_t previousDefault_ = 255;
};
