/*
 * Serializes all diagnostic output under one mutex, sending each print either to an installed sink
 * or to a stream that starts as standard output. The sink, the stream and the flush flag are read
 * and changed only while that mutex is held.
 */
#include "util/diag.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex& diagLock() {
  static std::mutex lock;
  return lock;
}
u_DiagSink& diagSink() {
  static u_DiagSink sink;
  return sink;
}
FILE*& diagStream() {
  static FILE* stream = stdout;
  return stream;
}
bool flushEachLine = true;  // under diagLock
}  // namespace

void u_Diag(std::string_view text, bool lineEnd) {
  std::lock_guard<std::mutex> hold(diagLock());
  if (diagSink()) {
    if (lineEnd) {
      // The sink gets the line end in the same call as the text.
      std::string line(text);
      line += '\n';
      diagSink()(line);
    } else {
      diagSink()(text);
    }
    return;
  }
  FILE* out = diagStream();
  std::fwrite(text.data(), 1, text.size(), out);
  if (lineEnd) std::fputc('\n', out);
  // Flushes after every print until u_DiagToStandardError turns this off.
  if (flushEachLine) std::fflush(out);
}

u_DiagSink u_SetDiagSink(u_DiagSink sink) {
  std::lock_guard<std::mutex> hold(diagLock());
  std::swap(diagSink(), sink);
  return sink;
}

void u_DiagToStandardError() {
  std::lock_guard<std::mutex> hold(diagLock());
  diagStream() = stderr;
  flushEachLine = false;
}
