#include "app/batch.h"

#include <algorithm>
#include <string>

#include "app/connect.h"
#include "app/headless/headless_platform.h"
#include "files/file_access.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "selector/selector.h"
#include "terminal/control.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "util/diag.h"
#include "util/text.h"

namespace {

// The next line of the input without its line end; "" at the end of input.
std::string nextLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return "";
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The file selectors take their answers from the input while a run lasts.
class SelectorAnswers {
 public:
  explicit SelectorAnswers(std::istream& in) { f_SelectorScript = [&in] { return nextLine(in); }; }
  SelectorAnswers(const SelectorAnswers&) = delete;
  SelectorAnswers& operator=(const SelectorAnswers&) = delete;
  ~SelectorAnswers() { f_SelectorScript = nullptr; }
};

// Prints the line as the line input would have echoed it after the prompt.
void echoTypedLine(uint8_t window, const std::string& line) {
  t_Print(window, ":" + line);
  t_Cr(window);
}

// Shows a line's output in the monitor's window. Output far longer than the
// window only shows its last lines, so only those are drawn; the display
// modes switched on the way are still applied. The monitor's output holds no
// control bytes that move the cursor other than ClearWindow and NewLine.
void mirrorToWindow(uint8_t window, const Bytes& output) {
  const Int keep = 2 * std::max<Int>(t_Windows[window].TextHeight, 1);
  Int lines = 0;
  size_t from = output.size();
  while (from > 0 && lines <= keep) {
    if (t_Is(output[--from], t_Control::NewLine)) ++lines;
  }
  if (lines <= keep) from = 0;
  for (size_t i = 0; i < from; ++i) {
    if (t_Is(output[i], t_Control::Normal)) t_Normal(window);
    if (t_Is(output[i], t_Control::Inverse)) t_Inverse(window);
    if (t_Is(output[i], t_Control::Reverse)) t_Reverse(window);
  }
  t_PrintSmart(window, from == 0 ? output : Bytes(output.begin() + static_cast<std::ptrdiff_t>(from), output.end()));
  t_Cr(window);
}

}  // namespace

std::string app_BatchText(const Bytes& output) {
  std::string text;
  text.reserve(output.size() + output.size() / 8);
  for (const uint8_t b : output) {
    switch (static_cast<t_Control>(b)) {
      case t_Control::NewLine:
        text += '\n';
        break;
      case t_Control::Bell:
      case t_Control::ClearWindow:
      case t_Control::Normal:
      case t_Control::Inverse:
      case t_Control::Reverse:
        break;
      default:
        u_AppendLatin1(text, b);
    }
  }
  return text;
}

int app_RunBatch(std::istream& in, std::FILE* out) {
  u_DiagToStandardError();
  app_Connect(app_HeadlessPlatform());
  initqxtools();
  cpu_MonitorStartUp();
  const uint8_t window = t_DefaultWindow.load();
  const SelectorAnswers answers(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    echoTypedLine(window, line);
    cpu_Monitor(u_StringToBytes(line));
    std::string text = app_BatchText(cpu_MonitorOutput);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    mirrorToWindow(window, cpu_MonitorOutput);
    if (line == "q" || line == "Q") return 0;
  }
  t_Print(window, std::string(":"));
  return 0;
}
