#pragma once
// Where the aim stands, as far as the marker shows it. Adjacent angles can
// share a marker pixel, so what is known is an arc of angles (unwrapped);
// each press moves it, each sighting of the marker narrows it.
#include <optional>

#include "bot/vision.h"

namespace bot {

struct AimMove {
    enum Kind { wait, done, turn } kind = wait;
    int by = 0;  // for turn: degrees, > 0 anticlockwise
};

class AimTracker {
public:
    // The aim a turn starts with: straight up.
    void reset();
    // One look at the drop being aimed (`sel`) and the marker (`mk`, none
    // when it stands off the screen): the next move towards `target`. A
    // turn is taken as made; `overdue` settles for the aim as it is.
    AimMove next(Point sel, std::optional<Point> mk, int target, bool overdue);
    int lo() const { return lo_; }
    int hi() const { return hi_; }

private:
    AimMove turn(int by);

    int lo_ = 90, hi_ = 90, last_dir_ = 1;  // the nominal end: the one the last press moved towards
};

}  // namespace bot
