// Loading a folder of 10,000 files into the catalog beside a plain listing of
// the same folder (readdir and one statx per entry, nothing kept or
// formatted); after the runs the ratio of each load to the listing is printed.
// The listing with the catalog's readability check added shows how much of a
// load is system calls.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/bench_start.h"
#include "bench/peer_ratio.h"
#include "selector/catalog.h"
#include "selector/selector.h"
#include "terminal/init.h"
#include "terminal/window.h"

namespace {

constexpr int kFiles = 10000;

// Made once per run and removed at exit: names of mixed case and extension,
// one in twenty not ASCII, as a folder of downloads might hold.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_catalog_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern + "/";
    static constexpr const char* kStems[] = {"Report", "photo", "IMG_", "notes", "Programm", "\u00DCbersicht"};
    static constexpr const char* kExtensions[] = {".txt", ".JPG", ".bin", "", ".pdf", ".tar.gz", ".asm", ".docx"};
    for (int i = 0; i < kFiles; ++i) {
      const char* stem = i % 20 == 0 ? kStems[5] : kStems[i % 5];
      const std::string name = stem + std::to_string(i) + kExtensions[i % 8];
      const int fd = ::open((path_ + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, name.data(), name.size()) < 0) {
        std::perror(name.c_str());
        std::exit(1);
      }
      ::close(fd);
    }
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& folder() {
  static const BenchFolder made = [] {
    benchStartUp();
    return BenchFolder();
  }();
  return made.path();
}

void clearCatalog() {
  f_Catalog.clear();
  f_CatStatus = 0;
  f_CatCount = 0;
}

void BM_f_CatLoad(benchmark::State& state) {
  const std::string& path = folder();
  const std::string filter = state.range(0) ? "TEXT" : "";
  for (auto _ : state) {
    state.PauseTiming();
    clearCatalog();
    state.ResumeTiming();
    f_CatLoad(path, false, false, false, filter);
    benchmark::DoNotOptimize(f_Catalog.data());
  }
  if (f_CatStatus != 1 || (filter.empty() && f_CatCount != kFiles))
    state.SkipWithError("the load did not list the folder");
  state.SetItemsProcessed(state.iterations() * kFiles);
  clearCatalog();
}
BENCHMARK(BM_f_CatLoad)->ArgName("filtered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: what any listing of the folder has to ask the kernel.
void BM_readdir_statx(benchmark::State& state) {
  const std::string& path = folder();
  for (auto _ : state) {
    DIR* dir = ::opendir(path.c_str());
    const int fd = ::dirfd(dir);
    uint64_t bytes = 0;
    int entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
      struct statx attributes;
      if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &attributes) != 0) continue;
      bytes += attributes.stx_size;
      ++entries;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(bytes);
    if (entries != kFiles + 2) state.SkipWithError("the listing missed entries");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_readdir_statx)->Unit(benchmark::kMillisecond);

// The floor of the catalog's own system calls: the readability check beside
// the statx of each entry.
void BM_readdir_statx_faccessat(benchmark::State& state) {
  const std::string& path = folder();
  for (auto _ : state) {
    DIR* dir = ::opendir(path.c_str());
    const int fd = ::dirfd(dir);
    uint64_t bytes = 0;
    while (const dirent* entry = ::readdir(dir)) {
      struct statx attributes;
      if (::faccessat(fd, entry->d_name, R_OK, 0) != 0) continue;
      if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &attributes) != 0) continue;
      bytes += attributes.stx_size;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_readdir_statx_faccessat)->Unit(benchmark::kMillisecond);

// What a user waits for when the load dialog opens on the folder: the
// catalog loaded, sorted and filtered, the frame drawn and the first page of
// lines printed, in the monitor's window with its own font.
void BM_f_SelectLoad_FirstPicture(benchmark::State& state) {
  const std::string& path = folder();
  static const bool window = [] {
    t_InitWindow(0, 24, 80, 25, 16, "MenloRegular 16x32.font");
    return t_Windows[0].Initialized.get();
  }();
  if (!window) state.SkipWithError("no window");
  for (auto _ : state) {
    f_SelectLoad(0, path, "BinHex- oder Bin\u00E4rdatei laden", "", 2, 21, 80, f_SelectDrawOnly);
  }
  if (f_CatCount != kFiles) state.SkipWithError("the dialog did not list the folder");
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_f_SelectLoad_FirstPicture)->Unit(benchmark::kMillisecond);

void printRatios(const BenchTimes& times) {
  const auto peer = times.find("BM_readdir_statx");
  if (peer == times.end() || peer->second <= 0) return;
  std::printf("\nTime per load of %d files relative to readdir + statx of them:\n", kFiles);
  for (const auto& [name, time] : times)
    if (name != peer->first) std::printf("  %-45s %5.2fx\n", name.c_str(), time / peer->second);
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithPeers(argc, argv, printRatios); }
