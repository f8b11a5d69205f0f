#pragma once
// What the field holds for one side: where its drops and the enemy's stand,
// how far the open road leads to the enemy, and where the enemy's lines run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bot/flight.h"

namespace bot {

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
// the walls changed. A plan reads the counts at a few spots, so the flights
// of a few drops that changed are counted into a block of the field only
// once the block is read.
class ThreatKeeper {
public:
    // Brings the counts up to the field `f`; `poll` is called once for each
    // drop traced. At most `budget` drops are traced or uncounted: false
    // when that left some to do (call again with the same field), so the
    // work of a whole field can be spread over several frames.
    bool update(const Field& f, const std::function<void()>& poll = {}, std::size_t budget = SIZE_MAX);
    // What threat_map(f, own) holds at p, for the field last given.
    long danger(Point p, int own) const;
    // Brings every count danger(p, own) reads up to date at once: cheaper
    // than block by block when most of the field will be read.
    void settle(int own) const;
    // danger(at[i], own) into out[i] for every i: after settle(own), many
    // at a fraction of the cost.
    void dangers(std::span<const Point> at, int own, std::span<std::uint32_t> out) const;
    // The flights trace(f, p, a) for every angle a, as legs, over the field
    // last given, when p held a drop there; else none.
    const Fan* fan(Point p) const;
    // What hits_into finds for every flight of fan(d) over the field last
    // given, for the player of colour `own` with `near` filled for it; none
    // when d held no drop. Kept from one call to the next: found again only
    // for the flights with a target where a drop came, went or changed.
    const std::array<std::vector<Hit>, 360>* hits(Point d, int own, const NearDrops& near) const;
    // The drops of `colour` (1-4) on the field last given, row by row, and
    // the number of the others'.
    std::vector<Point> drops(int colour) const;
    std::size_t others(int colour) const;
    // Where the drops not of `colour` are, by block.
    void near_drops(int colour, NearDrops& near) const;

private:
    struct Box {
        std::int16_t x0, y0, x1, y1;
    };
    // A drop's flights as the counts go over them: by leg, the box of its
    // targets (its first and last: they run one way along each axis), as
    // four runs of the legs' x0, y0, x1, y1 in whole kBoxRun, and the flight
    // it is of.
    static constexpr std::size_t kBoxRun = 32;
    struct Counted {
        Fan fan;
        std::vector<std::int16_t> box;
        std::vector<Box> runs;  // by kBoxRun legs, the box that holds theirs
        std::vector<std::uint16_t> flight;
        // By leg (from dup_at[l]), the runs of steps whose targets an
        // earlier step of the flight had, in order: a flight counts a pixel
        // once. Steps onto the pixel of the one before, which the step table
        // leaves out, may lie inside a run or not. Both empty when no flight
        // comes back over its own way.
        struct Run {
            std::uint16_t first, last;
        };
        mutable std::vector<std::uint32_t> dup_at;
        mutable std::vector<Run> dups;
        mutable bool dups_known = false;  // made by the first whole count
        bool off_near = false;            // some leg leaves the pixels around the field
        // hits(): for whom they were found (0: none), and as of which of
        // the drops' changes.
        mutable int hits_for = 0;
        mutable std::uint64_t hits_at = 0;
        mutable std::unique_ptr<std::array<std::vector<Hit>, 360>> hits;
        Box box_of(std::size_t l) const {
            const std::size_t n = box.size() / 4;
            return {box[l], box[n + l], box[2 * n + l], box[3 * n + l]};
        }
        // Where leg l's targets may meet those of another leg of its flight
        // (a target comes again on its own leg only as the very next): the
        // overlaps of their boxes and its, in one box; empty when none.
        Box shared(std::size_t l) const;
        // The same for every leg of flight a at once, into out; false when
        // all are empty.
        bool shared_all(std::size_t a, Box* out) const;
        std::pair<const Run*, const Run*> dups_of(std::size_t l) const {
            if (dup_at.empty()) return {nullptr, nullptr};
            return {dups.data() + dup_at[l], dups.data() + dup_at[l + 1]};
        }
    };
    // A change to the counts of a colour not yet made in every block.
    struct Change {
        std::shared_ptr<const Counted> counted;
        std::uint32_t add;
    };
    void cover(std::size_t drop, int colour, int sign, bool now);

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
    std::vector<std::size_t> now_, changed_;  // changed_: the field's pixels the update found changed
    // By pixel, the flights from each drop counted: a drop that goes
    // uncounts the paths it was counted with, and planners fly them again.
    std::unordered_map<std::size_t, std::shared_ptr<Counted>> fans_;
    // By colour and pixel, the flights over it: in 16 bits over the field
    // and the pixel around it (kept small, as every step of a flight adds to
    // it), unless a colour has so many drops that a count may not fit; in 32
    // bits over the whole screen where a flight leaves the field. Counts
    // wrap round while a block's changes are only partly made.
    static constexpr int kNearLeft = kFieldLeft - 1, kNearTop = kFieldTop - 1;
    static constexpr int kNearWidth = kFieldRight - kFieldLeft + 3, kNearHeight = kFieldBottom - kFieldTop + 3;
    mutable std::array<std::vector<std::uint16_t>, 4> near_;
    mutable std::array<std::vector<std::uint32_t>, 4> wide_near_;
    mutable std::array<std::vector<std::uint32_t>, 4> far_;
    bool wide_ = false;
    // The pixels around the field in square blocks: by colour, the changes
    // since the counts of every block were last made whole, and by block how
    // many of those it holds (from the first ever, `changes_from_` being the
    // number of the first kept). A block too far behind is counted afresh
    // from the flights of the drops there are.
    static constexpr int kBlock = 16;
    static constexpr int kBlocksAcross = (kNearWidth + kBlock - 1) / kBlock;
    static constexpr int kBlocksDown = (kNearHeight + kBlock - 1) / kBlock;
    static constexpr std::size_t kBlocks = std::size_t{kBlocksAcross} * kBlocksDown;
    // An update of at most this many drops leaves its counts to the blocks
    // read; a larger one (the first picture, new walls) counts them at once,
    // spread over its calls. A colour keeps this many changes at most.
    static constexpr std::size_t kLazyChanges = 8, kMostChanges = 8;
    std::array<std::vector<Change>, 4> changes_;
    std::array<std::uint64_t, 4> changes_from_{};
    std::array<std::uint64_t, 4> changes_end_{};  // changes_from_ + changes_[k].size(), for danger
    mutable std::array<std::array<std::uint64_t, kBlocks>, 4> block_at_{};
    template <class Count>
    void bring_block(std::size_t k, std::size_t block, Count* near) const;
    template <class Count>
    void settle_colour(std::size_t k, Count* near) const;
    // dangers() from `counts` once no block lags.
    template <class Count>
    void settled_dangers(const std::array<std::vector<Count>, 4>& counts, std::span<const Point> at, int own,
                         std::span<std::uint32_t> out) const;
    // The counts of the colours but `own` at pixel n around the field, in
    // block `block`, which is brought up first where it lags.
    template <class Count>
    std::uint32_t near_danger(std::array<std::vector<Count>, 4>& counts, std::size_t n, std::size_t block,
                              int own) const;
    // What the counts cover of a fan: the whole screen, the pixels around the
    // field only, or only those beyond.
    enum class Part : std::uint8_t { all, near, far };
    template <Part kPart, class Count>
    void count_fan(const Counted& c, std::size_t colour, std::uint32_t add, Count* near) const;
    template <class Count>
    void count_block(const Counted& c, std::uint32_t add, std::size_t block, Count* near) const;
    template <class Count>
    [[gnu::always_inline]] static void count_plain(const Leg& leg, int from, int to, std::uint32_t add, Count* near);
    template <class Count>
    static void count_fan_runs(const Counted& c, std::uint32_t add, Count* near);
    mutable std::vector<Box> shared_;  // count_fan's own: by leg of a flight, Counted::shared
    // By pixel, the last flight counted there, kept only where a flight's
    // legs may cross one another: a flight that comes by twice counts once.
    // In 16 bits, wiped when the number comes round; the same by pixel of a
    // block. Only a fan's first whole count, and one that leaves the pixels
    // around the field, goes by them.
    mutable std::vector<std::uint16_t> stamp_;
    mutable std::uint16_t path_no_ = 0;
    mutable std::array<std::uint16_t, std::size_t{kBlock} * kBlock> block_stamp_{};
    mutable std::uint16_t block_path_no_ = 0;
    // The pixels around the field where a drop came, went or changed
    // colour, in turn (the first kept being number `moved_from_`).
    std::vector<std::size_t> moved_;
    std::uint64_t moved_from_ = 0;
    static constexpr std::size_t kMostMoved = 256;
    // The clearance of the walls_ pixels a flight does not pass (see
    // fill_clearance), made once new flights are traced over new walls.
    std::vector<std::uint8_t> blocked_, clear_;
    bool clear_stale_ = true;
};

}  // namespace bot
