// One desktop program per instance name: the real program, started twice on
// Qt's offscreen platform under a name of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

constexpr int kPatience = 30000;  // milliseconds; start-up is slow under the sanitizers

// The program run with the given arguments and instance name, in a folder
// that also serves as its runtime folder, where its socket is made; its
// standard output is read, standard error dropped. Killed when the test ends,
// if it still runs.
class Program {
 public:
  Program(const std::string& instance, const std::vector<std::string>& arguments, const std::string& folder) {
    const char* exe = std::getenv("QUORVEL_EXE");
    if (!exe) {
      ADD_FAILURE() << "QUORVEL_EXE names the program under test";
      return;
    }
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> environment{"QUORVEL_INSTANCE=" + instance, "QT_QPA_PLATFORM=offscreen",
                                         "XDG_RUNTIME_DIR=" + folder.substr(0, folder.find_last_not_of('/') + 1)};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (name != "QUORVEL_INSTANCE=" && name != "QT_QPA_PLATFORM=" && name != "XDG_RUNTIME_DIR=")
        environment.push_back(entry);
    }
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int failed = posix_spawn(&pid_, exe, &actions, nullptr, pointers(argv).data(), pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    output_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Reads standard output until it holds text; false after the time given.
  bool waitForOutput(const std::string& text, int millis = kPatience) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (text_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }
  // The exit status once the program has ended, reading its output to the
  // end; none if it still runs after the time given or died of a signal.
  std::optional<int> waitForExit(int millis = kPatience) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (!readSome(static_cast<int>(left.count()))) break;
    }
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
      usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }
  // Ends the program at once, as a crash would, without waiting for its output.
  void crash() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& output() const { return text_; }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
  }
  // Appends what arrives within the time given; false at the end of the output or on timeout.
  bool readSome(int millis) {
    if (output_ < 0) return false;
    pollfd ready{output_, POLLIN, 0};
    if (poll(&ready, 1, millis) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
};

// Printed once the program serves later starts: the launch begins after that.
constexpr const char* kServing = "applicationWillFinishLaunching: Called.";
constexpr const char* kHandedOver = "Opened by another start: ";

class Instance : public testing::Test {
 protected:
  std::string name_ = "test-" + std::to_string(getpid());
  TempFolder folder_;
};

TEST_F(Instance, LaterStartsHandTheirFilesToTheRunningProgramAndEnd) {
  Program first(name_, {}, folder_.path());
  ASSERT_TRUE(first.waitForOutput(kServing)) << first.output();
  const std::string sub = folder_.folder("sub dir");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> received;  // absolute, as the running program gets them
  };
  const Case cases[] = {
      {"no files: only the window comes to the front", {}, {}},
      {"paths relative to the later start's folder",
       {"FillSum.bin", "./sub dir/../Grüße.obj"},
       {folder_.path() + "FillSum.bin", folder_.path() + "Grüße.obj"}},
      {"absolute paths as they are", {sub + "a.rom"}, {sub + "a.rom"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program later(name_, c.arguments, folder_.path());
    EXPECT_EQ(later.waitForExit(), std::optional<int>(0));
    EXPECT_EQ(later.output().find("applicationDidFinishLaunching"), std::string::npos) << "started a monitor of its own";
    for (const std::string& path : c.received) EXPECT_TRUE(first.waitForOutput(kHandedOver + path + "\n")) << path;
  }
  // Nothing more than what the starts handed over.
  size_t handed = 0;
  for (size_t at = first.output().find(kHandedOver); at != std::string::npos;
       at = first.output().find(kHandedOver, at + 1))
    ++handed;
  EXPECT_EQ(handed, 3u);
}

TEST_F(Instance, SocketOfACrashedProgramIsTakenOver) {
  {
    Program crashed(name_, {}, folder_.path());
    ASSERT_TRUE(crashed.waitForOutput(kServing)) << crashed.output();
    crashed.crash();
  }
  Program next(name_, {}, folder_.path());
  ASSERT_TRUE(next.waitForOutput(kServing)) << next.output();
  Program later(name_, {"x.bin"}, folder_.path());
  EXPECT_EQ(later.waitForExit(), std::optional<int>(0));
  EXPECT_TRUE(next.waitForOutput(kHandedOver + folder_.path() + "x.bin\n"));
}

TEST_F(Instance, BatchRunsAloneBesideARunningProgram) {
  Program desktop(name_, {}, folder_.path());
  ASSERT_TRUE(desktop.waitForOutput(kServing)) << desktop.output();
  const std::string script = folder_.file("script.txt", "1+1\n");
  Program batch(name_, {"--batch", script}, folder_.path());
  EXPECT_EQ(batch.waitForExit(), std::optional<int>(0));
  EXPECT_EQ(batch.output(), "=2\n");
  EXPECT_FALSE(desktop.waitForOutput(kHandedOver, 500));
}

}  // namespace
