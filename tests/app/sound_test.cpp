#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/sound.h"
#include "tests/support/temp_folder.h"

// Failures name the outcome instead of dumping its bytes.
void PrintTo(Bell::Ring ring, std::ostream* out) {
  constexpr const char* kNames[] = {"Started", "Skipped", "FellBack"};
  *out << kNames[static_cast<int>(ring)];
}

namespace {

using namespace std::chrono_literals;
using Result = SoundSink::Result;

const std::string kCommittedBell = std::string(QUORVEL_SOURCE_DIR) + "/resources/sysbeep.aif";
constexpr size_t kAiffHeaderBytes = 54;  // FORM, COMM and the SSND chunk's head: the samples follow

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int most = 0;
  for (size_t i = from; i < to; ++i) most = std::max(most, std::abs(int{samples[i]}));
  return most;
}

// ---------------------------------------------------------------- the committed sound

TEST(BellSound, CommittedFileIsAShortMonoToneThatStartsAndEndsWithoutAClick) {
  const auto clip = app_ReadSound(kCommittedBell);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Rate, 44100);
  EXPECT_EQ(clip->Channels, 1);
  const std::vector<int16_t>& s = clip->Samples;
  const double seconds = static_cast<double>(s.size()) / clip->Rate;
  EXPECT_GE(seconds, 0.15);
  EXPECT_LE(seconds, 0.3);
  ASSERT_GT(s.size(), 1000u);

  // Loud enough to hear, below clipping.
  EXPECT_GT(peak(s, 0, s.size()), 32767 / 4);
  EXPECT_LT(peak(s, 0, s.size()), 32767);
  // A sample that jumps from silence to full level is a click; the first and
  // last millisecond stay near silence.
  const size_t millisecond = static_cast<size_t>(clip->Rate / 1000);
  EXPECT_LT(peak(s, 0, millisecond), 32767 / 8);
  EXPECT_LT(peak(s, s.size() - millisecond, s.size()), 32767 / 100);

  // The pitch of a bell, from the sign changes of the loud first half.
  int changes = 0, lastSign = 0;
  for (size_t i = 0; i < s.size() / 2; ++i) {
    const int sign = (s[i] > 0) - (s[i] < 0);
    if (sign != 0 && lastSign != 0 && sign != lastSign) ++changes;
    if (sign != 0) lastSign = sign;
  }
  const double hertz = changes / 2.0 / (seconds / 2);
  EXPECT_GE(hertz, 880);
  EXPECT_LE(hertz, 1320);
}

// ---------------------------------------------------------------- reading

TEST(BellSound, ReadingRefusesWhatHoldsNoSound) {
  TempFolder folder;
  const std::string bell = readFile(kCommittedBell);
  ASSERT_GT(bell.size(), kAiffHeaderBytes);
  struct Case {
    const char* name;
    std::string contents;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "not a sound at all\n"},
      {"header without samples", bell.substr(0, kAiffHeaderBytes)},
      {"the form chunk alone", bell.substr(0, 12)},
  };
  for (const Case& c : cases) EXPECT_FALSE(app_ReadSound(folder.file(c.name, c.contents))) << c.name;
  EXPECT_FALSE(app_ReadSound(folder.path() + "missing.aif"));
  EXPECT_FALSE(app_ReadSound(folder.path())) << "a folder";
}

TEST(BellSound, CutFileGivesOnlyTheFramesItHolds) {
  TempFolder folder;
  const auto whole = app_ReadSound(kCommittedBell);
  ASSERT_TRUE(whole);
  constexpr size_t kFramesLeft = 1000;
  const std::string cut = readFile(kCommittedBell).substr(0, kAiffHeaderBytes + 2 * kFramesLeft);
  const auto clip = app_ReadSound(folder.file("cut.aif", cut));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->Samples.size(), kFramesLeft);
  EXPECT_TRUE(std::equal(clip->Samples.begin(), clip->Samples.end(), whole->Samples.begin()));
}

// ---------------------------------------------------------------- the bell

// What the fake sink saw; the test keeps it, so it outlives the bell that
// owns the sink.
struct SinkLog {
  std::mutex lock;
  std::condition_variable changed;
  Result answer = Result::Played;
  bool holding = false;  // play() waits while this is set
  int plays = 0, finished = 0;
  size_t frames = 0;  // of the last clip

  void release() {
    {
      std::lock_guard<std::mutex> hold(lock);
      holding = false;
    }
    changed.notify_all();
  }
  bool waitForPlays(int n) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, 10s, [&] { return plays >= n; });
  }
  int playCount() {
    std::lock_guard<std::mutex> hold(lock);
    return plays;
  }
};

class FakeSink : public SoundSink {
 public:
  explicit FakeSink(SinkLog& log) : log_(log) {}
  Result play(const SoundClip& clip) override {
    std::unique_lock<std::mutex> hold(log_.lock);
    ++log_.plays;
    log_.frames = clip.Samples.size() / static_cast<size_t>(clip.Channels);
    log_.changed.notify_all();
    log_.changed.wait(hold, [&] { return !log_.holding; });
    ++log_.finished;
    return log_.answer;
  }

 private:
  SinkLog& log_;
};

// A bell on a fake sink and a clock the test moves.
struct BellRig {
  SinkLog log;
  std::atomic<int> fallbacks{0};
  std::atomic<Int> now{1'000'000};
  std::unique_ptr<Bell> bell;  // last: it goes first, while what it calls is still there

  explicit BellRig(Result answer = Result::Played, bool holding = false, const std::string& path = kCommittedBell) {
    log.answer = answer;
    log.holding = holding;
    bell = std::make_unique<Bell>(
        path, std::make_unique<FakeSink>(log), [this] { ++fallbacks; }, [this] { return now.load(); });
  }
  // Rings and waits until the bell's thread has done what the ring started.
  Bell::Ring ringThrough() {
    const Bell::Ring ring = bell->ring();
    bell->waitUntilSilent();
    return ring;
  }
  // Rings from a helper while the sink may be holding a sound: a ring that
  // waited for the sound would hang the test, so the wait is bounded and the
  // sink let go before the test fails.
  std::vector<Bell::Ring> ringsReturning(int count) {
    auto rings = std::async(std::launch::async, [this, count] {
      std::vector<Bell::Ring> outcomes;
      for (int i = 0; i < count; ++i) outcomes.push_back(bell->ring());
      return outcomes;
    });
    const bool returned = rings.wait_for(10s) == std::future_status::ready;
    if (!returned) log.release();
    EXPECT_TRUE(returned) << "a ring waited for the sound to end";
    return rings.get();
  }
};

using Rings = std::vector<Bell::Ring>;

TEST(Bell, PlaysTheWholeClipOffTheRingingThread) {
  BellRig rig(Result::Played, true);
  EXPECT_EQ(rig.ringsReturning(1), Rings{Bell::Ring::Started});
  ASSERT_TRUE(rig.log.waitForPlays(1));
  rig.log.release();
  rig.bell->waitUntilSilent();
  EXPECT_EQ(rig.log.frames, app_ReadSound(kCommittedBell)->Samples.size());
  EXPECT_EQ(rig.fallbacks, 0);
}

TEST(Bell, RingWhileSoundingIsSkipped) {
  BellRig rig(Result::Played, true);
  EXPECT_EQ(rig.ringsReturning(1), Rings{Bell::Ring::Started});
  ASSERT_TRUE(rig.log.waitForPlays(1));
  EXPECT_EQ(rig.ringsReturning(3), Rings(3, Bell::Ring::Skipped));
  rig.log.release();
  rig.bell->waitUntilSilent();
  // Once the sound is over the bell rings again.
  EXPECT_EQ(rig.ringThrough(), Bell::Ring::Started);
  EXPECT_EQ(rig.log.playCount(), 2);
  EXPECT_EQ(rig.fallbacks, 0);
}

TEST(Bell, AfterAFailureOnlyTheNoServerAnswerWaitsBeforeConnectingAgain) {
  struct Case {
    Result answer;
    Int laterMicros;  // from the failed ring to the next
    Bell::Ring next;
  };
  const Case cases[] = {
      {Result::NoServer, 0, Bell::Ring::FellBack},
      {Result::NoServer, Bell::kNoServerBackOffMicros - 1, Bell::Ring::FellBack},
      {Result::NoServer, Bell::kNoServerBackOffMicros, Bell::Ring::Started},
      {Result::Failed, 0, Bell::Ring::Started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << static_cast<int>(c.answer) << ", " << c.laterMicros << " us later");
    BellRig rig(c.answer);
    EXPECT_EQ(rig.ringThrough(), Bell::Ring::Started);
    EXPECT_EQ(rig.fallbacks, 1);
    rig.now += c.laterMicros;
    EXPECT_EQ(rig.ringThrough(), c.next);
    // Fallen back at once or from the thread that tried again: beeped either way.
    EXPECT_EQ(rig.fallbacks, 2);
    EXPECT_EQ(rig.log.playCount(), c.next == Bell::Ring::Started ? 2 : 1);
  }
}

TEST(Bell, UnreadableFileFallsBackForGood) {
  TempFolder folder;
  for (const std::string& path : {folder.path() + "missing.aif", folder.file("text.aif", "no sound\n")}) {
    SCOPED_TRACE(path);
    BellRig rig(Result::Played, false, path);
    EXPECT_EQ(rig.ringThrough(), Bell::Ring::Started);
    EXPECT_EQ(rig.fallbacks, 1);
    rig.now += 3600'000'000;
    EXPECT_EQ(rig.ringThrough(), Bell::Ring::FellBack);
    EXPECT_EQ(rig.fallbacks, 2);
    EXPECT_EQ(rig.log.playCount(), 0);
  }
}

TEST(Bell, ReadsTheFileOnFirstRingAndKeepsIt) {
  TempFolder folder;
  const std::string path = folder.path() + "sysbeep.aif";
  BellRig rig(Result::Played, false, path);
  // Made before the file is there: a bell reads nothing until it rings.
  std::filesystem::copy_file(kCommittedBell, path);
  EXPECT_EQ(rig.ringThrough(), Bell::Ring::Started);
  std::filesystem::remove(path);
  EXPECT_EQ(rig.ringThrough(), Bell::Ring::Started);
  EXPECT_EQ(rig.log.playCount(), 2);
  EXPECT_EQ(rig.fallbacks, 0);
}

TEST(Bell, GoingAwayWaitsForTheSoundThatPlays) {
  BellRig rig(Result::Played, true);
  ASSERT_EQ(rig.ringsReturning(1), Rings{Bell::Ring::Started});
  ASSERT_TRUE(rig.log.waitForPlays(1));
  std::thread releaser([&rig] {
    std::this_thread::sleep_for(20ms);
    rig.log.release();
  });
  rig.bell.reset();
  {
    std::lock_guard<std::mutex> hold(rig.log.lock);
    EXPECT_EQ(rig.log.finished, 1);
  }
  releaser.join();
}

}  // namespace
