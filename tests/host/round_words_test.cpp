// The host's words on a round file the game will not take, said alike by the
// terminal and the web page: each judged as the game's own loader judges it.
#include "host/run/round_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/board/round.h"
#include "tests/support/fresh_machine.h"

namespace {

std::vector<std::uint8_t> built_round() {
    std::ifstream in(GLOOBIX_BUILD_DIR "/rounds/walls.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool game_takes(const std::vector<std::uint8_t>& bytes) {
    testing_support::fresh_machine()->put("try.dat", bytes);
    return gloobix::load_round("try.dat") == gloobix::kRoundLoaded;
}

TEST(RoundWords, SayWhyTheGameWillPlayItsBuiltInRoundInstead) {
    const std::vector<std::uint8_t> good = built_round();
    ASSERT_EQ(good.size(), 355u);
    std::vector<std::uint8_t> bad_magic = good;
    bad_magic[3] ^= 1;
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 354);
    const std::vector<std::uint8_t> magic_only(good.begin(), good.begin() + 15);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    std::vector<std::uint8_t> off_field = good;
    off_field[15 + 320 + 2 * 5] = 60;  // the third start cell's column, counted from 0
    std::vector<std::uint8_t> off_below = good;
    off_below[15 + 320 + 1] = 0xFF;  // the first start cell's row, before the playfield
    const std::string short_file = "is shorter than a round file (355 bytes)";
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string why;  // "" when the game takes it
    } table[] = {
        {"a built round", good, ""},
        {"a longer file (the game reads 355 bytes)", longer, ""},
        {"a wrong magic", bad_magic, "does not start as a round file does"},
        {"one byte short", cut, short_file},
        {"the magic alone", magic_only, short_file},
        {"an empty file", {}, short_file},
        {"a start cell off the playfield", off_field, "puts player 3's start cell off the playfield"},
        {"a start cell before the playfield", off_below, "puts player 1's start cell off the playfield"},
    };
    for (const auto& row : table) {
        const std::string note = host::refused_round_note("my.dat", row.bytes.data(), row.bytes.size());
        EXPECT_EQ(note, row.why.empty() ? "" : "gloobix: round my.dat " + row.why + "; the built-in field is played")
            << row.what;
        EXPECT_EQ(game_takes(row.bytes), row.why.empty()) << row.what;
    }
}

}  // namespace
