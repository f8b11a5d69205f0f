#include "src/gfx/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "src/match/match_state.h"
#include "src/platform/bios.h"
#include "src/platform/delay.h"
#include "src/platform/dos.h"
#include "tests/support/fresh_machine.h"

namespace {

using gloobix::PaletteTable;

pc98::Machine& m() { return pc98::machine(); }

// One entry as the hardware got it: the index and its three intensities,
// with the time of the first intensity write.
struct EntryWrite {
    pc98::Nanos at;
    int index;
    int green, red, blue;
};

// Groups the intensity log into whole entries (green, red, blue in turn).
std::vector<EntryWrite> entry_writes() {
    std::vector<EntryWrite> out;
    const auto& log = m().palette.log();
    EXPECT_EQ(log.size() % 3, 0u);
    for (std::size_t k = 0; k + 2 < log.size(); k += 3) {
        EXPECT_EQ(log[k].channel, 'g');
        EXPECT_EQ(log[k + 1].channel, 'r');
        EXPECT_EQ(log[k + 2].channel, 'b');
        EXPECT_EQ(log[k].index, log[k + 2].index);
        out.push_back({log[k].at, log[k].index, log[k].value, log[k + 1].value, log[k + 2].value});
    }
    return out;
}

// A table with a different intensity in every place, the full range used.
PaletteTable varied_table() {
    PaletteTable t{};
    for (int e = 0; e < 16; ++e) {
        t.entries[e] = {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(15 - e),
                        static_cast<std::uint8_t>((e * 7) % 16)};
    }
    return t;
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        testing_support::choose_16_colours();
        saved_palette_ = gloobix::palette;
        gloobix::match = gloobix::MatchState{};
        gloobix::pulse_level = 16;
        gloobix::pulse_step = -1;
    }
    void TearDown() override {
        gloobix::palette = saved_palette_;
        gloobix::match = gloobix::MatchState{};
        gloobix::pulse_level = 16;
        gloobix::pulse_step = -1;
    }
    PaletteTable saved_palette_{};
};

TEST_F(PaletteTest, TablesHoldTheirInitialColours) {
    const std::uint8_t palette_want[16][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},    {15, 15, 10}, {15, 15, 0}, {15, 15, 15},
        {6, 6, 6}, {4, 4, 4}, {2, 2, 2}, {0, 0, 0}, {15, 15, 15}, {0, 15, 0},   {10, 0, 10}, {10, 0, 0}};
    const std::uint8_t startup_want[16][3] = {
        {0, 0, 0}, {0, 0, 15}, {0, 15, 0}, {0, 15, 15}, {15, 0, 0}, {15, 0, 15}, {15, 15, 0}, {15, 15, 15},
        {7, 7, 7}, {0, 0, 10}, {0, 10, 0}, {0, 10, 10}, {10, 0, 0}, {10, 0, 10}, {10, 10, 0}, {10, 10, 10}};
    for (int e = 0; e < 16; ++e) {
        const auto& p = gloobix::palette.entries[e];
        const auto& s = gloobix::startup_palette.entries[e];
        EXPECT_EQ((std::vector<int>{p.green, p.red, p.blue}),
                  (std::vector<int>{palette_want[e][0], palette_want[e][1], palette_want[e][2]}))
            << "palette " << e;
        EXPECT_EQ((std::vector<int>{s.green, s.red, s.blue}),
                  (std::vector<int>{startup_want[e][0], startup_want[e][1], startup_want[e][2]}))
            << "startup_palette " << e;
    }
}

TEST_F(PaletteTest, SetPaletteWritesEveryEntryInOrderWithoutWaiting) {
    const PaletteTable t = varied_table();
    m().clock.advance(5 * pc98::kMilli);  // well outside the blank
    m().palette.set_logging(true);
    gloobix::set_palette(t);
    const auto writes = entry_writes();
    ASSERT_EQ(writes.size(), 16u);
    for (int e = 0; e < 16; ++e) {
        EXPECT_EQ(writes[e].index, e);
        EXPECT_EQ(m().palette.entry(e), (pc98::Rgb4{t.entries[e].green, t.entries[e].red, t.entries[e].blue}));
    }
    EXPECT_LT(m().clock.now(), 6 * pc98::kMilli);
}

// 17 levels of 16 entries, each entry written only once the retrace bit is
// seen. Started at several points of the frame: at the blank's start, in the
// middle of the picture, and late in a blank, where a level cannot finish
// before the blank ends and must wait for the next.
TEST_F(PaletteTest, FadesStepThroughSeventeenLevelsInTheBlankAndEndOnTheTableOrBlack) {
    const PaletteTable t = varied_table();
    const pc98::Nanos starts[] = {0, 5 * pc98::kMilli, 1500 * pc98::kMicro};
    for (const bool in : {true, false}) {
        for (const pc98::Nanos start : starts) {
            SCOPED_TRACE(::testing::Message() << (in ? "fade_in" : "fade_out") << " from " << start << " ns");
            testing_support::fresh_machine();
            testing_support::choose_16_colours();
            m().clock.advance(start);
            m().palette.set_logging(true);
            in ? gloobix::fade_in(t) : gloobix::fade_out(t);

            const auto writes = entry_writes();
            ASSERT_EQ(writes.size(), 17u * 16u);
            for (int k = 0; k < 17 * 16; ++k) {
                const int level = in ? k / 16 : 16 - k / 16;
                const int e = k % 16;
                const auto& src = t.entries[e];
                ASSERT_EQ(writes[k].index, e);
                ASSERT_EQ(writes[k].green, (src.green * level) >> 4) << "write " << k;
                ASSERT_EQ(writes[k].red, (src.red * level) >> 4) << "write " << k;
                ASSERT_EQ(writes[k].blue, (src.blue * level) >> 4) << "write " << k;
            }
            // The retrace bit is polled before each entry's four port
            // writes, so an entry whose poll just caught the blank may end a
            // few port accesses after it.
            for (const auto& w : m().palette.log()) {
                ASSERT_TRUE(pc98::DisplayStatus::in_vertical_blank(w.at) ||
                            pc98::DisplayStatus::in_vertical_blank(w.at - 4 * pc98::kPortCost))
                    << "write at " << w.at;
            }
            for (int e = 0; e < 16; ++e) {
                const pc98::Rgb4 want =
                    in ? pc98::Rgb4{t.entries[e].green, t.entries[e].red, t.entries[e].blue} : pc98::Rgb4{};
                EXPECT_EQ(m().palette.entry(e), want) << "entry " << e;
            }
        }
    }
}

// Starts the pulse as aiming does, for a player whose colour is (15, 15, 10).
void start_pulse() {
    gloobix::match.current_player = 2;
    gloobix::match.players[2].colour = 3;
    gloobix::palette.entries[3] = {15, 15, 10};
    gloobix::match.pulse_active = 1;
    platform::bios_timer_arm(3, platform::far_address(gloobix::pulse_tick));
}

std::vector<EntryWrite> highlight_writes() {
    std::vector<EntryWrite> out;
    for (const auto& w : entry_writes()) {
        EXPECT_EQ(w.index, gloobix::kHighlightEntry);
        out.push_back(w);
    }
    return out;
}

TEST_F(PaletteTest, PulseSwingsEntryElevenBetweenFullColourAndBlack) {
    m().palette.set_logging(true);
    start_pulse();
    // 15 down to 1, up to 16, down again: two turns of the triangle.
    std::vector<int> levels;
    for (int l = 15; l >= 1; --l) levels.push_back(l);
    for (int l = 2; l <= 16; ++l) levels.push_back(l);
    for (int l = 15; l >= 10; --l) levels.push_back(l);

    for (int i = 0; i < 500 && highlight_writes().size() < levels.size(); ++i) platform::delay(10);
    const auto writes = highlight_writes();
    ASSERT_EQ(writes.size(), levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "tick " << k << " level " << levels[k]);
        EXPECT_EQ(writes[k].green, (15 * levels[k]) >> 4);
        EXPECT_EQ(writes[k].red, (15 * levels[k]) >> 4);
        EXPECT_EQ(writes[k].blue, (10 * levels[k]) >> 4);
        EXPECT_TRUE(pc98::DisplayStatus::in_vertical_blank(writes[k].at));
        if (k > 0) {
            EXPECT_GE(writes[k].at - writes[k - 1].at, 30 * pc98::kMilli);
        }
    }
    // Level 1 is black, level 8 halves: 15 -> 7, 10 -> 5.
    EXPECT_EQ(writes[14].green, 0);
    EXPECT_EQ(writes[7].blue, 5);
    EXPECT_EQ(writes[7].green, 7);
    EXPECT_TRUE(m().timer_armed());
    const auto& table_entry = gloobix::palette.entries[gloobix::kHighlightEntry];
    EXPECT_EQ(table_entry.green + table_entry.red + table_entry.blue, 0) << "only the hardware entry pulses";
}

// Each tick arms the next one 30 ms on; only the write between them waits
// for the vertical blank.
TEST_F(PaletteTest, EachTickArmsTheTimerThirtyMillisecondsAhead) {
    m().palette.set_logging(true);
    start_pulse();
    for (std::size_t ticks = 1; ticks <= 12; ++ticks) {
        for (int i = 0; i < 100 && highlight_writes().size() < ticks; ++i) platform::delay(1);
        const auto writes = highlight_writes();
        ASSERT_EQ(writes.size(), ticks);
        ASSERT_TRUE(m().timer_armed());
        const pc98::Nanos ahead = m().timer_due() - writes.back().at;
        EXPECT_GE(ahead, 30 * pc98::kMilli) << "tick " << ticks;
        EXPECT_LT(ahead, 30 * pc98::kMilli + 100 * pc98::kMicro) << "tick " << ticks;
    }
}

TEST_F(PaletteTest, ClearingTheFlagGetsOneLastWriteAndTheNextStartBeginsAtFifteen) {
    m().palette.set_logging(true);
    start_pulse();
    for (int i = 0; i < 1000 && highlight_writes().size() < 5; ++i) platform::delay(1);
    ASSERT_TRUE(m().timer_armed());

    gloobix::match.pulse_active = 0;
    platform::delay(300);
    const auto writes = highlight_writes();
    ASSERT_EQ(writes.size(), 6u) << "exactly one more write after the flag was cleared";
    EXPECT_EQ(writes[5].green, (15 * 10) >> 4) << "the last tick still writes its level";
    EXPECT_FALSE(m().timer_armed());
    EXPECT_EQ(gloobix::pulse_level, 16);
    EXPECT_EQ(gloobix::pulse_step, -1);

    m().palette.clear_log();
    start_pulse();
    platform::delay(35);
    const auto again = highlight_writes();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].green, (15 * 15) >> 4);
    EXPECT_EQ(again[0].blue, (10 * 15) >> 4);
}

}  // namespace
