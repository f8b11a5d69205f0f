#pragma once
// What the field holds for one side: where its drops and the enemy's stand,
// how far the open road leads to the enemy, and where the enemy's lines run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "bot/flight.h"

namespace bot {

inline std::size_t index_of(Point p) { return static_cast<std::size_t>(p.y * pc98::kScreenWidth + p.x); }
inline bool on_screen(Point p) {
    return static_cast<unsigned>(p.x) < unsigned{pc98::kScreenWidth} &&
           static_cast<unsigned>(p.y) < unsigned{pc98::kScreenHeight};
}

// The drops of colour `own`, and those of every other player, row by row.
std::vector<Point> own_drops(const Field& f, int own);
std::vector<Point> enemy_drops(const Field& f, int own);

// Steps along open pixels (four ways) from each pixel to the nearest enemy
// drop; -1 where none leads.
std::vector<int> road_distance(const Field& f, int own);

// How many (enemy drop, angle) flights pass over each pixel: the danger of
// standing there.
// `poll` is called once for each enemy drop.
std::vector<std::uint16_t> threat_map(const Field& f, int own, const std::function<void()>& poll = {});

// The same counts kept from one picture to the next. A flight's path
// depends only on where it starts and on the walls, so a new picture costs
// the traces of the drops that moved, broke or came; all of them only when
// the walls changed.
class ThreatKeeper {
public:
    // Brings the counts up to the field `f`; `poll` is called once for each
    // drop traced. At most `budget` drops are traced or uncounted: false
    // when that left some to do (call again with the same field), so the
    // work of a whole field can be spread over several frames.
    bool update(const Field& f, const std::function<void()>& poll = {}, std::size_t budget = SIZE_MAX);
    // What threat_map(f, own) holds at p, for the field last given.
    long danger(Point p, int own) const;
    // The flights trace(f, p, a) for every angle a, as legs, over the field
    // last given, when p held a drop there; else none.
    const Fan* fan(Point p) const;
    // The drops of `colour` (1-4) on the field last given, row by row, and
    // the number of the others'.
    std::vector<Point> drops(int colour) const;
    std::size_t others(int colour) const;
    // Where the drops not of `colour` are, by block.
    void near_drops(int colour, NearDrops& near) const;

private:
    void cover(std::size_t drop, int colour, int sign);

    Field walls_;  // the field the counts were made on; only its walls matter
    // Pixels some counted flight looked at, but for the open pixels of the
    // field along its plain moves: a change of what a flight makes of any
    // other pixel, and an open pixel of the field that opens still, leave
    // every count as it was.
    std::vector<std::uint8_t> looked_;
    bool built_ = false;
    std::array<std::vector<std::size_t>, 4> drops_;  // by colour, the pixels counted
    // By colour, the drops of walls_, in the order of their pixels; the
    // update's own lists.
    std::array<std::vector<std::size_t>, 4> seen_, came_;
    std::vector<std::size_t> now_;
    // By pixel, the flights from each drop counted: a drop that goes
    // uncounts the paths it was counted with, and planners fly them again.
    std::unordered_map<std::size_t, Fan> fans_;
    // By colour and pixel, the flights over it: in 16 bits over the field
    // and the pixel around it (kept small, as every step of a flight adds to
    // it), unless a colour has so many drops that a count may not fit; in 32
    // bits over the whole screen where a flight leaves the field.
    static constexpr int kNearLeft = kFieldLeft - 1, kNearTop = kFieldTop - 1;
    static constexpr int kNearWidth = kFieldRight - kFieldLeft + 3, kNearHeight = kFieldBottom - kFieldTop + 3;
    std::array<std::vector<std::uint16_t>, 4> near_;
    std::array<std::vector<std::uint32_t>, 4> wide_near_, far_;
    bool wide_ = false;
    template <class Count>
    void count_fan(const Fan& fan, std::size_t colour, std::uint32_t add, Count* near);
    template <class Count>
    static void count_plain(const Leg& leg, int from, int to, std::uint32_t add, Count* near);
    // By pixel, the last flight counted there, kept only where a flight's
    // legs may cross one another: a flight that comes by twice counts once.
    // In 16 bits, wiped when the number comes round.
    std::vector<std::uint16_t> stamp_;
    std::uint16_t path_no_ = 0;
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes_, shared_;
    // The clearance of the walls_ pixels a flight does not pass (see
    // fill_clearance), made once new flights are traced over new walls.
    std::vector<std::uint8_t> blocked_, clear_;
    bool clear_stale_ = true;
};

}  // namespace bot
