// The committed share of the single-instruction vectors (tests/cpu/vectors/):
// every test of every file runs on the core and must end as the file says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cpu/vector_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> vectorFiles() {
  std::vector<std::string> names;
  const fs::path folder = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "cpu" / "vectors";
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".json.bin")) names.push_back(name.substr(0, name.size() - 9));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class VectorFile : public testing::TestWithParam<std::string> {};

TEST_P(VectorFile, EveryTestEndsAsItSays) {
  const std::string path =
      (fs::path(QUORVEL_SOURCE_DIR) / "tests" / "cpu" / "vectors" / (GetParam() + ".json.bin")).string();
  std::vector<VectorTest> tests;
  std::string error;
  ASSERT_TRUE(vector_ReadFile(path, tests, error)) << error;
  ASSERT_FALSE(tests.empty());
  static VectorMachine machine;
  for (const VectorTest& test : tests) {
    if (vector_Exclusion(GetParam(), test)) continue;
    EXPECT_EQ(machine.run(test), "") << test.Name;
  }
}

// Gtest names allow letters, digits and underscores only.
std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Committed, VectorFile, testing::ValuesIn(vectorFiles()), testName);

TEST(VectorFiles, EveryFileOfTheSuiteHasItsShare) {
  EXPECT_EQ(vectorFiles().size(), 127u);
}

// A damaged file is refused, never read past its end.
TEST(VectorFiles, DamagedFilesAreRefused) {
  const std::string path = (fs::path(QUORVEL_SOURCE_DIR) / "tests" / "cpu" / "vectors" / "NOP.json.bin").string();
  std::vector<VectorTest> tests;
  std::string error;
  ASSERT_TRUE(vector_ReadFile(path, tests, error));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t cut : {size_t{0}, size_t{7}, size_t{8}, whole.size() / 2, whole.size() - 1}) {
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(vector_Parse(part, tests, error)) << "cut at " << cut;
  }
  std::vector<uint8_t> wrongSize = whole;
  wrongSize[8] = 0xFF;  // the first test block claims more bytes than there are
  wrongSize[9] = 0xFF;
  wrongSize[10] = 0xFF;
  EXPECT_FALSE(vector_Parse(wrongSize, tests, error));
}

}  // namespace
