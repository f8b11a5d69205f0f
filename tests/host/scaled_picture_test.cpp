// The picture scaled to any output: as large as its shape allows, sharp
// (each machine pixel keeps its own colour at its centre), and drawn again
// only where something changed.
#include "host/media/scaled_picture.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/fresh_machine.h"

namespace {

using host::media::Rect;
using host::media::ScaledPicture;
using host::media::Xrgb;

void set_entry(pc98::Machine& m, int i, std::uint8_t g, std::uint8_t r, std::uint8_t b) {
    m.palette.write_index(static_cast<std::uint8_t>(i));
    m.palette.write_green(g, 0);
    m.palette.write_red(r, 0);
    m.palette.write_blue(b, 0);
}

// Random pixels in sixteen random colours: every neighbour may differ.
void random_screen(pc98::Machine& m, unsigned seed) {
    m.display.graphics_shown = true;
    std::mt19937 rng(seed);
    for (int p = 0; p < pc98::kPlanes; ++p) {
        for (auto& b : m.gvram.plane(0, p)) b = static_cast<std::uint8_t>(rng());
    }
    for (int i = 0; i < 16; ++i) {
        set_entry(m, i, static_cast<std::uint8_t>(rng() % 16), static_cast<std::uint8_t>(rng() % 16),
                  static_cast<std::uint8_t>(rng() % 16));
    }
}

Xrgb lit(const pc98::Machine& m, int x, int y) {
    return host::media::palette_xrgb(m.palette.entries())[m.gvram.pixel(m.gvram.display_page(), x, y)];
}

// The output pixel that holds the centre of machine pixel (x, y).
Xrgb at_centre(const ScaledPicture& s, int x, int y) {
    const Rect& r = s.picture();
    const int ox = r.x + static_cast<int>((2L * x + 1) * r.w / (2 * 640));
    const int oy = r.y + static_cast<int>((2L * y + 1) * r.h / (2 * 400));
    return s.pixels()[static_cast<std::size_t>(oy) * s.width() + ox];
}

TEST(ScaledPicture, FillsTheOutputAsItsShapeAllowsAndKeepsEveryPixelsColourAtItsCentre) {
    const struct {
        int w, h;
        bool four_by_three, whole;
        Rect want;
    } table[] = {
        {640, 400, false, false, {0, 0, 640, 400}},
        {1280, 800, false, false, {0, 0, 1280, 800}},
        {1366, 768, false, false, {68, 0, 1229, 768}},  // full screen on a laptop: 1.92x
        {1366, 768, true, false, {171, 0, 1024, 768}},
        {1920, 1080, false, false, {96, 0, 1728, 1080}},
        {1920, 1080, true, false, {240, 0, 1440, 1080}},
        {1000, 700, false, false, {0, 37, 1000, 625}},   // a window made wider than tall
        {1366, 768, false, true, {363, 184, 640, 400}},  // 2x does not fit the height
        {1920, 1080, false, true, {320, 140, 1280, 800}},
        {1920, 1080, true, true, {320, 60, 1280, 960}},
    };
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    random_screen(m, 7);
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + (row.four_by_three ? " 4:3" : "") +
                     (row.whole ? " whole" : ""));
        const Rect r = host::media::fit_picture(row.w, row.h, row.four_by_three, row.whole);
        EXPECT_EQ(r, row.want);
        ScaledPicture s;
        s.set_output(row.w, row.h, r);
        const auto& spans = s.update(m);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0], (Rect{0, 0, row.w, row.h}));
        int wrong = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (at_centre(s, x, y) != lit(m, x, y) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Outside the picture the output is black.
        for (int y = 0; y < row.h; y += 7) {
            for (int x : {0, row.w - 1}) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                if (!inside) {
                    EXPECT_EQ(s.pixels()[static_cast<std::size_t>(y) * row.w + x], 0xFF000000u);
                }
            }
        }
    }
}

// At a whole factor the scaling is nearest-pixel: every output pixel.
TEST(ScaledPicture, AtAWholeFactorEveryOutputPixelIsItsMachinePixel) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    random_screen(m, 11);
    ScaledPicture s;
    s.set_output(1920, 1200, Rect{0, 0, 1920, 1200});
    s.update(m);
    int wrong = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1920; ++x) {
            if (s.pixels()[static_cast<std::size_t>(y) * 1920 + x] != lit(m, x / 3, y / 3)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A changed byte and a changed palette entry redraw only the rows they
// touch, and the result is the picture drawn from scratch.
TEST(ScaledPicture, OnlyTheRowsThatChangedAreDrawnAgainAndTheResultIsTheWholePicture) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    m.display.graphics_shown = true;
    // Colour 0 everywhere but a few pixels of colour 11 on rows 100 and 300.
    set_entry(m, 11, 15, 15, 0);
    set_entry(m, 5, 3, 3, 3);
    for (int p : {0, 1, 3}) {
        m.gvram.plane(0, p)[100 * 80 + 10] = 0x80;
        m.gvram.plane(0, p)[300 * 80 + 20] = 0x01;
    }
    const Rect r = host::media::fit_picture(1366, 768, false, false);
    ScaledPicture s;
    s.set_output(1366, 768, r);
    s.update(m);
    EXPECT_TRUE(s.update(m).empty()) << "nothing changed";

    set_entry(m, 11, 1, 2, 3);  // the pulse: only rows holding colour 11
    std::vector<Rect> spans = s.update(m);
    ASSERT_EQ(spans.size(), 2u);
    for (const Rect& span : spans) {
        EXPECT_LE(span.h, 4);
        const int machine_row = (span.y - r.y) * 400 / r.h;
        EXPECT_TRUE(std::abs(machine_row - 100) <= 1 || std::abs(machine_row - 300) <= 1) << span.y;
        // Across, only the columns of the one pixel of colour 11 in the row (x 80 and 167).
        const int x = std::abs(machine_row - 100) <= 1 ? 80 : 167;
        const int centre = r.x + static_cast<int>((2L * x + 1) * r.w / (2 * 640));
        EXPECT_LE(span.w, 4);
        EXPECT_TRUE(centre >= span.x && centre < span.x + span.w) << span.x;
    }
    set_entry(m, 5, 9, 9, 9);  // a colour no pixel has
    EXPECT_TRUE(s.update(m).empty());

    m.gvram.plane(0, 2)[200 * 80 + 40] = 0xFF;  // colour 4 written on row 200
    spans = s.update(m);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_LE(spans[0].h, 4);

    ScaledPicture fresh;
    fresh.set_output(1366, 768, r);
    fresh.update(m);
    EXPECT_TRUE(s.pixels() == fresh.pixels());

    m.display.graphics_shown = false;  // the graphics switched off: black
    s.update(m);
    EXPECT_TRUE(std::all_of(s.pixels().begin(), s.pixels().end(), [](Xrgb p) { return p == 0xFF000000u; }));
}

// Changes drawn a few rows at a time, at outputs larger, smaller and
// stretched: rows side by side, far apart, at the edges, and a palette entry
// on random rows; after each the output is what a fresh picture draws.
TEST(ScaledPicture, RowsDrawnAgainMakeThePictureAFreshOneDraws) {
    for (const Rect out : {Rect{0, 0, 1366, 768}, Rect{0, 0, 1280, 800}, Rect{0, 0, 500, 300}, Rect{0, 0, 1000, 900}}) {
        SCOPED_TRACE(std::to_string(out.w) + "x" + std::to_string(out.h));
        testing_support::fresh_machine();
        pc98::Machine& m = pc98::machine();
        random_screen(m, 7);
        const Rect r = host::media::fit_picture(out.w, out.h, out.h == 900, false);
        ScaledPicture s;
        s.set_output(out.w, out.h, r);
        s.update(m);
        std::mt19937 rng(11);
        for (const std::vector<int>& rows : {std::vector<int>{199, 200, 201}, {0, 399}, {10, 12, 300}, {}}) {
            for (int y : rows) m.gvram.plane(0, 1)[static_cast<std::size_t>(y) * 80 + rng() % 80] ^= 0x5A;
            if (rows.empty()) set_entry(m, 6, 1, 2, 3);
            EXPECT_FALSE(s.update(m).empty());
            ScaledPicture fresh;
            fresh.set_output(out.w, out.h, r);
            fresh.update(m);
            EXPECT_TRUE(s.pixels() == fresh.pixels()) << rows.size() << " rows";
        }
    }
}

// Within a changed row only the columns from its first to its last changed
// pixel are drawn and sent, at the edges and in the middle, at whole and
// mixed factors; what stays is the picture a fresh one draws.
TEST(ScaledPicture, OnlyTheChangedColumnsOfARowAreDrawnAgain) {
    struct Pixel {
        int x, y;
    };
    const std::vector<std::vector<Pixel>> changes = {
        {{0, 50}}, {{639, 399}}, {{320, 0}}, {{0, 200}, {639, 200}}, {{10, 100}, {600, 101}},
    };
    for (const Rect out : {Rect{0, 0, 1280, 800}, Rect{0, 0, 1366, 768}, Rect{0, 0, 500, 300}}) {
        SCOPED_TRACE(std::to_string(out.w) + "x" + std::to_string(out.h));
        testing_support::fresh_machine();
        pc98::Machine& m = pc98::machine();
        random_screen(m, 5);
        const Rect r = host::media::fit_picture(out.w, out.h, false, false);
        ScaledPicture s;
        s.set_output(out.w, out.h, r);
        s.update(m);
        for (const std::vector<Pixel>& pixels : changes) {
            int least = 639, most = 0;
            for (const Pixel& p : pixels) {
                m.gvram.plane(0, 3)[static_cast<std::size_t>(p.y) * 80 + p.x / 8] ^=
                    static_cast<std::uint8_t>(0x80 >> (p.x % 8));
                least = std::min(least, p.x);
                most = std::max(most, p.x);
            }
            const std::vector<Rect> spans = s.update(m);
            ASSERT_EQ(spans.size(), 1u) << pixels.size() << " pixels from " << least;
            // From the output pixel before the first changed one's to the one after the last's.
            const int from = r.x + static_cast<int>(static_cast<long>(least) * r.w / 640) - 1;
            const int to = r.x + static_cast<int>(static_cast<long>(most + 1) * r.w / 640) + 1;
            EXPECT_GE(spans[0].x, std::max(r.x, from));
            EXPECT_LE(spans[0].x + spans[0].w, std::min(r.x + r.w, to));
            for (const Pixel& p : pixels) {
                const Rect& span = spans[0];
                const int ox = r.x + static_cast<int>((2L * p.x + 1) * r.w / (2 * 640));
                EXPECT_TRUE(ox >= span.x && ox < span.x + span.w) << p.x;
            }
            ScaledPicture fresh;
            fresh.set_output(out.w, out.h, r);
            fresh.update(m);
            EXPECT_TRUE(s.pixels() == fresh.pixels()) << pixels.size() << " pixels from " << least;
        }
    }
}

// An output set again at the same size keeps its buffer: where the last
// picture stood and is now border is black, and the new picture is whole.
TEST(ScaledPicture, AnOutputSetAgainAtTheSameSizeKeepsNothingOfTheLastPicture) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    random_screen(m, 3);
    ScaledPicture s;
    s.set_output(1920, 1080, host::media::fit_picture(1920, 1080, false, false));
    s.update(m);
    const Rect r = host::media::fit_picture(1920, 1080, true, true);  // narrower: 1280 wide
    s.set_output(1920, 1080, r);
    s.update(m);
    ScaledPicture fresh;
    fresh.set_output(1920, 1080, r);
    fresh.update(m);
    EXPECT_TRUE(s.pixels() == fresh.pixels());
    EXPECT_EQ(s.pixels()[0], 0xFF000000u);
    EXPECT_EQ(s.pixels()[static_cast<std::size_t>(540) * 1920 + 100], 0xFF000000u);
}

}  // namespace
