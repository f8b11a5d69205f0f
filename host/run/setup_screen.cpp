/*
 * Runs a menu in two forms, the match's set-up and the choices after a match, and draws it. The
 * rows are not stored: lines() builds them afresh from after_ and the player count, and moves,
 * clicks and drawing all take row_ as an index into that list. start_setup() or
 * start_after_match() picks the form and puts the choice back on the first row. Left, right and
 * clicks on a value go through step(), which changes setup_ or volume_ in place, while a
 * SetupOutcome other than none tells the caller that the person has decided. While typing_ is on,
 * text collects in file_ and is copied to setup_.round.
 */
#include "host/run/setup_screen.h"

#include <algorithm>

#include "host/run/host_page.h"

namespace host {

namespace {

constexpr int kFirstRowTop = 72;
constexpr int kLabelX = 128, kValueX = 320;
constexpr int kVolumeStep = 10;
constexpr std::size_t kMostRoundName = 79;
constexpr int kText = kPageText, kChosen = kPageChosen, kDim = kPageDim, kTitle = kPageTitle;

// What the game takes as a round's name: within its 79 characters once
// ".dat" is added to a name without a dot.
bool fits_round_name(const std::string& name) {
    // A 75-character name without a dot just fits, since 75 + 4 = 79, and one of 76 does not; with
    // a dot the name may use all 79.
    const bool dot = name.find('.') != std::string::npos;
    return name.size() + (dot ? 0 : 4) <= kMostRoundName;
}

}  // namespace

// Both draw() and click() place rows by this, so the row clicked is the row shown: row 0 covers y
// 72 to 95, and row 3 starts at 72 + 3 * 24 = 144.
int setup_row_top(int i) { return kFirstRowTop + i * kSetupRowHeight; }

void SetupScreen::start_setup(const MatchSetup& setup, std::vector<std::string> rounds, int volume) {
    setup_ = setup;
    setup_.clamp();
    rounds_ = std::move(rounds);
    // A remembered round that is neither built in nor installed is a file.
    if (!setup_.round.empty() && std::find(rounds_.begin(), rounds_.end(), setup_.round) == rounds_.end()) {
        // Kept apart from setup_.round, so that stepping away to another round and back finds the
        // name again. A file_ from an earlier call stays when this set-up names none.
        file_ = setup_.round;
    }
    volume_ = std::clamp(volume, 0, 100);
    after_ = false;
    typing_ = false;
    row_ = 0;
}

// Leaves setup_, rounds_, file_ and volume_ alone, so setup() still gives the match just played.
void SetupScreen::start_after_match() {
    after_ = true;
    typing_ = false;
    row_ = 0;
}

// The order here is the order on the page and the meaning of row_. With two players the set-up has
// seven rows: 0 to 2 fixed, 3 and 4 the seats, 5 the volume and 6 Play.
std::vector<SetupScreen::Line> SetupScreen::lines() const {
    if (after_) return {{Row::play_again, 0}, {Row::change, 0}, {Row::quit, 0}};
    std::vector<Line> l = {{Row::players, 0}, {Row::drops, 0}, {Row::round, 0}};
    for (int s = 0; s < setup_.players; ++s) l.push_back({Row::seat, s});
    l.push_back({Row::volume, 0});
    l.push_back({Row::play, 0});
    return l;
}

// Derived from the name on each call, so no separate index has to be kept in step with
// setup_.round. With two installed rounds the choices are 0 built-in, 1 and 2 the rounds, and 3 a
// file. An installed name wins over a file of the same name.
int SetupScreen::round_choice() const {
    if (setup_.round.empty()) return 0;
    const auto it = std::find(rounds_.begin(), rounds_.end(), setup_.round);
    if (it != rounds_.end()) return 1 + static_cast<int>(it - rounds_.begin());
    return static_cast<int>(rounds_.size()) + 1;
}

SetupOutcome SetupScreen::step(const Line& l, int by) {
    switch (l.row) {
        // Only the count changes: a seat that drops out keeps its level in setup_.seats and shows
        // it again when the count goes back up.
        case Row::players: setup_.players = std::clamp(setup_.players + by, kFewestPlayers, kMostPlayers); break;
        case Row::drops: setup_.drops = std::clamp(setup_.drops + by, kFewestDrops, kMostDrops); break;
        case Row::round: {
            const int last = static_cast<int>(rounds_.size()) + 1;
            // Held at both ends rather than wrapped round, so a step on from the file choice stays
            // there.
            const int c = std::clamp(round_choice() + by, 0, last);
            setup_.round = c == 0                                  ? ""
                           : c <= static_cast<int>(rounds_.size()) ? rounds_[static_cast<std::size_t>(c - 1)]
                                                                   : file_;
            // The file choice without a file yet: its name is asked for.
            if (c == last && file_.empty()) typing_ = true;
            break;
        }
        case Row::seat: {
            bot::Level& seat = setup_.seats[static_cast<std::size_t>(l.seat)];
            const auto* at = std::find(kSeatChoices.begin(), kSeatChoices.end(), seat);
            // A level that is not among the choices counts as the first one, so the step below
            // still starts from a valid index.
            int i = at == kSeatChoices.end() ? 0 : static_cast<int>(at - kSeatChoices.begin());
            if (seat == bot::Level::none && by > 0) {
                // A person made a computer plays the preselected level.
                seat = kComputerChoice;
                break;
            }
            i = std::clamp(i + by, 0, static_cast<int>(kSeatChoices.size()) - 1);
            seat = kSeatChoices[static_cast<std::size_t>(i)];
            break;
        }
        // Steps of ten from wherever the volume stands: 95 goes up to 100, and from there down to
        // 90.
        case Row::volume: volume_ = std::clamp(volume_ + by * kVolumeStep, 0, 100); break;
        default: break;
    }
    return SetupOutcome::none;
}

SetupOutcome SetupScreen::move(Move m) {
    const std::vector<Line> ls = lines();
    // Brought into range before it indexes the list, whose length depends on the form and the
    // player count.
    row_ = std::clamp(row_, 0, static_cast<int>(ls.size()) - 1);
    const Line& l = ls[static_cast<std::size_t>(row_)];
    if (typing_) {
        // While a name is typed, Enter and Esc only end the typing: neither starts the match nor
        // quits, and the arrows do nothing.
        if (m == Move::choose || m == Move::back) {
            typing_ = false;
            // An empty round name means the built-in round, so ending without a name falls back to
            // it.
            if (file_.empty()) setup_.round.clear();
        }
        return SetupOutcome::none;
    }
    switch (m) {
        case Move::up: row_ = std::max(0, row_ - 1); break;
        case Move::down: row_ = std::min(static_cast<int>(ls.size()) - 1, row_ + 1); break;
        case Move::left: return step(l, -1);
        case Move::right: return step(l, +1);
        case Move::back: return SetupOutcome::quit;
        case Move::choose:
            if (l.row == Row::play_again) return SetupOutcome::play_again;
            if (l.row == Row::change) return SetupOutcome::change;
            if (l.row == Row::quit) return SetupOutcome::quit;
            // On the file choice Enter opens the name for editing instead of starting the match.
            // file_ is not cleared, so typing goes on from its end. On the other set-up rows Enter
            // plays.
            if (l.row == Row::round && round_choice() == static_cast<int>(rounds_.size()) + 1) {
                typing_ = true;  // another file
                return SetupOutcome::none;
            }
            return SetupOutcome::play;
    }
    return SetupOutcome::none;
}

SetupOutcome SetupScreen::click(int x, int y) {
    const std::vector<Line> ls = lines();
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const int top = setup_row_top(static_cast<int>(i));
        if (y < top || y >= top + kSetupRowHeight) continue;
        // Must come before move(Move::choose) below, which would otherwise only end the typing and
        // not act on the row clicked.
        typing_ = false;
        row_ = static_cast<int>(i);
        const Row r = ls[i].row;
        const bool has_value = !after_ && r != Row::play;
        if (!has_value) return move(Move::choose);
        // The value's area starts 24 pixels left of its text, at x 296. From there to 383 a click
        // steps back, and from 384 on it steps forward; further left it only selects the row.
        if (x >= kValueX - 24) return step(ls[i], x < kValueX + 64 ? -1 : +1);
        return SetupOutcome::none;
    }
    return SetupOutcome::none;
}

// A refused path changes nothing: the earlier file and round stay, and so does any typing in
// progress.
void SetupScreen::take_round_file(const std::string& path) {
    // One the game would refuse is not taken (nor remembered).
    if (path.empty() || path.find('\n') != std::string::npos || !fits_round_name(path)) return;
    file_ = path;
    setup_.round = path;
    typing_ = false;
}

void SetupScreen::type(const std::string& t) {
    if (!typing_) return;
    for (char c : t) {
        // A round name the game can take: printable, within its 79 characters.
        if (c >= ' ' && c <= '~' && file_.size() < kMostRoundName) file_ += c;
    }
    setup_.round = file_;
}

void SetupScreen::erase() {
    if (!typing_ || file_.empty()) return;
    file_.pop_back();
    // Erasing the last character leaves the round empty, which is the built-in choice, but typing
    // stays on and a new name can follow.
    setup_.round = file_;
}

std::string SetupScreen::value_of(const Line& l) const {
    switch (l.row) {
        case Row::players: return std::to_string(setup_.players);
        case Row::drops: return std::to_string(setup_.drops);
        case Row::round: {
            const int c = round_choice();
            if (c == 0) return "built-in";
            if (c <= static_cast<int>(rounds_.size())) return setup_.round;
            std::string shown = file_.empty() ? "a file" : file_;
            // The end of a long path is kept, as the file's name stands there: 40 characters
            // become "..." and the last 27, 30 in all.
            if (shown.size() > 30) shown = "..." + shown.substr(shown.size() - 27);
            return shown + (typing_ ? "_" : "");
        }
        case Row::seat: {
            const bot::Level s = setup_.seats[static_cast<std::size_t>(l.seat)];
            return s == bot::Level::none ? "person" : std::string("computer, ") + bot::level_name(s);
        }
        case Row::volume: return std::to_string(volume_) + " %";
        default: return "";
    }
}

void SetupScreen::draw(media::ShownPage& page, const media::HostFont& font) const {
    start_host_page(page);
    // Without a font the page keeps just the background that start_host_page() gave it.
    if (!font.usable()) return;
    const std::string title = after_ ? "The match is over" : "Gloobix: a new match";
    page_text_centred(page, font, 32, title, kTitle);
    const std::vector<Line> ls = lines();
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const Line& l = ls[i];
        const int y = setup_row_top(static_cast<int>(i)) + (kSetupRowHeight - font.height()) / 2;
        const bool chosen = static_cast<int>(i) == row_;
        const int colour = chosen ? kChosen : kText;
        std::string label;
        switch (l.row) {
            case Row::players: label = "Players"; break;
            case Row::drops: label = "Drops each"; break;
            case Row::round: label = "Round"; break;
            case Row::seat: label = "Player " + std::to_string(l.seat + 1); break;
            case Row::volume: label = "Volume"; break;
            case Row::play: label = "Play"; break;
            case Row::play_again: label = "Play again"; break;
            case Row::change: label = "Change the set-up"; break;
            case Row::quit: label = "Quit"; break;
        }
        if (chosen) page_text(page, font, kLabelX - 2 * font.width(), y, "@", kChosen);
        // A seat's label in its player's colour, as the game's panel has it.
        page_text(page, font, kLabelX, y, label, l.row == Row::seat ? l.seat + 1 : colour);
        const std::string value = value_of(l);
        if (!value.empty()) page_text(page, font, kValueX, y, "< " + value + " >", colour);
    }
    const std::string hint = after_ ? "Up/Down choose, Enter takes it, Esc quits"
                                    : "Up/Down choose, Left/Right change, Enter plays, Esc quits";
    page_text_centred(page, font, media::kFrameHeight - 32, hint, kDim);
}

}  // namespace host
