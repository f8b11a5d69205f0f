/*
 * Checks drawing into the four bit planes of the 640 by 400 screen, and opening and closing
 * graphics mode, by reading the simulated machine's memory and registers afterwards. A pixel's
 * colour is spread over the planes, bit i of the colour in plane i, and one byte holds eight
 * pixels with the leftmost in the top bit. Tests first fill the memory with a known pattern or
 * colour, then draw, then compare, so that both a missing write and a stray one show. Order in
 * time is judged from the machine's clock and its log of palette writes.
 */
#include "src/gfx/planes.h"

#include <gtest/gtest.h>

#include <array>

#include "machine/machine.h"
#include "src/gfx/palette.h"
#include "tests/support/fresh_machine.h"

namespace {

using gloobix::ColourIndex;

pc98::Machine& m() { return pc98::machine(); }

// Snapshot of both pages, to show that an operation changed nothing.
using Screen = std::array<std::array<pc98::GraphicsMemory::Plane, 4>, 2>;
// The planes are copied by value, so later drawing does not alter a snapshot and two of them can
// be compared as a whole.
Screen snapshot() {
    Screen s;
    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 4; ++i) s[page][i] = m().gvram.plane(page, i);
    }
    return s;
}

// Fills both pages with a byte pattern that differs per plane and offset.
void scribble_both_pages() {
    // The sum is cut to a byte: offset 40 of plane 1 on page 1 gives 280 + 31 + 1 = 312, stored as
    // 56.
    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 4; ++i) {
            auto& p = m().gvram.plane(page, i);
            for (int off = 0; off < pc98::kPlaneBytes; ++off)
                p[off] = static_cast<std::uint8_t>(off * 7 + i * 31 + page);
        }
    }
}

class PlanesTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::fresh_machine(); }
};

TEST_F(PlanesTest, OpenClearsBothPagesShowsPageZeroAndLoadsStartupPalette) {
    scribble_both_pages();
    // Both selections start on page 1, so finding them at 0 later proves that opening set them.
    m().gvram.select_display_page(1);
    m().gvram.select_drawing_page(1);

    gloobix::graphics_open();

    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 4; ++i) {
            const auto& p = m().gvram.plane(page, i);
            for (int off = 0; off < pc98::kPlaneBytes; ++off) {
                ASSERT_EQ(p[off], 0) << "page " << page << " plane " << i << " offset " << off;
            }
        }
    }
    EXPECT_EQ(m().gvram.display_page(), 0);
    EXPECT_EQ(m().gvram.drawing_page(), 0);
    // A charger left on would change what ordinary writes put into the planes, so later drawing
    // depends on its being off.
    EXPECT_FALSE(m().gvram.charger_on());
    EXPECT_EQ(m().palette.border(), 0x00);
    EXPECT_EQ(m().palette.mode(), 0x01);
    EXPECT_TRUE(m().display.graphics_mode_set);
    EXPECT_EQ(m().display.graphics_mode, 0xC0);
    EXPECT_TRUE(m().display.graphics_shown);
    // The machine starts in 8-colour mode, where the palette ports are the
    // digital registers: only a palette written after choosing 16 colours
    // reaches the entries.
    EXPECT_TRUE(m().palette.analog());
    for (int e = 0; e < 16; ++e) {
        const auto& want = gloobix::startup_palette.entries[e];
        EXPECT_EQ(m().palette.entry(e), (pc98::Rgb4{want.green, want.red, want.blue})) << "entry " << e;
    }
    // These registers would hold values if the palette had been written while the machine was
    // still in 8-colour mode.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m().palette.digital(r), 0) << "digital register " << r;
}

// A busy graphics controller holds the clears back; the palette writes show
// on which side of the clears they came.
TEST_F(PlanesTest, OpenLoadsThePaletteBeforeClearingAndCloseAfter) {
    const pc98::Nanos busy_until = 5 * pc98::kMilli;
    m().palette.set_logging(true);

    m().display.set_busy_until(busy_until);
    gloobix::graphics_open();
    // 16 entries of three intensities make 48 writes. All of them fall before the controller is
    // free, yet the call returns after that moment, so the palette came first and the clears had
    // to wait.
    ASSERT_EQ(m().palette.log().size(), 48u);
    for (const auto& w : m().palette.log()) EXPECT_LT(w.at, busy_until);
    EXPECT_GE(m().clock.now(), busy_until);

    m().palette.clear_log();
    // Counted from the present time, because the clock has already passed the first busy period.
    const pc98::Nanos busy_again = m().clock.now() + 5 * pc98::kMilli;
    m().display.set_busy_until(busy_again);
    // Opening left the pages blank; without new contents the check for zeros after closing would
    // prove nothing.
    scribble_both_pages();
    gloobix::graphics_close();
    ASSERT_EQ(m().palette.log().size(), 48u);
    for (const auto& w : m().palette.log()) EXPECT_GT(w.at, busy_again);
    EXPECT_FALSE(m().display.graphics_shown);
    EXPECT_EQ(m().palette.mode(), 0x01) << "close leaves the palette mode as open set it";
    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 4; ++i) {
            const auto& p = m().gvram.plane(page, i);
            for (int off = 0; off < pc98::kPlaneBytes; ++off) ASSERT_EQ(p[off], 0);
        }
    }
    EXPECT_EQ(m().gvram.display_page(), 0);
    EXPECT_EQ(m().gvram.drawing_page(), 0);
}

TEST_F(PlanesTest, ClearPlanesFillsOnlyTheAddressedPageWithTheColour) {
    for (ColourIndex colour : {ColourIndex{0}, ColourIndex{5}, ColourIndex{10}, ColourIndex{15}}) {
        SCOPED_TRACE(static_cast<int>(colour));
        testing_support::fresh_machine();
        scribble_both_pages();
        // Drawing goes to page 1 so that page 0, still scribbled, can show any write that reached
        // the wrong page.
        m().gvram.select_drawing_page(1);
        const Screen before = snapshot();

        gloobix::clear_planes(colour);

        for (int i = 0; i < 4; ++i) {
            // Colour 5 is binary 0101, so planes 0 and 2 are filled with 0xFF and planes 1 and 3
            // with 0x00.
            const std::uint8_t want = (colour >> i) & 1 ? 0xFF : 0x00;
            for (int off = 0; off < pc98::kPlaneBytes; ++off) ASSERT_EQ(m().gvram.plane(1, i)[off], want);
            EXPECT_EQ(m().gvram.plane(0, i), before[0][i]) << "page 0 plane " << i;
        }
        EXPECT_FALSE(m().gvram.charger_on());
    }
}

TEST_F(PlanesTest, PixelRoundTripKeepsTheOtherPixelsOfTheByte) {
    struct Case {
        std::int16_t x, y;
        ColourIndex colour, expected;
    };
    // Just the low four bits of a colour count: 0x1A is stored as 0x0A, and 0xF0 as 0.
    const Case cases[] = {
        {0, 0, 1, 1},     {7, 0, 15, 15},         {8, 1, 0, 0},       {333, 200, 9, 9},
        {639, 399, 6, 6}, {320, 399, 0x1A, 0x0A}, {100, 50, 0xF0, 0},
    };
    // Every pixel of every byte a different colour, so that a write that
    // spills into a neighbour shows.
    const std::uint8_t backdrop[4] = {0x55, 0x33, 0x0F, 0xAA};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " colour " << int(c.colour));
        const auto col = static_cast<std::int16_t>(c.x / 8);
        // Read from left to right, the four backdrop bytes give the pixels colours 8, 1, 10, 3,
        // 12, 5, 14 and 7. For x = 333 the column is 41, whose byte starts at pixel 328, so the
        // sixth of them is overwritten.
        gloobix::put_plane_bytes(col, c.y, backdrop);
        ColourIndex before[8];
        for (int b = 0; b < 8; ++b) before[b] = gloobix::get_pixel(static_cast<std::int16_t>(col * 8 + b), c.y);

        gloobix::put_pixel(c.x, c.y, c.colour);

        EXPECT_EQ(gloobix::get_pixel(c.x, c.y), c.expected);
        // Read straight from the memory as well, since put_pixel and get_pixel could share the
        // same mistake and still agree.
        EXPECT_EQ(m().gvram.pixel(0, c.x, c.y), c.expected);
        for (int b = 0; b < 8; ++b) {
            if (col * 8 + b == c.x) continue;
            EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(col * 8 + b), c.y), before[b]) << "pixel " << b;
        }
    }
}

// Off the screen nothing is written, and in particular nothing wraps into
// the neighbouring row.
TEST_F(PlanesTest, PlacesOffTheScreenWriteNothingAndReadZero) {
    // With every pixel at 15, a stray write of the colours below would show, and a read of 0
    // cannot have come from the page.
    gloobix::clear_planes(15);
    const Screen before = snapshot();
    const std::uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // Column 80 of row 0 would be offset 80, which is the first byte of row 1, so a check on the
    // final offset alone would let it through.
    const struct {
        std::int16_t col, y;
    } bytes_off[] = {{-1, 0}, {80, 0}, {80, 398}, {0, -1}, {0, 400}, {79, 400}, {-32768, 0}, {0, 32767}};
    for (const auto& p : bytes_off) {
        gloobix::put_mask(p.col, p.y, 0xFF, 0);
        gloobix::put_byte_opaque(p.col, p.y, 0x0F, 3);
        gloobix::put_plane_bytes(p.col, p.y, bytes);
    }
    // In C++ -1 / 8 is 0, so x = -1 has to be refused before it is turned into a column, or it
    // would land in column 0.
    const struct {
        std::int16_t x, y;
    } pixels_off[] = {{640, 0}, {-1, 0}, {0, 400}, {0, -1}, {639, -1}, {-1, 399}, {32767, 32767}};
    for (const auto& p : pixels_off) {
        gloobix::put_pixel(p.x, p.y, 0);
        EXPECT_EQ(gloobix::get_pixel(p.x, p.y), 0) << p.x << "," << p.y;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PlanesTest, ByteWritesByMaskAndOpaque) {
    struct Case {
        const char* what;
        bool opaque;
        std::uint8_t bits;
        ColourIndex colour;
        // Pixel colours of the byte afterwards, left to right, over a byte
        // whose pixels were all colour 6.
        ColourIndex expected[8];
    };
    // 0x3C is binary 00111100: by mask, pixels 2 to 5 take the new colour and the others keep
    // their 6. An opaque write keeps nothing: 0xA5 is 10100101, so pixels 0, 2, 5 and 7 get the
    // colour and the rest become 0.
    const Case cases[] = {
        {"mask colour 0 clears the mask's pixels", false, 0xF0, 0, {0, 0, 0, 0, 6, 6, 6, 6}},
        {"mask colour 15 sets them", false, 0x81, 15, {15, 6, 6, 6, 6, 6, 6, 15}},
        {"mask colour 9 replaces all planes", false, 0x3C, 9, {6, 6, 9, 9, 9, 9, 6, 6}},
        {"opaque value 0 is colour 0 whatever the colour", true, 0x00, 13, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"opaque sets ink and clears the rest", true, 0xA5, 11, {11, 0, 11, 0, 0, 11, 0, 11}},
        {"opaque ignores colour bits above 3", true, 0xFF, 0x17, {7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The byte is refilled for each case, or pixels kept by a mask would show the previous
        // case's colours.
        gloobix::put_byte_opaque(40, 200, 0xFF, 6);
        if (c.opaque) {
            gloobix::put_byte_opaque(40, 200, c.bits, c.colour);
        } else {
            gloobix::put_mask(40, 200, c.bits, c.colour);
        }
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(320 + b), 200), c.expected[b]);
    }
}

TEST_F(PlanesTest, PlaneBytesGoToTheirPlanes) {
    // The last byte, 0x11, has two bits set, so plane 3 alone colours pixels 3 and 7 of the cell:
    // 632 + 3 = 635 and 639, both colour 8.
    const std::uint8_t bytes[4] = {0x80, 0x40, 0x20, 0x11};
    gloobix::put_plane_bytes(79, 399, bytes);
    // 399 * 80 + 79 = 31999 is the last byte on the screen, where an offset wrong by one would
    // leave the picture.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m().gvram.plane(0, i)[399 * 80 + 79], bytes[i]);
    EXPECT_EQ(gloobix::get_pixel(632, 399), 1);
    EXPECT_EQ(gloobix::get_pixel(633, 399), 2);
    EXPECT_EQ(gloobix::get_pixel(635, 399), 8);
    EXPECT_EQ(gloobix::get_pixel(639, 399), 8);
}

TEST_F(PlanesTest, RetraceWaitEndsInsideTheBlank) {
    m().clock.advance(5 * pc98::kMilli);
    ASSERT_FALSE(pc98::DisplayStatus::in_vertical_blank(m().clock.now()));
    gloobix::wait_vertical_retrace();
    EXPECT_TRUE(pc98::DisplayStatus::in_vertical_blank(m().clock.now()));
    // The division gives the number of whole frames passed: 1 means the wait ended in the very
    // next frame and did not skip a blank.
    EXPECT_EQ(m().clock.now() / pc98::kFrameTime, 1u);
}

}  // namespace
