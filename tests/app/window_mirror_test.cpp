/*
 * Checks that batch mode, which holds window 0's pixels and feeds a script to an
 * `app_WindowMirror` before printing it in one go, leaves the window exactly as echoing and
 * printing each line in turn would. `drawnLineByLine` and `mirrored` each reset the window with
 * `freshWindow`, run the same script, and take a `WindowState` snapshot. The test then compares
 * the cursor position, display mode, inverse flag and the copied pixel and text memory. The cases
 * cover wrapping, scrolling, control codes, clearing and an escape left unfinished.
 */
#include "app/window_mirror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/control.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/text.h"

namespace {

// One command line of a script: what was typed and its output in pieces.
struct Line {
  std::string typed;
  // The output comes in pieces so that one control sequence or line can span two `add` calls.
  std::vector<Bytes> output;
};

Bytes bytes(const std::string& text) { return u_StringToBytes(text); }
// A control is sent as its single code byte.
Bytes code(t_Control c) { return {t_Code(c)}; }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes numberedLines(int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) all = join({all, bytes("line " + std::to_string(i)), code(t_Control::NewLine)});
  return all;
}

// Window 0 as the test leaves it: the picture, the characters and their
// colours, the cursor and the display state.
struct WindowState {
  std::vector<uint8_t> video;
  Int hpos, vpos, mode;
  bool inverse;
  uint8_t color;
  bool operator==(const WindowState&) const = default;
};

WindowState stateOf(uint8_t n) {
  const t_Window& w = t_Windows[n];
  const uint8_t* video = t_memory.load();
  WindowState s;
  // Both ends are inclusive, hence the +1; pixel memory comes first, then text memory, in one
  // vector.
  s.video.assign(video + w.MemoryStart, video + w.MemoryEnd + 1);
  s.video.insert(s.video.end(), video + w.TextMemoryStart, video + w.TextMemoryEnd + 1);
  s.hpos = w.TextHpos;
  s.vpos = w.TextVpos;
  s.mode = w.TextDisplayMode;
  s.inverse = w.TextInverse;
  s.color = w.TextColor;
  return s;
}

// Setting a window up again keeps its display state.
void freshWindow() {
  testWindow(0, 24, 20, 6);
  // The window is set to normal and display mode 0 here, so inverse or a mode left by an earlier
  // run cannot leak into the next one.
  t_Normal(0);
  t_DisplayMode(0, 0);
}

// Each line echoed and its output printed in turn, drawn as it comes.
WindowState drawnLineByLine(const std::vector<Line>& script) {
  freshWindow();
  for (const Line& line : script) {
    // The ":" prompt and the typed text stand in for the echo that the mirror's `echo` gives.
    t_Print(0, ":" + line.typed);
    t_Cr(0);
    Bytes output;
    for (const Bytes& piece : line.output) output.insert(output.end(), piece.begin(), piece.end());
    // `t_PrintSmart` receives the pieces joined, so a control split across pieces is seen whole.
    t_PrintSmart(0, output);
    t_Cr(0);
  }
  return stateOf(0);
}

// The same script as batch mode shows it: held pixels and the mirror.
WindowState mirrored(const std::vector<Line>& script) {
  freshWindow();
  // Pixels are held before the mirror is made, so nothing reaches the screen until
  // `t_ReleasePixels` after `print`.
  t_HoldPixels(0);
  app_WindowMirror mirror(0);
  for (const Line& line : script) {
    mirror.echo(line.typed);
    for (const Bytes& piece : line.output) mirror.add(piece);
    mirror.endLine();
  }
  mirror.print();
  t_ReleasePixels(0);
  return stateOf(0);
}

TEST(WindowMirror, LeavesTheWindowAsDrawingLineByLine) {
  const Bytes inverse = code(t_Control::Inverse), normal = code(t_Control::Normal);
  const Bytes reverse = code(t_Control::Reverse), clear = code(t_Control::ClearWindow);
  std::vector<Line> many;
  // Forty commands with no output push the earliest lines out of the window before the mirror
  // prints.
  for (int i = 0; i < 40; ++i) many.push_back({"1000:" + std::to_string(i), {}});
  const struct Case {
    const char* name;
    std::vector<Line> script;
  } cases[] = {
      {"short lines", {{"1+2", {bytes("=3")}}, {"", {}}, {"1000.1003", {bytes("0001000: 41 42")}}}},
      {"lines that wrap", {{std::string(45, '7'), {bytes(std::string(30, 'x'))}}}},
      {"many lines kept across", many},
      {"a long output in pieces", {{"0.fff", {numberedLines(50), numberedLines(70)}}, {"q", {}}}},
      {"inverse switched in lines that scroll away",
       {{"a", {join({inverse, bytes("inv"), code(t_Control::NewLine), numberedLines(30)})}},
        {"b", {join({reverse, numberedLines(20), reverse, reverse})}},
        {"c", {join({normal, numberedLines(3)})}}}},
      {"the inverse left on at the end", {{"a", {join({numberedLines(40), inverse, bytes("on")})}}, {"b", {}}}},
      {"a clearing in the middle", {{"a", {numberedLines(9)}}, {"b", {join({clear, bytes("top")})}}, {"c", {}}}},
      {"a typed line of other characters", {{"a", {bytes("1")}}, {"\xC3\xA4\x09x", {bytes("2")}}, {"c", {}}}},
      {"a control that cannot wait",
       {{"a", {bytes("1")}}, {"b", {join({code(t_Control::DisplayMode1), bytes("A[z")})}}, {"c", {bytes("3")}}}},
      {"an escape left open", {{"a", {join({numberedLines(8), code(t_Control::Escape)})}}, {"b", {}}, {"c", {}}}},
  };
  // This keeps diagnostics from the scripts, such as the open escape, out of the test output.
  DiagCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowState expected = drawnLineByLine(c.script);
    const WindowState got = mirrored(c.script);
    EXPECT_EQ(got.hpos, expected.hpos);
    EXPECT_EQ(got.vpos, expected.vpos);
    EXPECT_EQ(got.mode, expected.mode);
    EXPECT_EQ(got.inverse, expected.inverse);
    // `video` is compared last with a short message, since printing two whole memory dumps would
    // hide where they differ.
    EXPECT_TRUE(got.video == expected.video) << "the picture or the characters differ";
  }
  // This resets window 0 so that the last case's state does not carry into later tests.
  freshWindow();
}

}  // namespace
