/*
 * Checks the text form and the byte form of a round against each other, first through the library
 * functions and then through the built tool. The library tests mostly start from a MapText, change
 * a little of it and follow it through parse_text, encode, decode and format_text; one hands the
 * bytes to the game's own load_round. The RoundToolTest cases run the tool as a separate process
 * and look at its exit status and the files it leaves. The last test reads the round sources from
 * the source tree and their compiled files from the build tree, so the build has to have made
 * those first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/board/round.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/host_process.h"
#include "tools/round_text.h"

namespace {

namespace fs = std::filesystem;
using round_text::decode;
using round_text::encode;
using round_text::format_text;
using round_text::parse_text;

// A well-formed text map whose line numbers are fixed: colour lines 1-4,
// "map" on line 5, board row r on line 6 + r, "end" on line 46.
struct MapText {
    // Tests replace entries by index, and head[p] is the line for player p + 1. Adding or erasing
    // an entry moves the map and all later line numbers.
    std::vector<std::string> head = {
        "colour 1 blue=15 red=0 green=10",
        "colour 2 blue=0 red=15 green=10",
        "colour 3 blue=10 red=0 green=15",
        "colour 4 blue=15 red=15 green=3",
    };
    std::vector<std::string> rows;
    MapText() : rows(40, std::string(60, '.')) {
        rows[5][5] = '1';
        rows[34][54] = '2';
        rows[34][5] = '3';
        rows[5][54] = '4';
    }
    std::string str() const {
        std::string s;
        for (const auto& l : head) s += l + "\n";
        s += "map\n";
        for (const auto& r : rows) s += r + "\n";
        return s + "end\n";
    }
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spells out the whole file: 15 magic bytes, 40 board rows of 8 wall bytes each, then five bytes
// per player in the order column, row, blue, red, green. That makes 15 + 320 + 20 = 355 bytes. The
// expected bytes are written by hand here, so a change of layout in encode cannot go unnoticed
// even if decode changes with it.
TEST(RoundTextTest, PlainMapGivesTheWorkedExampleFile) {
    const auto parsed = parse_text(MapText().str());
    ASSERT_TRUE(parsed.round) << parsed.error.line << ":" << parsed.error.column << " " << parsed.error.message;
    const auto bytes = encode(*parsed.round);
    std::vector<std::uint8_t> want(round_text::kMagic, round_text::kMagic + 15);
    want.resize(15 + 320, 0);
    for (int b : {5, 5, 15, 0, 10, 54, 34, 0, 15, 10, 5, 34, 10, 0, 15, 54, 5, 15, 15, 3})
        want.push_back(static_cast<std::uint8_t>(b));
    EXPECT_EQ(bytes, want);
}

// What the tool writes is what the game reads: walls where the map has '#',
// start cells one on in screen cells, colours as given.
TEST(RoundTextTest, GameReadsTheCompiledRoundAsTheMapShowsIt) {
    MapText m;
    // The walls sit where a mistake in the bit order would show: the first and the last cell of
    // the board, and column 8, which is the first bit of the second byte of its row.
    m.rows[0][0] = '#';
    m.rows[39][59] = '#';
    m.rows[17][8] = '#';
    m.rows[0][1] = '1';
    // Player 1 now starts at column 1, row 0, so the old digit has to go, or the parser would
    // reject the map for giving the start cell twice. The game's record then holds 2 and 1, one
    // more than the map's column and row.
    m.rows[5][5] = '.';
    m.head[0] = "colour 1 green=1 blue=2 red=3";  // keys in any order
    const auto parsed = parse_text(m.str());
    ASSERT_TRUE(parsed.round) << parsed.error.message;
    const auto bytes = encode(*parsed.round);

    auto files = testing_support::fresh_machine();
    files->put("r.dat", bytes);
    ASSERT_EQ(gloobix::load_round("r.dat"), gloobix::kRoundLoaded);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c)
            EXPECT_EQ(gloobix::board_wall(gloobix::board_bitmap, c, r), m.rows[r][c] == '#') << c << "," << r;
    const auto& s = gloobix::start_records[0];
    EXPECT_EQ(s.cell_x, 2);
    EXPECT_EQ(s.cell_y, 1);
    EXPECT_EQ(s.blue, 2);
    EXPECT_EQ(s.red, 3);
    EXPECT_EQ(s.green, 1);
}

TEST(RoundTextTest, CommentsBlankLinesAndLineEndsAreAccepted) {
    MapText m;
    std::string text = "; a round\n\n   ; indented comment\r\n" + m.str();
    // Windows line ends and trailing blanks on map rows.
    std::string crlf;
    // Each newline becomes a blank, a carriage return and a newline, on colour lines, map rows and
    // "end" alike. The result must still encode to the same bytes as the plain text.
    for (char ch : text) crlf += ch == '\n' ? std::string(" \r\n") : std::string(1, ch);
    const auto a = parse_text(crlf), b = parse_text(m.str());
    ASSERT_TRUE(a.round) << a.error.line << ":" << a.error.column << " " << a.error.message;
    EXPECT_EQ(encode(*a.round), encode(*b.round));
}

TEST(RoundTextTest, RejectionsNameLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        int line, column;
        const char* says;
    };
    // Each call changes a new MapText, so a case differs from the good map only by its own edit.
    auto edit = [](auto change) {
        MapText m;
        change(m);
        return m.str();
    };
    const std::string good = MapText().str();
    // The parser is expected to quote 32 characters of an unknown word and then dots. The string
    // is named because its case keeps only a pointer to the characters, so it has to live as long
    // as the table.
    const std::string long_word_says = "unknown line '" + std::string(32, 'x') + "...' (expected";
    const Case cases[] = {
        {"row too wide", edit([](MapText& m) { m.rows[3] += "."; }), 9, 61, "61 cells wide"},
        {"row too narrow", edit([](MapText& m) { m.rows[7].pop_back(); }), 13, 60, "59 cells wide"},
        {"too few rows", edit([](MapText& m) { m.rows.pop_back(); }), 45, 1, "39 rows"},
        {"too many rows", edit([](MapText& m) { m.rows.push_back(std::string(60, '.')); }), 46, 1, "more than 40"},
        {"start cell beyond the right edge", edit([](MapText& m) {
             m.rows[5][54] = '.';
             m.rows[5] += "..4";
         }),
         11, 63, "start cell 4 is outside"},
        {"start cell missing", edit([](MapText& m) { m.rows[34][5] = '.'; }), 5, 1, "start cell 3 is missing"},
        {"start cell doubled", edit([](MapText& m) { m.rows[20][30] = '2'; }), 40, 55,
         "start cell 2 given twice (first at line 26, column 31)"},
        {"unknown map cell", edit([](MapText& m) { m.rows[0][9] = 'x'; }), 6, 10, "unexpected 'x'"},
        {"intensity above 15", edit([](MapText& m) { m.head[1] = "colour 2 blue=0 red=16 green=10"; }), 2, 21,
         "16 is above 15"},
        {"intensity not a number", edit([](MapText& m) { m.head[2] = "colour 3 blue=-1 red=0 green=15"; }), 3, 15,
         "not a number"},
        {"colour key missing", edit([](MapText& m) { m.head[3] = "colour 4 blue=15 red=15"; }), 4, 24,
         "green= is missing"},
        {"colour key doubled", edit([](MapText& m) { m.head[3] = "colour 4 red=1 blue=15 red=15 green=3"; }), 4, 24,
         "red given twice"},
        {"colour line missing", edit([](MapText& m) { m.head.erase(m.head.begin() + 2); }), 46, 1,
         "no colour line for player 3"},
        {"colour line doubled", edit([](MapText& m) { m.head[3] = "colour 1 blue=1 red=1 green=1"; }), 4, 8,
         "player 1 given twice (first at line 1)"},
        {"player number out of range", edit([](MapText& m) { m.head[3] = "colour 5 blue=1 red=1 green=1"; }), 4, 8,
         "not 1-4"},
        {"unknown line", "colur 1 blue=1 red=1 green=1\n" + good, 1, 1, "unknown line 'colur'"},
        {"long unknown word quoted short", std::string(5000, 'x') + "\n" + good, 1, 1, long_word_says.c_str()},
        {"no map", "colour 1 blue=1 red=1 green=1\n", 2, 1, "no map block"},
        {"map not closed", good.substr(0, good.size() - 4), 5, 1, "not closed"},
        {"second map", good + "map\n", 47, 1, "second map block"},
        {"comment inside the map", edit([](MapText& m) { m.rows[2] = "; note"; }), 8, 1, "unexpected ';'"},
        {"control byte in the map", edit([](MapText& m) { m.rows[2][0] = '\x01'; }), 8, 1, "'\\x01'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = parse_text(c.text);
        // The line, column and message mean something only when there is no round, so a text
        // accepted by mistake stops the test here.
        ASSERT_FALSE(r.round);
        EXPECT_EQ(r.error.line, c.line);
        EXPECT_EQ(r.error.column, c.column);
        EXPECT_NE(r.error.message.find(c.says), std::string::npos) << r.error.message;
    }
}

TEST(RoundTextTest, DecodeRefusesWhatAMapCannotSay) {
    const auto good = encode(*parse_text(MapText().str()).round);
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> edits;  // byte offset, new value
        std::size_t size;                                         // the file cut to this size
        const char* says;
    };
    const std::size_t full = good.size();
    // The player records start at byte 15 + 320 = 335 and take five bytes each, so player 2 is at
    // 340, player 3 at 345 and player 4 at 350. Byte 349 is 345 + 4, the green of player 3. In a
    // wall byte the leftmost column is the highest bit: column 5 is 0x80 >> 5 = 0x04. A row has 64
    // bits for 60 columns, and 0x01 in its eighth byte is column 63, which no map can show.
    const Case cases[] = {
        {"wrong magic", {{14, 0x1B}}, full, "magic differs at byte 14"},
        {"cut short", {}, 354, "354 bytes"},
        {"empty", {}, 0, "magic differs at byte 0"},
        {"start column outside", {{335, 60}}, full, "player 1 (byte 335) at board cell (60, 5) is outside"},
        {"start row outside", {{341, 40}}, full, "player 2 (byte 340) at board cell (54, 40) is outside"},
        // Player 3 starts at (5, 34): bit 2 of the first byte of board row 34.
        {"start on a wall", {{15 + 34 * 8, 0x04}}, full, "player 3 (byte 345) at board cell (5, 34) is on a wall"},
        {"two players on one cell", {{350, 5}, {351, 34}}, full, "also the start cell of player 3"},
        {"intensity above 15", {{349, 16}}, full, "green=16 (byte 349) is above 15"},
        {"unused columns set", {{15 + 7, 0x01}}, full, "columns 60-63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        // Edits come before the cut, because their offsets count in the full file.
        for (const auto& [at, value] : c.edits) bytes[at] = value;
        bytes.resize(c.size);
        const auto r = decode(bytes);
        ASSERT_FALSE(r.round);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

TEST(RoundTextTest, RoundTripIsTheIdentityOnWellFormedRounds) {
    std::vector<std::vector<std::uint8_t>> rounds;
    rounds.push_back(encode(*parse_text(MapText().str()).round));
    // Random walls everywhere, start cells at the corners and edges.
    std::mt19937 gen(7);
    // The generator has a fixed seed, so each run of the test tries the same boards.
    for (int n = 0; n < 20; ++n) {
        MapText m;
        for (auto& row : m.rows)
            for (char& ch : row) ch = gen() % 3 == 0 ? '#' : '.';
        const int spots[4][2] = {
            {0, 0}, {59, 39}, {0, 39}, {static_cast<int>(gen() % 60), static_cast<int>(gen() % 40)}};
        // The digit replaces whatever was drawn, so no start cell is left on a wall. If the fourth
        // spot equals one of the first three, it overwrites that digit, and the parser rejects the
        // map because a player has no start cell.
        for (int p = 0; p < 4; ++p) m.rows[spots[p][1]][spots[p][0]] = static_cast<char>('1' + p);
        for (int p = 0; p < 4; ++p)
            m.head[p] = "colour " + std::to_string(p + 1) + " blue=" + std::to_string(gen() % 16) +
                        " red=" + std::to_string(gen() % 16) + " green=" + std::to_string(gen() % 16);
        const auto parsed = parse_text(m.str());
        if (!parsed.round) continue;  // the random fourth start may land on another
        rounds.push_back(encode(*parsed.round));
    }
    // Of the 21 possible rounds at least 16 must remain; otherwise the skip above could leave
    // almost nothing to test without anyone noticing.
    ASSERT_GT(rounds.size(), 15u);
    // Two things have to hold: the bytes survive the trip through text, and the text that
    // format_text writes is a fixed point, so formatting it again after parsing changes nothing.
    for (const auto& bytes : rounds) {
        const auto decoded = decode(bytes);
        ASSERT_TRUE(decoded.round) << decoded.error;
        const std::string text = format_text(*decoded.round);
        const auto again = parse_text(text);
        ASSERT_TRUE(again.round) << again.error.message;
        EXPECT_EQ(encode(*again.round), bytes);
        EXPECT_EQ(format_text(*again.round), text);
    }
}

TEST(RoundTextTest, BytesAfterTheRoundAreNotedAndDropped) {
    auto bytes = encode(*parse_text(MapText().str()).round);
    const auto exact = bytes;
    // A round is 355 bytes, so growing it to 400 adds the 45 bytes that the note has to mention.
    // Encoding the decoded round must give back the 355 without them.
    bytes.resize(400, 0xEE);
    const auto r = decode(bytes);
    ASSERT_TRUE(r.round);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("ignored 45 bytes"), std::string::npos);
    EXPECT_EQ(encode(*r.round), exact);
}

// The tool itself, as a person runs it.
class RoundToolTest : public ::testing::Test {
protected:
    // The tool with words split at blanks; its standard output lands in
    // "out", its standard error in "err".
    int run(const std::string& args) {
        // Because of this split, an argument that contains a blank, such as a path, would reach
        // the tool as two words.
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string w; in >> w;) words.push_back(w);
        const auto r =
            testing_support::run_program_in(game_dir, std::string(GLOOBIX_BUILD_DIR) + "/gloobix-round", words);
        game_dir.write("out", r.out);
        // The rename replaces the "err" of the run before, and "out" is rewritten as well, so a
        // test has to read both before it calls run again.
        fs::rename(dir / "stderr.txt", dir / "err");
        return r.status;
    }
    void write(const std::string& name, const std::string& text) { game_dir.write(name, text); }
    std::string p(const std::string& name) const { return (dir / name).string(); }
    // Must stay declared before "dir", which is initialised from it; members are built in the
    // order of their declaration.
    testing_support::GameDir game_dir{false};
    fs::path dir{game_dir.path("")};
};

TEST_F(RoundToolTest, CompileDecompileCompileIsByteIdentical) {
    MapText m;
    // Thirty wall cells end in the middle of a byte: three full bytes, then 0xFC for the last six
    // cells.
    m.rows[10] = std::string(30, '#') + std::string(30, '.');
    write("a.txt", m.str());
    ASSERT_EQ(run("compile " + p("a.txt") + " " + p("a.dat")), 0) << read_all(dir / "err");
    ASSERT_EQ(run("decompile " + p("a.dat") + " " + p("b.txt")), 0) << read_all(dir / "err");
    ASSERT_EQ(run("compile " + p("b.txt") + " " + p("b.dat")), 0) << read_all(dir / "err");
    EXPECT_EQ(read_all(dir / "a.dat").size(), 355u);
    EXPECT_EQ(read_all(dir / "a.dat"), read_all(dir / "b.dat"));
    // Without an output name the text goes to standard output, and it must equal what the same
    // command wrote to a file.
    ASSERT_EQ(run("decompile " + p("a.dat")), 0);
    EXPECT_EQ(read_all(dir / "out"), read_all(dir / "b.txt"));
}

TEST_F(RoundToolTest, RejectionNamesFileLineAndColumnAndWritesNothing) {
    MapText m;
    m.rows[0].pop_back();
    write("bad.txt", m.str());
    EXPECT_EQ(run("compile " + p("bad.txt") + " " + p("bad.dat")), 1);
    EXPECT_EQ(read_all(dir / "err"), p("bad.txt") + ":6:60: map row is 59 cells wide, expected 60\n");
    EXPECT_FALSE(fs::exists(dir / "bad.dat"));

    write("bad.dat", "not a round");
    EXPECT_EQ(run("decompile " + p("bad.dat")), 1);
    EXPECT_NE(read_all(dir / "err").find("not a round file"), std::string::npos);
    EXPECT_EQ(run("compile " + p("missing.txt") + " " + p("x.dat")), 1);
    EXPECT_NE(read_all(dir / "err").find("cannot be read"), std::string::npos);
}

TEST_F(RoundToolTest, WrongUsageShowsHowToCallIt) {
    // In order: no words at all, a missing output name, an unknown command, and one word too many.
    // Status 2 keeps wrong usage apart from a rejected input, which gives 1.
    for (const char* args : {"", "compile only-one.txt", "translate a b", "decompile a b c"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(read_all(dir / "err").find("usage:"), std::string::npos);
    }  // Asked for, the same text with the input limits goes to standard output.
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(read_all(dir / "out").find("usage:"), std::string::npos);
    EXPECT_NE(read_all(dir / "out").find("at most 1 MiB"), std::string::npos);
}

// Our rounds are played, so each must load in the game and let every
// player's drops out of their start cell to reach the others.
TEST(OurRoundsTest, EveryRoundLoadsAndItsStartCellsReachEachOther) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(GLOOBIX_SOURCE_DIR) / "rounds")) {
        // CMakeLists.txt has the same extension as the rounds but is not one.
        if (entry.path().extension() != ".txt" || entry.path().filename() == "CMakeLists.txt") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        const auto parsed = parse_text(read_all(entry.path()));
        ASSERT_TRUE(parsed.round) << parsed.error.line << ":" << parsed.error.column << " " << parsed.error.message;
        const auto& round = *parsed.round;

        const fs::path dat = fs::path(GLOOBIX_BUILD_DIR) / "rounds" / entry.path().filename().replace_extension(".dat");
        const std::string bytes = read_all(dat);
        auto files = testing_support::fresh_machine();
        files->put("r.dat", bytes);
        ASSERT_EQ(gloobix::load_round("r.dat"), gloobix::kRoundLoaded) << dat;
        // Compiles the source again in memory, so a compiled file left over from an older text
        // fails here even though it still loads.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), encode(round)) << "stale build output";

        int walls = 0;
        for (const auto& row : round.wall)
            for (bool w : row) walls += w;
        EXPECT_GT(walls, 0);

        bool seen[40][60] = {};
        // Flood fill from the start cell of player 1, kept as column and row pairs, whereas "seen"
        // and "wall" are indexed by row first. Steps go to the four neighbours and not diagonally,
        // so two walls that touch only at a corner still close a gap.
        std::vector<std::pair<int, int>> todo{{round.start_column[0], round.start_row[0]}};
        seen[round.start_row[0]][round.start_column[0]] = true;
        while (!todo.empty()) {
            const auto [c, r] = todo.back();
            todo.pop_back();
            const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : step) {
                const int nc = c + s[0], nr = r + s[1];
                if (nc < 0 || nc >= 60 || nr < 0 || nr >= 40 || seen[nr][nc] || round.wall[nr][nc]) continue;
                // Marked when it is added, not when it is taken out, so a cell enters the list
                // once at most and the loop ends after 2400 cells or fewer.
                seen[nr][nc] = true;
                todo.push_back({nc, nr});
            }
        }
        // A path can be walked both ways, so if player 1 reaches the other three, they all reach
        // each other.
        for (int p = 1; p < 4; ++p)
            EXPECT_TRUE(seen[round.start_row[p]][round.start_column[p]]) << "player " << p + 1 << " is walled off";
    }
    // An empty or wrong directory would otherwise pass without checking a single round.
    EXPECT_GE(count, 4);
}

}  // namespace
