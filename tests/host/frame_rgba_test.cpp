/*
 * Checks the conversion of the machine's graphics screen to 32-bit pixels in two steps. The first
 * test writes known palette entries and compares the lookup table built from them. The second
 * fills the graphics memory and palette with random values, converts the shown page, and compares
 * every pixel with the indexed picture of the same machine state. Both start from a fresh machine
 * because they write to the shared one.
 */
#include "host/media/frame_rgba.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/media/png.h"
#include "tests/support/fresh_machine.h"

namespace {

void set_entry(pc98::Machine& m, int i, std::uint8_t g, std::uint8_t r, std::uint8_t b) {
    // The index goes first: it picks the entry that the three colour writes then change.
    m.palette.write_index(static_cast<std::uint8_t>(i));
    m.palette.write_green(g, 0);
    m.palette.write_red(r, 0);
    m.palette.write_blue(b, 0);
}

TEST(FrameRgba, PaletteLightsEachIntensityAsSeventeenTimesItInItsOwnChannel) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    // Intensities are listed green, red, blue, but the wanted value is packed red, green, blue.
    // Entry 4 has g 10, r 1, b 6: times 17 that is AA, 11, 66, so 0xFF11AA66.
    struct Case {
        int index;
        std::uint8_t g, r, b;
        host::media::Xrgb want;
    } cases[] = {
        {0, 0, 0, 0, 0xFF000000u},  {1, 15, 0, 0, 0xFF00FF00u}, {2, 0, 15, 0, 0xFFFF0000u},
        {3, 0, 0, 15, 0xFF0000FFu}, {4, 10, 1, 6, 0xFF11AA66u}, {15, 15, 15, 15, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) set_entry(m, c.index, c.g, c.r, c.b);
    const host::media::XrgbPalette lut = host::media::palette_xrgb(m.palette.entries());
    for (const Case& c : cases) EXPECT_EQ(lut[c.index], c.want) << "entry " << c.index;
}

// Random planes on the second page, shown, with a random palette: every
// pixel must be the screenshot's colour number lit through the palette, and
// the conversion must keep to its 640 pixels of a longer output row.
TEST(FrameRgba, EveryPixelIsItsColourNumberThroughThePaletteOfTheShownPage) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    std::mt19937 gen(42);
    // Both pages get different noise, so reading the page that is not shown gives wrong pixels.
    for (int page = 0; page < pc98::kPages; ++page) {
        for (int p = 0; p < pc98::kPlanes; ++p) {
            for (auto& b : m.gvram.plane(page, p)) b = static_cast<std::uint8_t>(gen());
        }
    }
    for (int i = 0; i < 16; ++i) {
        set_entry(m, i, static_cast<std::uint8_t>(gen() & 15), static_cast<std::uint8_t>(gen() & 15),
                  static_cast<std::uint8_t>(gen() & 15));
    }
    m.gvram.select_display_page(1);
    m.display.graphics_shown = true;

    constexpr std::size_t kPitch = host::media::kFrameWidth + 3;
    // Its top byte is 12, while converted pixels have FF there, so a stray write cannot look
    // untouched.
    constexpr host::media::Xrgb kUntouched = 0x12345678u;
    std::vector<host::media::Xrgb> out(kPitch * host::media::kFrameHeight, kUntouched);
    host::media::ShownPage::capture(m).to_xrgb(out.data(), kPitch);

    const host::media::IndexedImage shot = host::media::ShownPage::capture(m).indexed();
    int wrong = 0;
    for (int y = 0; y < host::media::kFrameHeight; ++y) {
        for (int x = 0; x < host::media::kFrameWidth; ++x) {
            const auto& rgb = shot.rgb[shot.pixels[static_cast<std::size_t>(y * host::media::kFrameWidth + x)]];
            const host::media::Xrgb want =
                0xFF000000u | host::media::Xrgb{rgb[0]} << 16 | host::media::Xrgb{rgb[1]} << 8 | rgb[2];
            // The count rises only on a mismatch, and just the first four are reported one by one.
            if (out[static_cast<std::size_t>(y) * kPitch + static_cast<std::size_t>(x)] != want && ++wrong < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        for (std::size_t x = host::media::kFrameWidth; x < kPitch; ++x) {
            ASSERT_EQ(out[static_cast<std::size_t>(y) * kPitch + x], kUntouched) << "row " << y << " padding";
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
