// Running code from the command line: go, trace, step over, breakpoints, the
// registers, the stops at unset vectors and the firmware of TRAP #15.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "monitor/run.h"
#include "tests/support/monitor_fixture.h"
#include "util/scoped.h"

namespace {

class RunCommands : public MonitorFixture {
 protected:
  static void place(Int at, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
      mmu_SetByte(at + 2 * static_cast<Int>(i), static_cast<uint8_t>(words[i] >> 8), 1);
      mmu_SetByte(at + 2 * static_cast<Int>(i) + 1, static_cast<uint8_t>(words[i]), 1);
    }
  }
  static uint32_t reg(cpu_Register r) { return cpu_Get(cpu_MonitorCore(), r); }
  // The first line of a stop report: why the run stopped ("" when it gives none).
  static std::string reason(const std::string& shown) {
    if (shown.rfind("\rD ", 0) == 0) return "";
    return shown.substr(1, shown.find('\r', 1) - 1);
  }
};

TEST_F(RunCommands, TheRegistersShowInThreeLinesAndTheLineAtThePc) {
  place(0x1000, {0x4E71});
  EXPECT_EQ(run("p"),
            "\r68000"
            "\rD  00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
            "\rA  00000000 00000000 00000000 00000000 00000000 00000000 00000000 00FF0000"
            "\rPC 00001000 SR 2700 ----- USP 00FE0000 SSP 00FF0000"
            "\r001000: 4E71                      NOP");
  run("'d3:12345678 'ccr:1f 68010p");
  const std::string shown = run("68010p");
  EXPECT_NE(shown.find("\rD  00000000 00000000 00000000 12345678 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("SR 271F XNZVC USP 00FE0000 SSP 00FF0000 VBR 00000000 SFC 0 DFC 0"), std::string::npos)
      << shown;
  run("68000p");
}

TEST_F(RunCommands, RegistersStandForValuesAndColonSetsThem) {
  struct Case {
    const char* line;
    cpu_Register reg;
    uint32_t value;
  };
  const Case cases[] = {
      {"'d0:1234", cpu_Register::D0, 0x1234},
      {"'A6:ffffffff", cpu_Register::A6, 0xFFFFFFFF},
      {"'pc:2000", cpu_Register::PC, 0x2000},
      {"'sr:ffff", cpu_Register::SR, 0xA71F},  // the bits a 68000 has
      {"'ccr:ff", cpu_Register::CCR, 0x1F},
      {"'usp:123", cpu_Register::USP, 0x123},
      {"'d1:5 'd2:'d1", cpu_Register::D2, 0x5},  // a register's value as the value
      {"'d0:123456789", cpu_Register::D0, 0x23456789},
  };
  for (const Case& c : cases) {
    run(c.line);
    EXPECT_EQ(reg(c.reg), c.value) << c.line;
  }
  // As values: a range from a register, an expression, the listing at the PC.
  run("'a0:2000 'pc:2000");
  place(0x2000, {0x4E75});
  EXPECT_EQ(run("'a0.2001").substr(0, 13), "\r0000002000: ");
  EXPECT_EQ(run("'a0+10"), "=2010");
  EXPECT_EQ(run("'pcl").rfind("\r002000: 4E75                      RTS\r", 0), 0u);
  // A register name without a known register, and the 68010's on a 68000.
  // Their names are passed over, not taken as commands ("r" would load).
  EXPECT_EQ(run("'q0"), "\r*** Unknown register\x07");
  EXPECT_EQ(run("'vbr"), "\r*** VBR is a register of the 68010\x07");
  EXPECT_EQ(run("'vbrx 1+1"), "\r*** VBR is a register of the 68010\x07=2");
  // A ":" after a value stores into memory as before.
  run("1000:'d1");
  EXPECT_EQ(peek(0x1000, 4), std::string("\0\0\0\x05", 4));
}

TEST_F(RunCommands, GoStopsAtBreakpointsAndGoesOnFromThem) {
  // 1000: MOVEQ #1,D0; 1002: ADDQ.L #1,D0; 1004: BRA.S 1002
  place(0x1000, {0x7001, 0x5280, 0x60FC});
  EXPECT_EQ(run("1004k"), "\rBreakpoint set at 001004");
  EXPECT_EQ(run("k"), "\rBreakpoints: 001004");
  const std::string first = run("1000g");
  EXPECT_EQ(reason(first), "Breakpoint");
  EXPECT_EQ(reg(cpu_Register::PC), 0x1004u);
  EXPECT_EQ(reg(cpu_Register::D0), 2u);
  EXPECT_NE(first.find("\r001004: 60FC                      BRA.S    1002"), std::string::npos);
  run("g");  // from the breakpoint on, once round the loop
  EXPECT_EQ(reg(cpu_Register::D0), 3u);
  EXPECT_EQ(run("1004k"), "\rBreakpoint cleared at 001004");
  EXPECT_EQ(run("k"), "\rNo breakpoints");
  EXPECT_EQ(run("1003k"), "\r*** A breakpoint needs an even address\x07");
  // A value before "<" is a breakpoint for this run only.
  EXPECT_EQ(reason(run("1002<1000g")), "Breakpoint");
  EXPECT_EQ(reg(cpu_Register::PC), 0x1002u);
  EXPECT_EQ(run("k"), "\rNo breakpoints");
}

TEST_F(RunCommands, TraceRunsOneInstructionAndStepOverAWholeCall) {
  // 1000: BSR.S 1006; 1002: NOP; 1004: NOP; 1006: MOVEQ #5,D1; 1008: RTS
  place(0x1000, {0x6104, 0x4E71, 0x4E71, 0x7205, 0x4E75});
  const std::string traced = run("1000t");
  EXPECT_EQ(reason(traced), "");
  EXPECT_EQ(reg(cpu_Register::PC), 0x1006u);
  EXPECT_EQ(reg(cpu_Register::A7), 0xFEFFFCu);
  run("t");
  EXPECT_EQ(reg(cpu_Register::D1), 5u);
  cpu_MonitorResetCpu();
  EXPECT_EQ(reason(run("1000o")), "");
  EXPECT_EQ(reg(cpu_Register::PC), 0x1002u);
  EXPECT_EQ(reg(cpu_Register::D1), 5u);
  EXPECT_EQ(reg(cpu_Register::A7), 0xFF0000u);
  run("o");  // not a call: one instruction
  EXPECT_EQ(reg(cpu_Register::PC), 0x1004u);
}

TEST_F(RunCommands, ExceptionsWithoutAVectorStopAndSayWhy) {
  struct Case {
    std::vector<uint16_t> code;
    const char* setup;
    std::string why;
    uint32_t pc;  // where the stop leaves the PC: the instruction that raised it
  };
  const Case cases[] = {
      {{0x4AFC}, "", "Illegal instruction", 0x1000},
      {{0x3010}, "'a0:1001", "Address error at 001001", 0x1000},         // MOVE.W (A0),D0
      {{0x80FC, 0x0000}, "", "Zero divide", 0x1000},                     // DIVU #0,D0
      {{0xA9F0}, "", "Line A A9F0", 0x1000},
      {{0xF000}, "", "Line F F000", 0x1000},
      {{0x4E41}, "", "TRAP #1", 0x1000},
      {{0x46FC, 0x2700}, "'sr:0", "Privilege violation", 0x1000},        // MOVE #2700,SR in user state
      {{0x2010}, "'a0:fff000", "Bus error at FFF000", 0x1000},           // the device space answers no user
      {{0x4E72, 0x2700}, "", "STOP", 0x1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    cpu_MonitorResetCpu();
    place(0x1000, c.code);
    run(c.setup);
    EXPECT_EQ(reason(run("1000g")), c.why);
    EXPECT_EQ(reg(cpu_Register::PC), c.pc);
  }
  // A vector the program set is taken: its handler runs (here to a STOP).
  cpu_MonitorResetCpu();
  place(0x1000, {0x4AFC});
  place(0x10, {0x0000, 0x2000});
  place(0x2000, {0x4E72, 0x2700});
  EXPECT_EQ(reason(run("1000g")), "STOP");
  EXPECT_EQ(reg(cpu_Register::PC), 0x2004u);
  place(0x10, {0xFFFF, 0xFFFF});
}

// The firmware's tasks in D0, with what the program's user types scripted.
class Firmware : public RunCommands {
 protected:
  void SetUp() override {
    RunCommands::SetUp();
    console_.ReadLine = [this](bool) -> std::optional<std::string> {
      if (typed_.empty()) return std::nullopt;
      std::string line = typed_.front();
      typed_.pop_front();
      return line;
    };
    console_.ReadKey = [this]() -> std::optional<Int> {
      if (typed_.empty()) return std::nullopt;
      const Int key = static_cast<uint8_t>(typed_.front()[0]);
      typed_.pop_front();
      return key;
    };
    console_.KeyWaiting = [this] { return !typed_.empty(); };
  }
  // Runs TRAP #15 at 1000 with the registers the line sets, then the end
  // task; answers what the program showed before the stop report.
  std::string task(const std::string& setup, std::vector<std::string> typed = {}) {
    typed_.assign(typed.begin(), typed.end());
    place(0x1000, {0x4E4F, 0x7009, 0x4E4F});  // TRAP #15; MOVEQ #9,D0; TRAP #15
    run(setup);
    const u_Scoped<cpu_MonitorConsole> console(cpu_MonitorConsoleHooks, console_);
    const std::string shown = run("1000g");
    const size_t report = shown.rfind("\rProgram ended\rD ");
    return report == std::string::npos ? "(no end: " + shown + ")" : shown.substr(0, report);
  }
  std::deque<std::string> typed_;
  cpu_MonitorConsole console_;
};

TEST_F(Firmware, TasksShowTextAndNumbersAndReadWhatIsTyped) {
  place(0x3000, {0x4869, 0x0D0A, 0x2100, 0x5858});  // "Hi\r\n!" NUL "XX"
  struct Case {
    std::string setup;
    std::vector<std::string> typed;
    std::string shown;
  };
  const Case cases[] = {
      {"'d0:0 'a1:3000 'd1:2", {}, "Hi\r"},
      {"'d0:1 'a1:3000 'd1:7", {}, "Hi\r!"},  // the NUL ends it early
      {"'d0:e 'a1:3000", {}, "Hi\r!"},
      {"'d0:d 'a1:3000", {}, "Hi\r!\r"},
      {"'d0:3 'd1:fffffff6", {}, "-10"},
      {"'d0:14 'd1:2a 'd2:5", {}, "   42"},
      {"'d0:f 'd1:ff 'd2:2", {}, "11111111"},
      {"'d0:f 'd1:ff 'd2:1", {}, ""},  // no base 1
      {"'d0:6 'd1:41", {}, "A"},
      {"'d0:11 'a1:3004 'd1:7", {}, "!7"},
      {"'d0:5", {"z"}, "z"},  // the key echoed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    EXPECT_EQ(task(c.setup, c.typed), c.shown);
  }
  // Reading: a line into (A1), its length in D1.W; a number into D1.L.
  task("'d0:2 'a1:4000 'd1:ffff0000", {"hello"});
  EXPECT_EQ(peek(0x4000, 6), std::string("hello\0", 6));
  EXPECT_EQ(reg(cpu_Register::D1), 0xFFFF0005u);
  task("'d0:4", {"-25"});
  EXPECT_EQ(reg(cpu_Register::D1), static_cast<uint32_t>(-25));
  task("'d0:12 'a1:3005", {"7"});
  EXPECT_EQ(reg(cpu_Register::D1), 7u);
  task("'d0:7", {"k"});
  EXPECT_EQ(reg(cpu_Register::D1) & 0xFF, 1u);
  task("'d0:7", {});
  EXPECT_EQ(reg(cpu_Register::D1) & 0xFF, 0u);
}

TEST_F(Firmware, RunsEndAtTaskNineAnUnknownTaskOrTheEndOfInput) {
  struct Case {
    std::string setup;
    std::string why;
  };
  const Case cases[] = {
      {"'d0:9", "Program ended"},
      {"'d0:63", "TRAP #15 task 99 is not known"},
      {"'d0:2 'a1:4000", "End of input"},
      {"'d0:5", "End of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    typed_.clear();
    place(0x1000, {0x4E4F, 0x4E71});
    run(c.setup);
    const u_Scoped<cpu_MonitorConsole> console(cpu_MonitorConsoleHooks, console_);
    EXPECT_EQ(reason(run("1000g")), c.why);
    EXPECT_EQ(reg(cpu_Register::PC), 0x1000u);
  }
  // A program that set vector 47 handles its own TRAP #15.
  place(0xBC, {0x0000, 0x2000});
  place(0x2000, {0x4E72, 0x2700});
  run("'d0:9");
  EXPECT_EQ(reason(run("1000g")), "STOP");
  place(0xBC, {0xFFFF, 0xFFFF});
}

TEST_F(RunCommands, ARunIsBoundedByItsBudgetAndStoppedByItsUser) {
  place(0x1000, {0x60FE});  // BRA.S 1000
  {
    const u_Scoped<uint64_t> budget(cpu_MonitorStepBudget, 1000);
    EXPECT_EQ(reason(run("1000g")), "Step budget of 1000 instructions spent");
    EXPECT_EQ(cpu_MonitorCore().Executed % 1000, 0u);
  }
  // The user is asked between slices short enough for a prompt answer: in a
  // run of ten million instructions, at least every 200,000.
  int asked = 0;
  cpu_MonitorConsole console;
  console.StopWanted = [&asked] { return ++asked == 50; };
  const u_Scoped<cpu_MonitorConsole> hooks(cpu_MonitorConsoleHooks, console);
  const uint64_t before = cpu_MonitorCore().Executed;
  EXPECT_EQ(reason(run("g")), "Stopped");
  EXPECT_EQ(asked, 50);
  EXPECT_LE(cpu_MonitorCore().Executed - before, 50u * 200'000);
}

}  // namespace
