/*
 * Checks the two ways the game reads the keyboard, and its console output, against a simulated
 * machine. Key sensing looks at which keys are held, by group and bit, while the console calls
 * take characters from the type-ahead buffer. A single key press can feed both, so several tests
 * check that using one side leaves the other as it was. Waiting is measured on the machine's own
 * clock, and the fixture renews the machine before each test so that no held key or typed
 * character carries over.
 */
#include "src/input/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "tests/support/fresh_machine.h"

namespace {

using pc98::kMilli;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::fresh_machine(); }
};

// Every key the game reads, sensed through its own group and mask, and no
// other key of the matrix seen through that mask.
TEST_F(InputTest, EachGameKeyShowsInItsGroupAndBit) {
    struct Case {
        std::uint8_t code;
        std::uint8_t group;
        std::uint8_t mask;
    };
    const Case cases[] = {
        {pc98::key::kp8, gloobix::kGroupKp8, gloobix::kMaskKp8},
        {pc98::key::kp2, gloobix::kGroupKp2, gloobix::kMaskKp2},
        {pc98::key::kp4, gloobix::kGroupKp4, gloobix::kMaskKp4},
        {pc98::key::kp6, gloobix::kGroupKp6, gloobix::kMaskKp6},
        {pc98::key::kp5, gloobix::kGroupKp5, gloobix::kMaskKp5},
        {pc98::key::kp0, gloobix::kGroupKp0, gloobix::kMaskKp0},
        {pc98::key::return_, gloobix::kGroupReturn, gloobix::kMaskReturn},
    };
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        pc98::machine().key_down(c.code);
        // The whole byte of all 16 groups is compared, so a stray bit in the right group fails as
        // surely as a bit in a wrong one.
        for (std::uint8_t g = 0; g < 16; ++g) {
            const std::uint8_t expected = g == c.group ? c.mask : 0;
            EXPECT_EQ(gloobix::key_sense(g), expected) << "key " << int{c.code} << " group " << int{g};
        }
        pc98::machine().key_up(c.code);
        EXPECT_EQ(gloobix::key_sense(c.group), 0) << "released key " << int{c.code};
    }
}

TEST_F(InputTest, KeysHeldTogetherShareTheirGroupByte) {
    auto& kb = pc98::machine().keyboard;
    kb.set_held(pc98::key::kp8, true);
    kb.set_held(pc98::key::kp4, true);
    kb.set_held(pc98::key::kp5, true);
    kb.set_held(pc98::key::kp2, true);
    kb.set_held(pc98::key::kp0, true);
    // Three held keys share group 8, so its byte is the OR of their masks; releasing one must drop
    // that bit alone.
    EXPECT_EQ(gloobix::key_sense(8), gloobix::kMaskKp8 | gloobix::kMaskKp4 | gloobix::kMaskKp5);
    EXPECT_EQ(gloobix::key_sense(9), gloobix::kMaskKp2 | gloobix::kMaskKp0);
    kb.set_held(pc98::key::kp4, false);
    EXPECT_EQ(gloobix::key_sense(8), gloobix::kMaskKp8 | gloobix::kMaskKp5);
}

TEST_F(InputTest, KeySenseNeitherWaitsNorTouchesTheTypeAhead) {
    pc98::machine().type_byte('x');
    const auto before = pc98::machine().clock.now();
    EXPECT_EQ(gloobix::key_sense(9), 0);
    EXPECT_LT(pc98::machine().clock.now() - before, kMilli);
    EXPECT_EQ(pc98::machine().keyboard.buffered(), 1u);
}

TEST_F(InputTest, FlushDiscardsOnlyWhatWasTypedBeforeIt) {
    auto& m = pc98::machine();
    m.type_byte('a');
    // Pressed and not released, so the key is both in the buffer and held down. The flush has to
    // empty the first and leave the second.
    m.key_down(pc98::key::kp5);  // keypad keys type characters too
    ASSERT_GT(m.keyboard.buffered(), 0u);
    gloobix::con_flush();
    EXPECT_EQ(m.keyboard.buffered(), 0u);
    EXPECT_EQ(gloobix::key_sense(gloobix::kGroupKp5), gloobix::kMaskKp5) << "flushing keeps the held key";

    m.type_byte('b');
    EXPECT_EQ(gloobix::con_getch_raw(), 'b');
}

TEST_F(InputTest, GetchRawReturnsAWaitingCharacterAtOnce) {
    auto& m = pc98::machine();
    m.type_byte('q');
    const auto before = m.clock.now();
    EXPECT_EQ(gloobix::con_getch_raw(), 'q');
    EXPECT_LT(m.clock.now() - before, kMilli);
    EXPECT_EQ(m.keyboard.buffered(), 0u);
}

TEST_F(InputTest, GetchRawWaitsForTheNextCharacter) {
    auto& m = pc98::machine();
    // The code is above 0x7F on purpose: a result widened from a signed byte would be -27 instead
    // of 229 and fail the comparison.
    m.schedule_type(300 * kMilli, 0xE5);
    EXPECT_EQ(gloobix::con_getch_raw(), 0xE5);
    EXPECT_GE(m.clock.now(), 300 * kMilli);
}

TEST_F(InputTest, GetchRawIgnoresCtrlC) {
    auto& m = pc98::machine();
    m.type_byte(0x03);
    EXPECT_EQ(gloobix::con_getch_raw(), 0x03);  // no break: the system's handler would end the program
}

TEST_F(InputTest, PutsWritesEveryByteUnchanged) {
    // Escape sequences, a bare line feed and Shift_JIS bytes pass as they are.
    const std::string text = "\x1b[>1h\x1b[2J\n\rA\x82\xa0\x83\x51\x7f\x80\xfe";
    gloobix::con_puts(text.c_str());
    EXPECT_EQ(pc98::machine().console.output(), text);
    gloobix::con_puts("");
    // The recorded output accumulates, so an unchanged text means the empty string added nothing.
    EXPECT_EQ(pc98::machine().console.output(), text);
}

TEST_F(InputTest, UnusedConsoleCallsDoWhatTheySay) {
    auto& m = pc98::machine();
    EXPECT_EQ(gloobix::con_kbhit(), 0x00);
    EXPECT_EQ(gloobix::con_poll(), 0);
    m.type_byte('z');
    EXPECT_EQ(gloobix::con_kbhit(), 0xFF);
    // Polling takes the character out of the buffer, so the "e" typed next is the first one
    // con_getche finds.
    EXPECT_EQ(gloobix::con_poll(), 'z');
    m.type_byte('e');
    EXPECT_EQ(gloobix::con_getche(), 'e');
    m.type_byte('g');
    EXPECT_EQ(gloobix::con_getch(), 'g');
    gloobix::con_putc('!');
    // Of the four characters typed or put, "e" is echoed by con_getche and "!" is written by
    // con_putc; the "z" and "g" leave no trace on the screen.
    EXPECT_EQ(m.console.output(), "e!");
}

}  // namespace
