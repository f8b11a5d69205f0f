#pragma once
// The look-ahead's own picture of the field, made once a plan, and its
// flights from a landing spot to the first enemy drop they would break.
#include <array>
#include <cstdint>
#include <vector>

#include "bot/flight.h"

namespace bot {

class LookField {
public:
    // The field `f` as the flights of side `own` meet it. `queue` is scratch.
    void fill(const Field& f, int own, std::vector<std::int32_t>& queue);

    // The need of the first enemy hit of the flight from `from` at angle `a`
    // (0-359), or -1 when it breaks none at a need up to `longest` (at most
    // 255). `from` must be no wall and no enemy drop; it counts as open:
    // moving one's own drop changes neither the walls nor the enemy.
    int first_hit(Point from, int a, int longest);

private:
    int walk(Point from, int a, int longest) const;
    // At most the moves any flight needs from (x, y) to an enemy drop.
    std::uint8_t near_at(int x, int y) const {
        return near_[static_cast<unsigned>(y) / kCell * kCellsAcross + static_cast<unsigned>(x) / kCell];
    }
    void fill_boxes();
    void fill_near(std::vector<std::int32_t>& queue);
    static constexpr int kAcross = pc98::kScreenWidth / 8, kDown = pc98::kScreenHeight / 8;
    static constexpr int kCell = 4, kCellsAcross = pc98::kScreenWidth / kCell, kCellsDown = pc98::kScreenHeight / kCell;
    // Plain moves from where `leg` stands, up to `most`, that pass no pixel
    // but open ones of the field and meet no enemy drop.
    int plain_moves(const FlightLeg& leg, int most) const;
    bool open_box(int x0, int y0, int x1, int y1) const;

    // By pixel, how a flight meets it (the low two bits, as Meets) and
    // whether an enemy drop stands there.
    std::vector<std::uint8_t> cells_;
    // By cell of kCell x kCell pixels, a bound from below of the moves from
    // an enemy drop to any pixel of it, at most 255.
    std::array<std::uint8_t, std::size_t{kCellsAcross} * kCellsDown> near_{};
    std::vector<std::int32_t> enemies_, between_;  // the pixels of enemy drops and of in-between colours
    // By 8 x 8 block, counted from the screen's corner, the blocks that are
    // not wholly open field or hold an enemy drop: a box of pixels within
    // none of them is open and free of the enemy.
    std::array<std::int32_t, std::size_t{kAcross + 1} * (kDown + 1)> shut_{};
    // By block, how many open blocks run from it each way (itself first):
    // right, left, down, up.
    std::array<std::array<std::uint8_t, std::size_t{kAcross} * kDown>, 4> runs_{};
};

}  // namespace bot
