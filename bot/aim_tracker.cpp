#include "bot/aim_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "bot/flight.h"

namespace bot {

namespace {
bool shown(Point p) { return p.x >= 0 && p.x < pc98::kScreenWidth && p.y >= 0 && p.y < pc98::kScreenHeight; }
}  // namespace

void AimTracker::reset() {
    lo_ = hi_ = 90;
    last_dir_ = 1;
}

AimMove AimTracker::turn(int by) {
    const int n = std::abs(by);
    last_dir_ = by > 0 ? 1 : -1;
    if (n == 1) {
        lo_ += by;
        hi_ += by;
    } else {
        // Six senses in every two frames, give or take one at either end of the hold.
        lo_ += by > 0 ? n - 2 : -(n + 1);
        hi_ += by > 0 ? n + 1 : -(n - 2);
    }
    return {AimMove::turn, by};
}

AimMove AimTracker::next(Point sel, std::optional<Point> mk, int target, bool overdue) {
    // Where the marker stands at an angle; off the screen it stands nowhere.
    auto spot = [&](int a) {
        const Point off = marker_offset(a);
        const Point at{sel.x + off.x, sel.y + off.y};
        return shown(at) ? std::optional<Point>(at) : std::nullopt;
    };
    auto fits = [&](int a) { return spot(a) == mk; };
    int lo = lo_, hi = hi_;
    while (lo <= hi && !fits(lo)) ++lo;
    while (hi >= lo && !fits(hi)) --hi;
    if (lo > hi) {
        // Lost count: start again from the angles the marker allows, nearest
        // to where the aim was thought to be.
        const int guess = last_dir_ > 0 ? hi_ : lo_;
        std::optional<int> best;
        for (int d = 0; d <= 180 && !best; ++d) {
            if (fits(guess + d)) {
                best = guess + d;
            } else if (fits(guess - d)) {
                best = guess - d;
            }
        }
        if (!best) return {};  // nothing fits: the picture is not settled yet
        lo = hi = *best;
        while (fits(lo - 1) && hi - lo < 360) --lo;
        while (fits(hi + 1) && hi - lo < 360) ++hi;
    }
    lo_ = lo;
    hi_ = hi;
    const int mid = (lo_ + hi_) / 2;
    int diff = normalise_angle(target - mid);
    if (diff > 180) diff -= 360;
    const int t = mid + diff;  // the target, unwrapped next to what we know
    // Adjacent angles can share a marker pixel. An aim not known exactly
    // becomes known on stepping into the target's run of such angles from
    // outside, one degree at a time.
    int r0 = t, r1 = t;
    while (r0 > t - 180 && spot(r0 - 1) == spot(t)) --r0;
    while (r1 < t + 180 && spot(r1 + 1) == spot(t)) ++r1;
    const int dir = t - r0 <= r1 - t ? 1 : -1;
    if (overdue) return {AimMove::done};
    if (lo_ == hi_) {
        // Known exactly: single degrees keep it so.
        const int gap = t - lo_;
        if (gap == 0) return {AimMove::done};
        // A long hold is not counted exactly: it must stop short of the run.
        const int to_run = gap > 0 ? r0 - lo_ : lo_ - r1;
        if (to_run > 4) return turn(gap > 0 ? to_run - 3 : 3 - to_run);
        return turn(gap > 0 ? 1 : -1);
    }
    const bool outside = dir > 0 ? hi_ < r0 : lo_ > r1;
    if (outside) {
        const int gap = dir > 0 ? r0 - hi_ : lo_ - r1;
        // Far off: cover most of the way in one hold, then close in by single degrees.
        if (gap > 4) return turn(dir * (gap - 3));
        return turn(dir);
    }
    // Inside the run, or not known to be outside it: back off past its edge.
    const int back = dir > 0 ? hi_ - r0 + 3 : r1 - lo_ + 3;
    return turn(-dir * std::min(back, 40));
}

}  // namespace bot
