// Runs the single-instruction test vectors of a folder on the core, one line
// per file: its name, tests passed of those held against the core, tests
// excluded (each exclusion has its reason in vector_Exclusion); then the total.
//
//   cpu_vectors FOLDER [--show N] [--only NAME]   exit status 1 on any failure
//   cpu_vectors FOLDER --subset N OUTFOLDER       writes N tests of each file,
//                                                 spread over it, as files of the same layout
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cpu/vector_file.h"

namespace fs = std::filesystem;

namespace {

// Keeps regular files that end in the nine-character .json.bin suffix and have at least one
// character before it. They are sorted, so the report lists files in the same order on every run.
std::vector<fs::path> vectorFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() > 9 && name.ends_with(".json.bin")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string stem(const fs::path& file) {
  const std::string name = file.filename().string();
  // Drops the nine-character suffix; vectorFiles only passes names longer than it, so the stem is
  // never empty.
  return name.substr(0, name.size() - std::strlen(".json.bin"));
}

// Stops at the first file that cannot be parsed or written and returns 2; files handled before it
// stay written in out.
int writeSubsets(const fs::path& folder, long perFile, const fs::path& out) {
  fs::create_directories(out);
  for (const fs::path& file : vectorFiles(folder)) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<size_t, size_t>> blocks, chosen;
    std::string error;
    if (!vector_Blocks(bytes, blocks, error)) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      return 2;
    }
    const size_t n = std::min(blocks.size(), static_cast<size_t>(perFile));
    // Takes n evenly spread tests: with 1000 tests and N = 3, the indices are 0, 333 and 666.
    // Since n is at most the block count, the indices strictly rise and no test is taken twice; N
    // = 0 writes only a header with a count of zero.
    for (size_t i = 0; i < n; ++i) chosen.push_back(blocks[i * blocks.size() / n]);
    if (!vector_WriteSubset((out / file.filename()).string(), bytes, chosen)) {
      std::fprintf(stderr, "cannot write into %s\n", out.c_str());
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cpu_vectors FOLDER [--show N] [--only NAME] | FOLDER --subset N OUTFOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  long show = 0;
  std::string only;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // --subset ends argument parsing at once: options given before it are checked but have no
    // effect, and anything after its two values is ignored.
    if (arg == "--subset" && i + 2 < argc) return writeSubsets(folder, std::atol(argv[i + 1]), argv[i + 2]);
    if (arg == "--show" && i + 1 < argc) show = std::atol(argv[++i]);
    else if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr, "cpu_vectors: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  // One machine serves every test; run clears the RAM each test set before returning.
  VectorMachine machine;
  long passed = 0, total = 0, excluded = 0;
  for (const fs::path& file : vectorFiles(folder)) {
    const std::string name = stem(file);
    if (!only.empty() && name != only) continue;
    std::vector<VectorTest> tests;
    std::string error;
    if (!vector_ReadFile(file.string(), tests, error)) {
      std::printf("%-16s unreadable: %s\n", name.c_str(), error.c_str());
      // An unreadable file counts as one test that did not pass, so the exit status becomes 1.
      ++total;
      continue;
    }
    long filePassed = 0, fileTotal = 0, fileExcluded = 0, shown = 0;
    for (const VectorTest& test : tests) {
      // Excluded tests are not run and count toward neither passed nor total.
      if (vector_Exclusion(name, test)) {
        ++fileExcluded;
        continue;
      }
      ++fileTotal;
      const std::string difference = machine.run(test);
      if (difference.empty()) {
        ++filePassed;
      } else if (shown < show) {
        ++shown;
        std::printf("  %s: %s\n", test.Name.c_str(), difference.c_str());
      }
    }
    std::printf("%-16s %5ld/%-5ld excluded %ld\n", name.c_str(), filePassed, fileTotal, fileExcluded);
    passed += filePassed;
    total += fileTotal;
    excluded += fileExcluded;
  }
  std::printf("total            %ld/%ld passed, %ld excluded\n", passed, total, excluded);
  // When no file matches (for example a wrong --only name), passed and total are both 0 and the
  // status is 0.
  return passed == total ? 0 : 1;
}
