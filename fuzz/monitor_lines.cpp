// Command lines into the monitor's interpreter on the memory map the monitor
// sets up at start-up. The file commands ("r", "w", "h") are taken out of the
// lines: they open the file selector, which waits for keys; the loader has a
// harness of its own.
#include <algorithm>
#include <utility>

#include "disassembler/disassembler.h"
#include "fuzz/harness.h"
#include "monitor/monitor.h"
#include "monitor/program.h"

namespace {

// A command's range is bounded by 16 MiB of addresses, but one move over that
// many takes seconds here (every access is instrumented), and a line can
// hold several: runs would time out and the fuzzer would spend its time on a
// few inputs. The harness lowers the bound; the refusal at the bound is the
// same code at any bound, and the unit tests hold it at 16 MiB.
constexpr uint64_t kRangeLimit = uint64_t{1} << 14;
// Output handed on per line before the harness stops it as a user's Ctrl-C
// would: the stop path is worth reaching, and a dump at the bound is already
// 80 KB of text.
constexpr size_t kOutputPerLine = 64 * 1024;

bool isFileCommand(uint8_t b) {
  const auto upper = static_cast<uint8_t>(b & ~0x20);
  return upper == 'H' || upper == 'R' || upper == 'W';
}

}  // namespace

void fuzz_MonitorLines(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_Start();
    cpu_InitTrapTable();
    cpu_MonitorPrepareMemory();
    return true;
  }();
  (void)ready;
  // The registers that survive from line to line start as after start-up;
  // memory keeps what earlier inputs stored.
  cpu_MonitorAdr = 0;
  cpu_Monitor_SetAdr = 0;
  const uint64_t savedLimit = std::exchange(cpu_MonitorRangeLimit, kRangeLimit);
  size_t shown = 0;
  cpu_MonitorOutputSink = [&shown](const Bytes& piece) {
    shown += piece.size();
    return shown < kOutputPerLine;
  };
  const uint8_t* end = data + size;
  for (const uint8_t* at = data;;) {
    const uint8_t* lineEnd = std::find(at, end, '\n');
    Bytes line;
    std::copy_if(at, lineEnd, std::back_inserter(line), [](uint8_t b) { return !isFileCommand(b); });
    shown = 0;
    cpu_Monitor(line);
    cpu_MonitorOutputFlow(true);
    if (lineEnd == end) break;
    at = lineEnd + 1;
  }
  cpu_MonitorOutputSink = nullptr;
  cpu_MonitorOutput.clear();
  cpu_MonitorRangeLimit = savedLimit;
}
