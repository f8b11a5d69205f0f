/*
 * Exercises the round loader against files built in memory, and the wall lookup on a bitmap built
 * directly. A test assembles the bytes of a round file, stores them under a name in the simulated
 * machine's file store, calls load_round and then inspects the two globals it fills, board_bitmap
 * and start_records. Because those globals outlive a test, the fixture restores them and takes a
 * new file store before each one. Overwriting them with a marked pattern before a load shows
 * whether the load wrote everything or, after a failure, nothing.
 */
#include "src/board/round.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fresh_machine.h"

namespace {

using gloobix::board_bitmap;
using gloobix::BoardBitmap;
using gloobix::load_round;
using gloobix::start_records;
using gloobix::StartRecord;

// The explicit length counts 14 letters plus the closing 1Ah and leaves out the literal's
// terminating NUL, so the bitmap starts at offset 15.
const std::string kMagic("GLOOBROUNDDATA\x1A", 15);

// Compares member by member, so StartRecord needs no equality operator and any padding would not
// matter.
bool same(const StartRecord& a, const StartRecord& b) {
    return a.cell_x == b.cell_x && a.cell_y == b.cell_y && a.blue == b.blue && a.red == b.red && a.green == b.green;
}

// A round file: magic, bitmap, then the four records as the file holds them
// (board cells counted from 0).
std::vector<std::uint8_t> round_file(const BoardBitmap& bitmap, const std::uint8_t records[4][5]) {
    std::vector<std::uint8_t> f(kMagic.begin(), kMagic.end());
    const auto* b = &bitmap.rows[0][0];
    // The bitmap goes out row after row as one run of 40 x 8 = 320 bytes, at offsets 15 to 334.
    f.insert(f.end(), b, b + sizeof bitmap.rows);
    // Four records of five bytes fill offsets 335 to 354, which makes a complete file 355 bytes
    // long.
    for (int p = 0; p < 4; ++p) f.insert(f.end(), records[p], records[p] + 5);
    return f;
}

// Each cell is one less than in the built-in round: file cell (54, 34) becomes start cell (55,
// 35).
constexpr std::uint8_t kWorkedExample[4][5] = {
    {5, 5, 15, 0, 10}, {54, 34, 0, 15, 10}, {5, 34, 10, 0, 15}, {54, 5, 15, 15, 3}};
// Covers both extremes of the playfield, (0, 0) and (59, 39), and colour values past 15. The
// records all differ, so loading them in the wrong order would show.
constexpr std::uint8_t kOtherRecords[4][5] = {
    {0, 0, 1, 2, 3}, {59, 39, 4, 5, 6}, {10, 20, 7, 8, 9}, {30, 1, 200, 16, 255}};

// Each test starts from the round the program starts with.
class RoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        files = testing_support::fresh_machine();
        board_bitmap = {};
        // Undoes whatever an earlier test loaded; the tests of one run share start_records.
        std::memcpy(start_records, builtin, sizeof builtin);
    }

    // Puts a round that differs everywhere from the built-in one in force,
    // so that a load that changes nothing can be told from one that does.
    void put_marked_round() {
        for (auto& row : board_bitmap.rows) std::memset(row, 0xA5, sizeof row);
        // 99 and 98 lie beyond 60 and 40, the largest start cells the tests expect from a
        // successful load.
        for (auto& s : start_records) s = {99, 98, 97, 96, 95};
    }
    void expect_marked_round() const {
        // The assertion leaves this helper at the first wrong byte, so a spoilt bitmap gives one
        // failure instead of up to 320. The calling test carries on.
        for (const auto& row : board_bitmap.rows)
            for (std::uint8_t b : row) ASSERT_EQ(b, 0xA5);
        for (const auto& s : start_records) EXPECT_TRUE(same(s, {99, 98, 97, 96, 95}));
    }

    // Copied during static initialization, before a test can load over start_records. It relies on
    // start_records holding its initial values by then.
    static inline StartRecord builtin[4] = {start_records[0], start_records[1], start_records[2], start_records[3]};
    std::shared_ptr<pc98::MemoryFileStore> files;
};

TEST_F(RoundTest, BuiltInRoundIsTheEmptyFieldWithFourCornerStarts) {
    // The starts mirror each other in a field of cells 1-60 by 1-40: 6 + 55 = 61 and 6 + 35 = 41.
    const StartRecord expected[4] = {{6, 6, 15, 0, 10}, {55, 35, 0, 15, 10}, {6, 35, 10, 0, 15}, {55, 6, 15, 15, 3}};
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(builtin[p], expected[p])) << "player " << p + 1;
    const BoardBitmap empty{};
    EXPECT_EQ(std::memcmp(&board_bitmap, &empty, sizeof empty), 0);
}

TEST_F(RoundTest, WorkedExampleFileReproducesTheBuiltInRound) {
    files->put("builtin.dat", round_file(BoardBitmap{}, kWorkedExample));
    // SetUp has already put this same round in force, so without the marking a loader that did
    // nothing would pass.
    put_marked_round();
    ASSERT_EQ(load_round("builtin.dat"), gloobix::kRoundLoaded);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(start_records[p], builtin[p])) << "player " << p + 1;
    const BoardBitmap empty{};
    EXPECT_EQ(std::memcmp(&board_bitmap, &empty, sizeof empty), 0);
    EXPECT_EQ(files->open_count(), 0);
}

TEST_F(RoundTest, LoadReplacesBitmapAndAllFourRecords) {
    BoardBitmap bitmap{};
    // The value wraps at 256: row 32 starts again at 0 and repeats row 0. Neighbouring rows and
    // bytes still differ, so a shifted read is noticed.
    for (int r = 0; r < 40; ++r)
        for (int b = 0; b < 8; ++b) bitmap.rows[r][b] = static_cast<std::uint8_t>(r * 8 + b);
    files->put("r.dat", round_file(bitmap, kOtherRecords));
    ASSERT_EQ(load_round("r.dat"), gloobix::kRoundLoaded);
    EXPECT_EQ(std::memcmp(&board_bitmap, &bitmap, sizeof bitmap), 0);
    // The start cell moves one cell on, into screen cells; colours are taken
    // as they stand, even above 15.
    const StartRecord expected[4] = {{1, 1, 1, 2, 3}, {60, 40, 4, 5, 6}, {11, 21, 7, 8, 9}, {31, 2, 200, 16, 255}};
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(start_records[p], expected[p])) << "player " << p + 1;
}

TEST_F(RoundTest, StartCellGainsOneUpToThePlayfieldsEdges) {
    struct Case {
        std::uint8_t file_column, file_row;
        std::uint8_t cell_x, cell_y;
    };
    // The mixed corners, such as (0, 39) giving (1, 40), would expose swapped axes.
    const Case cases[] = {{0, 0, 1, 1}, {59, 39, 60, 40}, {0, 39, 1, 40}, {59, 0, 60, 1}};
    for (const Case& c : cases) {
        std::uint8_t records[4][5] = {};
        // Only the third record varies. The others stay at file cell (0, 0), which is valid, so
        // they cannot cause a refusal.
        records[2][0] = c.file_column;
        records[2][1] = c.file_row;
        files->put("r.dat", round_file(BoardBitmap{}, records));
        ASSERT_EQ(load_round("r.dat"), gloobix::kRoundLoaded);
        EXPECT_EQ(start_records[2].cell_x, c.cell_x) << "file column " << int{c.file_column};
        EXPECT_EQ(start_records[2].cell_y, c.cell_y) << "file row " << int{c.file_row};
    }
}

TEST_F(RoundTest, StartCellsOnWallsAndColoursAboveFifteenAreTakenAsRead) {
    BoardBitmap bitmap{};
    for (auto& row : bitmap.rows) std::memset(row, 0xFF, sizeof row);
    const std::uint8_t records[4][5] = {{0, 0, 16, 255, 128}, {59, 39, 1, 2, 3}, {1, 0, 4, 5, 6}, {0, 1, 7, 8, 9}};
    files->put("walled.dat", round_file(bitmap, records));
    ASSERT_EQ(load_round("walled.dat"), gloobix::kRoundLoaded);
    // The wall lookup counts cells from 0 while start records count from 1, so wall cell (0, 0)
    // and start cell (1, 1) are the same place.
    EXPECT_TRUE(gloobix::board_wall(board_bitmap, 0, 0));
    EXPECT_TRUE(same(start_records[0], {1, 1, 16, 255, 128}));
    EXPECT_TRUE(same(start_records[1], {60, 40, 1, 2, 3}));
}

TEST_F(RoundTest, FailedLoadsLeaveTheRoundAndCloseTheFile) {
    // A complete, loadable file. The damaged variants below each change or cut it in one respect,
    // so a refusal has one cause.
    const auto good = round_file(BoardBitmap{}, kOtherRecords);
    auto with_magic_end = [&](std::uint8_t b) {
        auto f = good;
        f[14] = b;
        return f;
    };
    auto first = [&](std::size_t n) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
    };
    auto lower_case = good;
    lower_case[0] = 'g';
    // The start record bytes of player p (1-4) are at 335 + 5 (p - 1).
    auto with_start = [&](int player, std::uint8_t column, std::uint8_t row) {
        auto f = good;
        // For player 2 the column is at 340 and the row at 341.
        f[static_cast<std::size_t>(335 + 5 * (player - 1))] = column;
        f[static_cast<std::size_t>(336 + 5 * (player - 1))] = row;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* open_as;  // a name that is not put in the store stands for a missing file
        std::int16_t result;
    };
    // The off-field cases include sums that wrap in eight bits: 255 + 1 gives 0, so testing only
    // for a result above 60 would let that column through.
    const Case cases[] = {
        {"missing file", good, "other.dat", gloobix::kRoundNotOpened},
        {"empty name", good, "", gloobix::kRoundNotOpened},
        {"magic ends in 00h", with_magic_end(0x00), "r.dat", gloobix::kRoundBadMagic},
        {"magic ends in 1Bh", with_magic_end(0x1B), "r.dat", gloobix::kRoundBadMagic},
        {"magic ends in 'A'", with_magic_end('A'), "r.dat", gloobix::kRoundBadMagic},
        {"lower-case magic", lower_case, "r.dat", gloobix::kRoundBadMagic},
        {"empty file", {}, "r.dat", gloobix::kRoundBadMagic},
        {"shorter than the magic", first(14), "r.dat", gloobix::kRoundBadMagic},
        // Cut short after the magic: taken like a wrong magic, nothing half loaded.
        {"magic only", first(15), "r.dat", gloobix::kRoundBadMagic},
        {"cut inside the bitmap", first(200), "r.dat", gloobix::kRoundBadMagic},
        {"cut in the last record", first(354), "r.dat", gloobix::kRoundBadMagic},
        // A start cell off the playfield would leave drops nobody can see or
        // hit; records of players a match may not have count as well.
        {"player 1 one column past the edge", with_start(1, 60, 5), "r.dat", gloobix::kRoundBadMagic},
        {"player 2 at column 200", with_start(2, 200, 34), "r.dat", gloobix::kRoundBadMagic},
        {"player 3 one row past the edge", with_start(3, 5, 40), "r.dat", gloobix::kRoundBadMagic},
        {"player 4 one row past the edge", with_start(4, 54, 40), "r.dat", gloobix::kRoundBadMagic},
        {"column 254, cell_x 255", with_start(2, 254, 0), "r.dat", gloobix::kRoundBadMagic},
        {"column 255, wrapping to cell_x 0", with_start(1, 255, 0), "r.dat", gloobix::kRoundBadMagic},
        {"row 255, wrapping to cell_y 0", with_start(4, 0, 255), "r.dat", gloobix::kRoundBadMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files->put("r.dat", c.bytes);
        // Marked anew for every case, so damage done by one case is not carried into the next.
        put_marked_round();
        EXPECT_EQ(load_round(c.open_as), c.result);
        expect_marked_round();
        EXPECT_EQ(files->open_count(), 0);
    }
}

TEST_F(RoundTest, RepeatedFailuresDoNotUseUpFiles) {
    // A file left open on a failure path would exhaust the program's few
    // file slots long before this loop ends.
    files->put("short.dat", std::vector<std::uint8_t>(kMagic.begin(), kMagic.end()));
    // Longer than the magic, so it is refused for its content, while short.dat has the right magic
    // and fails on the bitmap that should follow. The loop thus takes two different failure paths,
    // 40 loads in all.
    files->put("bad.dat", std::vector<std::uint8_t>(20, 'X'));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(load_round("short.dat"), gloobix::kRoundBadMagic);
        ASSERT_EQ(load_round("bad.dat"), gloobix::kRoundBadMagic);
    }
    files->put("good.dat", round_file(BoardBitmap{}, kWorkedExample));
    EXPECT_EQ(load_round("good.dat"), gloobix::kRoundLoaded);
}

TEST_F(RoundTest, BytesAfterTheRoundAreNeverRead) {
    BoardBitmap bitmap{};
    bitmap.rows[0][0] = 0x80;
    // Bit 10h of the last byte is column 56 + 3 = 59, so the first and last playfield cells are
    // both set.
    bitmap.rows[39][7] = 0x10;
    auto exact = round_file(bitmap, kOtherRecords);
    files->put("exact.dat", exact);
    ASSERT_EQ(load_round("exact.dat"), gloobix::kRoundLoaded);
    // Keeps the result of the exact-length file, because the marking below overwrites the globals
    // before the longer file is loaded.
    const BoardBitmap want_bitmap = board_bitmap;
    StartRecord want[4];
    std::memcpy(want, start_records, sizeof want);

    auto longer = exact;
    longer.insert(longer.end(), 1000, 0xFF);
    files->put("long.dat", longer);
    put_marked_round();
    ASSERT_EQ(load_round("long.dat"), gloobix::kRoundLoaded);
    EXPECT_EQ(std::memcmp(&board_bitmap, &want_bitmap, sizeof want_bitmap), 0);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(start_records[p], want[p]));
    EXPECT_EQ(files->open_count(), 0);
}

TEST(BoardWallTest, BitsMapToCellsMostSignificantFirst) {
    BoardBitmap bitmap{};
    bitmap.rows[0][0] = 0x80;   // (0, 0)
    // 1Fh sets columns 59 to 63, yet only 59 may be reported as a wall.
    bitmap.rows[39][7] = 0x1F;  // (59, 39) and the unused columns 60-63
    bitmap.rows[5][1] = 0x01;   // (15, 5)
    for (int r = 0; r < gloobix::kBoardRows; ++r) {
        // Runs to 64, past the 60 playfield columns, to check that set bits in the unused columns
        // read as no wall.
        for (int c = 0; c < 64; ++c) {
            const bool want = (c == 0 && r == 0) || (c == 59 && r == 39) || (c == 15 && r == 5);
            EXPECT_EQ(gloobix::board_wall(bitmap, c, r), want) << "cell " << c << ", " << r;
        }
    }
}

}  // namespace
