// The remembered settings: written and read back the same, a missing file
// quietly the defaults, a broken one named in one line and not used.
#include "host/process/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/host_process.h"

namespace {

using host::MatchSetup;
using host::Settings;

TEST(Settings, AreReadBackAsWritten) {
    testing_support::GameDir dir;
    Settings s;
    // The negative x stands for a window partly off the left edge; the sign must survive the file.
    s.window = host::media::Rect{-20, 35, 1189, 743};
    s.fullscreen = true;
    s.scale = 2;
    s.volume = 40;
    s.muted = true;
    MatchSetup m;
    m.players = 3;
    m.drops = 16;
    m.round = "/home/me/my rounds/wide.dat";
    // Four different levels, so swapped seats show. The fourth lies past the three players and is
    // left out of the command line, so the comparison of settings text below is what covers it.
    m.seats = {bot::Level::none, bot::Level::easy, bot::Level::full, bot::Level::normal};
    s.setup = m;
    // The test makes no config/gloobix folder itself; writing has to succeed all the same.
    const std::string path = dir.path("config/gloobix/settings.ini");
    ASSERT_EQ(host::write_settings(path, s), "");
    const host::SettingsRead r = host::read_settings(path);
    EXPECT_EQ(r.note, "");
    EXPECT_EQ(host::settings_text(r.settings), host::settings_text(s));
    ASSERT_TRUE(r.settings.window);
    EXPECT_EQ(*r.settings.window, *s.window);
    ASSERT_TRUE(r.settings.setup);
    EXPECT_EQ(r.settings.setup->args(), m.args());
}

TEST(Settings, AMissingFileIsTheDefaultsWithoutANote) {
    testing_support::GameDir dir;
    // The folder is missing as well as the file, as on a first start.
    const host::SettingsRead r = host::read_settings(dir.path("none/settings.ini"));
    EXPECT_EQ(r.note, "");
    EXPECT_FALSE(r.settings.window);
    EXPECT_FALSE(r.settings.setup);
    EXPECT_EQ(r.settings.volume, 100);
}

TEST(Settings, ABrokenFileIsNamedAndNotUsed) {
    using namespace std::string_literals;
    const struct {
        // A std::string, since the last case holds zero bytes that would end a C string early.
        std::string text;
        const char* says;  // after the path
    } cases[] = {
        {"[sound]\nvolume=40\nloud=1\n", ": line 3 is not a setting this program knows"},
        {"[sound]\nvolume=400\n", ": line 2 is not a setting this program knows"},
        {"[window]\nx=12a\n", ": line 2 is not a setting this program knows"},
        {"volume=40\n", ": line 1 is not a setting this program knows"},
        {"[sound]\nvolume 40\n", ": line 2 is not a setting this program knows"},
        {"[setup]\nplayers=5\n", ": line 2 is not a setting this program knows"},
        {"[setup]\nseat2=strong\n", ": line 2 is not a setting this program knows"},
        {"\x89PNG\r\n\x1a\n\0\0"s, ": not a settings file"},
    };
    for (const auto& c : cases) {
        testing_support::GameDir dir;
        dir.write("settings.ini", c.text);
        const host::SettingsRead r = host::read_settings(dir.path("settings.ini"));
        EXPECT_EQ(r.note,
                  "gloobix: " + dir.path("settings.ini") + c.says + "; the settings are neither used nor changed")
            << c.text;
        // One bad line drops the whole file: the first case has a good volume=40 before its bad
        // line, yet the volume stays at the default 100.
        EXPECT_EQ(r.settings.volume, 100) << c.text;
    }
    testing_support::GameDir dir;
    // A directory under the file's name exists but cannot be read as settings, so it gets its own
    // reason and is not treated as missing.
    std::filesystem::create_directory(dir.path("settings.ini"));
    EXPECT_EQ(host::read_settings(dir.path("settings.ini")).note,
              "gloobix: " + dir.path("settings.ini") +
                  ": not a regular file but a directory; the settings are neither used nor changed");
}

TEST(MatchSetup, MakesTheCommandLineOfTheMatch) {
    MatchSetup m;
    // The defaults are two players, three drops, no round and no computer seats, and the last two
    // add no switch.
    EXPECT_EQ(m.args(), (std::vector<std::string>{"/P2", "/D3"}));
    m.players = 3;
    m.drops = 8;
    m.round = "maze";
    // Indices count from 0 but the switch counts seats from 1: index 1 becomes "2:normal".
    m.seats = {bot::Level::none, bot::Level::normal, bot::Level::none, bot::Level::easy};
    // A seat past the players is no seat.
    EXPECT_EQ(m.args(), (std::vector<std::string>{"/P3", "/D8", "/Rmaze", "--cpu=2:normal"}));
    // Clamping brings 9 players to 4, 0 drops to 1 and the random level to normal. With four
    // players the easy seat at index 3 counts again: it had been left out, not erased.
    m.players = 9;
    m.drops = 0;
    m.seats[0] = bot::Level::random;
    m.clamp();
    EXPECT_EQ(m.args(), (std::vector<std::string>{"/P4", "/D1", "/Rmaze", "--cpu=1:normal,2:normal,4:easy"}));
}

}  // namespace
