// The title bar under a real X server with a window manager that draws
// decorations (Xvfb and Openbox, started by the test): its height is known
// before any window is shown, no window flashes up to learn it, and it is
// the decoration the manager then really draws.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/qt/qt_platform.h"

extern char** environ;

namespace {

// Finds a program on the PATH; empty if there is none.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= folders.size();) {
    const size_t end = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// A child process, ended by the test when it is done.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    std::vector<char*> args, env;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> envCopy(environment);
    for (char** e = environ; *e; ++e) envCopy.emplace_back(*e);
    for (std::string& e : envCopy) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

bool waitFor(const std::function<bool()>& done, int millis) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > millis) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window property; empty when it is not set.
std::vector<uint32_t> cardinals(xcb_connection_t* x, xcb_window_t window, const char* name, xcb_atom_t type) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(x, xcb_get_property(x, 0, window, atom(x, name), type, 0, 64), nullptr), &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Xvfb on a display it picks itself, Openbox on it, and the test's own
// connection, which counts the windows mapped on the screen.
class X11Desktop : public testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = onPath("Xvfb"), openbox = onPath("openbox");
    if (xvfb.empty() || openbox.empty()) GTEST_SKIP() << "needs Xvfb and openbox (scripts/deps.sh installs them)";
    int numbers[2];
    ASSERT_EQ(pipe(numbers), 0);
    server_ = std::make_unique<Child>(std::vector<std::string>{xvfb, "-displayfd", std::to_string(numbers[1]),
                                                               "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
                                      std::vector<std::string>{});
    close(numbers[1]);
    std::string number;
    pollfd ready{numbers[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 10000) > 0 && read(numbers[0], &c, 1) == 1 && c != '\n') number += c;
    close(numbers[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    x_ = xcb_connect(display_.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x_), 0);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x_);

    manager_ = std::make_unique<Child>(std::vector<std::string>{openbox, "--sm-disable"},
                                       std::vector<std::string>{"DISPLAY=" + display_});
    ASSERT_TRUE(waitFor([&] { return !cardinals(x_, root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); },
                        10000))
        << "the window manager did not start";
    mapped();  // what the manager itself shows does not count
  }
  void TearDown() override {
    if (x_) xcb_disconnect(x_);
  }

  // The windows mapped since the last call.
  int mapped() {
    xcb_flush(x_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int count = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
      count += (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      std::free(event);
    }
    return count;
  }

  std::unique_ptr<Child> server_, manager_;
  std::string display_;
  xcb_connection_t* x_ = nullptr;
  xcb_window_t root_ = 0;
};

TEST_F(X11Desktop, TitleBarIsMeasuredWithoutShowingAWindowAndMatchesTheDrawnOne) {
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "test_x11";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QtPlatform platform;

  const Int measured = platform.measureTitleBarHeight();
  QCoreApplication::processEvents();
  EXPECT_EQ(mapped(), 0) << "a window was shown to measure the title bar";
  EXPECT_GT(platform.decorationHeight(), 0);
  EXPECT_EQ(measured, platform.decorationHeight() + platform.menuBarHeight());

  // The decoration the manager draws around window 0 once it is shown.
  QtWindow* window = platform.window(0);
  window->show();
  const auto id = static_cast<xcb_window_t>(window->winId());
  std::vector<uint32_t> extents;
  ASSERT_TRUE(waitFor(
      [&] {
        QCoreApplication::processEvents();
        extents = cardinals(x_, id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        return extents.size() == 4 && window->isVisible();
      },
      10000));
  EXPECT_EQ(static_cast<int>(extents[2]), platform.decorationHeight());
  EXPECT_GE(mapped(), 1) << "the count sees windows that are shown";
  platform.shutDown();
}

}  // namespace
