// libFuzzer's entry for one harness, chosen when the target is built.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

namespace {

const fuzz_Target& chosenTarget() {
  static const fuzz_Target* const chosen = [] {
    for (const fuzz_Target& target : fuzz_Targets)
      if (target.name == QUORVEL_FUZZ_TARGET) return &target;
    std::fprintf(stderr, "no fuzz harness named %s\n", QUORVEL_FUZZ_TARGET);
    std::abort();
  }();
  return *chosen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chosenTarget().run(data, size);
  return 0;
}
