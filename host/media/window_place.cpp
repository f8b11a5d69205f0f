#include "host/media/window_place.h"

#include <algorithm>

namespace host::media {

namespace {

// The smallest window worth opening: what the window lets itself be shrunk to.
constexpr int kMinWidth = kFrameWidth / 2;

// Moves `r` (an inside) so that it and its frame lie within `room` where
// they can; an inside larger than the room keeps its top left corner in it.
Rect keep_within(Rect r, Rect room, Frame f) {
    r.x = std::max(room.x + f.left, std::min(r.x, room.x + room.w - f.right - r.w));
    r.y = std::max(room.y + f.top, std::min(r.y, room.y + room.h - f.bottom - r.h));
    return r;
}

}  // namespace

Placement place_window(Rect usable, Frame frame, bool four_by_three, int scale, std::optional<Rect> remembered) {
    const int shape_h = four_by_three ? 480 : kFrameHeight;
    const int room_w = std::max(kMinWidth, usable.w - frame.left - frame.right);
    const int room_h = std::max(kMinWidth * shape_h / kFrameWidth, usable.h - frame.top - frame.bottom);
    Placement p;
    Rect inside;
    if (scale > 0) {
        const int fits = std::max(1, std::min(room_w / kFrameWidth, room_h / shape_h));
        p.scale = std::min(scale, fits);
        if (p.scale < scale) {
            p.note = "--scale=" + std::to_string(scale) + ": " + std::to_string(kFrameWidth * scale) + " x " +
                     std::to_string(shape_h * scale) + " does not fit the desktop (" + std::to_string(usable.w) +
                     " x " + std::to_string(usable.h) + "); opened at " + std::to_string(p.scale);
        }
        inside.w = kFrameWidth * p.scale;
        inside.h = shape_h * p.scale;
    } else if (remembered && remembered->w > 0 && remembered->h > 0) {
        inside.w = std::max(kMinWidth, std::min(remembered->w, room_w));
        inside.h = std::max(kMinWidth * shape_h / kFrameWidth, std::min(remembered->h, room_h));
    } else {
        const Rect fit = fit_picture(room_w, room_h, four_by_three, false);
        inside.w = fit.w;
        inside.h = fit.h;
    }
    if (remembered && remembered->w > 0 && remembered->h > 0) {
        inside.x = remembered->x;
        inside.y = remembered->y;
    } else {
        inside.x = usable.x + frame.left + (room_w - inside.w) / 2;
        inside.y = usable.y + frame.top + (room_h - inside.h) / 2;
    }
    p.window = keep_within(inside, usable, frame);
    return p;
}

}  // namespace host::media
