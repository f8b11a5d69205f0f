// Whole headless matches between computer players, run from outside as a
// user would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_process.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CpuMatch : public ::testing::Test {
protected:
    struct Run {
        int status;
        std::string out, keys, stats;  // out: standard output, then standard error
    };
    // A headless run with words split at blanks, its recording and figures.
    Run run(const std::string& args, const std::string& tag) {
        std::vector<std::string> words = {"--headless", "--console=raw", "--record=" + tag + ".keys",
                                          "--cpu-stats=" + tag + ".stats"};
        std::istringstream in(args);
        for (std::string w; in >> w;) words.push_back(w);
        const auto r = testing_support::run_game_in(game_dir_, words);
        return {r.status, r.out + game_dir_.read("stderr.txt"), game_dir_.read(tag + ".keys"),
                game_dir_.read(tag + ".stats")};
    }

    testing_support::GameDir game_dir_;
    fs::path dir_{game_dir_.path("")};
};

TEST_F(CpuMatch, PlaysToAWinnerAndDoesItTheSameWayTwice) {
    const Run a = run("--cpu=all --seed=4711", "a");
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_NE(a.stats.find("winner "), std::string::npos);
    EXPECT_EQ(a.stats.find("winner 0"), std::string::npos) << a.stats;
    EXPECT_EQ(a.stats.find("winner -1"), std::string::npos) << a.stats;
    // The players pressed keys, and the closing key ended the run.
    EXPECT_NE(a.keys.find("down kp5"), std::string::npos);
    EXPECT_NE(a.keys.find("type 13"), std::string::npos);
    const Run b = run("--cpu=all --seed=4711", "b");
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_EQ(a.stats, b.stats);
}

// The figures of one seat from the stats file: the value after `key`.
long figure(const std::string& stats, int player, const std::string& key) {
    std::istringstream in(stats);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w;
        int p = 0;
        if (!(words >> w) || w != "player" || !(words >> p) || p != player) continue;
        while (words >> w) {
            long v = 0;
            if (w == key && words >> v) return v;
        }
    }
    return -1;
}

TEST_F(CpuMatch, EveryBrokenDropIsCountedTheLastOneToo) {
    // Only the full player breaks the random one's three drops, so a win
    // means three broken, the shot that ended the match among them.
    for (const char* seed : {"11", "12"}) {
        const Run r = run(std::string("--cpu=1:full,2:random --seed=") + seed, std::string("s") + seed);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_NE(r.stats.find("winner 1\n"), std::string::npos) << r.stats;
        EXPECT_EQ(figure(r.stats, 1, "broken"), 3) << r.stats;
        EXPECT_GE(figure(r.stats, 1, "breaking_shots"), 1) << r.stats;
    }
}

// A font may draw its blank with ink (a dotted box here, and a dot in the
// corner of every other glyph): the erased turn marker then shows ink in
// the turn colour, and the players must still see the turn pass.
TEST_F(CpuMatch, PlaysToAWinnerWithAFontWhoseEveryGlyphHasInk) {
    std::string font = slurp(dir_ / "gloob.fnt");
    ASSERT_GE(font.size(), 2u);
    const std::size_t glyph = static_cast<std::size_t>(font[0]) / 8 * static_cast<unsigned char>(font[1]);
    ASSERT_EQ(glyph, 8u) << "an 8 x 8 font";
    for (std::size_t c = 0; c < 256; ++c) font[2 + c * glyph + glyph - 1] |= 0x01;
    const unsigned char box[8] = {0xAA, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x55};
    for (std::size_t r = 0; r < 8; ++r) font[2 + 32 * glyph + r] = static_cast<char>(box[r]);
    std::ofstream(dir_ / "gloob.fnt", std::ios::binary | std::ios::trunc) << font;
    for (const char* args :
         {"/P2 /D3 --cpu=all --seed=5", "/P3 /D2 --cpu=1,2:random,3 --seed=8", "/P4 /D4 --cpu=all --seed=6"}) {
        const Run r = run(std::string(args) + " --report-time", "ink");
        EXPECT_EQ(r.status, 0) << args << ": " << r.out;
        EXPECT_EQ(r.out.find("stopped after"), std::string::npos) << args << ": " << r.out;
        EXPECT_NE(r.stats.find("winner "), std::string::npos) << args;
        EXPECT_EQ(r.stats.find("winner 0"), std::string::npos) << args << ": " << r.stats;
        EXPECT_EQ(r.stats.find("winner -1"), std::string::npos) << args << ": " << r.stats;
    }
}

// Fonts the game loads but that draw the screen blank where the players
// read it: the seats are refused at the start with the reason, as the match
// would otherwise wait for them to the run's limit. Fonts that only look
// odd (one row high, tall, wide) are played to a winner.
TEST_F(CpuMatch, FontsThePlayersCannotReadAreRefusedAtTheStart) {
    const std::string real = slurp(dir_ / "gloob.fnt");
    ASSERT_EQ(real.size(), 2u + 256 * 8) << "an 8 x 8 font";
    const auto glyph = [&real](int c) { return real.substr(2 + 8 * static_cast<std::size_t>(c), 8); };
    // A font of 256 glyphs, each made from the real one's.
    const auto font = [&glyph](int width, int height, const std::function<std::string(int, const std::string&)>& f) {
        std::string out = {static_cast<char>(width), static_cast<char>(height)};
        for (int c = 0; c < 256; ++c) out += f(c, glyph(c));
        return out;
    };
    const auto wide = [](const std::string& g) {
        std::string out;
        for (unsigned char b : g) {
            unsigned v = 0;
            for (int i = 0; i < 8; ++i) v |= (b >> (7 - i) & 1u) * (3u << (14 - 2 * i));
            out += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        }
        return out;
    };
    const struct {
        const char* name;
        std::string file;
        const char* refused;  // why, or empty: played to a winner
    } cases[] = {
        {"blank", font(8, 8, [](int, const std::string&) { return std::string(8, '\0'); }),
         "its turn marker @ draws no ink"},
        {"all ink", font(8, 8, [](int, const std::string&) { return std::string(8, '\xFF'); }),
         "its turn marker @ looks as its blank"},
        {"height 0", std::string("\x08\x00", 2), "it draws nothing (its glyphs are 8 x 0 pixels)"},
        {"height 1, one row for all", font(8, 1, [](int, const std::string&) { return std::string("\x18"); }),
         "its turn marker @ looks as its blank"},
        {"only the marker", font(8, 8, [](int c, const std::string& g) { return c == '@' ? g : std::string(8, '\0'); }),
         "the players' names draw no ink"},
        {"height 1, the real first rows", font(8, 1, [](int, const std::string& g) { return g.substr(0, 1); }), ""},
        {"tall",
         font(8, 32,
              [](int, const std::string& g) {
                  std::string out;
                  for (char b : g) out += std::string(4, b);
                  return out;
              }),
         ""},
        {"wide", font(16, 8, [&wide](int, const std::string& g) { return wide(g); }), ""},
    };
    for (const auto& c : cases) {
        std::ofstream(dir_ / "gloob.fnt", std::ios::binary | std::ios::trunc) << c.file;
        const Run r = run("/P3 /D2 --cpu=all --seed=5", "font");
        if (*c.refused != '\0') {
            EXPECT_EQ(r.status, 2) << c.name;
            EXPECT_EQ(r.out, "gloobix: --cpu=all: the computer players cannot read the screen in this gloob.fnt: " +
                                 std::string(c.refused) + "\n")
                << c.name;
            EXPECT_FALSE(fs::exists(dir_ / "font.keys")) << c.name << ": the run started";
        } else {
            EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
            EXPECT_NE(r.stats.find("winner "), std::string::npos) << c.name;
            EXPECT_EQ(r.stats.find("winner 0"), std::string::npos) << c.name << ": " << r.stats;
        }
        fs::remove(dir_ / "font.keys");
    }
}

TEST_F(CpuMatch, AMalformedListStopsTheRunBeforeTheGame) {
    const Run r = run("--cpu=2,7", "bad");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--cpu=2,7"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
}

}  // namespace
