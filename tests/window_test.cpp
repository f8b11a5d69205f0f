// A match played in a window on a virtual display, against the same match
// headless: what the window shows, what the recording replays, what the
// sound card and the WAV file get.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/media/png.h"
#include "host/media/wav_writer.h"
#include "tests/support/host_process.h"

namespace {

using testing_support::GameDir;

// Three bytes per pixel, red, green and blue, with the rows from top to bottom and no padding
// between them.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Uses libpng's simplified reader, which needs the version set before the header is read. The
// format has to be set before the size is computed, because PNG_IMAGE_SIZE depends on it. False
// means that the header or the pixels could not be read; in the second case the image already has
// its size but not valid contents.
bool read_rgb_png(const std::string& path, RgbImage& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    img.width = static_cast<int>(image.width);
    img.height = static_cast<int>(image.height);
    img.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, img.rgb.data(), 0, nullptr) != 0;
}

// Takes silence out so that two streams can be compared when one has gaps added or removed. Zero
// samples inside a sound go too, which does no harm as long as both streams are treated alike.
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

// Plays the match twice for the whole suite, not once per test, and the tests only read the files
// left behind. The headless run takes the recording of the windowed run as its input, so the order
// of the two is fixed.
class WindowRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves dir_ null, which SetUp takes as the sign to skip each test.
        if (!testing_support::can_open_windows()) return;
        dir_ = new GameDir;
        dir_->write("keys.txt", kKeys);
        // Both runs write into one directory, so the names keep them apart: "w" for the windowed
        // game's page, "window" for what the window shows, "h" for the headless page. Shots are
        // taken at 2500, between the aim and the shot, and at 3900, just after the last key is
        // released.
        windowed_ = testing_support::run_windowed_in(
            *dir_,
            {"--scale=" + std::to_string(kScale), "--input=keys.txt", "--record=recorded.txt", "--until=6000",
             "--shot=2500:w2500.png", "--window-shot=2500:window2500.png", "--shot=3900:w3900.png",
             "--window-shot=3900:window3900.png", "--wav=windowed.wav"},
            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir_->path("card.raw"), "SDL_RENDER_DRIVER=software"});
        replayed_ = testing_support::run_game_in(
            *dir_, {"--headless", "--input=recorded.txt", "--until=6000", "--shot=2500:h2500.png",
                    "--shot=3900:h3900.png", "--wav=headless.wav"});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A failed run is reported before any of its files are read. An empty h2500.png after two good
    // exits means that no match was reached, which skips the test and does not fail it.
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "no display and no xvfb-run";
        ASSERT_EQ(windowed_.status, 0) << dir_->read("stderr.txt");
        ASSERT_EQ(replayed_.status, 0);
        if (dir_->read("h2500.png").empty()) GTEST_SKIP() << "the game of this build ends before a match is played";
    }

    static GameDir* dir_;
    static testing_support::ProcessResult windowed_, replayed_;
};
GameDir* WindowRun::dir_ = nullptr;
testing_support::ProcessResult WindowRun::windowed_, WindowRun::replayed_;

TEST_F(WindowRun, TheWindowShowsThePageThroughThePaletteScaledByWholePixels) {
    for (const char* t : {"2500", "3900"}) {
        SCOPED_TRACE(t);
        host::media::IndexedImage shot;
        ASSERT_EQ(host::media::read_png(dir_->path(std::string("h") + t + ".png"), shot), "");
        RgbImage window;
        ASSERT_TRUE(read_rgb_png(dir_->path(std::string("window") + t + ".png"), window));
        ASSERT_EQ(window.width, 640 * kScale);
        ASSERT_EQ(window.height, 400 * kScale);
        int wrong = 0, lit = 0;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                // Whole-number division maps each block of 2 by 2 window pixels to one page pixel.
                // Window pixel (5, 3) belongs to page pixel (2, 1), at index 1 * 640 + 2 = 642.
                const auto colour = shot.pixels[static_cast<std::size_t>((y / kScale) * 640 + x / kScale)];
                const std::uint8_t* got = &window.rgb[static_cast<std::size_t>((y * window.width + x) * 3)];
                const auto& want = shot.rgb[colour];
                if (colour) ++lit;
                // "wrong" goes up only on a mismatch and counts all of them, but just the first
                // three are printed; a shifted picture would otherwise give up to a million
                // messages.
                if ((got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) && ++wrong <= 3) {
                    ADD_FAILURE() << "window pixel " << x << "," << y << " is not colour " << int{colour};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Without this, an all-black window would match an all-black page and pass. The count is
        // in window pixels, four for each page pixel.
        EXPECT_GT(lit, 1000) << "the match screen is drawn";
    }
}

TEST_F(WindowRun, TheRecordingReplaysHeadlessToTheSameScreens) {
    // The recording must begin with the seed, since a replay with another seed could play another
    // match, and it must keep the key times unchanged.
    EXPECT_NE(dir_->read("recorded.txt").find("seed 4711\n2000 down kp4\n2300 up kp4\n3000 down kp5\n"),
              std::string::npos);
    for (const char* t : {"2500", "3900"}) {
        host::media::IndexedImage windowed, headless;
        ASSERT_EQ(host::media::read_png(dir_->path(std::string("w") + t + ".png"), windowed), "");
        ASSERT_EQ(host::media::read_png(dir_->path(std::string("h") + t + ".png"), headless), "");
        // Colour numbers and palette are compared apart, so two pages that look alike but are
        // coded differently still fail.
        EXPECT_EQ(windowed.pixels, headless.pixels) << t;
        EXPECT_EQ(windowed.rgb, headless.rgb) << t;
    }
}

// The WAV file is the synthesis from the virtual clock, the same windowed
// and headless; the sound card gets every one of those samples in order,
// with silence added or left out only to keep its queue short.
TEST_F(WindowRun, TheSoundCardAndTheWavFilesGetTheSameSamples) {
    int rate = 0;
    std::vector<std::int16_t> windowed, headless;
    ASSERT_TRUE(host::media::read_wav(dir_->path("windowed.wav"), rate, windowed));
    ASSERT_TRUE(host::media::read_wav(dir_->path("headless.wav"), rate, headless));
    EXPECT_EQ(rate, 48000);
    // The run ends at 6000 milliseconds, which at 48000 samples a second is 288000 samples.
    EXPECT_EQ(windowed.size(), 6u * 48000u);
    EXPECT_TRUE(windowed == headless);

    const std::string raw = dir_->read("card.raw");
    std::vector<std::int16_t> card(raw.size() / 2);
    // Joins two bytes, low byte first: 0x34 then 0x12 gives 0x1234. The casts to unsigned keep a
    // low byte of 0x80 or more from spreading its sign over the high byte.
    for (std::size_t i = 0; i < card.size(); ++i) {
        card[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                            static_cast<std::uint8_t>(raw[2 * i + 1]) << 8);
    }
    const auto sound = without_zeros(windowed);
    ASSERT_GT(sound.size(), 1000u) << "the shuffle and the shot chirp";
    // The shortfall allowed below is 48 * 50 = 2400 samples, or 50 milliseconds at this rate.
    const auto heard = without_zeros(card);
    // The card may still have been playing the last few samples when the run ended.
    ASSERT_GE(heard.size() + 48 * 50, sound.size());
    // What was heard has to be the beginning of the synthesis, sample by sample. A tail may be
    // missing, but one nonzero sample lost or changed earlier would put the streams out of step or
    // show as a difference.
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), sound.begin()));
}

}  // namespace
