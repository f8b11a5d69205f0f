// The set-up screen's moves: what a person's keys, pad or clicks make of
// the match, and what follows a match.
#include "host/run/setup_screen.h"

#include <gtest/gtest.h>

namespace {

using host::Move;
using host::SetupOutcome;
using host::SetupScreen;

TEST(SetupScreen, MovesMakeTheMatchTheirSwitchesWouldMake) {
    // The cursor starts on the players row, with drops, the round and then one row per seat below
    // it. Five moves down therefore reach seat 3, which exists only once the first move right has
    // made three players.
    const struct {
        const char* what;
        std::vector<Move> moves;
        std::vector<std::string> args;
    } cases[] = {
        {"Play at once", {Move::choose}, {"/P2", "/D3"}},
        {"a third player, the computer in its seat at the preselected level",
         {Move::right, Move::down, Move::down, Move::down, Move::down, Move::down, Move::right, Move::choose},
         {"/P3", "/D3", "--cpu=3:normal"}},
        {"players and drops held at their ends",
         {Move::right, Move::right, Move::right, Move::down, Move::left, Move::left, Move::left, Move::choose},
         {"/P4", "/D1"}},
        {"levels stepped down to easy and back up past full",
         {Move::down, Move::down, Move::down, Move::right, Move::left, Move::down, Move::right, Move::right,
          Move::right, Move::choose},
         {"/P2", "/D3", "--cpu=1:easy,2:full"}},
        {"back to a person",
         {Move::down, Move::down, Move::down, Move::right, Move::left, Move::left, Move::choose},
         {"/P2", "/D3"}},
        {"an installed round",
         {Move::down, Move::down, Move::right, Move::right, Move::choose},
         {"/P2", "/D3", "/Rwalls"}},
        {"the top row holds", {Move::up, Move::up, Move::right, Move::choose}, {"/P3", "/D3"}},
    };
    for (const auto& c : cases) {
        SetupScreen s;
        // Two installed rounds, so two moves right on the round row reach "walls". The last
        // argument is the volume.
        s.start_setup({}, {"maze", "walls"}, 100);
        SetupOutcome out = SetupOutcome::none;
        // Only the last outcome is kept; the last move of each case is the choose that starts the
        // match.
        for (const Move m : c.moves) out = s.move(m);
        EXPECT_EQ(out, SetupOutcome::play) << c.what;
        EXPECT_EQ(s.setup().args(), c.args) << c.what;
    }
}

TEST(SetupScreen, ARoundFileIsTypedOrDroppedAndEscQuits) {
    SetupScreen s;
    s.start_setup({}, {"maze"}, 100);
    s.move(Move::down);
    s.move(Move::down);
    s.move(Move::right);
    s.move(Move::right);  // past the installed rounds: a file, its name asked for
    ASSERT_TRUE(s.typing());
    // The tab is dropped, leaving "myround.dat"; erasing takes the final t and typing puts it
    // back.
    s.type("my\tround.dat");  // a tab is no part of a round name
    s.erase();
    s.type("t");
    EXPECT_EQ(s.move(Move::choose), SetupOutcome::none) << "Enter ends the name";
    EXPECT_FALSE(s.typing());
    EXPECT_EQ(s.move(Move::choose), SetupOutcome::none) << "Enter on the file asks for another";
    // While a name is being typed, back only leaves the typing and the earlier name stands. The
    // same move at the end of the test, with no typing going on, quits.
    s.move(Move::back);
    EXPECT_EQ(s.setup().round, "myround.dat");
    // A name that is too long is refused whole, not cut short, and the round chosen before stays.
    s.take_round_file("/home/me/" + std::string(80, 'r') + ".dat");  // longer than the game takes
    EXPECT_EQ(s.setup().round, "myround.dat");
    s.take_round_file("/home/me/rounds/wide.dat");
    EXPECT_EQ(s.setup().args(), (std::vector<std::string>{"/P2", "/D3", "/R/home/me/rounds/wide.dat"}));
    EXPECT_EQ(s.move(Move::back), SetupOutcome::quit);
}

TEST(SetupScreen, AfterAMatchComePlayAgainChangeAndQuit) {
    SetupScreen s;
    s.start_setup({}, {}, 100);
    s.start_after_match();
    EXPECT_EQ(s.move(Move::choose), SetupOutcome::play_again);
    // Choosing does not move the cursor, so this goes from the first row to the second, and the
    // two moves below count on from there.
    s.move(Move::down);
    EXPECT_EQ(s.move(Move::choose), SetupOutcome::change);
    s.move(Move::down);
    s.move(Move::down);
    EXPECT_EQ(s.move(Move::choose), SetupOutcome::quit);
    // A click on a row takes it.
    EXPECT_EQ(s.click(200, host::setup_row_top(1) + 4), SetupOutcome::change);
    EXPECT_EQ(s.click(200, host::setup_row_top(7) + 4), SetupOutcome::none) << "no row there";
}

TEST(SetupScreen, ClicksOnAValueStepItBackOrOn) {
    SetupScreen s;
    s.start_setup({}, {}, 50);
    const int players_row = host::setup_row_top(0) + 4;
    // The three clicks take the players from 2 to 3, to 4 and back to 3.
    s.click(400, players_row);  // right of the value's middle: on
    s.click(400, players_row);
    s.click(330, players_row);  // left of it: back
    EXPECT_EQ(s.setup().players, 3);
    // Rows 0 to 2 are players, drops and round, and 3 to 5 the seats. With two players the volume
    // would be on row 5, so this relies on the clicks above.
    const int volume_row = host::setup_row_top(6) + 4;  // after the three seats
    s.click(400, volume_row);
    // One click adds ten to the 50 given at the start.
    EXPECT_EQ(s.volume(), 60);
    EXPECT_EQ(s.click(150, host::setup_row_top(7) + 4), SetupOutcome::play);
}

}  // namespace
