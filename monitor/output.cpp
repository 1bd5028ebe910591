#include "monitor/output.h"

#include "terminal/control.h"
#include "util/text.h"

void cpu_MonitorAppend(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void cpu_MonitorAppendLatin1(Bytes& out, const std::string& text) {
  const Bytes bytes = u_StringToLatin1(text);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void cpu_MonitorAppendUtf8(Bytes& out, const std::string& text) { cpu_MonitorAppend(out, text); }

void cpu_MonitorAppendAlert(Bytes& out, std::string_view text) {
  t_Append(out, t_Control::NewLine);
  cpu_MonitorAppend(out, text);
  t_Append(out, t_Control::Bell);
}
