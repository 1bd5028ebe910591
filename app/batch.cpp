#include "app/batch.h"

#include <algorithm>
#include <string>

#include "files/file_access.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "util/diag.h"
#include "util/text.h"

namespace {

// Prints the line as the line input would have echoed it after the prompt.
void echoTypedLine(uint8_t window, const std::string& line) {
  t_Print(window, ":" + line);
  t_Cr(window);
}

// Shows a line's output in the monitor's window. Output far longer than the
// window only shows its last lines, so only those are drawn; the display
// modes switched on the way are still applied. The monitor's output holds no
// control bytes that move the cursor other than 12 (clear) and 13.
void mirrorToWindow(uint8_t window, const Bytes& output) {
  const Int keep = 2 * std::max<Int>(t_Windows[window].TextHeight, 1);
  Int lines = 0;
  size_t from = output.size();
  while (from > 0 && lines <= keep) {
    if (output[--from] == 13) ++lines;
  }
  if (lines <= keep) from = 0;
  for (size_t i = 0; i < from; ++i) {
    if (output[i] == 14) t_Normal(window);
    if (output[i] == 15) t_Inverse(window);
    if (output[i] == 17) t_Reverse(window);
  }
  t_PrintSmart(window, from == 0 ? output : Bytes(output.begin() + static_cast<std::ptrdiff_t>(from), output.end()));
  t_Cr(window);
}

}  // namespace

std::string app_BatchText(const Bytes& output) {
  std::string text;
  text.reserve(output.size() + output.size() / 8);
  for (const uint8_t b : output) {
    switch (b) {
      case 13:
        text += '\n';
        break;
      case 7:
      case 12:
      case 14:
      case 15:
      case 17:
        break;
      default:
        u_AppendLatin1(text, b);
    }
  }
  return text;
}

int app_RunBatch(std::istream& in, std::FILE* out) {
  u_DiagToStandardError();
  initqxtools();
  cpu_MonitorStartUp();
  const uint8_t window = t_DefaultWindow.load();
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
