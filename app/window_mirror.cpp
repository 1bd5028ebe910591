/*
 * Kept text collects in tail_ while the window's display mode is below 3 and pieces hold only text
 * and carried controls; echo, add and endLine append to it, and print sends it through
 * t_PrintSmart in one call. bound and dropUnseen cut all but the last keep_ line ends, first
 * replaying the Normal, Inverse and Reverse switches found in the cut part.
 */
#include "app/window_mirror.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "monitor/monitor.h"
#include "terminal/control.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "util/bytes.h"

namespace {

// Prints the line as the line input would have echoed it after the prompt.
void echoTypedLine(uint8_t window, const std::string& line) {
  t_Print(window, ":" + line);
  t_Cr(window);
}

// The controls a stretch of kept text may hold: they move the cursor only by
// line ends and clearing, and dropUnseen follows their effect on what comes
// after a cut.
constexpr std::array<bool, 32> kCarriedControls = [] {
  std::array<bool, 32> carried{};
  for (t_Control c : {t_Control::NewLine, t_Control::ClearWindow, t_Control::Normal, t_Control::Inverse,
                      t_Control::Reverse})
    carried[t_Code(c)] = true;
  return carried;
}();

bool onlyCarriedControls(const Bytes& bytes) {
  const uint8_t* end = bytes.data() + bytes.size();
  // Bytes of 32 and up are text; any other control byte makes the piece one that must be printed.
  const uint8_t* from = u_SkipPlainWords(bytes.data(), end, false);
  return std::all_of(from, end, [](uint8_t b) { return b >= 32 || kCarriedControls[b]; });
}

bool holds(const uint8_t* from, size_t count, t_Control c) { return std::memchr(from, t_Code(c), count) != nullptr; }

}  // namespace

// With a TextHeight of 0 the mirror still keeps 2 lines.
app_WindowMirror::app_WindowMirror(uint8_t window)
    : window_(window), keep_(2 * std::max<Int>(t_Windows[window].TextHeight, 1)) {}

void app_WindowMirror::echo(const std::string& line) {
  // Any other character prints the kept text first and then echoes directly, so the output keeps
  // its order.
  const bool plain = std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; });
  if (plain && canKeep()) {
    tail_.push_back(':');
    tail_.insert(tail_.end(), line.begin(), line.end());
    tail_.push_back(t_Code(t_Control::NewLine));
    bound();
    return;
  }
  print();
  echoTypedLine(window_, line);
}

void app_WindowMirror::add(const Bytes& piece) {
  // mustPrint_ stays set until print; the piece is still kept so that nothing is lost, and endLine
  // prints it.
  if (!canKeep() || !onlyCarriedControls(piece)) mustPrint_ = true;
  tail_.insert(tail_.end(), piece.begin(), piece.end());
  bound();
}

void app_WindowMirror::endLine() {
  if (!mustPrint_ && canKeep()) {
    tail_.push_back(t_Code(t_Control::NewLine));
    return;
  }
  print();
  t_Cr(window_);
}

void app_WindowMirror::print() {
  dropUnseen();
  if (!tail_.empty()) t_PrintSmart(window_, tail_);
  tail_.clear();
  mustPrint_ = false;
}

void app_WindowMirror::bound() {
  if (tail_.size() > 2 * cpu_MonitorOutputPiece) dropUnseen();
}

// A non-empty tail began below mode 3 and its controls never leave those modes, so only an empty
// tail checks the mode.
bool app_WindowMirror::canKeep() const { return !tail_.empty() || t_Windows[window_].TextDisplayMode < 3; }

void app_WindowMirror::dropUnseen() {
  Int lines = 0;
  size_t from = tail_.size();
  // With keep_ 4, the scan stops on the fifth line end from the back; that line end and everything
  // after it stay.
  while (from > 0 && lines <= keep_) {
    if (t_Is(tail_[--from], t_Control::NewLine)) ++lines;
  }
  if (lines <= keep_) return;
  // Only the last Normal or Inverse and the Reverse toggles after it matter;
  // most dropped text switches nothing.
  const uint8_t* dropped = tail_.data();
  const bool switches = holds(dropped, from, t_Control::Normal) || holds(dropped, from, t_Control::Inverse) ||
                        holds(dropped, from, t_Control::Reverse);
  size_t setAt = from;
  bool toggled = false;
  // Left out when the cut part switches nothing: the loop starts at 0 and ends at once.
  for (size_t i = switches ? from : 0; i-- > 0;) {
    const uint8_t b = tail_[i];
    if (t_Is(b, t_Control::Reverse)) toggled = !toggled;
    if (t_Is(b, t_Control::Normal) || t_Is(b, t_Control::Inverse)) {
      setAt = i;
      break;
    }
  }
  if (setAt < from) t_Is(tail_[setAt], t_Control::Normal) ? t_Normal(window_) : t_Inverse(window_);
  // An odd count of Reverse toggles after the last set leaves the window reversed, which one
  // t_Reverse reproduces.
  if (toggled) t_Reverse(window_);
  tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(from));
}
