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
    // The field `f` as the flights of side `own` meet it.
    void fill(const Field& f, int own);

    // By angle (0-359), the need of the first enemy hit of the flight from
    // `from`, or -1 when it breaks none at a need up to `longest` (at most
    // 255). `from` must be no wall and no enemy drop; it counts as open:
    // moving one's own drop changes neither the walls nor the enemy.
    void first_hits(Point from, int longest, std::array<int, 360>& need);

    // A bound from below of the moves from any enemy drop to `p` (on the
    // screen), at most 255: flights are given up where it passes the moves
    // they have left.
    int near_bound(Point p) const { return near_at(p.x, p.y); }

private:
    int walk(Point from, int a, int longest) const;
    // What a flight makes of a leg, from where the drop stands as the leg
    // begins, at the leg's angle, with the bounces on the spot it made
    // there: the rest of the flight is the same for every flight that comes
    // to that, whatever it made before. The first `moves` moves are plain;
    // `end` tells what the step after them does, or that no flight looked
    // further yet; where it turns, `next` is the leg it turns to.
    enum class LegEnd : std::uint8_t { unknown, enemy, gone, turn };
    struct KeptLeg {
        std::uint32_t key;
        std::uint32_t next;
        std::uint16_t plan;
        std::uint8_t moves;
        LegEnd end;
    };
    // A leg's start as a key: where the drop stands (on the screen), the
    // leg's angle and the bounces on the spot before it.
    static constexpr std::uint32_t key_of(int x, int y, int a, int bounces) {
        return static_cast<std::uint32_t>(x | y << 10 | a << 19 | bounces << 28);
    }
    static constexpr int x_of(std::uint32_t key) { return static_cast<int>(key & 1023); }
    static constexpr int y_of(std::uint32_t key) { return static_cast<int>(key >> 10 & 511); }
    static constexpr int a_of(std::uint32_t key) { return static_cast<int>(key >> 19 & 511); }
    static constexpr int bounces_of(std::uint32_t key) { return static_cast<int>(key >> 28); }
    // A flight between its legs: the leg it comes to, the moves it made
    // before, and the angle it was shot at.
    struct Flier {
        std::uint32_t key;
        int moves, angle;
    };
    std::size_t home_of(std::uint32_t key) const {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 40) & (legs_.size() - 1);
    }
    // The entry of `key`, a new one if there is none. There must be room.
    KeptLeg& kept(std::uint32_t key);
    // Room for `entries` in all.
    void grow(std::size_t entries);
    // Goes on along the leg `f` begins from where it was left, as far as
    // `f` may go with `longest`: false where `f` is given up with the leg's
    // end still unknown.
    bool extend(KeptLeg& leg, const Flier& f, int longest) const;
    // `f` past the leg: whether it flies on; if not, its need is written.
    static bool pass(Flier& f, const KeptLeg& leg, int longest, std::array<int, 360>& need);
    // At most the moves any flight needs from (x, y) to an enemy drop.
    std::uint8_t near_at(int x, int y) const {
        return near_[static_cast<unsigned>(y) / kCell * kCellsAcross + static_cast<unsigned>(x) / kCell];
    }
    void fill_boxes();
    void fill_near();
    static constexpr int kAcross = pc98::kScreenWidth / 8, kDown = pc98::kScreenHeight / 8;
    static constexpr int kCell = 4, kCellsAcross = pc98::kScreenWidth / kCell, kCellsDown = pc98::kScreenHeight / kCell;
    static constexpr std::size_t kRowWords = (kCellsAcross + 63) / 64;  // a row of cells as bits
    // Plain moves from where `leg` stands, up to `most`, that pass no pixel
    // but open ones of the field and meet no enemy drop.
    int plain_moves(const FlightLeg& leg, int most) const;
    // Whether the box, on the screen, is open field with no enemy drop.
    bool open_box(int x0, int y0, int x1, int y1) const;

    // By pixel, how a flight meets it (the low two bits, as Meets) and
    // whether an enemy drop stands there.
    std::vector<std::uint8_t> cells_;
    // What is made from the cells alone is made again only where they
    // changed since the last field (a player's next field differs in a few
    // rows): by row of pixels, whether it changed and whether it holds an
    // enemy drop or an in-between colour; by block, whether it is shut (see
    // shut_); by row of 4 x 4 cells, as bits, the cells holding a pixel that
    // is no wall.
    using CellRow = std::array<std::uint64_t, kRowWords>;
    std::array<bool, pc98::kScreenHeight> changed_{}, rare_{};
    std::array<bool, std::size_t{kAcross} * kDown> block_shut_{};
    std::array<CellRow, kCellsDown> no_wall_{};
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
    // The legs after a bounce flown over this field, by open addressing; an
    // entry of an earlier field is free. A flight from one spot parts from
    // the others at once, and hardly ever comes to the first leg of a flight
    // from another, so first legs are not kept.
    std::vector<KeptLeg> legs_;
    std::size_t kept_ = 0;
    std::uint16_t plan_ = 0;
    std::array<Flier, 360> flying_{};
};

}  // namespace bot
