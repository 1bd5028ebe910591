// Listing speed of the disassembler on real 68000 code, beside Capstone
// decoding the same bytes, bare and formatted into a monitor-style line.
#include <benchmark/benchmark.h>

#include <capstone/capstone.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "bench/peer_ratio.h"
#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/program.h"

namespace {

// The fixture's first byte goes here, and Capstone is given the same start address, so both sides
// decode the same addresses.
constexpr uint32_t kBase = 0x1000;

// The fixture's bytes, also written into emulated memory from kBase on.
const std::vector<uint8_t>& fixture() {
  // Runs once, on the first call. It also prepares emulated memory and copies the bytes into it,
  // so any benchmark that passes fixtureReady has the code in place before its loop.
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(QUORVEL_FIXTURE_DIR "/m68k_code.bin", std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchStartUp();
    cpu_MonitorPrepareMemory();
    cpu_InitTrapTable();
    for (size_t i = 0; i < data.size(); ++i) mmu_SetByte(kBase + static_cast<Int>(i), data[i], 1);
    return data;
  }();
  return bytes;
}

bool fixtureReady(benchmark::State& state) {
  // A file that fails to open reads as no bytes, so a missing fixture also ends up here. Two bytes
  // is the least that holds one instruction word.
  if (fixture().size() < 2) {
    state.SkipWithError("fixture " QUORVEL_FIXTURE_DIR "/m68k_code.bin is missing");
    return false;
  }
  return true;
}

void reportRates(benchmark::State& state, Int lines, size_t bytes) {
  // Items are lines listed per pass times passes. For example, 3 iterations of a 1000-line listing
  // give 3000 items; bytes are counted the same way from the fixture size.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_cpu_DisLine(benchmark::State& state) {
  if (!fixtureReady(state)) return;
  const uint32_t end = kBase + static_cast<uint32_t>(fixture().size());
  Int lines = 0;
  for (auto _ : state) {
    lines = 0;
    // The walk moves on by each line's Length, so it ends only if every Length is at least 1.
    for (uint32_t address = kBase; address < end;) {
      const cpu_DisResult line = cpu_DisLine(address);
      // Keeps the returned text live, so the work of building it is not dropped.
      benchmark::DoNotOptimize(line.Text.data());
      address += static_cast<uint32_t>(line.Length);
      ++lines;
    }
  }
  reportRates(state, lines, fixture().size());
}
BENCHMARK(BM_cpu_DisLine)->Unit(benchmark::kMillisecond);

// The monitor's own path: each line appended to a buffer that is reused.
void BM_cpu_DisLineInto(benchmark::State& state) {
  if (!fixtureReady(state)) return;
  const uint32_t end = kBase + static_cast<uint32_t>(fixture().size());
  Bytes out;
  Int lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (uint32_t address = kBase; address < end;) {
      out.clear();
      // cpu_DisLineInto returns how many bytes the line took; the text goes into out, which is
      // emptied before each line rather than rebuilt.
      address += static_cast<uint32_t>(cpu_DisLineInto(out, address));
      benchmark::DoNotOptimize(out.data());
      ++lines;
    }
  }
  reportRates(state, lines, fixture().size());
}
BENCHMARK(BM_cpu_DisLineInto)->Unit(benchmark::kMillisecond);

class CapstoneHandle {
 public:
  CapstoneHandle() {
    // Big-endian, 68010 mode; with detail off, cs_disasm_iter fills only the basic fields.
    const auto mode = static_cast<cs_mode>(CS_MODE_BIG_ENDIAN | CS_MODE_M68K_010);
    // If opening fails, opened_ stays false and insn_ stays null, so ok() is false and the
    // destructor releases nothing.
    if (cs_open(CS_ARCH_M68K, mode, &handle_) != CS_ERR_OK) return;
    opened_ = true;
    cs_option(handle_, CS_OPT_DETAIL, CS_OPT_OFF);
    // The only instruction record; cs_disasm_iter overwrites it for each instruction.
    insn_ = cs_malloc(handle_);
  }
  ~CapstoneHandle() {
    if (insn_) cs_free(insn_, 1);
    if (opened_) cs_close(&handle_);
  }
  CapstoneHandle(const CapstoneHandle&) = delete;
  CapstoneHandle& operator=(const CapstoneHandle&) = delete;
  bool ok() const { return insn_ != nullptr; }

  // Decodes the whole buffer, calling emit for each instruction; a word
  // Capstone cannot decode is stepped over as 2 bytes. Answers the count.
  template <typename Emit>
  Int walk(const std::vector<uint8_t>& bytes, Emit&& emit) {
    const uint8_t* code = bytes.data();
    size_t size = bytes.size();
    uint64_t address = kBase;
    Int count = 0;
    // Stops when fewer than 2 bytes remain, so a trailing odd byte is never decoded.
    while (size >= 2) {
      // On success, cs_disasm_iter itself moves code, size and address past the instruction.
      if (cs_disasm_iter(handle_, &code, &size, &address, insn_)) {
        emit(*insn_);
      } else {
        code += 2;
        size -= 2;
        address += 2;
      }
      // A skipped word counts as one line too. For example, 10 bytes holding four 2-byte
      // instructions and one bad word give a count of 5.
      ++count;
    }
    return count;
  }

 private:
  csh handle_ = 0;
  bool opened_ = false;
  cs_insn* insn_ = nullptr;
};

void BM_Capstone_Bare(benchmark::State& state) {
  if (!fixtureReady(state)) return;
  CapstoneHandle capstone;
  if (!capstone.ok()) {
    state.SkipWithError("Capstone does not open for the 68010");
    return;
  }
  Int lines = 0;
  for (auto _ : state) {
    lines = capstone.walk(fixture(), [](const cs_insn& insn) { benchmark::DoNotOptimize(insn.size); });
  }
  reportRates(state, lines, fixture().size());
}
BENCHMARK(BM_Capstone_Bare)->Unit(benchmark::kMillisecond);

// Capstone's text laid out as a listing line: "AAAAAA: " then the words,
// padded to 33 columns, a space, the mnemonic padded to 9, the operands.
class MonitorLine {
 public:
  const std::string& format(const cs_insn& insn) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line_.clear();
    // Six hex digits, shifting from 20 down to 0; address 0x1000 prints as 001000.
    for (int shift = 20; shift >= 0; shift -= 4) line_ += kDigits[(insn.address >> shift) & 15];
    line_ += ": ";
    for (size_t i = 0; i < insn.size; ++i) {
      line_ += kDigits[insn.bytes[i] >> 4];
      line_ += kDigits[insn.bytes[i] & 15];
      // A space after each second byte groups the bytes into words: 4E 75 becomes "4E75 ".
      if (i & 1) line_ += ' ';
    }
    // Pads or cuts to 33 columns. A 10-byte instruction just fills them (8 for the address, then 5
    // words of 5 characters); longer byte text is cut off.
    line_.resize(33, ' ');
    line_ += ' ';
    // The mnemonic starts at column 34.
    const size_t column = line_.size();
    line_ += insn.mnemonic;
    if (insn.op_str[0] != '\0') {
      // The operands start 9 columns after the mnemonic's start, or one space after a longer
      // mnemonic. For example, "move.l" (6 characters) puts them at column 43.
      line_.resize(std::max(line_.size() + 1, column + 9), ' ');
      line_ += insn.op_str;
    }
    return line_;
  }

 private:
  std::string line_;
};

void BM_Capstone_Formatted(benchmark::State& state) {
  if (!fixtureReady(state)) return;
  CapstoneHandle capstone;
  if (!capstone.ok()) {
    state.SkipWithError("Capstone does not open for the 68010");
    return;
  }
  MonitorLine line;
  Int lines = 0;
  for (auto _ : state) {
    lines = capstone.walk(fixture(),
                          [&line](const cs_insn& insn) { benchmark::DoNotOptimize(line.format(insn).data()); });
  }
  reportRates(state, lines, fixture().size());
}
BENCHMARK(BM_Capstone_Formatted)->Unit(benchmark::kMillisecond);

// Both sides list the same bytes, so the ratio of times is the ratio of speeds.
void printRatios(const BenchTimes& times) {
  const char* ours[] = {"BM_cpu_DisLine", "BM_cpu_DisLineInto"};
  const char* peers[] = {"BM_Capstone_Bare", "BM_Capstone_Formatted"};
  // Prints the peer's time divided by ours for each pair; above 1 means our side lists the bytes
  // faster.
  for (const char* mine : ours) {
    const auto a = times.find(mine);
    // A missing benchmark, or a time of zero or less for ours, is skipped so the division never
    // uses it.
    if (a == times.end() || a->second <= 0) continue;
    for (const char* peer : peers) {
      const auto b = times.find(peer);
      if (b == times.end()) continue;
      std::printf("speed ratio %s / %s: %.2f (bytes of code listed per second)\n", mine, peer, b->second / a->second);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithPeers(argc, argv, printRatios); }
