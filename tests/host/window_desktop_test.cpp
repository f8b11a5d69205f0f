// The window as a person meets it on a desktop, driven from outside: the
// host's overlay and pause, which must leave every output of the run as it
// would be without them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/media/png.h"
#include "tests/support/desktop.h"

namespace {

using testing_support::Desktop;
using testing_support::GameDir;
using testing_support::RgbImage;

void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// White pixels (the overlay's ink; the game draws none) in the top left
// quarter of the window's inside.
int white_in_corner(const RgbImage& screen, const host::media::Rect& inside) {
    int n = 0;
    for (int y = inside.y; y < inside.y + inside.h / 3 && y < screen.height; ++y) {
        for (int x = inside.x; x < inside.x + inside.w / 2 && x < screen.width; ++x) {
            const std::uint8_t* p = screen.at(x, y);
            n += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    }
    return n;
}

std::string screenshot_in(const GameDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) {
        const std::string name = e.path().filename().string();
        if (name.rfind("gloobix-", 0) == 0) return name;
    }
    return "";
}

TEST(WindowOverlay, TheKeysShowOverThePictureAndInNoOutput) {
    Desktop desktop("1366x768", false);
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const auto run = desktop.start_game(dir, {"--seed=4711", "--until=6000", "--gif=window.gif",
                                              "--shot=4000:window.png", "--cpu=2"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    EXPECT_EQ(desktop.window_name(id), "Gloobix - computer: 2 normal") << "the computer's seat by the title";
    wait_ms(2500);  // the aiming screen
    const host::media::Rect inside = desktop.inside(id);
    RgbImage before, after;
    ASSERT_TRUE(desktop.grab(before));
    desktop.keys(id, "F1");
    wait_ms(300);
    ASSERT_TRUE(desktop.grab(after));
    desktop.keys(id, "F12");
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    EXPECT_GT(white_in_corner(after, inside), white_in_corner(before, inside) + 300) << "F1 shows the keys";

    const auto headless = testing_support::run_game_in(
        dir, {"--headless", "--seed=4711", "--until=6000", "--gif=headless.gif", "--shot=4000:headless.png"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_EQ(dir.read("window.gif"), dir.read("headless.gif")) << "the GIF is the machine's alone";
    EXPECT_EQ(dir.read("window.png"), dir.read("headless.png")) << "--shot is the machine's alone";
    const std::string f12 = screenshot_in(dir);
    ASSERT_NE(f12, "") << dir.read("stderr.txt");
    host::media::IndexedImage saved, shot;
    ASSERT_EQ(host::media::read_png(dir.path(f12), saved), "");
    ASSERT_EQ(host::media::read_png(dir.path("headless.png"), shot), "");
    // Only the pulse of the selected drop's palette entry moves on between the two moments.
    EXPECT_EQ(saved.pixels, shot.pixels) << "F12 saves the picture without the keys over it";
}

// A pause of two seconds: the picture stands still while it lasts, and the
// run's recording, sound and shots are those of a run without it.
TEST(WindowPause, ThePauseKeyStopsTheClockAndChangesNoOutput) {
    Desktop desktop("1366x768", false);
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    dir.write("keys.txt", "seed 4711\n3500 down kp4\n3800 up kp4\n4500 down kp5\n4600 up kp5\n");
    const auto run = desktop.start_game(dir, {"--input=keys.txt", "--record=window.keys", "--until=7000",
                                              "--wav=window.wav", "--shot=6000:window.png"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    wait_ms(2500);  // the aiming screen, its selected drop pulsing
    RgbImage running1, running2, paused1, paused2;
    ASSERT_TRUE(desktop.grab(running1));
    wait_ms(300);
    ASSERT_TRUE(desktop.grab(running2));
    desktop.keys(id, "Pause");
    wait_ms(500);
    ASSERT_TRUE(desktop.grab(paused1));
    wait_ms(1000);
    ASSERT_TRUE(desktop.grab(paused2));
    wait_ms(500);
    desktop.keys(id, "Pause");
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    EXPECT_NE(running1.rgb, running2.rgb) << "the pulse moves while the clock runs";
    EXPECT_EQ(paused1.rgb, paused2.rgb) << "nothing moves while paused";
    EXPECT_NE(paused1.rgb, running2.rgb) << "the pause is said over the picture";

    const auto headless =
        testing_support::run_game_in(dir, {"--headless", "--input=keys.txt", "--record=headless.keys", "--until=7000",
                                           "--wav=headless.wav", "--shot=6000:headless.png"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_EQ(dir.read("window.keys"), dir.read("headless.keys"));
    EXPECT_EQ(dir.read("window.wav"), dir.read("headless.wav"));
    EXPECT_EQ(dir.read("window.png"), dir.read("headless.png"));
}

}  // namespace
