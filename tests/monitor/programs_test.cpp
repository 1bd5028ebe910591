// Whole programs on the processor: the C programs of tests/monitor/programs/
// (a sieve, CRC-32, two sorts), compiled for the 68000, loaded with "r" and
// run with "g" to their end. The bytes each leaves in its result buffer must
// be those the same C code wrote under qemu-m68k -cpu m68000.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "monitor/monitor.h"
#include "monitor/run.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/scripted_selector.h"
#include "util/hex.h"
#include "util/scoped.h"

namespace {

// Where make.sh links the result buffer (section .result) of every program.
// Fixed at link time rather than looked up by name: an S-record file
// carries no symbols.
constexpr Int kResult = 0x1000;
// Each program runs under one and a half million instructions; a core gone
// astray is stopped long before the test would seem to hang.
constexpr uint64_t kBudget = 50'000'000;

struct Program {
  const char* file;
  const char* expected;  // the result buffer as qemu's run wrote it
  bool named;            // an ELF file, whose symbols name the buffer
};
const Program kPrograms[] = {
    {"sieve.elf", "sieve.expected", true},
    {"sieve.srec", "sieve.expected", false},
    {"crc32.elf", "crc32.expected", true},
    {"sort.elf", "sort.expected", true},
};

std::string fixture(const std::string& name) { return QUORVEL_SOURCE_DIR "/tests/monitor/programs/" + name; }

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes as hex, sixteen to a line, so that a mismatch shows where it is.
std::string hexLines(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += u_HexByte(static_cast<uint8_t>(bytes[i]));
    text += i % 16 == 15 ? '\n' : ' ';
  }
  return text;
}

// The first line of a stop report: why the run stopped.
std::string reason(const std::string& shown) { return shown.substr(1, shown.find('\r', 1) - 1); }

class Programs : public MonitorFixture {};

TEST_F(Programs, RunToTheirEndAndLeaveTheResultsQemuGave) {
  const u_Scoped<uint64_t> budget(cpu_MonitorStepBudget, kBudget);
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.file);
    // Fresh memory and processor: nothing left by the program before.
    cpu_MonitorPrepareMemory();
    const std::string expected = contents(fixture(p.expected));
    ASSERT_FALSE(expected.empty()) << "run tests/monitor/programs/make.sh";
    {
      ScriptedSelector selector({fixture(p.file)});
      const std::string loaded = run("r");
      ASSERT_NE(loaded.find("\rRead "), std::string::npos) << loaded;
    }
    if (p.named) {
      EXPECT_EQ(cpu_MonitorSymbols.find(kResult), "result");
    }
    const std::string shown = run("g");
    EXPECT_EQ(reason(shown), "Program ended") << shown;
    EXPECT_EQ(hexLines(peek(kResult, static_cast<Int>(expected.size()))), hexLines(expected));
  }
}

}  // namespace
