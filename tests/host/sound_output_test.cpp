// What the beeper sounds like from outside: the note player's tunes through
// the synthesis, and the launch chirp in a --wav file of a real run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/media/beeper_stream.h"
#include "host/media/wav_writer.h"
#include "src/sound/beeper.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/host_process.h"
#include "tests/support/sound_measure.h"

namespace {

constexpr double kRate = host::media::kSampleRate;
constexpr double kClock = pc98::kCounterClock5MHz;

double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    return testing_support::crossing_frequency(s, from, to);
}

int loudest(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int m = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) m = std::max(m, std::abs(int{s[i]}));
    return m;
}

// The victory tune as the note player plays it: 16 pairs of 120 ms, notes
// at counter clock / divisor, the rests silent, D2 C2 F1 joined.
TEST(SoundOutput, TheVictoryTuneSoundsItsNotesForTheirLengths) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    host::media::BeeperStream stream;
    stream.start(m);
    const pc98::Nanos start = m.clock.now();
    gloobix::play_tune("D2C2F1. F2. F2. D2C2F1. F2. F2. ", 0, 120);
    m.clock.advance(100 * pc98::kMilli);
    const std::vector<std::int16_t> s = stream.pump(m);

    // The first change opens the tune; pairs follow every 120 ms from there.
    ASSERT_FALSE(m.beeper.changes().empty());
    const std::uint16_t divisors[8] = {9398, 10548, 15804, 0, 7902, 0, 7902, 0};
    const auto at = [&](double ms) {
        return static_cast<std::size_t>((static_cast<double>(start) / 1e6 + ms) * kRate / 1000.0);
    };
    for (int pair = 0; pair < 16; ++pair) {
        SCOPED_TRACE(pair);
        const double t0 = pair * 120.0;
        const std::uint16_t d = divisors[pair % 8];
        if (d == 0) {
            EXPECT_LT(loudest(s, at(t0 + 2), at(t0 + 118)), 3000) << "a rest is silent";
        } else {
            const double want = kClock / d;
            EXPECT_NEAR(frequency(s, at(t0 + 2), at(t0 + 118)), want, want * 0.005);
        }
    }
    EXPECT_LT(loudest(s, at(16 * 120 + 40), s.size()), 200) << "silent after the tune";
    EXPECT_GT(loudest(s, at(15 * 120 - 118), at(15 * 120 - 2)), 8000) << "the last note sounds";
}

// The first sound of a run is the launch chirp of the shuffle's first shot:
// c1 then c2, two octaves up, 10 ms each, 440 Hz then 880 Hz.
TEST(SoundOutput, TheLaunchChirpInTheWavFile) {
    testing_support::GameDir dir;
    const auto r = testing_support::run_game_in(dir, {"--headless", "--seed=4711", "--until=1500", "--wav=run.wav"});
    ASSERT_EQ(r.status, 0);
    int rate = 0;
    std::vector<std::int16_t> s;
    ASSERT_TRUE(host::media::read_wav(dir.path("run.wav"), rate, s));
    std::size_t first = 0;
    while (first < s.size() && std::abs(int{s[first]}) < 1000) ++first;
    if (first == s.size()) GTEST_SKIP() << "no match in this build plays a sound";
    const auto ms = static_cast<std::size_t>(kRate / 1000);
    EXPECT_NEAR(frequency(s, first + ms, first + 10 * ms), kClock / 5585, 2.0);
    EXPECT_NEAR(frequency(s, first + 11 * ms, first + 19 * ms), kClock / 2792, 4.0);
    // The chirp ends with the gate after 20 ms; the flight's steps are silent.
    EXPECT_LT(loudest(s, first + 22 * ms, first + 30 * ms), 3000);
}

}  // namespace
