#pragma once
// The host's own screens before and after the game's run in the window:
// the match's set-up, and what follows a match (play again, change the
// set-up, quit). Drawn as a page of the machine's size in the game's
// font, colours and wall blocks, so the window shows it as it shows the
// game, and driven by a person's moves whatever their device.
#include <string>
#include <vector>

#include "host/media/frame_rgba.h"
#include "host/media/host_font.h"
#include "host/media/shown_page.h"
#include "host/run/match_setup.h"

namespace host {

// What a person does on the screen: the keyboard's arrows and Enter, a
// pad's d-pad and buttons, a click on a row.
enum class Move { up, down, left, right, choose, back };

enum class SetupOutcome { none, play, play_again, change, quit };

class SetupScreen {
public:
    // The set-up of a match, starting from `setup`; `rounds` are the
    // installed rounds by name.
    void start_setup(const MatchSetup& setup, std::vector<std::string> rounds, int volume);
    // What follows a match.
    void start_after_match();

    // A move; what it decides, if anything.
    SetupOutcome move(Move m);
    // A click at a pixel of the page: the row under it is chosen, and its
    // value stepped when the click is on the value (left half back, right
    // half on).
    SetupOutcome click(int x, int y);
    // A round file given by name (typed, or dropped on the window).
    void take_round_file(const std::string& path);
    // Typing a round file's name: on while the round row asks for one.
    bool typing() const { return typing_; }
    void type(const std::string& text);
    void erase();

    const MatchSetup& setup() const { return setup_; }
    int volume() const { return volume_; }
    int selected() const { return row_; }

    void draw(media::ShownPage& page, const media::HostFont& font) const;

private:
    enum class Row { players, drops, round, seat, volume, play, play_again, change, quit };
    struct Line {
        Row row;
        int seat;  // 0-3 for a seat row
    };
    std::vector<Line> lines() const;
    SetupOutcome step(const Line& l, int by);
    std::string value_of(const Line& l) const;
    int round_choice() const;  // 0 built-in, 1..n the rounds, n + 1 a file

    MatchSetup setup_;
    std::vector<std::string> rounds_;
    std::string file_;  // the round file, when one was given
    int volume_ = 100;
    bool after_ = false;
    bool typing_ = false;
    int row_ = 0;
};

// Where the rows of the screen stand, for clicks: row i's top pixel.
int setup_row_top(int i);
inline constexpr int kSetupRowHeight = 24;

}  // namespace host
