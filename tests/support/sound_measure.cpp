/*
 * Estimates the pitch of a sampled signal by timing its rising zero crossings.
 */
#include "tests/support/sound_measure.h"

#include "host/media/beeper_synth.h"

namespace testing_support {

double crossing_frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // The crossing between two samples, found by straight-line interpolation.
            const double t = static_cast<double>(i - 1) + s[i - 1] / static_cast<double>(s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods: 5 crossings spread over 400 samples are 4 periods of 100
    // samples, so the result is the sample rate divided by 100.
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(host::media::kSampleRate) / (last - first);
}

}  // namespace testing_support
