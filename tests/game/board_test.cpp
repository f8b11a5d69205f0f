/*
 * Compares the match screen that draw_board paints with a picture built separately from digit
 * strings: frame and boxes first, then the texts, then wall blocks whose look is replayed from the
 * same random seed. The board bitmap, the match record, the player count and the selected font are
 * globals, so the fixture resets them before each test, and a test sets its walls and players
 * before it draws. A font whose glyph rows equal the character code lets tests read text back from
 * pixels. Tests outside the fixture check the built-in pattern records and the widths of fixed
 * texts.
 */
#include "src/board/board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "src/app/options.h"
#include "src/board/patterns.h"
#include "src/board/round.h"
#include "src/gfx/font.h"
#include "src/match/match_state.h"
#include "src/platform/clib.h"
#include "tests/support/fresh_machine.h"

namespace {

using gloobix::PlanePattern;

// The block pictures as the game's artist drew them, one colour digit a pixel.
const char* const kPlain[8] = {"88888888", "8999999a", "8999999a", "8999999a",
                               "8999999a", "8999999a", "8999999a", "8aaaaaaa"};
const char* const kInset[8] = {"88888888", "8999999a", "89aaaa9a", "89a9989a",
                               "89a9989a", "89a8889a", "8999999a", "8aaaaaaa"};
const char* const kRaised[8] = {"88888888", "8999999a", "8988889a", "89899a9a",
                                "89899a9a", "898aaa9a", "8999999a", "8aaaaaaa"};
const char* const kNoDrops[8] = {"0000000000000000", "0ccccccc0ccccccc", "0ccccccc0ccccccc", "0ccdddcc0ccdddcc",
                                 "0ccdddcc0ccdddcc", "0ccccccc0ccccccc", "0ccccccc0ccccccc", "0000000ccc000000"};

// Takes lower-case hex only: 'c' gives 12, while 'C' would give 19.
int digit(char ch) { return ch >= 'a' ? ch - 'a' + 10 : ch - '0'; }

// A pixel of a record, read as the plane layout of a pattern lays it out.
int record_pixel(const PlanePattern& p, int x, int y) {
    // Planes follow one another, each with height rows of width / 8 bytes and the leftmost pixel
    // in the top bit. In a 16 by 8 record a row is 2 bytes and a plane 16, so pixel 9 of row 3 in
    // plane 2 is bit 40h of byte 2 * 16 + 3 * 2 + 1 = 39.
    const int row_bytes = p.width / 8, plane_bytes = row_bytes * p.height;
    int colour = 0;
    // Plane n supplies bit n of the colour: a pixel set only in planes 2 and 3 reads as 12.
    for (int plane = 0; plane < 4; ++plane)
        if (p.data[plane * plane_bytes + y * row_bytes + x / 8] & (0x80 >> (x % 8))) colour |= 1 << plane;
    return colour;
}

TEST(BuiltinPatternsTest, RecordsHoldThePicturesInTableOrder) {
    struct Case {
        const PlanePattern* record;
        int width;
        std::vector<std::string> picture;  // empty: all colour 0
    };
    std::vector<std::string> frame;
    // The frame record is 32 pixels wide and shows the plain block four times side by side.
    for (const char* row : kPlain) frame.push_back(std::string(row) + row + row + row);
    const Case cases[] = {
        {&gloobix::builtin_patterns[0], 32, {}},
        {&gloobix::builtin_patterns[1], 32, frame},
        {&gloobix::builtin_patterns[2], 8, {}},
        {&gloobix::builtin_patterns[3], 8, {std::begin(kPlain), std::end(kPlain)}},
        {&gloobix::builtin_patterns[4], 8, {std::begin(kInset), std::end(kInset)}},
        {&gloobix::builtin_patterns[5], 8, {std::begin(kRaised), std::end(kRaised)}},
        {&gloobix::builtin_patterns[6], 16, {std::begin(kNoDrops), std::end(kNoDrops)}},
    };
    const PlanePattern* named[] = {&gloobix::field_tile,       &gloobix::frame_tile,       &gloobix::panel_tile,
                                   &gloobix::wall_block_plain, &gloobix::wall_block_inset, &gloobix::wall_block_raised,
                                   &gloobix::no_drops_mark};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("pattern " + std::to_string(i));
        const Case& c = cases[i];
        // This compares addresses, so a name has to refer to the table entry itself; a copy with
        // equal contents would fail.
        EXPECT_EQ(named[i], c.record);
        // A wrong size ends the test here, because record_pixel works out its byte offsets from
        // the record's own width and height.
        ASSERT_EQ(c.record->width, c.width);
        ASSERT_EQ(c.record->height, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(record_pixel(*c.record, x, y), c.picture.empty() ? 0 : digit(c.picture[y][x]))
                    << "pixel " << x << ", " << y;
        // Nothing beyond the record's own planes.
        for (int b = c.width / 8 * 8 * 4; b < gloobix::kPatternDataBytes; ++b) EXPECT_EQ(c.record->data[b], 0);
    }
}

// A font whose every glyph row is the glyph's own code, so that a cell on
// the screen tells which character was drawn there and in which colour.
gloobix::FontImage& code_font() {
    // Built on the first call and kept until the program ends, so the glyph pointer that
    // select_font takes stays valid from test to test.
    static gloobix::FontImage font = [] {
        gloobix::FontImage f{};
        // Bytes 0 and 1 are the glyph width and height; the glyphs follow at 8 bytes each, so code
        // 41h fills bytes 522 to 529.
        f.bytes[0] = 8;
        f.bytes[1] = 8;
        for (int c = 0; c < 256; ++c) std::memset(f.bytes + 2 + 8 * c, c, 8);
        return f;
    }();
    return font;
}

int screen_pixel(int x, int y) {
    // Reads the page on display, so a board drawn only to a hidden page would fail.
    const auto& g = pc98::machine().gvram;
    return g.pixel(g.display_page(), x, y);
}

// Positions count cells of 8 by 8 pixels: column 64, row 16 starts at pixel 512, 128.
struct Text {
    int col, row;
    std::string text;
    int colour;
};

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        gloobix::select_font(code_font());
        gloobix::board_bitmap = {};
        gloobix::match = {};
        // Has to follow the reset of match, which would wipe the drop counts and colours set here.
        set_players(2, {3, 3});
    }

    // The list needs at least count entries, as it is indexed unchecked. Player k gets colour k +
    // 1; records from count on keep what they held.
    void set_players(int count, std::vector<int> drops) {
        gloobix::player_count = static_cast<std::uint8_t>(count);
        for (int k = 0; k < count; ++k) {
            gloobix::match.players[k].drops_left = static_cast<std::uint8_t>(drops[static_cast<std::size_t>(k)]);
            gloobix::match.players[k].colour = static_cast<std::uint8_t>(k + 1);
        }
    }

    // Column 0 is the top bit of byte 0, so column 59 is bit 10h of byte 7. The function is static
    // because the captureless lambdas in OneRandomNumberPerWallBlock call it without a fixture
    // object.
    static void set_wall(int c, int r) {
        gloobix::board_bitmap.rows[r][c / 8] =
            static_cast<std::uint8_t>(gloobix::board_bitmap.rows[r][c / 8] | 0x80 >> (c % 8));
    }

    // The texts the match screen carries, with this test's players.
    static std::vector<Text> texts() {
        std::vector<Text> t = {
            {65, 42, "(Wobblecraft)", 7},         {64, 6, "    Gloobix    ", 7},
            {64, 8, "     Ver 1.00  ", 7},        {64, 37, gloobix::credit_rows[0], 7},
            {64, 39, gloobix::credit_rows[1], 7}, {64, 45, gloobix::credit_rows[2], 7},
            {64, 47, gloobix::credit_rows[3], 7}, {64, 14, " <Drops>       ", 7},
            {1, 45, " Power Gauge : ", 7},
        };
        for (int k = 0; k < gloobix::player_count; ++k) {
            const auto& p = gloobix::match.players[k];
            std::string line = "  Player-" + std::to_string(k + 1) + "( )  ";
            std::string count = std::to_string(p.drops_left);
            t.push_back({64, 16 + 3 * k, line, 7});
            // The label takes 11 cells from column 64, which puts the count in columns 75 and 76.
            // Counts must stay below 100: with three digits the unsigned 2 - count.size() would
            // wrap round.
            t.push_back({64, 17 + 3 * k, "      Left:" + std::string(2 - count.size(), ' ') + count + " ", 7});
            // Comes after the player line because later entries overwrite earlier ones: the blank
            // between the parentheses is character 11, hence column 64 + 11 = 75.
            t.push_back({75, 16 + 3 * k, std::string(1, '\x10'), p.colour});
        }
        return t;
    }

    // Every pixel of the screen as the layout has it. Wall blocks are told
    // by the generator seeded with `seed`, one number per block, row by row.
    static std::vector<int> expected_screen(unsigned seed) {
        std::vector<int> s(640 * 400);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int col = x / 8, row = y / 8;
                // Cells 1 to 60 by 1 to 40 are the board, shifted by one cell to leave room for
                // the frame. Rows 41 to 43 stay frame and separate the upper boxes from the lower
                // ones.
                const bool field = col >= 1 && col <= 60 && ((row >= 1 && row <= 40) || (row >= 44 && row <= 48));
                const bool panel = col >= 64 && col <= 78 && ((row >= 1 && row <= 40) || (row >= 44 && row <= 48));
                s[y * 640 + x] = field || panel ? 0 : digit(kPlain[y % 8][x % 8]);
            }
        }
        for (const Text& t : texts()) {
            for (std::size_t i = 0; i < t.text.size(); ++i) {
                const auto code = static_cast<unsigned char>(t.text[i]);
                const int col = t.col + static_cast<int>(i);
                // Texts are opaque: a clear glyph bit paints colour 0, which shows on row 42,
                // where the text replaces frame and not black.
                for (int y = 8 * t.row; y < 8 * t.row + 8; ++y)
                    for (int b = 0; b < 8; ++b) s[y * 640 + 8 * col + b] = (code & (0x80 >> b)) ? t.colour : 0;
            }
        }
        // Starting again from the seed replays the numbers draw_board took. This works only while
        // both go row by row from the left and take one number per wall block, so an empty cell
        // must be skipped before c_rand is called.
        platform::c_srand(seed);
        const char* const* blocks[3] = {kPlain, kInset, kRaised};
        for (int r = 0; r < 40; ++r) {
            for (int c = 0; c < 60; ++c) {
                if (!(gloobix::board_bitmap.rows[r][c / 8] & (0x80 >> (c % 8)))) continue;
                const char* const* block = blocks[platform::c_rand() % 3];
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) s[(8 * (r + 1) + y) * 640 + 8 * (c + 1) + x] = digit(block[y][x]);
            }
        }
        return s;
    }

    static void draw(unsigned seed) {
        platform::c_srand(seed);
        gloobix::draw_board();
    }

    static void expect_screen(const std::vector<int>& want) {
        int wrong = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int got = screen_pixel(x, y);
                // The increment runs for each mismatch, but only the first ten are reported; a
                // shifted picture could otherwise print up to 256000 failures. The total is
                // checked at the end.
                if (got != want[y * 640 + x] && ++wrong <= 10)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " (cell " << x / 8 << ", " << y / 8 << "): " << got
                                  << ", expected " << want[y * 640 + x];
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The characters drawn in one cell row, read back through the code font.
    static std::string text_at(int col, int row, int length) {
        // One pixel row per cell is enough, since the code font repeats the code in all eight. Any
        // colour but 0 counts as a set bit, so a bare frame cell reads as FFh.
        std::string out;
        for (int c = col; c < col + length; ++c) {
            int code = 0;
            for (int b = 0; b < 8; ++b)
                if (screen_pixel(8 * c + b, 8 * row) != 0) code |= 0x80 >> b;
            out += static_cast<char>(code);
        }
        return out;
    }
};

TEST_F(BoardTest, EmptyRoundWithTwoPlayers) {
    draw(1);
    expect_screen(expected_screen(1));
    // Only two player entries: the rows of players 3 and 4 stay black.
    for (int row : {22, 23, 25, 26})
        for (int x = 512; x < 632; ++x)
            for (int y = 8 * row; y < 8 * row + 8; ++y) ASSERT_EQ(screen_pixel(x, y), 0) << x << ", " << y;
}

TEST_F(BoardTest, WallsAndFourPlayers) {
    set_players(4, {16, 1, 0, 9});
    set_wall(0, 0);
    set_wall(59, 39);
    // Scatters one wall over each third row: row 3 gets column 21 and row 39 gets column 33.
    for (int r = 0; r < 40; r += 3) set_wall((r * 7) % 60, r);
    for (int c = 0; c < 60; c += 2) set_wall(c, 20);
    // The bits of the unused columns 60-63 are set in every row.
    for (auto& row : gloobix::board_bitmap.rows) row[7] = static_cast<std::uint8_t>(row[7] | 0x0F);
    draw(4711);
    expect_screen(expected_screen(4711));

    // The first and last board cells land on the playfield's corners.
    EXPECT_EQ(screen_pixel(8, 8), 8);
    // The three block pictures share their corner colours, 8 at the top left and 10 at the bottom
    // right, so these checks hold whichever block the generator chose. Cell 59, 39 starts at pixel
    // 8 * 60 = 480, 8 * 40 = 320.
    EXPECT_EQ(screen_pixel(15, 15), 10);
    EXPECT_EQ(screen_pixel(480, 320), 8);
    EXPECT_EQ(screen_pixel(487, 327), 10);
}

TEST_F(BoardTest, DropCountIsRightAligned) {
    struct Case {
        int drops;
        const char* count_cells;  // byte columns 75-76
    };
    // The cases share one screen, so going from 10 to 9 also shows that the leading blank replaces
    // the old 1.
    const Case cases[] = {{16, "16"}, {10, "10"}, {9, " 9"}, {1, " 1"}, {0, " 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drops);
        set_players(2, {3, c.drops});
        draw(1);
        EXPECT_EQ(text_at(64, 20, 14), std::string("      Left:") + c.count_cells + " ");
        // The shared constants, moved on by 3 rows for player 2, must lead to the same cells as
        // the literal row 20 above.
        EXPECT_EQ(text_at(gloobix::kCountColumn, gloobix::kCountLineRowBase + 3, 2), c.count_cells);
    }
}

TEST_F(BoardTest, TextsStandOnTheFrameBandAndInTheBoxes) {
    draw(1);
    // The maker's line sits on the frame between the two panel boxes, so the
    // frame must already be there when it is drawn; left and right of it the
    // band is frame again.
    EXPECT_EQ(text_at(65, 42, 13), "(Wobblecraft)");
    // The 13 characters fill columns 65 to 77, so 64 and 78 remain frame cells, whose top-left
    // pixel is 8.
    for (int col : {64, 78}) EXPECT_EQ(screen_pixel(8 * col, 8 * 42), 8);
    EXPECT_EQ(text_at(1, 45, 15), " Power Gauge : ");
    EXPECT_EQ(text_at(64, 16, 15), "  Player-1(\x10)  ");  // sample inside the parentheses
    EXPECT_EQ(text_at(75, 16, 1), "\x10");
    // Code 10h has a single set bit, 80h >> 3, so pixel 3 is the one that carries the player's
    // colour.
    EXPECT_EQ(screen_pixel(8 * 75 + 3, 8 * 16), 1);  // player 1's colour sample
    EXPECT_EQ(screen_pixel(8 * 75 + 3, 8 * 19), 2);
}

TEST_F(BoardTest, OneRandomNumberPerWallBlock) {
    struct Case {
        const char* what;
        void (*walls)();
        int blocks;
    };
    const Case cases[] = {
        {"no walls", [] {}, 0},
        {"one wall", [] { set_wall(59, 39); }, 1},
        {"unused columns only",
         [] {
             for (auto& row : gloobix::board_bitmap.rows) row[7] = 0x0F;
         },
         0},
        {"a row of walls",
         [] {
             for (int c = 0; c < 60; ++c) set_wall(c, 7);
         },
         60},
        {"every cell and the unused bits",
         [] {
             // The reference keeps the array type, so sizeof gives the whole row and not a
             // pointer's size.
             for (auto& row : gloobix::board_bitmap.rows) std::memset(row, 0xFF, sizeof row);
         },
         2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gloobix::board_bitmap = {};
        c.walls();
        draw(99);
        // The number after a draw tells how many the draw used up: starting again from 99 and
        // discarding c.blocks numbers must arrive at the same one. A number spent on an empty cell
        // or an unused column would shift it.
        const int next = platform::c_rand();
        platform::c_srand(99);
        for (int i = 0; i < c.blocks; ++i) platform::c_rand();
        EXPECT_EQ(platform::c_rand(), next);
    }
}

TEST(BoardTextsTest, CreditRowsAndBlankLineHaveTheirWidths) {
    // Fifteen characters span the panel box exactly, columns 64 to 78.
    for (const char* row : gloobix::credit_rows) EXPECT_EQ(std::strlen(row), 15u) << '"' << row << '"';
    EXPECT_EQ(std::string(gloobix::blank_line), std::string(40, ' '));
}

}  // namespace
