#pragma once
// The sound card: the beeper's samples queued a little ahead of the device.
// The machine's clock and the card's drift apart slowly; the queue is kept
// near its target by adding or leaving out silent samples only, so every
// sound the beeper makes reaches the card whole and in order.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace host::sdl {

class AudioOut {
public:
    AudioOut() = default;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;
    ~AudioOut() { close(); }

    // Returns an empty string, or why there is no sound.
    std::string open(int sample_rate);
    void close();
    bool is_open() const { return device_ != 0; }

    void queue(const std::vector<std::int16_t>& block);
    // 0-100 (percent of full scale), for the card only.
    void set_volume(int percent, bool muted) { gain_ = muted ? 0 : std::clamp(percent, 0, 100); }

private:
    SDL_AudioDeviceID device_ = 0;
    int sample_rate_ = 0;
    int gain_ = 100;
    std::vector<std::int16_t> scratch_;
};

// The queue's target and the most it may hold, in milliseconds of sound.
constexpr int kAudioTargetMs = 12;
constexpr int kAudioMostMs = 30;
// The device's own buffer, in samples (5.3 ms at 48 kHz).
constexpr int kAudioDeviceSamples = 256;

}  // namespace host::sdl
