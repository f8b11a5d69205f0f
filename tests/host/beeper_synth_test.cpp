#include "host/media/beeper_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "host/media/wav_writer.h"
#include "tests/support/sound_measure.h"

namespace {

using Change = pc98::Beeper::Change;
using pc98::kMilli;

constexpr double kClock = pc98::kCounterClock5MHz;
constexpr double kRate = host::media::kSampleRate;

std::vector<std::int16_t> render(const std::vector<Change>& changes, pc98::Nanos until,
                                 std::uint16_t divisor_at_start = 1229) {
    host::media::BeeperSynth synth(kClock, divisor_at_start);
    std::vector<std::int16_t> out;
    synth.render(changes, until, out);
    return out;
}

std::size_t at_sample(pc98::Nanos t) { return static_cast<std::size_t>(t * host::media::kSampleRate / 1000000000ull); }

double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    return testing_support::crossing_frequency(s, from, to);
}

// Where the sound is louder than a tenth of its level: its start and end.
std::pair<double, double> audible_span_ms(const std::vector<std::int16_t>& s) {
    const int threshold = static_cast<int>(32767 * host::media::kBeeperLevel / 10);
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {static_cast<double>(first) * 1000.0 / kRate, static_cast<double>(last) * 1000.0 / kRate};
}

double magnitude_at(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += std::polar(static_cast<double>(s[i]), -2 * M_PI * hz * static_cast<double>(i) / kRate);
    return std::abs(sum) / static_cast<double>(to - from);
}

// A note string as the note player leaves it on the beeper: each pair sets
// the divisor and opens the gate (or closes it for a rest) and lasts `ms`.
struct Pair {
    std::uint16_t divisor;  // 0 for a rest
};
std::vector<Change> play(const std::vector<Pair>& pairs, std::uint64_t ms, pc98::Nanos start) {
    std::vector<Change> c;
    pc98::Nanos t = start;
    std::uint16_t divisor = 1229;
    for (const Pair& p : pairs) {
        if (p.divisor) divisor = p.divisor;
        c.push_back(Change{t, divisor, p.divisor != 0});
        t += ms * kMilli;
    }
    c.push_back(Change{t, divisor, false});
    return c;
}

// The launch chirp, the bounce and the victory tune's notes: each note at
// counter clock / divisor for its length, joined notes without a gap.
TEST(BeeperSynth, NotesSoundAtCounterClockOverDivisorForTheirLength) {
    struct Case {
        const char* what;
        std::vector<Pair> pairs;
        std::uint64_t ms;
    } cases[] = {
        {"launch chirp c1c2 >> 2", {{5585}, {2792}}, 10},
        {"bounce c1d1 >> 1", {{11170}, {9950}}, 10},
        {"victory tune, first bar", {{9398}, {10548}, {15804}, {0}, {7902}, {0}, {7902}, {0}}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pc98::Nanos start = 5 * kMilli + 123;
        const std::vector<Change> changes = play(c.pairs, c.ms, start);
        const auto s = render(changes, changes.back().at + 50 * kMilli);
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            if (!c.pairs[i].divisor) continue;
            const pc98::Nanos t0 = start + i * c.ms * kMilli, t1 = t0 + c.ms * kMilli;
            const double want = kClock / c.pairs[i].divisor;
            // Leave half a millisecond each side, where one note meets the next.
            const std::size_t margin = 24;
            const double got = frequency(s, at_sample(t0) + margin, at_sample(t1) - margin);
            EXPECT_NEAR(got, want, want * 0.005) << "pair " << i;
        }
        // The first sound starts with the first note and the last one ends
        // with the gate closing, give or take the millisecond the gate takes.
        std::size_t last_note = c.pairs.size();
        while (last_note > 0 && !c.pairs[last_note - 1].divisor) --last_note;
        const auto [first_ms, last_ms] = audible_span_ms(s);
        EXPECT_NEAR(first_ms, static_cast<double>(start) / 1e6, 1.0);
        EXPECT_NEAR(last_ms, static_cast<double>(start + last_note * c.ms * kMilli) / 1e6, 1.5);
    }
}

TEST(BeeperSynth, DivisorZeroCountsSixtyFiveThousandFiveHundredThirtySix) {
    const auto s = render({Change{0, 0, true}}, 500 * kMilli);
    EXPECT_NEAR(frequency(s, 2400, s.size()), kClock / 65536.0, 0.2);
}

// A square wave of 12.3 kHz drawn naively folds its third harmonic back to
// 11.1 kHz at a third of the fundamental; band-limited it must be far below.
TEST(BeeperSynth, HighNotesDoNotAlias) {
    const std::uint16_t divisor = 200;
    const auto s = render({Change{0, divisor, true}}, 200 * kMilli);
    const double f = kClock / divisor;
    const double alias = kRate - 3 * f;
    const double fundamental = magnitude_at(s, 480, s.size(), f);
    const double folded = magnitude_at(s, 480, s.size(), alias);
    EXPECT_GT(fundamental, 1000.0);
    EXPECT_LT(folded, fundamental * 0.05) << "fundamental " << fundamental << ", alias " << folded;
}

// The lowest tone's half period is 13.3 ms long, its edges (counted from
// the start) at 13.3, 26.7 and 40 ms; a gate change between two would be a
// bare step. It must instead ramp, and the offset left by a wave cut
// half-way must fade without a thump.
TEST(BeeperSynth, GateChangesDoNotClick) {
    const pc98::Nanos on = 3 * kMilli, off = 33 * kMilli + 5 * pc98::kMicro;
    const auto s = render({Change{on, 0, true}, Change{off, 0, false}}, 2000 * kMilli, 0);
    int steepest = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const bool near_gate =
            (i + 96 > at_sample(on) && i < at_sample(on) + 96) || (i + 96 > at_sample(off) && i < at_sample(off) + 96);
        if (near_gate) steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
    }
    const double full = 32767 * host::media::kBeeperLevel;
    EXPECT_LT(steepest, full / 20) << "a gate change jumps by " << steepest;
    EXPECT_EQ(s.back(), 0) << "silence settles to zero";
}

// The sound card's stream renders in slices as the clock goes, with the
// change log trimmed behind it; the samples must not depend on the slicing.
TEST(BeeperSynth, SlicedRenderingGivesTheSameSamples) {
    // The long rest lets the sound settle to true zeros before the last note.
    std::vector<Pair> pairs = {{5585}, {2792}, {0}, {11170}, {9950}};
    pairs.insert(pairs.end(), 60, Pair{0});
    pairs.push_back({3000});
    const std::vector<Change> changes = play(pairs, 10, 7 * kMilli + 1);
    const pc98::Nanos end = 700 * kMilli;
    const auto whole = render(changes, end);
    for (const pc98::Nanos slice : {pc98::Nanos{17 * pc98::kMicro}, kMilli, pc98::Nanos{17723200}}) {
        host::media::BeeperSynth synth(kClock, 1229);
        std::vector<std::int16_t> out;
        std::vector<Change> log = changes;
        for (pc98::Nanos t = slice;; t += slice) {
            synth.render(log, std::min(t, end), out);
            // As the machine's drop_changes_before keeps the one in force.
            auto it =
                std::find_if(log.begin(), log.end(), [&](const Change& c) { return c.at >= synth.next_sample_time(); });
            if (it != log.begin()) log.erase(log.begin(), it - 1);
            if (t >= end) break;
        }
        EXPECT_EQ(out, whole) << "slices of " << slice << " ns";
    }
}

TEST(WavWriter, WritesPcmMonoThatReadsBack) {
    const std::string path = testing::TempDir() + "/gloobix_wav_test.wav";
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    {
        host::media::WavWriter w;
        ASSERT_EQ(w.open(path, 48000), "");
        w.write(samples.data(), 2);
        w.write(samples.data() + 2, samples.size() - 2);
    }
    int rate = 0;
    std::vector<std::int16_t> back;
    ASSERT_TRUE(host::media::read_wav(path, rate, back));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(back, samples);
    std::remove(path.c_str());
    host::media::WavWriter w;
    EXPECT_NE(w.open(testing::TempDir() + "/no/such/dir/x.wav", 48000), "");
}

// While the file is open it reads back as a WAV of what was written up to
// its last update, a second of sound at the latest: a killed run leaves it so.
TEST(WavWriter, IsValidBeforeItIsClosed) {
    const std::string path = testing::TempDir() + "/gloobix_wav_open_test.wav";
    host::media::WavWriter w;
    ASSERT_EQ(w.open(path, 1000), "");
    int rate = 0;
    std::vector<std::int16_t> back;
    ASSERT_TRUE(host::media::read_wav(path, rate, back));
    EXPECT_EQ(back.size(), 0u);
    std::vector<std::int16_t> samples(2500);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
    for (std::size_t at = 0; at < samples.size(); at += 100) w.write(samples.data() + at, 100);
    ASSERT_TRUE(host::media::read_wav(path, rate, back));
    EXPECT_GE(back.size(), 2000u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), samples.begin()));
    w.close();
    ASSERT_TRUE(host::media::read_wav(path, rate, back));
    EXPECT_EQ(back, samples);
    std::remove(path.c_str());
}

}  // namespace
