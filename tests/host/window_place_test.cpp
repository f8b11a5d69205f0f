// Where the window opens: as large as the desktop allows with its frame,
// centred, never past an edge; a whole factor only when asked, clamped.
#include "host/media/window_place.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using host::media::Frame;
using host::media::Rect;

TEST(WindowPlace, OpensAsLargeAsFitsCentredAndOnScreen) {
    const struct {
        const char* what;
        // The desktop area left for windows, whose origin need not be zero: a second screen starts
        // at x 1920, and its window lands at 1920 + 68 = 1988.
        Rect usable;
        // Border widths, top first, taken off the usable area before fitting: {30, 2, 2, 2} leaves
        // 1362 x 736 of 1366 x 768, so the width is 736 * 1.6 = 1178 and x is 2 + (1362 - 1178) /
        // 2 = 94.
        Frame frame;
        // Fits 4:3 in place of 640:400, so a height of 768 gives a width of 1024, not 1229.
        bool four_by_three;
        // Zero asks for no whole factor; otherwise a multiple of 640 x 400, lowered until it fits
        // but not below 1, even on a 600 x 380 screen.
        int scale;
        // An earlier position and size, moved inside the edges and cut to the desktop without
        // keeping its shape: x 5000 becomes 1366 - 800 = 566.
        std::optional<Rect> remembered;
        // The picture without its frame, so y is at least the title bar's height.
        Rect want;
        int want_scale;
        // True only where the factor taken differs from the one asked.
        bool noted;
    } cases[] = {
        {"1366 x 768, no window manager", {0, 0, 1366, 768}, {}, false, 0, {}, {68, 0, 1229, 768}, 0, false},
        {"1366 x 768 with a title bar", {0, 0, 1366, 768}, {30, 2, 2, 2}, false, 0, {}, {94, 30, 1178, 736}, 0, false},
        {"a panel above the usable area",
         {0, 28, 1366, 740},
         {30, 0, 0, 0},
         false,
         0,
         {},
         {115, 58, 1136, 710},
         0,
         false},
        {"1920 x 1080", {0, 0, 1920, 1080}, {}, false, 0, {}, {96, 0, 1728, 1080}, 0, false},
        {"4:3 pixels", {0, 0, 1366, 768}, {}, true, 0, {}, {171, 0, 1024, 768}, 0, false},
        {"a second screen to the right", {1920, 0, 1366, 768}, {}, false, 0, {}, {1988, 0, 1229, 768}, 0, false},
        {"--scale=2 that fits", {0, 0, 1920, 1080}, {}, false, 2, {}, {320, 140, 1280, 800}, 2, false},
        {"--scale=2 on 1366 x 768", {0, 0, 1366, 768}, {30, 0, 0, 0}, false, 2, {}, {363, 199, 640, 400}, 1, true},
        {"--scale=5 on 1920 x 1080", {0, 0, 1920, 1080}, {}, false, 5, {}, {320, 140, 1280, 800}, 2, true},
        {"a screen smaller than 1x", {0, 0, 600, 380}, {}, false, 1, {}, {0, 0, 640, 400}, 1, false},
        {"remembered, fits",
         {0, 0, 1366, 768},
         {30, 0, 0, 0},
         false,
         0,
         Rect{10, 40, 800, 500},
         {10, 40, 800, 500},
         0,
         false},
        {"remembered off the right edge",
         {0, 0, 1366, 768},
         {},
         false,
         0,
         Rect{5000, 300, 800, 500},
         {566, 268, 800, 500},
         0,
         false},
        {"remembered under the title bar",
         {0, 0, 1366, 768},
         {30, 0, 0, 0},
         false,
         0,
         Rect{-50, 0, 800, 500},
         {0, 30, 800, 500},
         0,
         false},
        {"remembered larger than this desktop",
         {0, 0, 1366, 768},
         {},
         false,
         0,
         Rect{0, 0, 1900, 1000},
         {0, 0, 1366, 768},
         0,
         false},
    };
    for (const auto& c : cases) {
        const host::media::Placement p =
            host::media::place_window(c.usable, c.frame, c.four_by_three, c.scale, c.remembered);
        EXPECT_EQ(p.window, c.want) << c.what << ": " << p.window.x << "," << p.window.y << " " << p.window.w << "x"
                                    << p.window.h;
        EXPECT_EQ(p.scale, c.want_scale) << c.what;
        EXPECT_EQ(!p.note.empty(), c.noted) << c.what << ": " << p.note;
    }
}

TEST(WindowPlace, AClampedScaleSaysWhatWasAskedAndWhatWasTaken) {
    const auto p = host::media::place_window({0, 0, 1366, 768}, {30, 0, 0, 0}, false, 2);
    // The size named is the usable area before the frame comes off, though 800 is compared with
    // 768 - 30 = 738.
    EXPECT_EQ(p.note, "--scale=2: 1280 x 800 does not fit the desktop (1366 x 768); opened at 1");
}

}  // namespace
