#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/batch.h"

namespace {

struct ProgramRun {
  std::string out;
  int status;
};

// Runs the real executable with the given arguments; standard error is dropped.
ProgramRun runQuorvel(const std::string& arguments) {
  const char* exe = std::getenv("QUORVEL_EXE");
  EXPECT_NE(exe, nullptr) << "QUORVEL_EXE names the program under test";
  if (!exe) return {"", -1};
  const std::string command = std::string(exe) + " " + arguments + " 2>/dev/null";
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

std::string writeScript(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Batch, StoreDumpAndExpressionThroughTheProgram) {
  const std::string script = writeScript("quorvel_batch.txt", "1000:41 42 0 ff\r\n1000.1003\n1+2&3\n");
  const ProgramRun run = runQuorvel("--batch " + script);
  EXPECT_EQ(run.status, 0);
  // The character column starts in column 62 of the dump line.
  EXPECT_EQ(run.out, "\n"
                     "\n0000001000: 41 42 00 FF " + std::string(37, ' ') + "AB@\u00ff\n"
                     "=3\n");
}

TEST(Batch, QuitLineEndsTheRunAfterItIsShown) {
  const std::string script = writeScript("quorvel_quit.txt", "1+1\nq \nQ\n1+2\n");
  EXPECT_EQ(runQuorvel("--batch < " + script).out, "=2\n\n\n");
}

TEST(Batch, UnreadableScriptExitsWithTwo) {
  EXPECT_EQ(runQuorvel("--batch /nonexistent/script.txt").status, 2);
  EXPECT_EQ(runQuorvel("--batch " + testing::TempDir()).status, 2);
}

TEST(BatchText, ControlBytesActOrVanish) {
  const Bytes output = {13, 'A', 7, 12, 14, 15, 17, 0xE4, 0x7F, 13};
  EXPECT_EQ(app_BatchText(output), "\nA\u00e4\x7f\n");
}

}  // namespace
