// The window as a person meets it on a desktop, driven from outside: the
// host's overlay and pause, which must leave every output of the run as it
// would be without them; the set-up screen and play again; what the window
// remembers. Each step waits for what the window shows, within generous
// bounds, and the runs are long enough in machine time for the steps to
// fall within them on a loaded machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "host/media/png.h"
#include "tests/support/desktop.h"

namespace {

using testing_support::Desktop;
using testing_support::GameDir;
using testing_support::machine_pixel;
using testing_support::on_screen;
using testing_support::poll_until;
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

// Whether the window shows the machine's page `shot`, the pulsing colour
// `skip` and what another window covers left out.
bool shows(const RgbImage& screen, const host::media::Rect& inside, const host::media::IndexedImage& shot, int skip,
           const host::media::Rect& covered = {}) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const auto colour = shot.pixels[static_cast<std::size_t>(y * 640 + x)];
            if (colour == skip) continue;
            const auto [sx, sy] = on_screen(inside, x, y);
            // A window's border lies just outside what xwininfo calls its inside.
            if (!covered.empty() && sx >= covered.x - 4 && sx < covered.x + covered.w + 4 && sy >= covered.y - 4 &&
                sy < covered.y + covered.h + 4) {
                continue;
            }
            const std::uint8_t* got = machine_pixel(screen, inside, x, y);
            const auto& want = shot.rgb[colour];
            if (!got || got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) return false;
        }
    }
    return true;
}

// The palette entry of the selected drop, which pulses on the aiming screen.
constexpr int kPulse = 11;

// The shown page of a headless run of `args` at `ms`.
host::media::IndexedImage headless_page(const GameDir& dir, std::vector<std::string> args, int ms) {
    const std::string file = "page" + std::to_string(ms) + ".png";
    args.insert(args.begin(),
                {"--headless", "--until=" + std::to_string(ms), "--shot=" + std::to_string(ms) + ":" + file});
    host::media::IndexedImage page;
    if (testing_support::run_game_in(dir, args).status == 0) host::media::read_png(dir.path(file), page);
    return page;
}

std::string screenshot_in(const GameDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) {
        std::string name = e.path().filename().string();
        if (name.rfind("gloobix-", 0) == 0) return name;
    }
    return "";
}

TEST(WindowOverlay, TheKeysShowOverThePictureAndInNoOutput) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const host::media::IndexedImage aiming = headless_page(dir, {"--seed=4711"}, 2000);
    ASSERT_EQ(aiming.pixels.size(), 640u * 400u);
    const auto run = desktop.start_game(
        dir, {"--seed=4711", "--until=15000", "--gif=window.gif", "--shot=4000:window.png", "--cpu=2"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    EXPECT_TRUE(poll_until([&] { return desktop.window_name(id) == "Gloobix - computer: 2 normal"; }))
        << "the computer's seat by the title: " << desktop.window_name(id);
    const host::media::Rect inside = desktop.inside(id);
    RgbImage before, after;
    ASSERT_TRUE(desktop.grab_until(before, [&](const RgbImage& s) { return shows(s, inside, aiming, kPulse); }))
        << "the aiming screen";
    desktop.keys(id, "F1");
    EXPECT_TRUE(desktop.grab_until(after, [&](const RgbImage& s) {
        return white_in_corner(s, inside) > white_in_corner(before, inside) + 300;
    })) << "F1 shows the keys";
    desktop.keys(id, "F12");
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");

    const auto headless = testing_support::run_game_in(
        dir, {"--headless", "--seed=4711", "--until=15000", "--gif=headless.gif", "--shot=4000:headless.png"});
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

// The aiming screen's pulse changes one palette entry and so a pixel or two
// a frame, with frames between that change nothing: each change still
// reaches the screen. The selected drop's pixel takes several colours while
// the rest of the picture stays the page.
TEST(WindowPulse, EachChangeOfThePaletteReachesTheScreen) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const host::media::IndexedImage aiming = headless_page(dir, {"--seed=4711"}, 2000);
    ASSERT_EQ(aiming.pixels.size(), 640u * 400u);
    const auto it = std::find(aiming.pixels.begin(), aiming.pixels.end(), kPulse);
    ASSERT_NE(it, aiming.pixels.end()) << "the selected drop";
    const int at = static_cast<int>(it - aiming.pixels.begin());
    const auto run = desktop.start_game(dir, {"--seed=4711", "--until=60000"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    const host::media::Rect inside = desktop.inside(id);
    std::vector<std::array<std::uint8_t, 3>> seen;
    RgbImage screen;
    EXPECT_TRUE(desktop.grab_until(screen,
                                   [&](const RgbImage& s) {
                                       if (!shows(s, inside, aiming, kPulse)) return false;
                                       const std::uint8_t* p = machine_pixel(s, inside, at % 640, at / 640);
                                       if (!p) return false;
                                       const std::array<std::uint8_t, 3> c{p[0], p[1], p[2]};
                                       if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
                                       return seen.size() >= 4;
                                   }))
        << seen.size() << " colours of the drop shown";
    EXPECT_TRUE(desktop.ask_to_close(id));
    EXPECT_EQ(run.wait(), 1) << "closed on a match: " << dir.read("stderr.txt");
}

// A pause of a second: the picture stands still while it lasts, and the
// run's recording, sound and shots are those of a run without it. The keys
// come after the pause, whenever a loaded machine lets the test press it.
TEST(WindowPause, ThePauseKeyStopsTheClockAndChangesNoOutput) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    dir.write("keys.txt", "seed 4711\n9500 down kp4\n9800 up kp4\n10500 down kp5\n10600 up kp5\n");
    const host::media::IndexedImage aiming = headless_page(dir, {"--input=keys.txt"}, 2000);
    ASSERT_EQ(aiming.pixels.size(), 640u * 400u);
    const auto run = desktop.start_game(dir, {"--input=keys.txt", "--record=window.keys", "--until=14000",
                                              "--wav=window.wav", "--shot=12000:window.png"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    const host::media::Rect inside = desktop.inside(id);
    RgbImage running1, running2, paused1, paused2;
    ASSERT_TRUE(desktop.grab_until(running1, [&](const RgbImage& s) { return shows(s, inside, aiming, kPulse); }))
        << "the aiming screen";
    EXPECT_TRUE(desktop.grab_until(running2, [&](const RgbImage& s) { return s.rgb != running1.rgb; }))
        << "the pulse moves while the clock runs";
    desktop.keys(id, "Pause");
    EXPECT_TRUE(desktop.grab_until(paused1, [&](const RgbImage& s) {
        return white_in_corner(s, inside) > white_in_corner(running2, inside) + 300;
    })) << "the pause is said over the picture";
    wait_ms(1000);
    ASSERT_TRUE(desktop.grab(paused2));
    desktop.keys(id, "Pause");
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    EXPECT_EQ(paused1.rgb, paused2.rgb) << "nothing moves while paused";

    const auto headless =
        testing_support::run_game_in(dir, {"--headless", "--input=keys.txt", "--record=headless.keys", "--until=14000",
                                           "--wav=headless.wav", "--shot=12000:headless.png"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_EQ(dir.read("window.keys"), dir.read("headless.keys"));
    EXPECT_EQ(dir.read("window.wav"), dir.read("headless.wav"));
    EXPECT_EQ(dir.read("window.png"), dir.read("headless.png"));
}

// The window's inside, less where another window stands over it.
std::vector<std::uint8_t> uncovered(const RgbImage& screen, const host::media::Rect& inside,
                                    const host::media::Rect& other) {
    std::vector<std::uint8_t> px;
    for (int y = inside.y; y < inside.y + inside.h && y < screen.height; ++y) {
        for (int x = inside.x; x < inside.x + inside.w && x < screen.width; ++x) {
            if (x >= other.x && x < other.x + other.w && y >= other.y && y < other.y + other.h) continue;
            px.insert(px.end(), screen.at(x, y), screen.at(x, y) + 3);
        }
    }
    return px;
}

// --pause-on-blur: another window takes the focus and the clock stops; the
// game's window takes it back and the clock goes on; the recording is the
// one without the pause.
TEST(WindowPause, LosingTheFocusPausesWhenAsked) {
    Desktop desktop("1366x768");
    if (!desktop.ok() || desktop.sh("command -v xclock").empty()) GTEST_SKIP() << "no Xvfb, xdotool or xclock";
    GameDir dir;
    dir.write("keys.txt", "seed 4711\n9500 down kp4\n9800 up kp4\n");
    const host::media::IndexedImage aiming = headless_page(dir, {"--input=keys.txt"}, 2000);
    ASSERT_EQ(aiming.pixels.size(), 640u * 400u);
    const auto run = desktop.start_game(dir, {"--input=keys.txt", "--record=window.keys", "--until=14000",
                                              "--pause-on-blur", "--shot=10500:window.png"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    // Another window to take the focus, ended with the desktop.
    desktop.sh("xclock -geometry 120x120+1240+640 >/dev/null 2>&1 &");
    std::string clock = desktop.sh("timeout 30 xdotool search --sync --onlyvisible --class xclock 2>/dev/null");
    clock = clock.substr(0, clock.find('\n'));
    ASSERT_NE(clock, "");
    const host::media::Rect inside = desktop.inside(id), other = desktop.inside(clock);
    desktop.sh("xdotool windowfocus --sync " + id);
    RgbImage running, away1, away2, back1, back2;
    ASSERT_TRUE(desktop.grab_until(running, [&](const RgbImage& s) { return shows(s, inside, aiming, kPulse, other); }))
        << "the aiming screen";
    const int unpaused = white_in_corner(running, inside);
    desktop.sh("xdotool windowfocus --sync " + clock);
    EXPECT_TRUE(desktop.grab_until(away1, [&](const RgbImage& s) {
        return white_in_corner(s, inside) > unpaused + 300;
    })) << "the pause is said over the picture";
    wait_ms(800);
    ASSERT_TRUE(desktop.grab(away2));
    desktop.sh("xdotool windowfocus --sync " + id);
    EXPECT_TRUE(desktop.grab_until(back1, [&](const RgbImage& s) { return white_in_corner(s, inside) <= unpaused; }))
        << "the note goes once back";
    EXPECT_TRUE(desktop.grab_until(back2, [&](const RgbImage& s) {
        return uncovered(s, inside, other) != uncovered(back1, inside, other);
    })) << "the pulse moves once back";
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    EXPECT_EQ(uncovered(away1, inside, other), uncovered(away2, inside, other)) << "nothing moves while away";

    const auto headless = testing_support::run_game_in(dir, {"--headless", "--input=keys.txt", "--record=headless.keys",
                                                             "--until=14000", "--shot=10500:headless.png"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_EQ(dir.read("window.keys"), dir.read("headless.keys"));
    EXPECT_EQ(dir.read("window.png"), dir.read("headless.png"));
}

int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Lit pixels of the window's inside in machine pixels x0..x1, y0..y1.
std::vector<std::uint8_t> area(const RgbImage& screen, const host::media::Rect& inside, int x0, int y0, int x1,
                               int y1) {
    std::vector<std::uint8_t> px;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = machine_pixel(screen, inside, x, y);
            px.push_back(p && (p[0] || p[1] || p[2]));
        }
    }
    return px;
}

// Keys alone: a 3-player match with the computer in seat 3, quit from its
// prompt, then Play again, quit again, and Quit. Each match is the run the
// switches /P3 /D3 --cpu=3:normal make. Each key waits for the screen it is
// meant for: the set-up screen drawn, the match's title, the game's prompt
// (drawn at byte column 65 of the rows from 264), the after-match screen's title.
TEST(WindowSetup, KeysAloneStartAMatchWithAComputerSeatAndPlayAgainAnother) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const auto run = desktop.start_game(dir, {"--seed=4711", "--shot=2500:match.png"});
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    const host::media::Rect inside = desktop.inside(id);
    const std::string match_title = "Gloobix - computer: 3 normal";
    auto titled = [&](const std::string& title) {
        return poll_until([&] { return desktop.window_name(id) == title; });
    };
    RgbImage screen;
    ASSERT_TRUE(desktop.grab_until(screen, [&](const RgbImage& s) {
        const auto lit = area(s, inside, 0, 0, 640, 400);
        return std::count(lit.begin(), lit.end(), 1) > 1000;
    })) << "the set-up screen";
    // Players one more; down to player 3's seat and make it the computer's; play.
    desktop.keys(id, "Right Down Down Down Down Down Right Return");
    EXPECT_TRUE(titled(match_title)) << desktop.window_name(id);
    for (int match = 0; match < 2; ++match) {
        SCOPED_TRACE(match);
        // Each match lasts until its shot is taken; the prompt would be in it.
        const std::string shot = "match" + std::to_string(match) + ".png";
        ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(dir.path("match.png")); })) << "the match's shot";
        std::filesystem::rename(dir.path("match.png"), dir.path(shot));
        RgbImage before, prompt;
        ASSERT_TRUE(desktop.grab(before));
        desktop.keys(id, "Escape");
        ASSERT_TRUE(desktop.grab_until(prompt, [&](const RgbImage& s) {
            return area(s, inside, 520, 264, 624, 280) != area(before, inside, 520, 264, 624, 280);
        })) << "the quit prompt";
        desktop.keys(id, "y");
        ASSERT_TRUE(titled("Gloobix")) << "the after-match screen";
        if (match == 0) {
            desktop.keys(id, "Return");  // play again, the first choice
            ASSERT_TRUE(titled(match_title)) << "the second match";
        }
    }
    desktop.keys(id, "Down Down Return");  // quit
    ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    EXPECT_EQ(count(dir.read("stdout.txt"), "Ver 1.00"), 2) << "two matches, each with the game's farewell";

    const auto headless = testing_support::run_game_in(
        dir, {"--headless", "--seed=4711", "/P3", "/D3", "--cpu=3:normal", "--until=2500", "--shot=2500:switches.png"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_EQ(dir.read("match0.png"), dir.read("switches.png")) << "the match is the switches' match";
    EXPECT_EQ(dir.read("match1.png"), dir.read("switches.png")) << "so is the one played again";
    const std::string settings = dir.read("config/gloobix/settings.ini");
    EXPECT_NE(settings.find("players=3\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("seat3=normal\n"), std::string::npos) << settings;
}

// Size, place and volume survive a restart; a broken file is named in one
// line and the window opens as if there were none; --no-settings leaves
// the file alone.
TEST(WindowSettings, SurviveARestartAndABrokenFileIsNamed) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const std::vector<std::string> args = {"--seed=1", "/P2", "--until=5000"};
    host::media::Rect moved;
    {
        const auto run = desktop.start_game(dir, args);
        const std::string id = desktop.window();
        ASSERT_NE(id, "") << dir.read("stderr.txt");
        desktop.sh("xdotool windowsize --sync " + id + " 800 500; xdotool windowmove --sync " + id + " 100 80");
        desktop.keys(id, "F9 F9");
        wait_ms(300);
        moved = desktop.inside(id);
        ASSERT_EQ(run.wait(), 0) << dir.read("stderr.txt");
    }
    const std::string saved = dir.read("config/gloobix/settings.ini");
    EXPECT_NE(saved.find("width=800\nheight=500\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("volume=80\n"), std::string::npos) << saved;
    auto reopened = [&](const std::vector<std::string>& a) {
        const auto run = desktop.start_game(dir, a);
        const std::string id = desktop.window();
        wait_ms(300);
        const host::media::Rect r = id.empty() ? host::media::Rect{} : desktop.inside(id);
        EXPECT_EQ(run.wait(), 0) << dir.read("stderr.txt");
        return r;
    };
    const host::media::Rect again = reopened(args);
    EXPECT_EQ(again, moved) << again.x << "," << again.y << " " << again.w << "x" << again.h << " against " << moved.x
                            << "," << moved.y << " " << moved.w << "x" << moved.h;

    {
        SCOPED_TRACE("--no-settings");
        const host::media::Rect fresh = reopened({"--seed=1", "/P2", "--until=4000", "--no-settings"});
        EXPECT_GT(fresh.w, 1000) << "as large as fits";
        EXPECT_EQ(dir.read("config/gloobix/settings.ini"), saved) << "the file is left alone";
    }
    {
        SCOPED_TRACE("a broken file");
        const std::string broken = "[window]\nwidth=800\nheight=wide\n";
        dir.write("config/gloobix/settings.ini", broken);
        const host::media::Rect fresh = reopened(args);
        EXPECT_EQ(dir.read("config/gloobix/settings.ini"), broken) << "left for the person to mend";
        EXPECT_GT(fresh.w, 1000) << "as large as fits";
        const std::string err = dir.read("stderr.txt");
        EXPECT_NE(err.find("gloobix: " + dir.path("config/gloobix/settings.ini") +
                           ": line 3 is not a setting this program knows; the settings are neither used nor changed\n"),
                  std::string::npos)
            << err;
    }
}

}  // namespace
