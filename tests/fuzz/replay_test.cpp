// Every kept fuzz input, the seeds and the inputs that once found a fault,
// replayed through its harness as the fuzzer ran it: a fault that comes back
// crashes, trips a sanitizer (in the sanitizer build) or breaks a property.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

std::vector<std::filesystem::path> keptInputs(std::string_view target) {
  std::vector<std::filesystem::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const std::filesystem::path folder = std::filesystem::path(QUORVEL_SOURCE_DIR) / "fuzz" / kind / target;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public testing::TestWithParam<fuzz_Target> {};

TEST_P(FuzzReplay, KeptInputsRunThroughTheHarness) {
  const fuzz_Target& target = GetParam();
  const std::vector<std::filesystem::path> files = keptInputs(target.name);
  ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target.run(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, testing::ValuesIn(fuzz_Targets),
                         [](const testing::TestParamInfo<fuzz_Target>& harness) { return std::string(harness.param.name); });

}  // namespace
