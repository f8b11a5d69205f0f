#include "src/sound/beeper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/support/fresh_machine.h"

namespace {

using pc98::kMilli;
using pc98::Nanos;

// The beeper as a listener hears it: which divisor sounded (0 = silent)
// from which moment, with the silent start and repeated states folded away.
struct Sound {
    Nanos at;
    std::uint16_t divisor;  // 0 while the gate is shut
    bool operator==(const Sound&) const = default;
};

std::vector<Sound> heard() {
    std::vector<Sound> out;
    for (const auto& c : pc98::machine().beeper.changes()) {
        const std::uint16_t now = c.sounding ? c.divisor : 0;
        if (out.empty() ? now == 0 : out.back().divisor == now) continue;
        out.push_back({c.at, now});
    }
    return out;
}

std::vector<std::uint16_t> divisors_heard() {
    std::vector<std::uint16_t> out;
    for (const auto& s : heard()) out.push_back(s.divisor);
    return out;
}

// Divisors loaded into the counter since the machine's reset, in order
// (the same divisor loaded twice in a row shows once).
std::vector<std::uint16_t> divisors_loaded(std::uint16_t before) {
    std::vector<std::uint16_t> out;
    for (const auto& c : pc98::machine().beeper.changes()) {
        if (c.divisor != before) out.push_back(c.divisor);
        before = c.divisor;
    }
    return out;
}

void play(std::string text, std::uint8_t shift, std::uint16_t ms) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    gloobix::play_notes(buf.data(), shift, ms);
}

class BeeperTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::fresh_machine(); }
};

TEST_F(BeeperTest, CallSiteTextsLoadTheirDivisors) {
    struct Case {
        const char* text;
        std::uint8_t shift;
        std::vector<std::uint16_t> loads;
    };
    const Case cases[] = {
        {"c1c2", 2, {5585, 2792}},
        {"c1d1", 1, {11170, 9950}},
        {"c1d1", 2, {5585, 4975}},
        // Every letter of the table, one octave digit each way.
        {"a0b0c0d0e0f0g0", 0, {26568, 23656, 44680, 39800, 35488, 33496, 29832}},
        {"A0B0C0D0E0F0G0", 0, {25080, 0, 42192, 37592, 0, 31608, 28168}},
        {"H0I0J0K0L0M0N0", 0, {28168, 25080, 0, 42192, 37592, 0, 31608}},
        {"c9c1", 7, {0, 174}},
    };
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        const std::uint16_t before = pc98::machine().beeper.divisor();
        play(c.text, c.shift, 10);
        EXPECT_EQ(divisors_loaded(before), c.loads) << c.text << " shift " << int{c.shift};
        EXPECT_FALSE(pc98::machine().beeper.sounding()) << c.text;
    }
}

TEST_F(BeeperTest, VictoryTuneKeepsItsRhythm) {
    const Nanos start = pc98::machine().clock.now();
    gloobix::play_tune("D2C2F1. F2. F2. D2C2F1. F2. F2. ", 0, 120);
    const std::vector<std::uint16_t> half = {9398, 10548, 15804, 0, 7902, 0, 7902, 0};
    std::vector<std::uint16_t> pairs = half;
    pairs.insert(pairs.end(), half.begin(), half.end());

    // Each pair starts 120 ms after the one before, and the three notes of
    // each phrase follow one another with no silence in between: every pair
    // is heard as its own change, and only rests are silent.
    const auto sounds = heard();
    ASSERT_EQ(sounds.size(), pairs.size());
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        EXPECT_EQ(sounds[k].divisor, pairs[k]) << "pair " << k;
        const Nanos offset = sounds[k].at - start;
        EXPECT_GE(offset, k * 120 * kMilli) << "pair " << k;
        EXPECT_LT(offset, k * 120 * kMilli + kMilli) << "pair " << k;
    }
    const Nanos total = pc98::machine().clock.now() - start;
    EXPECT_GE(total, 16 * 120 * kMilli);
    EXPECT_LT(total, 16 * 120 * kMilli + kMilli);
    EXPECT_FALSE(pc98::machine().beeper.sounding());
}

TEST_F(BeeperTest, EmptyTextSwitchesOffAndReturnsAtOnce) {
    gloobix::beep_switch(1);
    const Nanos start = pc98::machine().clock.now();
    // Exactly the NUL: nothing after it may be read (a sanitizer build shows it).
    auto text = std::make_unique<char[]>(1);
    gloobix::play_notes(text.get(), 0, 500);
    EXPECT_FALSE(pc98::machine().beeper.sounding());
    EXPECT_LT(pc98::machine().clock.now() - start, kMilli);
}

TEST_F(BeeperTest, RepeatPairPlaysThePreviousNoteAndIsRewritten) {
    char text[] = "c1---x. -y";
    gloobix::play_notes(text, 0, 10);
    // The chain of repeats after c1 becomes c1 twice; the one after the rest
    // has nothing to repeat, stays as written and is silent.
    EXPECT_STREQ(text, "c1c1c1. -y");
    EXPECT_EQ(divisors_heard(), (std::vector<std::uint16_t>{22340, 0}));
    EXPECT_EQ(heard().back().at / kMilli, 30u);
    EXPECT_EQ(pc98::machine().clock.now() / kMilli, 50u);
}

TEST_F(BeeperTest, UnplayablePairsSoundAsRestsAndKeepTheBeat) {
    struct Case {
        const char* text;
        std::vector<std::uint16_t> heard;
    };
    const Case cases[] = {
        {"-1c1", {22340, 0}},              // repeat with nothing before it
        {"z1c1", {22340, 0}},              // letter outside the table
        {"h1c1", {22340, 0}},              // lower case beyond g
        {"O1c1", {22340, 0}},              // upper case beyond N
        {"c1cxc1", {22340, 0, 22340, 0}},  // octave that is no digit
        {"c1z1-1", {22340, 0}},            // repeat after an unplayable pair
    };
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        const std::string before = c.text;
        play(c.text, 0, 10);
        EXPECT_EQ(divisors_heard(), c.heard) << c.text;
        EXPECT_EQ(pc98::machine().clock.now() / (10 * kMilli), before.size() / 2) << c.text;
    }
}

TEST_F(BeeperTest, LoneLastCharacterEndsTheText) {
    // A repeat or rest without its second half must not run past the NUL.
    char text[] = "c1-\0c1c1";
    gloobix::play_notes(text, 0, 10);
    EXPECT_EQ(std::memcmp(text, "c1-\0c1c1", sizeof text), 0);
    EXPECT_EQ(divisors_heard(), (std::vector<std::uint16_t>{22340, 0}));
    EXPECT_LT(pc98::machine().clock.now(), 11 * kMilli);
}

TEST_F(BeeperTest, OverlongTextStopsAfter127Pairs) {
    // 300 characters with no NUL inside the first 256: the one-byte pair
    // position must neither wrap to the start nor read past 254.
    std::vector<char> text(300, 'c');
    for (std::size_t i = 1; i < text.size(); i += 2) text[i] = '1';
    text.back() = '\0';
    text[254] = 'z';  // would be heard as a rest if read
    gloobix::play_notes(text.data(), 0, 1);
    const auto sounds = heard();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ((sounds[1].at - sounds[0].at) / kMilli, 127u);

    testing_support::fresh_machine();
    gloobix::play_tune(std::string(300, '.').c_str(), 0, 1);
    EXPECT_EQ(pc98::machine().clock.now() / kMilli, 127u);
}

TEST_F(BeeperTest, SwitchAndDivisorWriteThePorts) {
    gloobix::beep_set_divisor(0x1234);
    EXPECT_EQ(pc98::machine().beeper.divisor(), 0x1234);
    gloobix::beep_switch(1);
    EXPECT_TRUE(pc98::machine().beeper.sounding());
    gloobix::beep_switch(0);
    EXPECT_FALSE(pc98::machine().beeper.sounding());
}

TEST(BeeperDefaultTone, FollowsTheTimerClockBit) {
    for (const bool eight_mhz : {false, true}) {
        pc98::MachineConfig config;
        config.eight_mhz_clock = eight_mhz;
        testing_support::fresh_machine(config);
        gloobix::beep_set_divisor(4242);
        gloobix::beep_switch(1);
        gloobix::beep_default_tone();
        EXPECT_EQ(pc98::machine().beeper.divisor(), eight_mhz ? 889 : 1229);
        EXPECT_TRUE(pc98::machine().beeper.sounding()) << "the gate is left alone";
    }
}

}  // namespace
