#include "util/threads.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<Int> nextNumber{2};
constexpr size_t kNameBytes = 15;
}  // namespace

Int t_ThreadNumber() {
  // The main thread is recognised by its id, so it is 1 even when others ask first.
  if (gettid() == getpid()) return 1;
  thread_local Int number = nextNumber.fetch_add(1);
  return number;
}

void t_NameThread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, kNameBytes).c_str());
}
