#pragma once
// The one sink for every diagnostic line the system prints.
#include <functional>
#include <string_view>

// Prints text, followed by a line end unless lineEnd is false (some
// diagnostics are continued by the next print).
void u_Diag(std::string_view text, bool lineEnd = true);

// Where diagnostics go: standard output by default. A sink receives the
// exact bytes, line end included. Pass nullptr to restore standard output.
// Answers the sink that was in place before.
using u_DiagSink = std::function<void(std::string_view)>;
u_DiagSink u_SetDiagSink(u_DiagSink sink);
// Sends diagnostics to standard error instead of standard output (--batch),
// leaving the flushing to the caller (at the end of each input line).
void u_DiagToStandardError();
