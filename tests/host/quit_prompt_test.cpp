/*
 * Runs the quit prompt on a simulated machine and checks its answer, its timing, its pixels and
 * the keyboard buffer. The fixture builds a machine, gives it a test font and fills the screen
 * with one colour. Keys are put on the machine's clock before the prompt opens, because the call
 * comes back only once it has an answer. What happens while it waits is therefore seen through
 * events scheduled beforehand, and the rest is read from the machine afterwards.
 */
#include "src/input/quit_prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "src/gfx/font.h"
#include "src/gfx/planes.h"
#include "tests/support/fresh_machine.h"

namespace {

using pc98::kMilli;
using pc98::Nanos;

// Columns count cells of 8 pixels and the row counts pixels: the prompt covers x 520 to 623 and y
// 264 to 271.
constexpr int kCol = 65;
constexpr int kRowY = 264;
constexpr int kCells = 13;
// Neither of the prompt's colours, 7 and 0, so a pixel the prompt left alone inside its cells, or
// drew outside them, shows.
constexpr gloobix::ColourIndex kBackdrop = 9;

struct KeyAt {
    Nanos at;
    std::uint8_t code;
    bool down;
};

// The name must be one the machine knows: the lookup's result is dereferenced without a check.
std::uint8_t code_of(const char* name) { return *pc98::key_code_for_name(name); }

// An 8 x 8 font whose glyphs all differ, the blank included, so that a cell
// shows which character was drawn there and in which mode.
class QuitPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = testing_support::fresh_machine();
        std::vector<std::uint8_t> file = {8, 8};
        // 29 is odd, so the first byte of a glyph (k = 0) differs for all 256 codes even after the
        // cut to 8 bits. The blank, code 32, starts with 32 * 29 + 3 = 931, which is 0xA3 as a
        // byte.
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 8; ++k) file.push_back(static_cast<std::uint8_t>(c * 29 + k * 71 + 3));
        }
        files->put("gloob.fnt", file);
        font_ = std::make_unique<gloobix::FontImage>();
        ASSERT_EQ(gloobix::load_font("gloob.fnt", *font_), 1);
        gloobix::select_font(*font_);
        gloobix::clear_planes(kBackdrop);
    }

    static int run(const std::vector<KeyAt>& keys) {
        // Times are on the same machine clock that the tests read after the answer.
        for (const auto& k : keys) pc98::machine().schedule_key(k.at, k.code, k.down);
        return gloobix::confirm_quit();
    }

    // Empty when the prompt's cells show `text` in colour 7 on colour 0, else the first difference.
    static std::string cells_differ(const char* text) {
        // The text must have at least 13 characters, padding included, since its length is not
        // checked.
        for (int i = 0; i < kCells; ++i) {
            const auto code = static_cast<unsigned char>(text[i]);
            for (int row = 0; row < 8; ++row) {
                const std::uint8_t bits = gloobix::font_glyphs[code * 8 + row];
                for (int b = 0; b < 8; ++b) {
                    // Bit 7 is the leftmost pixel: 0xA3 must show as 7 0 7 0 0 0 7 7.
                    const int want = (bits >> (7 - b)) & 1 ? 7 : 0;
                    const int got = pc98::machine().gvram.pixel(0, (kCol + i) * 8 + b, kRowY + row);
                    if (got != want) {
                        return "cell " + std::to_string(i) + " row " + std::to_string(row) + " pixel " +
                               std::to_string(b) + ": colour " + std::to_string(got);
                    }
                }
            }
        }
        return "";
    }

    static bool surroundings_untouched() {
        // The frame is one pixel wide. This loop takes its sides, x 519 and 624, from y 263 to 272
        // with the corners; the next takes the rows above and below.
        for (int y = kRowY - 1; y <= kRowY + 8; ++y) {
            for (int x : {kCol * 8 - 1, (kCol + kCells) * 8}) {
                if (pc98::machine().gvram.pixel(0, x, y) != kBackdrop) return false;
            }
        }
        for (int x = kCol * 8; x < (kCol + kCells) * 8; ++x) {
            if (pc98::machine().gvram.pixel(0, x, kRowY - 1) != kBackdrop) return false;
            if (pc98::machine().gvram.pixel(0, x, kRowY + 8) != kBackdrop) return false;
        }
        return true;
    }

    std::unique_ptr<gloobix::FontImage> font_;
};

TEST_F(QuitPromptTest, OnlyReturnAndKeypadZeroAnswer) {
    const std::uint8_t ret = pc98::key::return_, kp0 = pc98::key::kp0;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> held_at_open;
        std::vector<KeyAt> keys;
        int answer;
        Nanos answered_at;  // when the answering key is first seen
    };
    // A key held from opening is first seen at 50 ms, after the opening wait. Keypad 0 released at
    // 20 ms is thus missed, and the prompt waits for RETURN at 400 ms.
    const Case cases[] = {
        {"return quits", {}, {{300 * kMilli, ret, true}}, gloobix::kQuitAnswerQuit, 300 * kMilli},
        {"keypad 0 goes on", {}, {{300 * kMilli, kp0, true}}, gloobix::kQuitAnswerGoOn, 300 * kMilli},
        {"both held: keypad 0 wins", {ret, kp0}, {}, gloobix::kQuitAnswerGoOn, 50 * kMilli},
        {"keypad 0 still held from opening", {kp0}, {}, gloobix::kQuitAnswerGoOn, 50 * kMilli},
        {"keypad 0 let go in the opening wait",
         {kp0},
         {{20 * kMilli, kp0, false}, {400 * kMilli, ret, true}},
         gloobix::kQuitAnswerQuit,
         400 * kMilli},
        {"y, n, esc and the game keys are not read",
         {},
         {{100 * kMilli, code_of("y"), true},
          {120 * kMilli, code_of("n"), true},
          {140 * kMilli, pc98::key::esc, true},
          {160 * kMilli, pc98::key::kp5, true},
          {180 * kMilli, pc98::key::kp8, true},
          {200 * kMilli, pc98::key::kp6, true},
          {500 * kMilli, kp0, true}},
         gloobix::kQuitAnswerGoOn,
         500 * kMilli},
    };
    for (const auto& c : cases) {
        // A new machine for each case: the clock and the held keys of the case before must not
        // carry over.
        SetUp();
        for (auto k : c.held_at_open) pc98::machine().keyboard.set_held(k, true);
        EXPECT_EQ(run(c.keys), c.answer) << c.what;
        // The closing wait follows the answering pass.
        const Nanos now = pc98::machine().clock.now();
        // An answer seen at 300 ms must return from 350 ms up to, but not including, 351 ms. The
        // upper bound catches an extra wait.
        EXPECT_GE(now, c.answered_at + 50 * kMilli) << c.what;
        EXPECT_LT(now, c.answered_at + 51 * kMilli) << c.what;
    }
}

TEST_F(QuitPromptTest, ShowsTheQuestionThenLeavesThirteenOpaqueBlanks) {
    // Stays empty if the observer never runs, which an empty string could not tell from a match.
    std::optional<std::string> while_open;
    pc98::machine().clock.schedule(200 * kMilli, pc98::EventKind::observer,
                                   [&] { while_open = cells_differ(" QUIT? (Y/N) "); });
    EXPECT_EQ(run({{400 * kMilli, pc98::key::return_, true}}), gloobix::kQuitAnswerQuit);
    ASSERT_TRUE(while_open.has_value());
    EXPECT_EQ(*while_open, "") << "while the prompt waits";
    // The test font's blank has lit pixels, so this passes only if blanks were really drawn, not
    // if the cells were cleared to one colour.
    EXPECT_EQ(cells_differ("             "), "") << "after the prompt";
    EXPECT_TRUE(surroundings_untouched());
}

TEST_F(QuitPromptTest, EveryPassEmptiesTheTypeAhead) {
    // In the buffer before the prompt opens, so the first pass has something to empty too.
    pc98::machine().type_byte('x');
    // Typed while the prompt waits; RETURN types a character as well.
    pc98::machine().schedule_type(100 * kMilli, 'y');
    EXPECT_EQ(run({{300 * kMilli, pc98::key::return_, true}}), gloobix::kQuitAnswerQuit);
    EXPECT_EQ(pc98::machine().keyboard.buffered(), 0u);
}

}  // namespace
