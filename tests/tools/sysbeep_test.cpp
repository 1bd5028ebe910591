/*
 * Runs tools/make_sysbeep.py with python3 into a temporary folder and requires its output to equal
 * resources/sysbeep.aif byte for byte, skipping the test when python3 cannot be found.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"
#include "util/types.h"

namespace {

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BellSoundGenerator, ReproducesTheCommittedFile) {
  // command -v exits nonzero when python3 is not on the path, so the test is skipped instead of
  // failed.
  if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to run the generator";
  TempFolder out;
  const std::string made = out.path() + "sysbeep.aif";
  const std::string command =
      std::string("python3 '") + QUORVEL_SOURCE_DIR + "/tools/make_sysbeep.py' '" + made + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const Bytes committed = readFile(std::string(QUORVEL_SOURCE_DIR) + "/resources/sysbeep.aif");
  ASSERT_FALSE(committed.empty());
  const Bytes generated = readFile(made);
  // With both ends given, std::mismatch stops at the first differing byte or at the end of the
  // shorter file, so a generated prefix reports its own size as the difference.
  const auto differ = std::mismatch(generated.begin(), generated.end(), committed.begin(), committed.end());
  EXPECT_TRUE(generated == committed) << "generated " << generated.size() << " bytes, committed " << committed.size()
                                      << ", first difference at byte " << (differ.first - generated.begin());
}

}  // namespace
