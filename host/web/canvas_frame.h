#pragma once
// The page's canvas picture: the shown page lit through the palette as RGBA
// bytes, kept between frames so that only what changed is handed over. The
// aiming screen's pulsing highlight rewrites one palette entry every frame
// and so a few pixels; putting the whole canvas each time would cost the
// page a tenth of a core for nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "host/media/frame_rgba.h"
#include "host/media/rect.h"
#include "host/media/shown_page.h"
#include "machine/machine.h"

namespace host::web {

using media::Rect;

class CanvasFrame {
public:
    CanvasFrame();
    // Brings the picture up to the machine's (black with the graphics display
    // off, as a monitor shows it); returns the rectangle that changed, all
    // of it when `whole`.
    Rect update(const pc98::Machine& m, bool whole);
    // 640 x 400 pixels of R, G, B, A bytes.
    const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(rgba_.data()); }

private:
    Rect relight(const media::ShownPage::Rows& rows, const media::XrgbPalette& lut);

    bool taken_ = false;
    media::ShownPage page_;                                     // as last seen
    std::vector<std::uint8_t> colour_numbers_;                  // of each pixel of that page
    std::array<std::uint16_t, media::kFrameHeight> colours_{};  // the colour numbers in each row, a bit each
    media::XrgbPalette lut_{};                                  // colour number to RGBA, as last drawn
    std::vector<media::Xrgb> rgba_;
};

}  // namespace host::web
