#include "host/sdl/audio.h"

#include <algorithm>

#include "host/media/beeper_stream.h"
#include "host/sdl/quiet_stderr.h"

namespace host::sdl {

std::string AudioOut::open(int sample_rate) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioDeviceSamples;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card takes, so the
    // samples given are exactly those of the WAV file.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return err;
    }
    sample_rate_ = sample_rate;
    SDL_PauseAudioDevice(device_, 0);
    return "";
}

void AudioOut::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void AudioOut::queue(const std::vector<std::int16_t>& block) {
    if (device_ == 0 || block.empty()) return;
    const auto queued = static_cast<std::size_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
    const auto target = static_cast<std::size_t>(sample_rate_ * kAudioTargetMs / 1000);
    const auto most = static_cast<std::size_t>(sample_rate_ * kAudioMostMs / 1000);
    scratch_.clear();
    std::size_t skip = 0;
    if (queued < target / 2) {
        // Ran (nearly) dry, at the start or after a stall: lead in with silence.
        scratch_.assign(target - queued, 0);
    } else if (queued + block.size() > most) {
        // The card is slower than the clock: leave out silence where there is some.
        const std::size_t excess = queued + block.size() - target;
        while (skip < excess && skip < block.size() && block[skip] == 0) ++skip;
    }
    for (std::size_t i = skip; i < block.size(); ++i) scratch_.push_back(media::at_volume(block[i], gain_));
    if (!scratch_.empty()) {
        SDL_QueueAudio(device_, scratch_.data(), static_cast<Uint32>(scratch_.size() * sizeof(std::int16_t)));
    }
}

}  // namespace host::sdl
