#pragma once
// The machine's beeper turned into samples as virtual time passes, for the
// sound card and the --wav file alike, so that both hear the same thing.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/media/beeper_synth.h"
#include "host/media/wav_writer.h"
#include "machine/machine.h"

namespace host::media {

// A sample at a volume of `percent`: the sound card's only, the WAV file
// stays full scale.
inline std::int16_t at_volume(std::int16_t sample, int percent) {
    return static_cast<std::int16_t>(sample * percent / 100);
}

class BeeperStream {
public:
    // Starts from the beeper's state now.
    void start(const pc98::Machine& m);
    // Renders up to the machine's present moment, writes the samples to the
    // WAV file if one is open, forgets the beeper changes it no longer needs
    // and returns the new samples.
    const std::vector<std::int16_t>& pump(pc98::Machine& m);

    WavWriter wav;

private:
    std::unique_ptr<BeeperSynth> synth_;
    std::vector<std::int16_t> block_;
};

}  // namespace host::media
