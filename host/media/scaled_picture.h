#pragma once
// The shown picture scaled into an output of any size (a window, a full
// screen), kept up to date by drawing only what changed since the last
// frame: in the rows whose plane bytes changed, the columns from the first
// to the last changed pixel; in the rows holding a colour whose palette
// entry changed, the columns from its first to its last pixel.
//
// The picture is as large as the output allows for its pixel shape and
// stays sharp: each axis is prescaled by a whole factor (each machine pixel
// p x p) and then filtered linearly to the output size, so only the output
// pixels on a boundary between two machine pixels mix their colours. The
// factor is chosen so that every machine pixel keeps at least one output
// pixel of its own colour in each direction, at its centre; at a whole
// scale the result is exactly nearest-pixel scaling.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/media/frame_rgba.h"
#include "host/media/mapped_allocator.h"
#include "host/media/rect.h"
#include "host/media/shown_page.h"
#include "machine/machine.h"

namespace host::media {

// Where the picture stands in an output of `width` x `height`, centred:
// as large as its shape allows, or with `whole_factors` at the largest
// whole factor that fits (as large as allows when not even 1x fits).
// `four_by_three` stretches the rows by 1.2.
Rect fit_picture(int width, int height, bool four_by_three, bool whole_factors);

// One axis of the scaling: output pixel o mixes machine pixels first and
// second, `weight` / 256 of the second.
struct AxisStep {
    std::uint16_t first, second;
    std::uint16_t weight;  // 0-256
};
std::vector<AxisStep> scale_axis(int source, int output);

class ScaledPicture {
public:
    using Pixels = std::vector<Xrgb, MappedAllocator<Xrgb>>;

    // A new output: everything is drawn again, the borders black.
    void set_output(int width, int height, Rect picture);
    int width() const { return width_; }
    int height() const { return height_; }
    const Rect& picture() const { return picture_; }

    // Brings the output up to what the machine shows now; returns what was
    // drawn as spans of output rows, each as wide as the columns drawn in
    // any of its rows.
    const std::vector<Rect>& update(const pc98::Machine& m);
    // The same for a page of the host's own (a screen drawn before or after
    // the game's run); the machine's next update compares every row.
    const std::vector<Rect>& update(const ShownPage& page);

    // Output pixels, row by row (width() per row).
    const Pixels& pixels() const { return out_; }

private:
    const std::vector<Rect>& draw(const ShownPage::Entries& entries, bool shown, bool rows_changed);
    // Takes row y's colour numbers anew; whether any changed.
    bool index_row(int y);
    void draw_row(int o, int from, int to);

    int width_ = 0, height_ = 0;
    Rect picture_;
    Pixels out_;
    std::vector<AxisStep> xs_, ys_;
    int whole_x_ = 0;  // the factor across when xs_ is plain repetition, else 0
    // The output rows each machine row shows in, from and to (past the last);
    // the same for the picture's columns of each machine column.
    std::array<std::pair<std::uint16_t, std::uint16_t>, kFrameHeight> shown_at_{};
    std::array<std::pair<std::uint16_t, std::uint16_t>, kFrameWidth> columns_at_{};
    bool all_ = true;  // the next update draws everything

    ShownPage page_;  // as last drawn
    std::vector<std::uint8_t> index_ = std::vector<std::uint8_t>(std::size_t{kFrameWidth} * kFrameHeight);
    std::array<std::uint16_t, kFrameHeight> colours_{};  // colours present, a bit each, per row
    // Per row and colour, the columns from its first pixel to past its last.
    std::array<std::array<std::pair<std::uint16_t, std::uint16_t>, 16>, kFrameHeight> spread_{};
    XrgbPalette lut_{};
    std::vector<bool> dirty_ = std::vector<bool>(kFrameHeight);  // machine rows to draw again
    // The machine columns of each row to draw again, from and to (past the last).
    std::array<std::pair<std::uint16_t, std::uint16_t>, kFrameHeight> changed_{};
    std::vector<std::uint8_t> fresh_;  // one row's new colour numbers
    std::vector<Rect> spans_;
    std::vector<Xrgb> scratch_;  // one machine row through the palette
};

}  // namespace host::media
