#pragma once
// The screen as the players look at it once a frame: the picture, and what
// they read off it, each read at most once per picture.
#include <array>
#include <cstdint>
#include <optional>

#include "bot/flight.h"
#include "bot/vision.h"

namespace bot {

class View {
public:
    // Looks at the page the machine shows now: only rows that changed
    // since the last look are read again.
    void look(const pc98::Machine& m);
    // A picture given by hand (tests).
    void show(const Screen& s);

    const Screen& screen() const { return screen_; }
    // The picture as a flight meets it: only rows changed since the last
    // call are read again.
    const Field& field();
    // Counts the pictures seen: a new number whenever the picture changed.
    std::uint64_t version() const { return version_; }

    // The drop being aimed with, and the aiming marker.
    std::optional<Point> highlight();
    std::optional<Point> marker();
    int lit_turn_marker();
    // Whose turn it is, as told by other means (the drop being aimed with):
    // the marker of any other seat that shows ink and a shape of its own is
    // the erased one.
    void learn_turn(int current);
    bool winner_shown();
    int gauge_length();

    // As Screen::first and Screen::find, skipping rows that hold no pixel
    // of the colour.
    std::optional<Point> first(int c, int left, int top, int right, int bottom) const;
    std::vector<Point> find(int c, int left, int top, int right, int bottom) const;
    std::vector<Point> find_in_field(int c) const { return find(c, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom); }
    // The version() at which row y last changed.
    std::uint64_t row_version(int y) const { return row_version_[static_cast<std::size_t>(y)]; }
    // The latest row_version() of band b's rows (rows 8b to 8b + 7), so that
    // a reader of the rows changed since a version passes over still bands.
    std::uint64_t band_version(int b) const { return band_version_[static_cast<std::size_t>(b)]; }

private:
    void changed();
    // Row y's colours again, from the words (bit k: bytes 8k to 8k + 7) that changed.
    void read_row(int y, std::uint16_t words);

    Screen screen_;
    // By row, the colours (bit c for colour c) within the field and the
    // marker's reach (x 0-503), and on the whole row.
    std::array<std::uint16_t, pc98::kScreenHeight> near_colours_{}, row_colours_{};
    // By row and word of eight bytes, the word's colours; and those of the
    // bytes within the marker's reach of the word it ends in.
    std::array<std::array<std::uint16_t, pc98::kBytesPerRow / 8>, pc98::kScreenHeight> word_colours_{};
    std::array<std::uint16_t, pc98::kScreenHeight> near_end_colours_{};
    // The same by band of eight rows, so that a search passes over a band at once.
    std::array<std::uint16_t, pc98::kBands> near_bands_{}, row_bands_{};
    void read_bands(int first_row, int last_row);
    std::uint64_t version_ = 0;
    std::array<std::uint64_t, pc98::kScreenHeight> row_version_{};
    std::array<std::uint64_t, pc98::kBands> band_version_{};
    template <class T>
    struct Cached {
        bool known = false;
        T value{};
    };
    Cached<std::optional<Point>> highlight_, marker_;
    Cached<int> turn_, gauge_;
    Cached<bool> winner_;
    MarkerShape erased_{};
    struct Learnt {
        std::uint64_t version = 0;
        int current = 0;
        friend bool operator==(const Learnt&, const Learnt&) = default;
    };
    Cached<Learnt> learnt_;  // the picture and seat learn_turn last looked at
    Field field_;
    std::uint64_t field_version_ = 0;  // the version() field_ was last brought to
    // By row, the words changed since (bit k: bytes 8k to 8k + 7).
    std::array<std::uint16_t, pc98::kScreenHeight> field_words_{};
};

// The marker stands within 16 pixels of a drop, so it may lie on the frame.
constexpr int kMarkerRight = kFieldRight + 16, kMarkerBottom = kFieldBottom + 16;

}  // namespace bot
