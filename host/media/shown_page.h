#pragma once
// The picture the monitor shows at one moment: the display page's four
// planes, the sixteen palette entries and whether the graphics are shown.
// Screenshots, the exit shot, the window and the computer player all read
// the screen through this one copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace host::media {

// The colour numbers of a page row by row, with the palette lit as 17 v.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;                   // colour numbers, row by row
    std::array<std::array<std::uint8_t, 3>, 16> rgb{};  // red, green, blue 0-255
};

using Xrgb = std::uint32_t;  // 0xFFRRGGBB in a native 32-bit word

class ShownPage {
public:
    using Planes = std::array<pc98::GraphicsMemory::Plane, pc98::kPlanes>;
    using Entries = std::array<pc98::Rgb4, 16>;

    // A black page with a black palette, the graphics shown.
    ShownPage();
    static ShownPage capture(const pc98::Machine& m);
    // The same into this copy, so a caller that looks often allocates nothing.
    void take(const pc98::Machine& m);
    // Only row y of the planes (0-399), and only the palette and display
    // state, for a reader that knows which rows changed.
    void take_row(const pc98::Machine& m, int y);
    void take_display_state(const pc98::Machine& m);
    // Row y of the planes from another copy.
    void copy_row(const ShownPage& from, int y);
    // Whether the machine shows exactly this picture now.
    bool shows(const pc98::Machine& m) const;

    // Colour 0-15 of a pixel; 0 outside the screen.
    int pixel(int x, int y) const;
    void set_pixel(int x, int y, int c);
    void set_palette(const Entries& entries) { palette_ = entries; }
    const Planes& planes() const { return planes_; }
    const Entries& palette() const { return palette_; }
    bool graphics_shown() const { return graphics_shown_; }
    // No pixel of any colour but 0.
    bool blank() const;

    // The colour numbers as a screenshot holds them (whatever the display shows).
    IndexedImage indexed() const;
    // The picture as the monitor lights it: black while the graphics are off.
    // `pitch` counts pixels from one output row to the next.
    void to_xrgb(Xrgb* out, std::size_t pitch) const;

private:
    Planes planes_{};
    Entries palette_{};
    bool graphics_shown_ = true;
};

}  // namespace host::media
