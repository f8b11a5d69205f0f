// A match played in a window on a virtual display, against the same match
// headless: what the window shows, what the recording replays, what the
// sound card and the WAV file get.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/media/png.h"
#include "host/media/scaled_picture.h"
#include "host/media/wav_writer.h"
#include "tests/support/desktop.h"
#include "tests/support/host_process.h"

namespace {

using testing_support::GameDir;
using testing_support::read_rgb_png;
using testing_support::read_xwd;
using testing_support::RgbImage;

std::vector<std::int16_t> without_zeros(const std::vector<std::int16_t>& s) {
    std::vector<std::int16_t> out;
    for (std::int16_t v : s) {
        if (v != 0) out.push_back(v);
    }
    return out;
}

// Aim a moment, fire, stop the gauge: a shot flies and chirps while shots
// of the screen are taken before and during it.
constexpr char kKeys[] =
    "seed 4711\n"
    "2000 down kp4\n"
    "2300 up kp4\n"
    "3000 down kp5\n"
    "3100 up kp5\n"
    "3700 down kp5\n"
    "3800 up kp5\n";
constexpr int kScale = 2;

// The windowed game is played once, and every check reads that one run.
void check_window_shows_the_page(const GameDir& dir);
void check_recording_replays(const GameDir& dir);
void check_sound(const GameDir& dir);

TEST(WindowRun, AWindowedMatchShowsPlaysAndSoundsAsTheSameMatchHeadless) {
    if (!testing_support::can_open_windows()) GTEST_SKIP() << "no display and no xvfb-run";
    GameDir dir;
    dir.write("keys.txt", kKeys);
    const auto windowed = testing_support::run_windowed_in(
        dir,
        {"--scale=" + std::to_string(kScale), "--input=keys.txt", "--record=recorded.txt", "--until=6000",
         "--shot=2500:w2500.png", "--window-shot=2500:window2500.png", "--shot=3900:w3900.png",
         "--window-shot=3900:window3900.png", "--wav=windowed.wav", "--volume=50"},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.path("card.raw"), "SDL_RENDER_DRIVER=software"});
    ASSERT_EQ(windowed.status, 0) << dir.read("stderr.txt");
    const auto replayed =
        testing_support::run_game_in(dir, {"--headless", "--input=recorded.txt", "--until=6000",
                                           "--shot=2500:h2500.png", "--shot=3900:h3900.png", "--wav=headless.wav"});
    ASSERT_EQ(replayed.status, 0);
    if (dir.read("h2500.png").empty()) GTEST_SKIP() << "the game of this build ends before a match is played";
    {
        SCOPED_TRACE("the window shows the page through the palette, scaled by whole pixels");
        check_window_shows_the_page(dir);
    }
    {
        SCOPED_TRACE("the recording replays headless to the same screens");
        check_recording_replays(dir);
    }
    {
        SCOPED_TRACE("the sound card and the WAV files get the same samples, the card at half volume");
        check_sound(dir);
    }
}

// The window's own outputs fail as the run's others do: said, and status 3.
TEST(WindowRun, AWindowShotThatCannotBeWrittenEndsTheRunWithTheOutputFailureStatus) {
    if (!testing_support::can_open_windows()) GTEST_SKIP() << "no display and no xvfb-run";
    GameDir dir;
    const auto r = testing_support::run_windowed_in(dir, {"--until=1000", "--window-shot=500:/dev/full"},
                                                    {"SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(dir.read("stderr.txt"), "gloobix: --window-shot: /dev/full: No space left on device\n");
}

void check_window_shows_the_page(const GameDir& dir) {
    for (const char* t : {"2500", "3900"}) {
        SCOPED_TRACE(t);
        host::media::IndexedImage shot;
        ASSERT_EQ(host::media::read_png(dir.path(std::string("h") + t + ".png"), shot), "");
        RgbImage window;
        ASSERT_TRUE(read_rgb_png(dir.path(std::string("window") + t + ".png"), window));
        ASSERT_EQ(window.width, 640 * kScale);
        ASSERT_EQ(window.height, 400 * kScale);
        int wrong = 0, lit = 0;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const auto colour = shot.pixels[static_cast<std::size_t>((y / kScale) * 640 + x / kScale)];
                const std::uint8_t* got = &window.rgb[static_cast<std::size_t>((y * window.width + x) * 3)];
                const auto& want = shot.rgb[colour];
                if (colour) ++lit;
                if ((got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) && ++wrong <= 3) {
                    ADD_FAILURE() << "window pixel " << x << "," << y << " is not colour " << int{colour};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, 1000) << "the match screen is drawn";
    }
}

void check_recording_replays(const GameDir& dir) {
    EXPECT_NE(dir.read("recorded.txt").find("seed 4711\n2000 down kp4\n2300 up kp4\n3000 down kp5\n"),
              std::string::npos);
    for (const char* t : {"2500", "3900"}) {
        host::media::IndexedImage windowed, headless;
        ASSERT_EQ(host::media::read_png(dir.path(std::string("w") + t + ".png"), windowed), "");
        ASSERT_EQ(host::media::read_png(dir.path(std::string("h") + t + ".png"), headless), "");
        EXPECT_EQ(windowed.pixels, headless.pixels) << t;
        EXPECT_EQ(windowed.rgb, headless.rgb) << t;
    }
}

// The WAV file is the synthesis from the virtual clock, the same windowed
// and headless, at full scale; the sound card gets every one of those
// samples in order at the volume asked for, with silence added or left out
// only to keep its queue short.
void check_sound(const GameDir& dir) {
    int rate = 0;
    std::vector<std::int16_t> windowed, headless;
    ASSERT_TRUE(host::media::read_wav(dir.path("windowed.wav"), rate, windowed));
    ASSERT_TRUE(host::media::read_wav(dir.path("headless.wav"), rate, headless));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(windowed.size(), 6u * 48000u);
    EXPECT_TRUE(windowed == headless);

    const std::string raw = dir.read("card.raw");
    std::vector<std::int16_t> card(raw.size() / 2);
    for (std::size_t i = 0; i < card.size(); ++i) {
        card[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                            static_cast<std::uint8_t>(raw[2 * i + 1]) << 8);
    }
    std::vector<std::int16_t> at_half = windowed;
    for (auto& v : at_half) v = static_cast<std::int16_t>(v * 50 / 100);
    const auto sound = without_zeros(at_half);
    ASSERT_GT(sound.size(), 1000u) << "the shuffle and the shot chirp";
    const auto heard = without_zeros(card);
    // The card may still have been playing the last few samples when the run ended.
    ASSERT_GE(heard.size() + 48 * 50, sound.size());
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), sound.begin()));
}

// Each machine pixel of the shot against the output pixel at its centre;
// pixels in colour `skip` (the pulse moves on between two readings) are left out.
int pixels_off(const RgbImage& img, const host::media::IndexedImage& shot, const host::media::Rect& r, int skip) {
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const auto colour = shot.pixels[static_cast<std::size_t>(y * 640 + x)];
            if (colour == skip) continue;
            const int ox = r.x + static_cast<int>((2L * x + 1) * r.w / 1280);
            const int oy = r.y + static_cast<int>((2L * y + 1) * r.h / 800);
            const std::uint8_t* got = &img.rgb[static_cast<std::size_t>((oy * img.width + ox) * 3)];
            const auto& want = shot.rgb[colour];
            if ((got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is not colour " << int{colour};
            }
        }
    }
    return wrong;
}

struct Screen {
    const char* size;
    int width, height;
    bool four_by_three;
};

class FullScreen : public testing::TestWithParam<Screen> {};

// Full screen on a display with no window manager: the picture fills the
// height as its shape allows, centred, and scaled back it is the headless
// shot, both as the window drew it and as the display shows it.
TEST_P(FullScreen, ThePictureFillsTheHeightAndScaledBackIsTheHeadlessShot) {
    const Screen& screen = GetParam();
    if (!testing_support::can_open_screens()) GTEST_SKIP() << "no xvfb-run";
    GameDir dir;
    // The display is read once the window's shot is written; the run goes on
    // long after it, so that a loaded machine still reads it while it shows.
    std::vector<std::string> args = {"--seed=4711", "--fullscreen", "--until=8000", "--window-shot=2500:window.png"};
    if (screen.four_by_three) args.push_back("--aspect=4:3");
    const auto run = testing_support::run_on_screen_in(dir, args, screen.size, "window.png",
                                                       {"SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
    ASSERT_EQ(run.status, 0) << dir.read("stderr.txt");
    const auto headless =
        testing_support::run_game_in(dir, {"--headless", "--seed=4711", "--until=2500", "--shot=2500:h.png"});
    ASSERT_EQ(headless.status, 0);
    host::media::IndexedImage shot;
    ASSERT_EQ(host::media::read_png(dir.path("h.png"), shot), "");

    const host::media::Rect r = host::media::fit_picture(screen.width, screen.height, screen.four_by_three, false);
    EXPECT_EQ(r.h, screen.height) << "the picture fills the height";
    RgbImage window;
    ASSERT_TRUE(read_rgb_png(dir.path("window.png"), window));
    ASSERT_EQ(window.width, screen.width);
    ASSERT_EQ(window.height, screen.height);
    EXPECT_EQ(pixels_off(window, shot, r, -1), 0);
    // Nothing is drawn beside the picture.
    for (int y = 0; y < screen.height; y += 5) {
        for (int x : {0, r.x - 1, r.x + r.w, screen.width - 1}) {
            const std::uint8_t* p = &window.rgb[static_cast<std::size_t>((y * window.width + x) * 3)];
            if (p[0] || p[1] || p[2]) ADD_FAILURE() << "border pixel " << x << "," << y << " is lit";
        }
    }
    RgbImage root;
    if (!read_xwd(dir.path("root.xwd"), root)) GTEST_SKIP() << "no xwd to read the display back";
    ASSERT_EQ(root.width, screen.width);
    ASSERT_EQ(root.height, screen.height);
    // The highlight pulse moves on between the two moments.
    EXPECT_EQ(pixels_off(root, shot, r, 11), 0) << "the display shows the whole picture";
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreen,
                         testing::Values(Screen{"1366x768", 1366, 768, false}, Screen{"1920x1080", 1920, 1080, false},
                                         Screen{"1366x768", 1366, 768, true}),
                         [](const testing::TestParamInfo<Screen>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) +
                                    (i.param.four_by_three ? "Stretched" : "Square");
                         });

}  // namespace
