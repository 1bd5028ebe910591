#include "app/batch.h"

#include <string>

#include "disassembler/disassembler.h"
#include "files/file_access.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "util/diag.h"
#include "util/text.h"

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
  cpu_InitTrapTable();
  cpu_MonitorPrepareMemory();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    cpu_Monitor(Bytes(line.begin(), line.end()));
    std::string text = app_BatchText(cpu_MonitorOutput);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    if (line == "q" || line == "Q") break;
  }
  return 0;
}
