// The players' view of the screen: what it reads off the rows that changed
// answers as a fresh look at the whole picture does.
#include "bot/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/fresh_machine.h"

namespace {

using bot::Point;
using bot::Screen;
using bot::View;

void paint(int x, int y, int c) {
    auto& g = pc98::machine().gvram;
    const int off = y * pc98::kBytesPerRow + x / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int i = 0; i < pc98::kPlanes; ++i) {
        auto& b = g.plane(0, i)[static_cast<std::size_t>(off)];
        b = static_cast<std::uint8_t>(((c >> i) & 1) ? (b | bit) : (b & ~bit));
    }
}

// The boxes the players search: the field, the marker's reach, the whole
// screen, and narrow ones on either side of the reach's right edge.
struct Box {
    int left, top, right, bottom;
};
constexpr Box kBoxes[] = {{bot::kFieldLeft, bot::kFieldTop, bot::kFieldRight, bot::kFieldBottom},
                          {0, 0, bot::kMarkerRight, bot::kMarkerBottom},
                          {0, 0, 639, 399},
                          {496, 0, 503, 399},
                          {504, 0, 511, 399},
                          {500, 10, 600, 20},
                          {0, 13, 639, 18}};

bool same_field(const bot::Field& a, const bot::Field& b) {
    for (int y = 0; y < pc98::kScreenHeight; ++y)
        if (!std::equal(a.row(y), a.row(y) + pc98::kScreenWidth, b.row(y))) return false;
    return true;
}

void expect_reads_as(const View& v, const Screen& s) {
    for (int c = 0; c < 16; ++c) {
        for (const Box& b : kBoxes) {
            SCOPED_TRACE(testing::Message() << "colour " << c << " box " << b.left << "," << b.top);
            EXPECT_EQ(v.first(c, b.left, b.top, b.right, b.bottom), s.first(c, b.left, b.top, b.right, b.bottom));
            EXPECT_EQ(v.find(c, b.left, b.top, b.right, b.bottom), s.find(c, b.left, b.top, b.right, b.bottom));
        }
    }
}

TEST(CpuView, ReadsTheChangedRowsAsAFreshLookReadsThePicture) {
    testing_support::fresh_machine();
    std::mt19937 gen(7);
    View v;
    // Dots of every colour, many at the ends of words and of the reach;
    // then some painted over with colour 0 again.
    const int xs[] = {0, 7, 8, 63, 64, 447, 448, 495, 496, 503, 504, 511, 512, 575, 576, 639};
    // Dots on either side of a band's edges and of the box from row 13 to 18.
    for (const auto& [x, y, c] : {std::array{100, 15, 3}, {200, 16, 4}, {300, 19, 6}, {400, 12, 5}, {50, 8, 3}})
        paint(x, y, c);
    for (int round = 0; round < 6; ++round) {
        for (int n = 0; n < 40; ++n) {
            const int x = round % 2 ? std::uniform_int_distribution<int>(0, 639)(gen)
                                    : xs[std::uniform_int_distribution<std::size_t>(0, std::size(xs) - 1)(gen)];
            const int y = std::uniform_int_distribution<int>(0, 399)(gen);
            const int c = round == 5 ? 0 : std::uniform_int_distribution<int>(0, 15)(gen);
            paint(x, y, c);
        }
        v.look(pc98::machine());
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Screen now = Screen::capture(pc98::machine());
        expect_reads_as(v, now);
        for (int b = 0; b < pc98::kBands; ++b) {
            std::uint64_t latest = 0;
            for (int y = b * pc98::kRowsPerBand; y < (b + 1) * pc98::kRowsPerBand; ++y)
                latest = std::max(latest, v.row_version(y));
            EXPECT_EQ(v.band_version(b), latest) << "band " << b;
        }
        // The field only every other round, so that it catches up over two.
        if (round % 2) {
            EXPECT_TRUE(same_field(v.field(), bot::Field(now)));
        }
    }
    // A picture given by hand replaces the whole field.
    Screen by_hand;
    by_hand.set(100, 100, 9);
    v.show(by_hand);
    EXPECT_TRUE(same_field(v.field(), bot::Field(by_hand)));
    expect_reads_as(v, by_hand);
}

TEST(CpuView, ReadsTheTurnMarkerAsItsPixelsShowIt) {
    testing_support::fresh_machine();
    std::mt19937 gen(11);
    for (int k = 1; k <= 4; ++k) {
        const int top = (3 * (k - 1) + 16) * 8;
        for (int n = 0; n < 20; ++n) {
            const int c = n % 3 ? bot::colour::turn : std::uniform_int_distribution<int>(0, 15)(gen);
            paint(65 * 8 + std::uniform_int_distribution<int>(0, 7)(gen),
                  top + std::uniform_int_distribution<int>(0, 7)(gen), c);
        }
    }
    const Screen s = Screen::capture(pc98::machine());
    for (int k = 1; k <= 4; ++k) {
        bot::MarkerShape by_pixel{};
        const int top = (3 * (k - 1) + 16) * 8;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (s.at(65 * 8 + b, top + r) == bot::colour::turn)
                    by_pixel[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x80 >> b);
        EXPECT_EQ(bot::turn_marker_shape(s, k), by_pixel) << "player " << k;
    }
}

}  // namespace
