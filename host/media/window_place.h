#pragma once
// Where a window of the picture opens on the desktop: as large as the
// usable area allows with the window's frame around it, centred, and never
// past an edge. A window brought back from an earlier run is kept where it
// was as far as the desktop still has room for it.
#include <optional>
#include <string>

#include "host/media/rect.h"
#include "host/media/scaled_picture.h"

namespace host::media {

// The frame the window manager draws around the window (the title bar
// mostly); all 0 without one.
struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct Placement {
    Rect window;       // the window's inside, in desktop coordinates
    int scale = 0;     // the whole factor opened at, 0 when any size
    std::string note;  // why the asked scale was not taken; empty when it was
};

// `usable` is the desktop less its panels; `scale` 0 fits any size, N a
// whole factor N, or the largest that fits when N does not. `remembered`
// (a window's inside from an earlier run) is taken when it still fits,
// shrunk and moved on screen when it does not.
Placement place_window(Rect usable, Frame frame, bool four_by_three, int scale,
                       std::optional<Rect> remembered = std::nullopt);

}  // namespace host::media
