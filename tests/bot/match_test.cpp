// Whole headless matches between computer players, run from outside as a
// user would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST_F(CpuMatch, AMalformedListStopsTheRunBeforeTheGame) {
    const Run r = run("--cpu=2,7", "bad");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--cpu=2,7"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
}

}  // namespace
