#pragma once
// The screen as the players look at it once a frame: the picture, and what
// they read off it, each read at most once per picture.
#include <cstdint>
#include <optional>

#include "bot/vision.h"

namespace bot {

class View {
public:
    // Looks at the page the machine shows now.
    void look(const pc98::Machine& m);
    // A picture given by hand (tests).
    void show(const Screen& s);

    const Screen& screen() const { return screen_; }
    // Counts the pictures seen: a new number whenever the picture changed.
    std::uint64_t version() const { return version_; }

    // The drop being aimed with, and the aiming marker.
    std::optional<Point> highlight();
    std::optional<Point> marker();
    int lit_turn_marker();
    bool winner_shown();
    int gauge_length();

private:
    void changed();

    Screen screen_;
    std::uint64_t version_ = 0;
    template <class T>
    struct Cached {
        bool known = false;
        T value{};
    };
    Cached<std::optional<Point>> highlight_, marker_;
    Cached<int> turn_, gauge_;
    Cached<bool> winner_;
};

// The marker stands within 16 pixels of a drop, so it may lie on the frame.
constexpr int kMarkerRight = kFieldRight + 16, kMarkerBottom = kFieldBottom + 16;

}  // namespace bot
