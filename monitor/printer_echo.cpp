// "y": the printer echo, a copy on the virtual printer of what the monitor
// shows, and "2y", the printer's page saved as a text file.
#include <functional>
#include <string>
#include <string_view>

#include "monitor/monitor.h"
#include "monitor/output.h"
#include "sidewindows/printer.h"
#include "terminal/control.h"
#include "util/scoped.h"
#include "util/text.h"

namespace {

bool echoOn = false;

// The line being interpreted, until it goes to the printer as the screen
// shows it (after the prompt, with the line end of the Return that ended
// it): with the first output that passes while the echo is on, else at the
// end of the line if it is on then. So "1y" prints its own line, and a line
// that shows nothing is printed all the same. Made into text only then: most
// lines are never echoed.
const std::string* typedLine = nullptr;
bool lineWaiting = false;

// Text for the printer, with the waiting line before it.
void print(const Bytes& shown) {
  std::string text;
  if (lineWaiting && typedLine) {
    Bytes line = u_StringToLatin1(":" + *typedLine);
    t_Append(line, t_Control::NewLine);
    cpu_MonitorTextInto(text, line);
  }
  lineWaiting = false;
  cpu_MonitorTextInto(text, shown);
  if (!text.empty()) p_Print(Bytes(text.begin(), text.end()));
}

void showLine(std::string_view text) {
  t_Append(cpu_MonitorOutput, t_Control::NewLine);
  cpu_MonitorAppend(cpu_MonitorOutput, text);
}

void switchEcho(bool on) {
  if (on) {
    echoOn = true;
    showLine("Drucker-Echo an");
    return;
  }
  showLine("Drucker-Echo aus");
  // The line that ends the echo is its last.
  if (echoOn) cpu_MonitorOutputFlow(true);
  echoOn = false;
}

void savePage() {
  const p_PageSave saved = p_SavePrinterPage();
  if (saved.Path.empty()) {
    showLine("Abgebrochen");
  } else if (saved.Code != 0) {
    // Why, the file layer's diagnostic line says.
    cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** Druckerseite nicht gesichert");
  } else {
    showLine("Druckerseite gesichert: ");
    cpu_MonitorAppendName(cpu_MonitorOutput, u_FileName(saved.Path));
  }
}

}  // namespace

void cpu_MonitorPrinter() {
  switch (cpu_MonitorParam1) {
    case -1: switchEcho(!echoOn); break;
    case 0: switchEcho(false); break;
    case 1: switchEcho(true); break;
    case 2: savePage(); break;
    default:
      cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** Drucker: y umschalten, 0y aus, 1y an, 2y Seite sichern");
      break;
  }
  cpu_MonitorCommonReset();
}

void cpu_MonitorTypedLine(const std::string& line) {
  typedLine = &line;
  lineWaiting = true;
  {
    // Every piece of output passes here on its way on; the sink it goes on
    // to is the one set before, called where it stays (no copy a line).
    const std::function<bool(const Bytes&)>* onward = nullptr;
    const u_Scoped<std::function<bool(const Bytes&)>> sink(cpu_MonitorOutputSink, [&onward](const Bytes& piece) {
      if (echoOn) print(piece);
      return !*onward || (*onward)(piece);
    });
    onward = &sink.previous();
    cpu_Monitor(u_StringToBytes(line));
    cpu_MonitorOutputFlow(true);
  }
  if (echoOn && lineWaiting) print({});
  if (!lineWaiting) p_Print({'\n'});
  lineWaiting = false;
  typedLine = nullptr;
}

void cpu_MonitorEchoTyped(const std::string& text) {
  if (echoOn) print(u_StringToLatin1(text));
}
