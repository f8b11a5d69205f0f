#include "src/gfx/patterns.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/machine.h"
#include "src/gfx/planes.h"
#include "tests/support/fresh_machine.h"

namespace {

using gloobix::PlanePattern;
using Draw = void (*)(std::int16_t, std::int16_t, const PlanePattern&);

struct Member {
    const char* name;
    Draw draw;
    int unit_pixels;
    bool by_pixel_row;
};

const Member kMembers[] = {
    {"put_pattern8", gloobix::put_pattern8, 8, false},    {"put_pattern8_px", gloobix::put_pattern8_px, 8, true},
    {"put_pattern16", gloobix::put_pattern16, 16, false}, {"put_pattern16_px", gloobix::put_pattern16_px, 16, true},
    {"put_pattern32", gloobix::put_pattern32, 32, false}, {"put_pattern32_px", gloobix::put_pattern32_px, 32, true},
};

// A record whose pixel (x, y) has colour (x + 3y) mod 16: every colour,
// colour 0 included, and no two neighbours alike.
PlanePattern make_record(int width, int height) {
    PlanePattern p{};
    p.width = static_cast<std::uint8_t>(width);
    p.height = static_cast<std::uint8_t>(height);
    const int bytes_per_row = width / 8;
    const int plane_size = bytes_per_row * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int colour = (x + 3 * y) % 16;
            for (int i = 0; i < 4; ++i) {
                if ((colour >> i) & 1)
                    p.data[i * plane_size + y * bytes_per_row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return p;
}

int record_colour(int x, int y) { return (x + 3 * y) % 16; }

// The whole page is the backdrop colour except where the record's pixels
// fall on the screen.
void expect_screen(int col, int top, int width, int height, int backdrop) {
    const auto& gv = pc98::machine().gvram;
    int wrong = 0;
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        for (int x = 0; x < pc98::kScreenWidth; ++x) {
            const int rx = x - 8 * col, ry = y - top;
            const bool inside = rx >= 0 && rx < width && ry >= 0 && ry < height;
            const int want = inside ? record_colour(rx, ry) : backdrop;
            if (gv.pixel(0, x, y) != want && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(gv.pixel(0, x, y)) << ", want " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

class PatternsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        gloobix::clear_planes(15);
    }
};

// Every member draws a 32-pixel-wide record the same way, byte for byte.
TEST_F(PatternsTest, AtTheLastCellARecordFillsExactlyTheBottomRightCorner) {
    const PlanePattern record = make_record(32, 8);
    for (const Member& mb : kMembers) {
        SCOPED_TRACE(mb.name);
        gloobix::clear_planes(15);
        mb.draw(76, mb.by_pixel_row ? 392 : 49, record);
        expect_screen(76, 392, 32, 8, 15);
    }
}

TEST_F(PatternsTest, PixelRowMembersPlaceAtAnyRowAndCellRowMembersAtEightTimesTheRow) {
    const PlanePattern record = make_record(16, 12);
    for (const Member& mb : kMembers) {
        if (mb.unit_pixels > 16) continue;
        SCOPED_TRACE(mb.name);
        gloobix::clear_planes(15);
        mb.draw(3, 13, record);
        expect_screen(3, mb.by_pixel_row ? 13 : 104, 16, 12, 15);
    }
}

TEST_F(PatternsTest, RecordsTheMemberCannotDrawLeaveTheScreenAlone) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{8, 8}, {16, 4}, {24, 2}, {32, 0}, {0, 8}};
    for (const Member& mb : kMembers) {
        for (const Case& c : cases) {
            // Records narrower than the unit, and empty ones, draw nothing.
            if (c.width >= mb.unit_pixels && c.height > 0) continue;
            SCOPED_TRACE(::testing::Message() << mb.name << " " << c.width << "x" << c.height);
            mb.draw(10, 10, make_record(c.width, c.height));
            expect_screen(0, 0, 0, 0, 15);
        }
    }
}

// Rectangles that stick out are cut at the screen's edge: nothing wraps into
// the next row, and what is on the screen is in its right place.
TEST_F(PatternsTest, RectanglesOffTheEdgeAreClippedNotWrapped) {
    const PlanePattern record = make_record(32, 8);
    struct Case {
        int col, y;
    };
    const Case cases[] = {{78, 0}, {77, 100}, {-2, 50}, {-4, 50}, {40, 396}, {40, -5}, {79, 399}, {-3, -7}};
    for (const Member& mb : kMembers) {
        if (!mb.by_pixel_row) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << mb.name << " at " << c.col << "," << c.y);
            gloobix::clear_planes(15);
            mb.draw(static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.y), record);
            expect_screen(c.col, c.y, 32, 8, 15);
        }
    }
    gloobix::clear_planes(15);
    gloobix::put_pattern32(76, 50, record);
    expect_screen(0, 0, 0, 0, 15);
}

// A header that announces more than the record holds stops at the record's
// end instead of copying whatever memory follows it.
TEST_F(PatternsTest, AnOversizedHeaderReadsNoFurtherThanTheRecord) {
    struct {
        PlanePattern record;
        std::uint8_t after[256];
    } guarded;
    std::memset(&guarded, 0xFF, sizeof guarded);
    guarded.record.width = 0xF8;
    guarded.record.height = 0xFF;
    std::memset(guarded.record.data, 0x00, sizeof guarded.record.data);
    gloobix::clear_planes(0);
    gloobix::put_pattern8(0, 0, guarded.record);
    for (int i = 0; i < 4; ++i) {
        const auto& plane = pc98::machine().gvram.plane(0, i);
        for (int off = 0; off < pc98::kPlaneBytes; ++off)
            ASSERT_EQ(plane[off], 0) << "plane " << i << " offset " << off;
    }
}

}  // namespace
