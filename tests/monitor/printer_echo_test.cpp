// "y": the printer echo of typed lines and what they show, and "2y", the
// printer's page saved as text.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "sidewindows/printer.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/scripted_selector.h"
#include "tests/support/temp_folder.h"
#include "util/scoped.h"

namespace {

class PrinterEcho : public MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    typed("0y");
    p_ClearPrinter();
  }
  void TearDown() override {
    typed("0y");
    p_ClearPrinter();
    MonitorFixture::TearDown();
  }

  // What a typed line shows, gathered from the sink as the window or batch
  // mode would take it.
  std::string typed(const std::string& line) {
    diag_.clear();
    std::string shown;
    pieces_ = 0;
    const u_Scoped<std::function<bool(const Bytes&)>> sink(cpu_MonitorOutputSink, [&](const Bytes& piece) {
      shown.append(piece.begin(), piece.end());
      ++pieces_;
      return true;
    });
    cpu_MonitorTypedLine(line);
    return shown;
  }
  // What the printer got since the last call.
  std::string newlyPrinted() {
    std::string all;
    {
      std::lock_guard<std::mutex> hold(p_PrinterLock);
      all.assign(p_PrinterBuffer.begin(), p_PrinterBuffer.end());
    }
    const std::string added = all.substr(seen_);
    seen_ = all.size();
    return added;
  }

  size_t pieces_ = 0;

 private:
  size_t seen_ = 0;
};

TEST_F(PrinterEcho, TypedLinesAndWhatTheyShowAreCopiedAsTextWhileItIsOn) {
  struct Step {
    const char* line;
    std::string shown;
    std::string printed;
  };
  const Step steps[] = {
      {"1+1", "=2", ""},
      {"y", "\rDrucker-Echo an", ":y\n\nDrucker-Echo an\n"},
      {"1+1", "=2", ":1+1\n=2\n"},
      {"1000:e4", "", ":1000:e4\n\n"},  // a line that shows nothing
      // The window's controls and the bell stay off the paper; Latin-1 becomes UTF-8.
      {"@i1000.1000n", "\x0C\x0F\x0E\r0000001000: E4" + std::string(47, ' ') + "\xE4",
       ":@i1000.1000n\n\n0000001000: E4" + std::string(47, ' ') + "\u00E4\n"},
      {"1000;", "\r*** Error: Illegal character ';' (3B) in line.\x07",
       ":1000;\n\n*** Error: Illegal character ';' (3B) in line.\n"},
      {"0y", "\rDrucker-Echo aus", ":0y\n\nDrucker-Echo aus\n"},  // its own line is the last
      {"1+1", "=2", ""},
      {"0y", "\rDrucker-Echo aus", ""},
      {"1y", "\rDrucker-Echo an", ":1y\n\nDrucker-Echo an\n"},
      {"1y", "\rDrucker-Echo an", ":1y\n\nDrucker-Echo an\n"},
      {"y", "\rDrucker-Echo aus", ":y\n\nDrucker-Echo aus\n"},
      {"3y", "\r*** Drucker: y umschalten, 0y aus, 1y an, 2y Seite sichern\x07", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(typed(step.line), step.shown);
    EXPECT_EQ(newlyPrinted(), step.printed);
  }
}

// Output handed on in pieces while the command runs reaches the printer once,
// in order, each piece as it goes.
TEST_F(PrinterEcho, StreamedOutputIsCopiedPieceByPiece) {
  typed("1y");
  newlyPrinted();
  const std::string shown = typed("0.ffff");
  EXPECT_GT(pieces_, 2u);
  EXPECT_EQ(newlyPrinted(), ":0.ffff\n" + cpu_MonitorText(Bytes(shown.begin(), shown.end())) + "\n");
}

// What a running program writes through TRAP #15 and what its user types,
// as the window's line editor shows it, follow the command in order.
TEST_F(PrinterEcho, ARunningProgramsTextAndTypedLinesAreCopied) {
  mmu_SetByte(0x3000, 'H', 1);
  mmu_SetByte(0x3001, 'i', 1);
  mmu_SetByte(0x3002, 0, 1);
  // MOVEQ #14,D0; LEA 3000,A1; TRAP #15; MOVEQ #2,D0; LEA 4000,A1; TRAP #15; MOVEQ #9,D0; TRAP #15
  const uint16_t program[] = {0x700E, 0x43F8, 0x3000, 0x4E4F, 0x7002, 0x43F8, 0x4000, 0x4E4F, 0x7009, 0x4E4F};
  for (size_t i = 0; i < std::size(program); ++i) {
    mmu_SetByte(0x1000 + 2 * static_cast<Int>(i), static_cast<uint8_t>(program[i] >> 8), 1);
    mmu_SetByte(0x1001 + 2 * static_cast<Int>(i), static_cast<uint8_t>(program[i]), 1);
  }
  cpu_MonitorConsole console;
  console.ReadLine = [](bool echo) -> std::optional<std::string> {
    if (echo) cpu_MonitorEchoTyped("abc");
    return "abc";
  };
  const u_Scoped<cpu_MonitorConsole> hooks(cpu_MonitorConsoleHooks, console);
  typed("1y");
  newlyPrinted();
  typed("1000g");
  const std::string printed = newlyPrinted();
  EXPECT_EQ(printed.rfind(":1000g\nHiabc\n\nProgram ended\n", 0), 0u) << printed;
}

TEST_F(PrinterEcho, TwoYSavesThePageWhereTheAnswerSays) {
  TempFolder folder;
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* what;
    std::string answer;
    std::string shown;
    const char* diag;  // the last diagnostic line
  };
  const Case cases[] = {
      {"saved", folder.path() + "seite.txt", "\rDruckerseite gesichert: seite.txt", ""},
      {"cancelled", "", "\rAbgebrochen", ""},
      {"failed", folder.path() + "fehlt/seite.txt", "\r*** Druckerseite nicht gesichert\x07",
       "setstringtofile: Error #No such file or directory"},
  };
  typed("1y");
  typed("1+1");
  typed("0y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedSelector selector({c.answer});
    EXPECT_EQ(typed("2y"), c.shown);
    EXPECT_EQ(selector.asked(), 1u);
    EXPECT_EQ(lastDiag(), c.diag);
  }
  EXPECT_EQ(read(folder.path() + "seite.txt"), ":1y\n\nDrucker-Echo an\n:1+1\n=2\n:0y\n\nDrucker-Echo aus\n");
}

}  // namespace
