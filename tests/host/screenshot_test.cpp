/*
 * Checks that the shown page survives being captured, written as a PNG and read back. The first
 * test draws through the game's own routines, then compares the decoded picture with video memory
 * and the decoded palette with the table it set. The second checks that unusable paths are
 * reported. Reading and writing both return a reason as text, empty on success.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/media/png.h"
#include "machine/machine.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "tests/support/fresh_machine.h"

namespace {

std::string temp_file(const char* name) { return ::testing::TempDir() + "gloobix_" + name; }

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        testing_support::choose_16_colours();
    }
};

// Every colour in the picture and a palette with a different value in every
// intensity: a PNG that loses or reorders either shows.
TEST_F(ScreenshotTest, APngDecodesBackToTheShownIndicesAndPalette) {
    // 5 shares no factor with 16, so the third value also takes all sixteen intensities once:
    // entry 5 gets 5, 10 and 9.
    gloobix::PaletteTable table{};
    for (int e = 0; e < 16; ++e) {
        table.entries[e] = {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(15 - e),
                            static_cast<std::uint8_t>((e * 5) % 16)};
    }
    gloobix::set_palette(table);
    // x / 7 runs from 0 to 91, so each drawn row holds all sixteen colours; x = 14, y = 3 gives
    // colour 5.
    for (int y = 0; y < 400; y += 3) {
        for (int x = 0; x < 640; x += 7) {
            gloobix::put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                               static_cast<gloobix::ColourIndex>((x / 7 + y) % 16));
        }
    }
    // Corners catch a lost last row or column: the loop's steps never reach x = 639.
    gloobix::put_pixel(639, 399, 13);
    gloobix::put_pixel(0, 399, 14);
    gloobix::put_pixel(639, 0, 15);
    // Drawing on the hidden page does not reach the picture.
    auto& gv = pc98::machine().gvram;
    // Only the drawing page changes here, not the shown one. Page 0 is selected again before the
    // capture.
    gv.select_drawing_page(1);
    gloobix::clear_planes(15);
    gv.select_drawing_page(0);

    const host::media::IndexedImage shot = host::media::ShownPage::capture(pc98::machine()).indexed();
    const std::string path = temp_file("shot.png");
    ASSERT_EQ(host::media::write_png(path, shot), "");
    host::media::IndexedImage back;
    ASSERT_EQ(host::media::read_png(path, back), "");

    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 400);
    // Must hold before the loop below may index the pixels.
    ASSERT_EQ(back.pixels.size(), 640u * 400u);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(back.pixels[static_cast<std::size_t>(y * 640 + x)], gv.pixel(0, x, y)) << x << "," << y;
        }
    }
    for (int e = 0; e < 16; ++e) {
        const auto& t = table.entries[e];
        // 17 spreads the 4-bit intensities over a full byte: 10 becomes 170 and 15 becomes 255.
        // The decoded order is red, green, blue.
        const std::array<std::uint8_t, 3> want = {static_cast<std::uint8_t>(17 * t.red),
                                                  static_cast<std::uint8_t>(17 * t.green),
                                                  static_cast<std::uint8_t>(17 * t.blue)};
        EXPECT_EQ(back.rgb[e], want) << "entry " << e;
    }
}

TEST_F(ScreenshotTest, PathsThatCannotBeUsedGiveAReason) {
    host::media::IndexedImage image = host::media::ShownPage::capture(pc98::machine()).indexed();
    // The folders in this path do not exist, and the writer must report that rather than pass in
    // silence.
    EXPECT_NE(host::media::write_png(temp_file("no_such_dir/x/shot.png"), image), "");
    EXPECT_NE(host::media::read_png(temp_file("never_written.png"), image), "");
}

}  // namespace
