#include "app/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/connect.h"
#include "app/headless/headless_platform.h"
#include "app/window_mirror.h"
#include "files/file_access.h"
#include "input/line_input.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/program.h"
#include "monitor/run.h"
#include "selector/selector.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "util/diag.h"
#include "util/scoped.h"

namespace {

// The lines of the input, each at most as long as the line editor takes: a
// longer one (an input with no line end at all, such as /dev/zero) is
// reported and skipped as it is read, never held.
class BatchInput {
 public:
  explicit BatchInput(std::istream& in) : in_(in) {}

  // The next line without its line end (LF or CR LF); false at the end of input.
  bool next(std::string& line) {
    for (;;) {
      line.clear();
      std::streambuf& buffer = *in_.rdbuf();
      bool tooLong = false, any = false;
      for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLine)
          line += static_cast<char>(c);
        else
          tooLong = true;
      }
      if (!any) return false;
      ++number_;
      if (!tooLong) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      std::fprintf(stderr, "quorvel: line %lld is longer than %zu bytes: skipped\n", static_cast<long long>(number_),
                   kMaxLine);
    }
  }

 private:
  // With its CR.
  static constexpr size_t kMaxLine = t_PostedKeysMax + 1;
  std::istream& in_;
  Int number_ = 0;
};

// A running program's user in batch mode: its lines are the next input lines
// (shown, where the program echoes them, as typed), its keys their
// characters with a CR after each line; the end of input ends the run.
cpu_MonitorConsole programConsole(BatchInput& input) {
  auto pending = std::make_shared<std::string>();
  cpu_MonitorConsole console;
  console.ReadLine = [&input, pending](bool echo) -> std::optional<std::string> {
    std::string line;
    if (!pending->empty()) {
      // Keys taken one by one leave the rest of their line.
      line = pending->substr(0, pending->find('\r'));
      pending->clear();
    } else if (!input.next(line)) {
      return std::nullopt;
    }
    if (echo) cpu_MonitorAppendLatin1(cpu_MonitorOutput, line);
    return line;
  };
  console.ReadKey = [&input, pending]() -> std::optional<Int> {
    if (pending->empty()) {
      std::string line;
      if (!input.next(line)) return std::nullopt;
      *pending = line + '\r';
    }
    const auto key = static_cast<uint8_t>(pending->front());
    pending->erase(0, 1);
    return key;
  };
  console.KeyWaiting = [pending] { return !pending->empty(); };
  return console;
}

}  // namespace

int app_RunBatch(std::istream& in, std::FILE* out, uint64_t steps) {
  u_DiagToStandardError();
  app_Connect(app_HeadlessPlatform());
  initqxtools();
  cpu_MonitorStartUp();
  const uint8_t window = t_DefaultWindow.load();
  // Nobody looks at the window while the script runs: its pixels are drawn
  // once, from its text, when the run ends.
  t_HoldPixels(window);
  BatchInput input(in);
  // The file selectors take their answers from the input while the run
  // lasts: the next line, or "" (Cancel) at its end.
  const u_Scoped<std::function<std::string()>> answers(f_SelectorScript, [&input] {
    std::string line;
    return input.next(line) ? line : "";
  });
  app_WindowMirror mirror(window);
  std::string text;
  // The errno of the first failed write to out. The stream is buffered, so a
  // failure shows whenever a buffer goes out; from then on nothing written
  // can be seen, and the command and the run stop.
  int failure = 0;
  const auto outputFine = [&] {
    if (failure == 0 && std::ferror(out)) failure = errno != 0 ? errno : EIO;
    return failure == 0;
  };
  // A command's output goes to standard output piece by piece as it is made.
  const auto write = [&](const Bytes& piece) {
    text.clear();
    cpu_MonitorTextInto(text, piece);
    std::fwrite(text.data(), 1, text.size(), out);
    const bool fine = outputFine();
    mirror.add(piece);
    return fine;
  };
  bool quit = false;
  {
    const u_Scoped<std::function<bool(const Bytes&)>> sink(cpu_MonitorOutputSink, write);
    const u_Scoped<cpu_MonitorConsole> console(cpu_MonitorConsoleHooks, programConsole(input));
    const u_Scoped<uint64_t> budget(cpu_MonitorStepBudget, steps);
    const u_Scoped<std::function<void()>> screenUse(cpu_MonitorScreenUse, [&mirror] { mirror.print(); });
    std::string line;
    while (!quit && input.next(line)) {
      mirror.echo(line);
      cpu_MonitorTypedLine(line);
      std::fputc('\n', out);
      const bool fine = outputFine();  // before anything else can change errno
      mirror.endLine();
      // Diagnostics of a line come out with it, so that a reader of both
      // streams sees them in step.
      std::fflush(stderr);
      quit = line == "q" || line == "Q";
      if (!fine) break;
    }
  }
  mirror.print();
  if (!quit) t_Print(window, std::string(":"));
  t_ReleasePixels(window);
  if (std::fflush(out) != 0 && failure == 0) failure = errno;
  outputFine();
  // A reader that closed the pipe (`| head`) has all it wanted: no failure
  // of the run, and no noise.
  if (failure == 0 || failure == EPIPE) return 0;
  std::fprintf(stderr, "quorvel: cannot write standard output: %s\n", std::strerror(failure));
  return 1;
}
