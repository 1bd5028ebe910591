// Watches the screen of an Xvfb started with -fbdir (its framebuffer is a
// file that the server writes in place) while a program starts, and prints
// the milliseconds from starting the program (its output goes to /dev/null) until the screen first showed
// its settled picture. Reading the framebuffer costs a memcmp per look, so
// the watch neither talks to the server nor takes much of the machine the
// program starts on.
//   screen_watch FRAMEBUFFER_FILE MILLISECONDS PROGRAM [ARGUMENTS...]
// The settled picture is any the screen showed in the last 1.2 s of the
// watch, so a blinking cursor does not move the answer by a blink.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

uint64_t hashOf(const uint8_t* bytes, size_t size) {
  uint64_t hash = 1469598103934665603u;
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 1099511628211u;
  }
  return hash;
}

struct Seen {
  double millis;
  uint64_t hash;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: screen_watch FRAMEBUFFER_FILE MILLISECONDS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size <= 0) {
    std::perror(argv[1]);
    return 2;
  }
  const auto size = static_cast<size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  const auto* screen = static_cast<const uint8_t*>(mapped);
  const double watchMillis = std::atof(argv[2]);

  std::vector<uint8_t> last(screen, screen + size);
  std::vector<Seen> seen{{0, hashOf(last.data(), size)}};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The program's own output would mix with the answer.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  if (child < 0) return 2;
  for (;;) {
    const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (now >= watchMillis) break;
    if (std::memcmp(last.data(), screen, size) != 0) {
      std::memcpy(last.data(), screen, size);
      seen.push_back({now, hashOf(last.data(), size)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);

  std::set<uint64_t> settled{seen.back().hash};
  for (const Seen& s : seen)
    if (s.millis >= watchMillis - 1200) settled.insert(s.hash);
  for (const Seen& s : seen) {
    if (settled.count(s.hash) != 0) {
      std::printf("%.0f\n", s.millis);
      return 0;
    }
  }
  return 1;
}
