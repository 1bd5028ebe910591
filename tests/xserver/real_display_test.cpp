// The desktop program under a real X server (Xvfb), driven the way a user
// drives it: real key events typed with xdotool, menus opened and items
// chosen with real mouse clicks. The screen is read back through X from this
// process. Skipped, with a message, where Xvfb or xdotool cannot run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/places.h"
#include "monitor/program.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/image.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process, ended when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int keepFd = -1) {
    // The extra settings replace inherited ones of the same name (ctest runs
    // the tests on the offscreen platform).
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string key = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const auto& extra : extraEnv) replaced = replaced || extra.rfind(key, 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    std::vector<char*> args, envs;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envs.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;  // inherited: it is not close-on-exec
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envs.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Standard output of a shell command.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Runs of coordinates (from, to) where present() holds, split by gaps of at
// least `gap` and keeping runs of at least `least`.
std::vector<std::pair<int, int>> runs(int from, int to, int gap, int least, const std::function<bool(int)>& present) {
  std::vector<std::pair<int, int>> found;
  int start = -1, last = -1;
  for (int i = from; i < to; ++i) {
    if (!present(i)) continue;
    if (start >= 0 && i - last > gap) {
      if (last - start + 1 >= least) found.emplace_back(start, last);
      start = -1;
    }
    if (start < 0) start = i;
    last = i;
  }
  if (start >= 0 && last - start + 1 >= least) found.emplace_back(start, last);
  return found;
}

bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 110; }

// The monitor run in this process on the headless platform, typed the same
// keys as the program under X: its window 0 at each moment it sleeps for a
// key is what the screen must show then.
class MonitorTwin {
 public:
  explicit MonitorTwin(const std::string& exe) {
    f_SetResourceDirectory(exe.substr(0, exe.rfind('/') + 1) + "resources/");
    thread_ = std::thread([this] {
      DiagCapture quiet;
      cpu_MonitorStartUp();
      for (std::string line; (line = cpu_MonitorReadLine()) != kEnd;) cpu_MonitorRunLine(line);
      ended_ = true;
    });
  }
  // A test that failed in the middle may leave the twin in a dialog, which
  // Escape ends (at the prompt Escape would begin a key sequence instead).
  ~MonitorTwin() {
    type(std::string(kEnd) + "\r");
    if (!eventually([this] { return ended_.load(); }, 5s)) type(std::string("\x1b") + kEnd + "\r");
    if (eventually([this] { return ended_.load(); }, 5s))
      thread_.join();
    else
      thread_.detach();  // stuck for good: the process ends it
    f_SetResourceDirectory("");
  }
  MonitorTwin(const MonitorTwin&) = delete;
  MonitorTwin& operator=(const MonitorTwin&) = delete;

  // Keys as their values; option marks them as typed with Alt.
  void type(const std::string& keys, bool option = false) {
    for (const char c : keys) {
      t_Event key;
      key.Kind = t_KindKey;
      key.Value = static_cast<uint8_t>(c);
      key.OptionPressed = option;
      t_KeyQueue.append(std::move(key));
    }
  }
  // The picture of window 0's text cells once the twin sleeps with every key
  // taken: each cell drawn anew, so that the twin's own drawing cannot hide
  // what the screen should show. (Not the first line: the header there is
  // drawn in the bold font, which its cells do not record.)
  QImage picture() {
    const bool asleep = eventually([] { return !t_KeyAvailable.load() && t_EventWaiters() > 0; }, 10s);
    if (asleep && t_PixelsHeld(0)) {
      t_HeldLinesChanged(0, 2, t_Windows[0].TextHeight);
      t_DrawHeldPixels(0);
    }
    const auto image = asleep ? t_WindowImage(0, t_PixelOrder::Native32) : std::nullopt;
    if (!image) return {};
    return QImage(image->Pixels.data(), static_cast<int>(image->Width), static_cast<int>(image->Height),
                  static_cast<qsizetype>(image->Width * 4), QImage::Format_RGB32)
        .copy();
  }

 private:
  static constexpr const char* kEnd = "end of the twin";
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The bounds of the pixels where the screen at origin differs from expected
// (its first `rows` rows); empty when none does.
QRect differences(const QImage& screen, QPoint origin, const QImage& expected, int rows) {
  QRect found;
  for (int py = 0; py < rows; ++py)
    for (int px = 0; px < expected.width(); ++px)
      if ((screen.pixel(origin.x() + px, origin.y() + py) | 0xFF000000u) != (expected.pixel(px, py) | 0xFF000000u))
        found |= QRect(px, py, 1, 1);
  return found;
}

// Where in the window's frame the view shows expected, if it does (sampled
// over its first `rows` rows).
std::optional<QPoint> pictureOrigin(const QImage& screen, const Rect& frame, const QImage& expected, int rows) {
  for (int dy = 0; dy < 120; ++dy)
    for (int dx = 0; dx < 60; ++dx) {
      const QPoint origin(frame.x + dx, frame.y + dy);
      if (origin.x() + expected.width() > screen.width() || origin.y() + rows > screen.height()) continue;
      bool same = true;
      for (int py = 0; py < rows && same; py += 7)
        for (int px = 0; px < expected.width() && same; px += 13)
          same = (screen.pixel(origin.x() + px, origin.y() + py) | 0xFF000000u) ==
                 (expected.pixel(px, py) | 0xFF000000u);
      if (same) return origin;
    }
  return std::nullopt;
}

// The pixel rows of a window's area that hold at least three dark pixels.
int inkedRowsIn(const QImage& screen, const Rect& area) {
  int rows = 0;
  for (int py = std::max(area.y, 0); py < std::min(area.y + area.height, screen.height()); ++py) {
    int inked = 0;
    for (int px = std::max(area.x, 0); px < std::min(area.x + area.width, screen.width()); ++px)
      inked += dark(screen, px, py);
    rows += inked >= 3;
  }
  return rows;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One X server for all the tests: this process's connection to it (the
// screen reader) lives as long as the process.
class RealDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v Xvfb").empty() || run("command -v xdotool").empty())
      GTEST_SKIP() << "Xvfb or xdotool is not installed: the real display test does not run";
    if (display_.empty()) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             "1600x1000x24", "-nolisten", "tcp"},
                    std::vector<std::string>{}, fds[1]);
      close(fds[1]);
      std::string number;
      char c;
      while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (!xvfb_->started() || number.empty()) GTEST_SKIP() << "Xvfb could not start: the real display test does not run";
      display_ = ":" + number;
    }
  }

  std::string x(const std::string& command) { return run("DISPLAY=" + display_ + " " + command + " 2>/dev/null"); }

  // This process's own connection to the display, for reading the screen
  // and the clipboard.
  QGuiApplication& screenReader() {
    static QGuiApplication* application = [this] {
      qputenv("QT_QPA_PLATFORM", "xcb");
      qputenv("DISPLAY", display_.c_str());
      static int argc = 1;
      static char name[] = "test_xserver";
      static char* argv[] = {name, nullptr};
      return new QGuiApplication(argc, argv);
    }();
    return *application;
  }
  QImage screen() {
    screenReader();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  }
  std::optional<Rect> geometry(const std::string& window) {
    Rect r;
    const std::string shell = x("xdotool getwindowgeometry --shell " + window);
    if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &r.x, &r.y, &r.width, &r.height) != 4)
      return std::nullopt;
    return r;
  }
  void click(int px, int py) {
    x("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    std::this_thread::sleep_for(400ms);
  }
  // Opens the menu with that position in the window's bar (0 the first) and
  // clicks its item of that position (separators not counted).
  void chooseFromMenu(const Rect& window, int menu, int item) {
    const QImage before = screen();
    // The bar is the window's top line of text: its titles are the runs of dark columns.
    const int barTop = window.y + 4, barBottom = window.y + 16;
    const auto titles = runs(window.x, window.x + window.width / 2, 6, 3, [&](int px) {
      for (int py = barTop; py < barBottom; ++py)
        if (dark(before, px, py)) return true;
      return false;
    });
    ASSERT_GT(static_cast<int>(titles.size()), menu) << "menu titles found: " << titles.size();
    click((titles[static_cast<size_t>(menu)].first + titles[static_cast<size_t>(menu)].second) / 2, window.y + 10);
    const QImage open = screen();
    // The menu is what changed below the bar.
    Rect popup{open.width(), open.height(), 0, 0};
    int right = 0, bottom = 0;
    for (int py = window.y + 22; py < open.height(); ++py)
      for (int px = 0; px < open.width(); ++px)
        if (open.pixel(px, py) != before.pixel(px, py)) {
          popup.x = std::min(popup.x, px);
          popup.y = std::min(popup.y, py);
          right = std::max(right, px);
          bottom = std::max(bottom, py);
        }
    ASSERT_GT(right, popup.x) << "no menu opened";
    // Its items are the runs of rows with text in its left half; separators are thin.
    const auto items = runs(popup.y, bottom, 3, 6, [&](int py) {
      for (int px = popup.x + 8; px < popup.x + (right - popup.x) / 2; ++px)
        if (dark(open, px, py)) return true;
      return false;
    });
    ASSERT_GT(static_cast<int>(items.size()), item) << "menu items found: " << items.size();
    click(popup.x + 40, (items[static_cast<size_t>(item)].first + items[static_cast<size_t>(item)].second) / 2);
  }

  // The program's environment: this display, its own home folder and instance.
  std::vector<std::string> programEnvironment(const TempFolder& home) {
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home.path(),
            "QUORVEL_INSTANCE=test-" + std::to_string(getpid())};
  }
  // The started program's window 0 and its frame, focused once the help
  // text is printed; "" when it did not appear.
  std::string mainWindow(Rect& frame) {
    std::string window;
    if (!eventually([&] {
          window = x("xdotool search --onlyvisible --name '^Quorvel$'");
          return !window.empty();
        }))
      return "";
    window = window.substr(0, window.find('\n'));
    const auto shown = geometry(window);
    if (!shown) return "";
    frame = *shown;
    std::this_thread::sleep_for(1s);  // the help text is printed
    x("xdotool windowfocus --sync " + window);
    return window;
  }

  inline static std::optional<Child> xvfb_;
  inline static std::string display_;
};

TEST_F(RealDisplay, TypedCommandsAndChosenMenuItemsOfTheRunningProgram) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  TempFolder home;
  Child program({exe}, programEnvironment(home));
  ASSERT_TRUE(program.started());
  Rect frame;
  const std::string window = mainWindow(frame);
  ASSERT_FALSE(window.empty()) << "window 0 did not appear";
  x("xdotool type --delay 20 '1y'");
  x("xdotool key Return");
  x("xdotool type --delay 20 '1000:4e 75'");
  x("xdotool key Return");
  x("xdotool type --delay 20 '1000l'");
  x("xdotool key Return");

  // The window's picture is the one batch mode draws for the same lines,
  // up to the line of the prompt where the cursor blinks.
  TempFolder work;
  const std::string script = work.file("script.txt", "1y\n1000:4e 75\n1000l\n");
  run(std::string(exe) + " --batch " + script + " --screenshot " + work.path() + "expected.png >/dev/null 2>&1");
  const QImage expected(QString::fromStdString(work.path() + "expected.png"));
  ASSERT_FALSE(expected.isNull());
  const QImage expectedPicture = expected.convertToFormat(QImage::Format_RGB32);
  constexpr int kLineHeight = 32;
  const int compared = expectedPicture.height() - 2 * kLineHeight;
  std::optional<QPoint> at;
  // The view sits inside the window below its bar; find where.
  ASSERT_TRUE(eventually([&] {
    at = pictureOrigin(screen(), frame, expectedPicture, compared);
    return at.has_value();
  })) << "the window never showed what batch mode draws for the same lines";
  const QImage shown = screen();
  int wrong = 0;
  for (int py = 0; py < compared; ++py)
    for (int px = 0; px < expectedPicture.width(); ++px)
      wrong += shown.pixel(at->x() + px, at->y() + py) != expectedPicture.pixel(px, py);
  EXPECT_EQ(wrong, 0);

  // Fenster > Drucker zeigen: the printer window comes up, with what "1y"
  // echoed.
  chooseFromMenu(frame, 2, 9);
  std::string printer;
  ASSERT_TRUE(eventually([&] {
    printer = x("xdotool search --onlyvisible --name '^Drucker$'");
    return !printer.empty();
  }));
  // The echo put the lines and the listing on its page: dark text on its
  // pixel rows, where an empty page shows only the menu bar and the ruler.
  const auto page = geometry(printer.substr(0, printer.find('\n')));
  ASSERT_TRUE(page);
  int inkedRows = 0;
  EXPECT_TRUE(eventually([&] {
    inkedRows = inkedRowsIn(screen(), *page);
    return inkedRows > 120;
  })) << "rows with text in the printer window: " << inkedRows;
  // Back in window 0, Bearbeiten > Text kopieren puts its screen on the clipboard.
  x("xdotool windowfocus --sync " + window);
  std::this_thread::sleep_for(300ms);
  chooseFromMenu(frame, 1, 1);
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    screenReader();
    copied = QGuiApplication::clipboard()->text().toStdString();
    return copied.find("001000: 4E75") != std::string::npos;
  })) << "clipboard: " << copied;
  EXPECT_NE(copied.find("RTS"), std::string::npos);
  EXPECT_NE(copied.find("\r:1000l\r"), std::string::npos);

  // Bearbeiten > Drucker sichern …: the save panel is drawn while it waits,
  // and a name typed into it gets the printer's page as text.
  chooseFromMenu(frame, 1, 3);
  std::string panel;
  ASSERT_TRUE(eventually([&] {
    panel = x("xdotool search --onlyvisible --name '^Drucker sichern$'");
    return !panel.empty();
  })) << "no save panel";
  const auto panelFrame = geometry(panel.substr(0, panel.find('\n')));
  ASSERT_TRUE(panelFrame);
  EXPECT_TRUE(eventually([&] { return inkedRowsIn(screen(), *panelFrame) > 60; })) << "the panel shows nothing";
  x("xdotool key ctrl+a");
  x("xdotool type --delay 20 '" + home.path() + "page.txt'");
  x("xdotool key Return");
  std::string saved;
  EXPECT_TRUE(eventually([&] {
    saved = fileBytes(home.path() + "page.txt");
    return saved.find("001000: 4E75") != std::string::npos;
  })) << "page.txt: " << saved;
  EXPECT_NE(saved.find(":1000l\n"), std::string::npos) << saved;
}


// Each dialog the user waits on is in the window's pixels while it waits:
// the save and the load selectors, matched against the same monitor run in
// this process (the blinking cursor of the name field may differ, one cell
// at most). Then real keys save a range into the home folder, load it back
// elsewhere and save that copy: the two files are equal.
TEST_F(RealDisplay, FileSelectorsShowWhileTheyWaitAndTheirKeysSaveAndLoad) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  TempFolder home;
  Child program({exe}, programEnvironment(home));
  ASSERT_TRUE(program.started());
  Rect frame;
  const std::string window = mainWindow(frame);
  ASSERT_FALSE(window.empty()) << "window 0 did not appear";
  MonitorTwin twin(exe);

  const std::string stored = "1000:0123456789abcdef 76543210 00ff7f80";
  x("xdotool type --delay 20 '" + stored + "'");
  x("xdotool key Return");
  twin.type(stored + "\r");
  struct Dialog {
    const char* line;
    const char* what;
  };
  for (const Dialog& dialog : {Dialog{"1000.10ffw", "the save selector"}, Dialog{"r", "the load selector"}}) {
    SCOPED_TRACE(dialog.what);
    x("xdotool type --delay 20 '" + std::string(dialog.line) + "'");
    x("xdotool key Return");
    twin.type(std::string(dialog.line) + "\r");
    const QImage expected = twin.picture();
    ASSERT_FALSE(expected.isNull());
    std::optional<QPoint> at;
    QRect wrong;
    const bool shown = eventually([&] {
      const QImage screenNow = screen();
      // Found by the header line, which no dialog covers; then compared whole.
      at = pictureOrigin(screenNow, frame, expected, 32);
      if (!at) return false;
      wrong = differences(screenNow, *at, expected, expected.height());
      return wrong.width() <= 16 && wrong.height() <= 32;
    });
    EXPECT_TRUE(shown) << "the window never showed " << dialog.what << "; differing pixels at " << wrong.x() << ","
                       << wrong.y() << " size " << wrong.width() << "x" << wrong.height();
    x("xdotool key Escape");
    twin.type("\x1b");
  }

  // Save 1000-10FF as xsave.bin in the home folder (Alt+Backspace goes home
  // from the name field), load it at 2000, save 2000-20FF as xload.bin.
  x("xdotool type --delay 20 '1000.10ffw'");
  x("xdotool key Return alt+BackSpace");
  x("xdotool type --delay 20 'xsave'");
  x("xdotool key Return");
  ASSERT_TRUE(eventually([&] { return fileBytes(home.path() + "xsave.bin").size() == 0x100; }))
      << "xsave.bin was not written";
  x("xdotool type --delay 20 '2000r'");
  x("xdotool key Return BackSpace x Return");
  x("xdotool type --delay 20 '2000.20ffw'");
  x("xdotool key Return alt+BackSpace");
  x("xdotool type --delay 20 'xload'");
  x("xdotool key Return");
  ASSERT_TRUE(eventually([&] { return fileBytes(home.path() + "xload.bin").size() == 0x100; }))
      << "xload.bin was not written";
  const std::string saved = fileBytes(home.path() + "xsave.bin");
  EXPECT_EQ(saved.substr(0, 16), std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x76\x54\x32\x10\x00\xFF\x7F\x80", 16));
  EXPECT_EQ(fileBytes(home.path() + "xload.bin"), saved);
}

// Ctrl-S pauses a long dump with its lines on the screen, any key goes on,
// Ctrl-C stops it: the prompt comes back long before the dump's end.
TEST_F(RealDisplay, CtrlSPausesAndCtrlCStopsALongDumpOnTheScreen) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  TempFolder home;
  Child program({exe}, programEnvironment(home));
  ASSERT_TRUE(program.started());
  Rect frame;
  const std::string window = mainWindow(frame);
  ASSERT_FALSE(window.empty()) << "window 0 did not appear";
  const QRect area(frame.x, frame.y, frame.width, frame.height);
  const auto windowShot = [&] { return screen().copy(area); };
  const QImage before = windowShot();
  x("xdotool type --delay 20 '0.ffffff'");
  x("xdotool key Return");
  std::this_thread::sleep_for(300ms);
  x("xdotool key ctrl+s");
  // Paused: the picture holds still, and it is not the one before the dump.
  QImage paused;
  ASSERT_TRUE(eventually([&] {
    const QImage first = windowShot();
    std::this_thread::sleep_for(700ms);
    paused = windowShot();
    return first == paused;
  })) << "the dump did not pause";
  EXPECT_NE(paused, before);
  // Any key goes on; Ctrl-C then ends the dump, and the prompt blinks alone.
  x("xdotool key space");
  EXPECT_TRUE(eventually([&] { return windowShot() != paused; }, 5s)) << "the dump did not go on";
  x("xdotool key ctrl+c");
  EXPECT_TRUE(eventually(
      [&] {
        // Still but for the cursor's cell: two pictures a blink apart differ in one cell at most.
        const QImage first = windowShot();
        std::this_thread::sleep_for(700ms);
        const QImage second = windowShot();
        QRect changed;
        for (int py = 0; py < first.height(); ++py)
          for (int px = 0; px < first.width(); ++px)
            if (first.pixel(px, py) != second.pixel(px, py)) changed |= QRect(px, py, 1, 1);
        return changed.width() <= 16 && changed.height() <= 32;
      },
      10s))
      << "the dump did not stop";
  // Bearbeiten > Text kopieren: the last line is the prompt, and the dump
  // never reached its end.
  chooseFromMenu(frame, 1, 1);
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    screenReader();
    copied = QGuiApplication::clipboard()->text().toStdString();
    return copied.find(": FF FF") != std::string::npos;
  })) << "clipboard: " << copied;
  ASSERT_GE(copied.size(), 2u);
  EXPECT_EQ(copied.substr(copied.size() - 2), "\r:");
  EXPECT_EQ(copied.find("0000FFFFF0:"), std::string::npos);
}

}  // namespace
