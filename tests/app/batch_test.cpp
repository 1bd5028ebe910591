#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

struct ProgramRun {
  std::string out;
  int status;
};

// Runs the real executable with the given arguments, in the folder given or
// the current one; standard error is dropped.
ProgramRun runQuorvel(const std::string& arguments, const std::string& folder = "") {
  const char* exe = std::getenv("QUORVEL_EXE");
  EXPECT_NE(exe, nullptr) << "QUORVEL_EXE names the program under test";
  if (!exe) return {"", -1};
  const std::string command =
      (folder.empty() ? "" : "cd '" + folder + "' && ") + std::string(exe) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  ProgramRun run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Batch, StoreDumpAndExpressionThroughTheProgram) {
  TempFolder folder;
  const std::string script = folder.file("quorvel_batch.txt", "1000:41 42 0 ff\r\n1000.1003\n1+2&3\n");
  const ProgramRun run = runQuorvel("--batch " + script);
  EXPECT_EQ(run.status, 0);
  // The character column starts in column 62 of the dump line.
  EXPECT_EQ(run.out,
            "\n"
            "\n0000001000: 41 42 00 FF " +
                std::string(37, ' ') +
                "AB@\u00ff\n"
                "=3\n");
}

TEST(Batch, QuitLineEndsTheRunAfterItIsShown) {
  TempFolder folder;
  const std::string script = folder.file("quorvel_quit.txt", "1+1\nq \nQ\n1+2\n");
  EXPECT_EQ(runQuorvel("--batch < " + script).out, "=2\n\n\n");
}

// Someone typing into a batch run at a terminal sees each answer before the
// next line: the input is not read in blocks that wait to be full, and output
// to a terminal is not held in the large buffer.
TEST(Batch, LinesTypedAtATerminalAreAnsweredAsTheyCome) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  int terminal = -1, screen = -1, typed[2];
  ASSERT_EQ(openpty(&terminal, &screen, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pipe(typed), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(typed[0], STDIN_FILENO);
    dup2(screen, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(typed[1]);
    close(terminal);
    execl(exe, exe, "--batch", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(typed[0]);
  close(screen);
  ASSERT_EQ(write(typed[1], "1+1\n", 4), 4);
  std::string shown;
  pollfd wait{terminal, POLLIN, 0};
  while (shown.find("=2") == std::string::npos && poll(&wait, 1, 20000) == 1) {
    char buffer[256];
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_NE(shown.find("=2"), std::string::npos) << "shown while the input is still open: " << shown;
  close(typed[1]);
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Batch, UnreadableScriptExitsWithTwo) {
  EXPECT_EQ(runQuorvel("--batch /nonexistent/script.txt").status, 2);
  EXPECT_EQ(runQuorvel("--batch " + testing::TempDir()).status, 2);
}

// The shell command's standard output and error together, its status, and
// the peak resident size of it and what it ran (kilobytes).
struct ShellRun {
  std::string out;
  int status = -1;
  long peakKilobytes = 0;
};
ShellRun runShell(const std::string& command) {
  ShellRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// A line longer than the line editor takes is reported and skipped as it is
// read, the lines after it run; an input with no line end at all is read to
// its end in bounded memory (it grew without bound, and 8 GiB of it ran
// nothing and said nothing).
TEST(Batch, OverlongLinesAreReportedAndSkipped) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  TempFolder folder;
  const std::string script = folder.file("quorvel_long_line.txt", std::string(70000, '1') + "\n1+1\n");
  const ShellRun longLine = runShell("'" + std::string(exe) + "' --batch " + script + " 2>&1 >/dev/null; exit $?");
  EXPECT_EQ(longLine.status, 0);
  EXPECT_NE(longLine.out.find("quorvel: line 1 is longer than 65537 bytes: skipped\n"), std::string::npos);
  EXPECT_EQ(runQuorvel("--batch " + script).out, "=2\n");
  const ShellRun endless =
      runShell("head -c 400000000 /dev/zero | '" + std::string(exe) + "' --batch 2>&1 >/dev/null; exit ${PIPESTATUS[1]}");
  EXPECT_EQ(endless.status, 0);
  EXPECT_NE(endless.out.find("quorvel: line 1 is longer than 65537 bytes: skipped\n"), std::string::npos);
  EXPECT_LT(endless.peakKilobytes, 200 * 1024);
}

// A folder as standard input cannot be read: no silent empty run.
TEST(Batch, UnreadableStandardInputExitsWithTwo) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  const ShellRun folder = runShell("'" + std::string(exe) + "' --batch < " + testing::TempDir() + " 2>&1 >/dev/null");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.out.find("quorvel: cannot read standard input: Is a directory\n"), std::string::npos) << folder.out;
}

// --quiet leaves standard error to what ends the run and to input lines that
// were dropped; without it, the diagnostics are there.
TEST(Batch, QuietKeepsOnlyTheProgramsOwnComplaints) {
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  TempFolder folder;
  const std::string script = folder.file("script.txt", "1+1\n1000.100fw\n" + folder.path() + "fehlt/x\n");
  const std::string longLine = folder.file("long.txt", std::string(70000, '1') + "\n1+1\n");
  struct Case {
    std::string arguments;
    int status;
    std::string error;  // all of standard error
  };
  const Case cases[] = {
      {"--batch --quiet " + script, 0, ""},  // a failed save's diagnostic line too
      {"--quiet --batch < " + script, 0, ""},
      {"--batch --quiet " + longLine, 0, "quorvel: line 1 is longer than 65537 bytes: skipped\n"},
      {"--batch --quiet " + folder.path() + "nicht-da.txt", 2,
       "quorvel: cannot read " + folder.path() + "nicht-da.txt\n"},
      {"--batch --quiet < " + folder.path(), 2, "quorvel: cannot read standard input: Is a directory\n"},
      {"--batch --quiet " + script + " --screenshot " + folder.path() + "fehlt/bild.png", 1,
       "quorvel: cannot write " + folder.path() + "fehlt/bild.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ShellRun run = runShell("'" + std::string(exe) + "' " + c.arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.error);
  }
  const ShellRun loud = runShell("'" + std::string(exe) + "' --batch " + script + " 2>&1 >/dev/null");
  EXPECT_NE(loud.out.find("setbinarytofile: Error #No such file or directory\n"), std::string::npos) << loud.out;
  const ShellRun desktop = runShell("'" + std::string(exe) + "' --quiet 2>&1 >/dev/null");
  EXPECT_EQ(desktop.status, 2);
  EXPECT_EQ(desktop.out.rfind("quorvel: unknown argument '--quiet'\n", 0), 0u) << desktop.out;
}

// A fresh folder of the test's own, removed afterwards.
class BatchFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "sub");
  }
  // Runs the script from standard input, with the test's folder as the working directory.
  ProgramRun run(const std::string& script) const {
    std::ofstream(dir_ / "script.txt", std::ios::binary) << script;
    return runQuorvel("--batch < script.txt", dir_.string());
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  TempFolder folder_;
  std::filesystem::path dir_ = std::filesystem::path(folder_.path()).parent_path();  // without the final "/"
};

// The text with every line that begins with one address prefix beginning
// with another.
std::string movedTo(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find("\n" + from); at != std::string::npos; at = text.find("\n" + from, at + 1))
    text.replace(at + 1, from.size(), to);
  return text;
}

TEST_F(BatchFiles, SavedFilesLoadElsewhereAndShowTheSameCode) {
  // NOP, RTS, MOVEQ #1,D0 and text behind them.
  const ProgramRun run = this->run(
      "1000:4e 71 4e 75 70 01 41 42 43 44 45 46 47 48 49 4a 4b\n"
      "1000.1010w\ncode\n"
      "1000.1010h\ncode.obj\n"
      "2000r\ncode.bin\n"
      "3000r\ncode.obj\n"
      "1000.1010\n2000.2010\n3000.3010\n"
      "1000.1004l\n2000.2004l\n3000.3004l\n");
  EXPECT_EQ(run.status, 0);
  const std::string out = run.out;
  const std::string written =
      "\n"
      "\nWrite 00001000.00001010: code.bin\n"
      "\nWrite 00001000.00001010: code.obj\n"
      "\nRead 00002000.00002010: code.bin\n"
      "\nRead 00003000.00003010: code.obj\n";
  ASSERT_EQ(out.substr(0, written.size()), written);
  // Each of the six blocks that follow starts with an empty line.
  std::vector<std::string> blocks;
  for (size_t at = written.size(); at < out.size();) {
    const size_t next = out.find("\n\n", at + 1);
    blocks.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    at = next == std::string::npos ? out.size() : next + 1;
  }
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_NE(blocks[0].find("4E 71 4E 75 70 01 41 42"), std::string::npos);
  EXPECT_NE(blocks[3].find("NOP"), std::string::npos);
  EXPECT_NE(blocks[3].find("RTS"), std::string::npos);
  // Dump lines begin with ten address digits, listing lines with six.
  EXPECT_EQ(blocks[1], movedTo(blocks[0], "00000010", "00000020"));
  EXPECT_EQ(blocks[2], movedTo(blocks[0], "00000010", "00000030"));
  EXPECT_EQ(blocks[4], movedTo(blocks[3], "0010", "0020"));
  EXPECT_EQ(blocks[5], movedTo(blocks[3], "0010", "0030"));
  EXPECT_EQ(read("code.bin").size(), 0x11u);
  EXPECT_EQ(read("code.obj").substr(0, 20), "Filename: code.obj\rS");
}

TEST_F(BatchFiles, FileCommandsTakeTheirAnswersFromTheNextLines) {
  struct Case {
    const char* what;
    std::string script;
    std::string out;
    std::vector<const char*> files;  // written into the folder
  };
  const Case cases[] = {
      {"one answer line per command, in order",
       "1000.100fw 1000.100fh\na\nb\n",
       "\nWrite 00001000.0000100F: a.bin\nWrite 00001000.0000100F: b.bin\n",
       {"a.bin", "b.bin"}},
      {"an empty answer cancels and is no command", "1000.100fw\n\n1+1\n", "\nCancel\n=2\n", {}},
      {"the end of input cancels", "1000.100fh 1000.100fw\nc", "\nWrite 00001000.0000100F: c.bin\nCancel\n", {"c.bin"}},
      {"answers lose their CR", "1000.100fw\r\nd\r\n", "\nWrite 00001000.0000100F: d.bin\n", {"d.bin"}},
      {"paths are relative to the working directory",
       "1000.100fw\nsub/e.BIN\n",
       "\nWrite 00001000.0000100F: e.bin\n",
       {"sub/e.bin"}},
      {"a folder alone cancels", "1000.100fh\nsub/\n", "\nCancel\n", {}},
      {"an answer is a path, not a command", "r\nq\n1+1\n", "\nRead FFFFFFFF.FFFFFFFF: \n=2\n", {}},
      {"cancelled load", "r\n\n", "\nCancel.\n", {}},
      // Refused before its selector opens, a file command still takes its
      // answer: the path is never run as commands (it would store BE EF at DEAD).
      {"an end before the start", "2000.1000w\nprog/dead:beef\ndead\n",
       "\n*** End address must be greater than start address\n\n000000DEAD: FF" + std::string(47, ' ') + "\u00ff\n",
       {}},
      {"a range too large", "0.1000000h\nprog/dead:beef\n1+1\n", "\n*** Range too large\n=2\n", {}},
      {"a save without a range", "w\nprog/dead:beef\n1+1\n", "\n=2\n", {}},
      // Control characters of a name would act on the user's terminal.
      {"a name with terminal controls", "1000.100fw\nt\x1b]0;x\x07\x1b[2J\u0085\n",
       "\nWrite 00001000.0000100F: t?]0;x??[2J?.bin\n", {"t\x1b]0;x\x07\x1b[2J\u0085.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "sub/e.bin", "t\x1b]0;x\x07\x1b[2J\u0085.bin"})
      std::filesystem::remove(dir_ / name);
    const ProgramRun run = this->run(c.script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, c.files.size() + 1);  // and the script
    for (const char* name : c.files) EXPECT_TRUE(exists(name)) << name;
  }
}

// The printer echo in batch mode: the lines with their prompt, what they
// show and what a program writes and reads go to the printer; "2y" saves its
// page where the next line says, an empty line cancels.
TEST_F(BatchFiles, PrinterEchoAndItsPageSavedFromTheNextLine) {
  const ProgramRun run = this->run(
      // "Hi" NUL at 3000; a program that shows it, reads a line into 4000 and ends.
      "3000:48 69 0\n1000:70 0e 43 f8 30 00 4e 4f 70 02 43 f8 40 00 4e 4f 70 09 4e 4f\n"
      "1y\n1+1\n1000g\nabc\n0y\n1+2\n2y\nseite.txt\n2y\n\n");
  EXPECT_EQ(run.status, 0);
  const std::string out = run.out;
  EXPECT_NE(out.find("\nDrucker-Echo an\n=2\nHiabc\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nDrucker-Echo aus\n=3\n\nDruckerseite gesichert: seite.txt\n\nAbgebrochen\n"),
            std::string::npos)
      << out;
  const std::string page = read("seite.txt");
  EXPECT_EQ(page.rfind(":1y\n\nDrucker-Echo an\n:1+1\n=2\n:1000g\nHiabc\n", 0), 0u) << page;
  EXPECT_TRUE(page.ends_with("\n:0y\n\nDrucker-Echo aus\n")) << page;
}

// A dump long enough to be handed on in pieces, then a cancelled load: the
// whole dump is shown, then "Cancel.".
TEST_F(BatchFiles, CancelFollowsStreamedOutputWhole) {
  const ProgramRun run = this->run("0.4fff r\n\n1+1\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.out;
  size_t lines = 0;
  for (size_t at = out.find("\n00000"); at != std::string::npos; at = out.find("\n00000", at + 1)) ++lines;
  EXPECT_EQ(lines, 0x500u);
  const std::string end = "\n0000004FF0: ";
  const size_t last = out.rfind(end);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.substr(out.find('\n', last + 1)), "\nCancel.\n=2\n");
}

// Where standard output goes wrong. Each script dumps far more than one
// buffer of output and then saves a file: if the run went on after the
// failure, the file would be there.
TEST_F(BatchFiles, FailedStandardOutputEndsTheRun) {
  struct Case {
    const char* what;
    const char* script;
    const char* shell;  // $Q runs the program on script.txt, standard error into err.txt
    int status;
    const char* error;  // the program's line on standard error; "" for none
  };
  const char* kLongThenSave = "0.fffff\n1000.100fw\nsaved\n";
  const Case cases[] = {
      {"full device, little output", "1+1\n", "$Q >/dev/full; exit $?", 1,
       "quorvel: cannot write standard output: No space left on device\n"},
      {"full device, long output", kLongThenSave, "$Q >/dev/full; exit $?", 1,
       "quorvel: cannot write standard output: No space left on device\n"},
      {"reader closes the pipe", kLongThenSave, "$Q | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}", 0, ""},
  };
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "saved.bin");
    std::ofstream(dir_ / "script.txt", std::ios::binary) << c.script;
    std::string shell = c.shell;
    shell.replace(shell.find("$Q"), 2, "'" + std::string(exe) + "' --batch script.txt 2>err.txt");
    std::ofstream(dir_ / "run.sh") << "cd '" << dir_.string() << "'\n" << shell << "\n";
    const int status = std::system(("bash '" + (dir_ / "run.sh").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    // Among the diagnostics, the program's own complaint, once at most.
    const std::string error = read("err.txt");
    if (c.error[0]) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    size_t complaints = 0;
    for (size_t at = error.find("quorvel:"); at != std::string::npos; at = error.find("quorvel:", at + 1)) ++complaints;
    EXPECT_EQ(complaints, c.error[0] ? 1u : 0u) << error;
    EXPECT_FALSE(exists("saved.bin"));
  }
}

}  // namespace
