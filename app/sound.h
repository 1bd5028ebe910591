#pragma once
// The bell sound: "sysbeep.aif" decoded once and played through the sound
// server on a thread of its own, so that neither reading the file nor
// reaching (or failing to reach) the server holds up the thread that rings.
// Where the sound cannot be heard the bell says so, and the caller beeps by
// other means.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/clock.h"
#include "util/types.h"

struct SoundClip {
  int Rate = 0;                  // frames per second
  int Channels = 0;
  std::vector<int16_t> Samples;  // frame after frame, the channels of one frame together
};

// Reads a sound file into 16-bit samples (at most the first ten seconds);
// nothing when it is missing, not a sound, or holds no frames.
std::optional<SoundClip> app_ReadSound(const std::string& path);

// "sysbeep.aif" among the resources.
std::string app_BellSoundPath();

// Where a clip is heard: one connection to a sound server per clip.
class SoundSink {
 public:
  enum class Result { Played, NoServer, Failed };
  virtual ~SoundSink() = default;
  // Connects, plays the clip to its end and disconnects; blocks meanwhile.
  // NoServer: no server (or no device behind it) took the stream.
  virtual Result play(const SoundClip& clip) = 0;
};

// PulseAudio's simple API, with the default server and device.
std::unique_ptr<SoundSink> app_PulseSoundSink();

class Bell {
 public:
  enum class Ring { Started, Skipped, FellBack };
  // After the sink found no server, rings fall back at once for this long
  // instead of connecting again.
  static constexpr Int kNoServerBackOffMicros = 10'000'000;

  // fallback runs whenever a ring cannot be heard: from ring() itself where
  // the bell knows it already (no server lately, the file unreadable), else
  // from the bell's thread. It must not wait for the thread that rang.
  Bell(std::string path, std::unique_ptr<SoundSink> sink, std::function<void()> fallback,
       std::function<Int()> micros = u_Micros);
  // Waits for a sound that is still playing.
  ~Bell();
  Bell(const Bell&) = delete;
  Bell& operator=(const Bell&) = delete;

  // Returns at once. Started: the bell's thread reads the file (the first
  // time) and plays it. Skipped: the bell is already sounding, this ring with
  // it. FellBack: fallback has run.
  Ring ring();
  // Waits until no sound is playing and its fallback, if any, has run.
  void waitUntilSilent();

 private:
  void play();

  const std::string path_;
  const std::unique_ptr<SoundSink> sink_;
  const std::function<void()> fallback_;
  const std::function<Int()> micros_;
  std::optional<SoundClip> clip_;  // the playing thread's alone

  std::mutex lock_;
  std::condition_variable silent_;
  bool playing_ = false;
  bool unreadable_ = false;         // read once: a file that failed stays failed
  std::optional<Int> noServerAt_;   // when the sink last found no server
  std::thread player_;
};
