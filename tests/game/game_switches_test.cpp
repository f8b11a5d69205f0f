// The game's own switches, as a player types them after the program name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/app/options.h"

namespace {

struct Settings {
    int players;
    int drops;
    std::string round;
};

// The parser writes its results to globals, so they are put back to 2 players, 3 drops and an
// empty name before it runs. Cases therefore do not depend on their order, and a refused switch
// shows up as one of these starting values.
Settings parse(std::vector<std::string> args) {
    gloobix::player_count = 2;
    gloobix::drops_per_player = 3;
    gloobix::round_name[0] = '\0';
    args.insert(args.begin(), "GLOOBIX.EXE");
    std::vector<char*> argv;
    // The loop variable must be a reference: the pointers have to lead into the strings held by
    // args, which live until the parser returns. A copy would be gone after its turn of the loop.
    for (auto& a : args) argv.push_back(a.data());
    // The closing null is not counted in the argument count, which comes from args: the program
    // name plus the switches.
    argv.push_back(nullptr);
    gloobix::parse_options(static_cast<int>(args.size()), argv.data());
    return {gloobix::player_count, gloobix::drops_per_player, gloobix::round_name};
}

struct Case {
    std::vector<std::string> args;
    Settings expected;
};

TEST(ParseOptions, SwitchTable) {
    // Numbers are cut to a byte before their range is checked. 260 becomes 260 - 256 = 4 and is
    // accepted as drops, while 17 stays 17, is out of range and leaves the 3 in place.
    const Case cases[] = {
        {{}, {2, 3, ""}},
        {{"-p3"}, {3, 3, ""}},
        {{"/P4"}, {4, 3, ""}},
        {{"/P1"}, {2, 3, ""}},
        {{"/P5"}, {2, 3, ""}},
        {{"/D1"}, {2, 1, ""}},
        {{"/d16"}, {2, 16, ""}},
        {{"/D0"}, {2, 3, ""}},
        {{"/D17"}, {2, 3, ""}},
        {{"/P258"}, {2, 3, ""}},  // 258 mod 256 = 2
        {{"/D260"}, {2, 4, ""}},
        {{"/P-254"}, {2, 3, ""}},  // -254 mod 256 = 2
        {{"/P+3"}, {3, 3, ""}},
        {{"/P 3"}, {3, 3, ""}},  // leading blanks are skipped
        {{"/P"}, {2, 3, ""}},
        {{"/P3x"}, {3, 3, ""}},
        {{"/Rlevel1"}, {2, 3, "level1.dat"}},
        {{"-rlevel1.rnd"}, {2, 3, "level1.rnd"}},
        {{"/R"}, {2, 3, ".dat"}},
        {{"/R..\\levels\\one"}, {2, 3, "..\\levels\\one"}},
        {{"/P3", "/P4"}, {4, 3, ""}},
        {{"/P3", "/P9"}, {3, 3, ""}},
        {{"P3", "/X3", "/", "-"}, {2, 3, ""}},
        {{"/P3/D5"}, {3, 3, ""}},
        {{"/P3", "3", "/D5"}, {3, 5, ""}},
        {{"--headless", "--seed=3", "/P3"}, {3, 3, ""}},
        {{"/Ra", "/Rb.x"}, {2, 3, "b.x"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        const Settings s = parse(c.args);
        EXPECT_EQ(s.players, c.expected.players) << joined;
        EXPECT_EQ(s.drops, c.expected.drops) << joined;
        EXPECT_EQ(s.round, c.expected.round) << joined;
    }
}

// A name that would not fit in 79 characters with its ".dat" is refused and
// the earlier name stays; nothing lands past the 80 bytes.
TEST(ParseOptions, TooLongRoundNameIsRefusedWhole) {
    const std::string fits_with_ext(75, 'a');  // 75 + ".dat" = 79
    const std::string one_too_long(76, 'a');   // 80 with ".dat"
    const std::string dotted_fits(78, 'b');    // plus "." = 79, no ".dat"
    EXPECT_EQ(parse({"/R" + fits_with_ext}).round, fits_with_ext + ".dat");
    // Both switches go through one parse, so the long name meets a name already set. Getting
    // "keep.dat" back rules out both a shortened copy and a cleared name.
    EXPECT_EQ(parse({"/Rkeep", "/R" + one_too_long}).round, "keep.dat");
    EXPECT_EQ(parse({"/R" + dotted_fits + "."}).round, dotted_fits + ".");
    EXPECT_EQ(parse({"/R" + std::string(5000, 'x')}).round, "");
}

}  // namespace
