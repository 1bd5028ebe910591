// Command lines into the monitor's interpreter on the memory map the monitor
// sets up at start-up, as batch mode feeds them: each file command ("r",
// "w", "h"), whether refused or not, takes the next line as its selector's
// answer. The answer is always Cancel: the harness reads and writes no file
// (the loader has a harness of its own).
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "disassembler/disassembler.h"
#include "fuzz/harness.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "selector/selector.h"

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

// The input's lines, one after the other.
class Lines {
 public:
  Lines(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  bool next(Bytes& line) {
    if (done_) return false;
    const uint8_t* lineEnd = std::find(at_, end_, '\n');
    line.assign(at_, lineEnd);
    done_ = lineEnd == end_;
    at_ = done_ ? end_ : lineEnd + 1;
    return true;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  bool done_ = false;
};

// The selectors' answers while one input runs.
class ScopedSelectorAnswers {
 public:
  explicit ScopedSelectorAnswers(std::function<std::string()> answer)
      : previous_(std::exchange(f_SelectorScript, std::move(answer))) {}
  ScopedSelectorAnswers(const ScopedSelectorAnswers&) = delete;
  ScopedSelectorAnswers& operator=(const ScopedSelectorAnswers&) = delete;
  ~ScopedSelectorAnswers() { f_SelectorScript = std::move(previous_); }

 private:
  std::function<std::string()> previous_;
};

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
  Lines lines(data, size);
  Bytes line;
  const ScopedSelectorAnswers answers([&lines] {
    Bytes answer;
    lines.next(answer);
    return std::string();
  });
  while (lines.next(line)) {
    shown = 0;
    cpu_Monitor(line);
    cpu_MonitorOutputFlow(true);
  }
  cpu_MonitorOutputSink = nullptr;
  cpu_MonitorOutput.clear();
  cpu_MonitorRangeLimit = savedLimit;
}
