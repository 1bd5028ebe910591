#include "app/sound.h"

#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "files/places.h"
#include "util/threads.h"

namespace {

// A damaged or foreign file must not make us allocate what its header claims.
constexpr sf_count_t kMaxSeconds = 10;
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000, kMaxRate = 384000;
constexpr pa_usec_t kLatencyMicros = 50'000;

class PulseSoundSink : public SoundSink {
 public:
  Result play(const SoundClip& clip) override {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(clip.Rate), static_cast<uint8_t>(clip.Channels)};
    // Left to the server, buffer and sink latency come to about a quarter
    // second (PulseAudio 16): the bell would sound that late, and the drain,
    // during which later rings are skipped, would last that much longer.
    const uint32_t keep = static_cast<uint32_t>(-1);  // the server's choice
    const pa_buffer_attr buffer{keep, static_cast<uint32_t>(pa_usec_to_bytes(kLatencyMicros, &spec)), keep, keep, keep};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "Quorvel", PA_STREAM_PLAYBACK, nullptr, "Bell", &spec, nullptr, &buffer, &error);
    if (!stream) return Result::NoServer;
    const bool played =
        pa_simple_write(stream, clip.Samples.data(), clip.Samples.size() * sizeof(int16_t), &error) == 0 &&
        pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return played ? Result::Played : Result::Failed;
  }
};

}  // namespace

std::optional<SoundClip> app_ReadSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return std::nullopt;
  const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(file, sf_close);
  if (info.frames <= 0 || info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
      info.samplerate > kMaxRate)
    return std::nullopt;
  const sf_count_t frames = std::min<sf_count_t>(info.frames, kMaxSeconds * info.samplerate);
  SoundClip clip{info.samplerate, info.channels, std::vector<int16_t>(static_cast<size_t>(frames * info.channels))};
  const sf_count_t read = sf_readf_short(file, clip.Samples.data(), frames);
  if (read <= 0) return std::nullopt;
  clip.Samples.resize(static_cast<size_t>(read * info.channels));
  return clip;
}

std::string app_BellSoundPath() { return f_ResourceDirectory() + "sysbeep.aif"; }

std::unique_ptr<SoundSink> app_PulseSoundSink() { return std::make_unique<PulseSoundSink>(); }

Bell::Bell(std::string path, std::unique_ptr<SoundSink> sink, std::function<void()> fallback,
           std::function<Int()> micros)
    : path_(std::move(path)), sink_(std::move(sink)), fallback_(std::move(fallback)), micros_(std::move(micros)) {}

Bell::~Bell() {
  waitUntilSilent();
  if (player_.joinable()) player_.join();
}

Bell::Ring Bell::ring() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (playing_) return Ring::Skipped;
    const bool noServer = noServerAt_ && micros_() - *noServerAt_ < kNoServerBackOffMicros;
    if (!unreadable_ && !noServer) {
      // The last sound's thread has done all its work: joining only collects it.
      if (player_.joinable()) player_.join();
      try {
        player_ = std::thread([this] { play(); });
        playing_ = true;
        return Ring::Started;
      } catch (const std::system_error&) {
        // No thread to spare: beep the other way.
      }
    }
  }
  fallback_();
  return Ring::FellBack;
}

void Bell::waitUntilSilent() {
  std::unique_lock<std::mutex> hold(lock_);
  silent_.wait(hold, [this] { return !playing_; });
}

void Bell::play() {
  t_NameThread("Bell");
  bool unreadable = false;
  SoundSink::Result result = SoundSink::Result::Failed;
  if (!clip_) clip_ = app_ReadSound(path_);
  if (clip_) {
    result = sink_->play(*clip_);
  } else {
    unreadable = true;
  }
  // Before playing_ drops: a ring in the meantime is skipped, not doubled.
  if (result != SoundSink::Result::Played) fallback_();
  std::lock_guard<std::mutex> hold(lock_);
  unreadable_ = unreadable;
  if (result == SoundSink::Result::NoServer) noServerAt_ = micros_();
  playing_ = false;
  silent_.notify_all();
}
