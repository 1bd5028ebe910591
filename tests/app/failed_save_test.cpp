// Saves the system refuses or cannot finish, run through the real program:
// each is an error of its command, the run goes on, and the old file stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FailedSave : public testing::Test {
 protected:
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_)) all.insert(entry.path().filename().string());
    return all;
  }

  TempFolder folder_;
  fs::path dir_ = fs::path(folder_.path()).parent_path();  // without the final "/"
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(FailedSave, IsAnErrorOfItsCommandAndTheRunGoesOn) {
  struct Case {
    const char* what;
    const char* script;
    const char* arguments;  // after --batch script.txt
    const char* limit;      // a `ulimit` command in force for the program, or ""
    const char* target;     // the file at stake; a FIFO where fifo is set
    bool fifo;
    int status;
    const char* error;  // a line the program writes to standard error
    const char* outEnd;  // how its standard output ends; nullptr: not looked at
  };
  const Case cases[] = {
      {"save past the file-size limit", "0.ffffw\nsaved.bin\n1+1\n", "", "ulimit -f 10", "saved.bin", false, 0,
       "setbinarytofile: Error #File too large\n", "\n=2\n"},
      {"save to a FIFO", "1000.100fw\nfifo.bin\n1+1\n", "", "", "fifo.bin", true, 0,
       "setbinarytofile: Error #Not a regular file\n", "\n=2\n"},
      {"screenshot to a FIFO", "1+1\n", "--screenshot shot.png", "", "shot.png", true, 1,
       "setbinarytofile: Error #Not a regular file\nquorvel: cannot write shot.png\n", "=2\n"},
      // Standard output is no saved file, but runs into the same limit.
      {"standard output past the file-size limit", "0.ffff\n1+1\n", "", "ulimit -f 10", "", false, 1,
       "quorvel: cannot write standard output: File too large\n", nullptr},
  };
  const char* exe = std::getenv("QUORVEL_EXE");
  ASSERT_NE(exe, nullptr) << "QUORVEL_EXE names the program under test";
  const std::string kOld = "old bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "script.txt", std::ios::binary) << c.script;
    std::set<std::string> expected = {"script.txt", "run.sh", "out.txt", "err.txt"};
    if (c.target[0]) {
      expected.insert(c.target);
      if (c.fifo) {
        ASSERT_EQ(mkfifo((dir_ / c.target).c_str(), 0666), 0);
      } else {
        std::ofstream(dir_ / c.target, std::ios::binary) << kOld;
      }
    }
    // The limit holds for the program only: standard error goes through a
    // pipe to a file it does not bind. A program that hangs is stopped.
    std::ofstream(dir_ / "run.sh") << "cd '" << dir_.string() << "'\n"
                                   << "(" << c.limit << "\nexec timeout 30 '" << exe << "' --batch script.txt "
                                   << c.arguments << " >out.txt) 2>&1 | cat >err.txt\n"
                                   << "exit ${PIPESTATUS[0]}\n";
    const int status = std::system(("bash '" + (dir_ / "run.sh").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << "124: it hung; above 128: a signal ended it";
    const std::string error = read("err.txt");
    EXPECT_NE(error.find(c.error), std::string::npos) << error.substr(error.size() > 2000 ? error.size() - 2000 : 0);
    if (c.outEnd) {
      const std::string out = read("out.txt");
      EXPECT_TRUE(endsWith(out, c.outEnd)) << out;
    }
    EXPECT_EQ(names(), expected);  // no temporary file left beside the target
    if (c.target[0]) {
      struct stat info {};
      ASSERT_EQ(lstat((dir_ / c.target).c_str(), &info), 0);
      if (c.fifo) {
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
      } else {
        EXPECT_EQ(read(c.target), kOld);
      }
    }
  }
}

}  // namespace
