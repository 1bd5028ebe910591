// quorvel: the 68000/68010 machine-code monitor.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "app/desktop.h"
#include "monitor/run.h"
#include "sidewindows/printer.h"
#include "terminal/image.h"
#include "terminal/refresh.h"
#include "util/diag.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel [FILE...]                               the monitor in its window; where it already runs\n"
    "                                                        on this display, that program takes the files\n"
    "       quorvel --batch [SCRIPT] [--screenshot FILE.png] the monitor on command lines from SCRIPT or\n"
    "                                                        standard input; the picture of its window\n"
    "                                                        saved at the end\n"
    "         --steps N                                      a program run by a command stops after N\n"
    "                                                        instructions (default 4000000000)\n"
    "         --quiet                                        no diagnostics on standard error; errors\n"
    "                                                        that end the run and skipped lines still show\n"
    "       quorvel --help | --version\n"
    "environment: QUORVEL_INSTANCE=NAME  runs or joins the program of that name instead of the one\n"
    "                                    of this user and display\n";

int usageError(const std::string& argument) {
  std::fprintf(stderr, "quorvel: unknown argument '%s'\n%s", argument.c_str(), kUsage);
  return 2;
}

// Standard input in large reads. std::cin, kept in step with C's stdin, takes
// it one character at a time, which costs more than the commands of a long
// script; read() answers what a pipe holds, so lines fed in one by one still
// run as they come.
class StandardInput : public std::streambuf {
 public:
  // The errno of a read that failed (a folder as standard input), else 0;
  // the input ends there.
  int failure() const { return failure_; }

 protected:
  int_type underflow() override {
    if (failure_ != 0) return traits_type::eof();
    ssize_t got;
    do got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got < 0) failure_ = errno;
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  char buffer_[1 << 16];
  int failure_ = 0;
};

int runBatch(const std::string& script, const std::string& screenshot, uint64_t steps) {
  // A reader that goes away shows as EPIPE on the next write, which ends the
  // run quietly, rather than as a signal that kills it.
  std::signal(SIGPIPE, SIG_IGN);
  // Large buffers: a long dump goes out in big writes, diagnostics once a
  // line. Someone at a terminal sees each line as it is shown.
  static char outBuffer[1 << 20], errBuffer[1 << 16];
  std::setvbuf(stdout, outBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof outBuffer);
  std::setvbuf(stderr, errBuffer, _IOFBF, sizeof errBuffer);
  int status;
  if (script.empty()) {
    StandardInput input;
    std::istream in(&input);
    status = app_RunBatch(in, stdout, steps);
    if (input.failure() != 0) {
      std::fprintf(stderr, "quorvel: cannot read standard input: %s\n", std::strerror(input.failure()));
      return 2;
    }
  } else {
    std::error_code error;
    std::ifstream file(script, std::ios::binary);
    if (!file || std::filesystem::is_directory(script, error)) {
      std::fprintf(stderr, "quorvel: cannot read %s\n", script.c_str());
      return 2;
    }
    status = app_RunBatch(file, stdout, steps);
  }
  if (!screenshot.empty()) {
    const auto picture = t_WindowImage(0);
    const app_DesktopEntries* desktop = app_LoadDesktop();
    if (!picture || !desktop || !desktop->savePng(*picture, screenshot)) {
      std::fprintf(stderr, "quorvel: cannot write %s\n", screenshot.c_str());
      return 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit (`ulimit -f`) fails with EFBIG and is
  // reported as the failure of its command, instead of ending the program
  // by SIGXFSZ halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  bool batch = false, quiet = false;
  std::string script, screenshot;
  uint64_t steps = cpu_MonitorDefaultStepBudget;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quorvel %s\n", QUORVEL_VERSION);
      return 0;
    }
    if (arg == "--batch") {
      batch = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--screenshot") {
      if (i + 1 >= argc) return usageError(arg);
      screenshot = argv[++i];
    } else if (arg == "--steps") {
      char* end = nullptr;
      if (i + 1 >= argc) return usageError(arg);
      const std::string count = argv[++i];
      errno = 0;
      steps = std::strtoull(count.c_str(), &end, 10);
      if (count.empty() || count[0] == '-' || *end != '\0' || errno != 0 || steps == 0) return usageError(arg + " " + count);
    } else if (arg.rfind("--", 0) == 0) {
      return usageError(arg);
    } else if (arg.rfind("-", 0) == 0) {
      continue;  // the toolkit's own options (-style, -reverse, ...)
    } else {
      files.push_back(arg);
    }
  }
  if (batch) {
    if (files.size() > 1) return usageError(files[1]);
    // The program's own lines about what ends the run go to standard error
    // directly, past the diagnostics' sink.
    if (quiet) u_SetDiagSink([](std::string_view) {});
    const int status = runBatch(files.empty() ? "" : files[0], screenshot, steps);
    t_StopWindowAutoUpdate();
    p_StopPrinter();
    return status;
  }
  if (!screenshot.empty()) return usageError("--screenshot");
  if (quiet) return usageError("--quiet");
  if (steps != cpu_MonitorDefaultStepBudget) return usageError("--steps");
  // The files may go to a program that runs in another folder.
  for (std::string& file : files) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    if (!error) file = absolute.lexically_normal().string();
  }
  const app_DesktopEntries* desktop = app_LoadDesktop();
  if (!desktop) return 1;
  const int status = desktop->runDesktop(argc, argv, files);
  // The program thread may still wait for a key: end the process without
  // tearing down the globals it uses.
  std::fflush(nullptr);
  std::_Exit(status);
}
