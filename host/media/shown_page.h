#pragma once
// The picture the monitor shows at one moment: the display page's four
// planes, the sixteen palette entries and whether the graphics are shown.
// Screenshots, the exit shot, the window and the computer player all read
// the screen through this one copy.
#include <array>
#include <bitset>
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

    using Rows = std::bitset<pc98::kScreenHeight>;

    // A black page with a black palette, the graphics shown.
    ShownPage();
    static ShownPage capture(const pc98::Machine& m);
    // The same into this copy, so a caller that looks often allocates nothing.
    void take(const pc98::Machine& m);
    // Brings this copy up to what the machine shows now and returns the rows
    // whose bytes changed: only the rows the machine wrote since the last
    // refresh are compared (every row after the shown page flipped), so a
    // reader that looks every frame pays for what changed. The first refresh
    // (or take) of a copy takes it whole and counts every row as changed.
    const Rows& refresh(const pc98::Machine& m);
    // The first and last rows the last refresh (or take) counted as changed;
    // first > last when none.
    int first_changed() const { return first_changed_; }
    int last_changed() const { return last_changed_; }
    // Of a row the last refresh (or take) counted as changed, bit k for each
    // of its ten words of eight bytes (bytes 8k to 8k + 7) whose bytes changed.
    std::uint16_t changed_words(int y) const { return changed_words_[static_cast<std::size_t>(y)]; }
    static constexpr std::uint16_t kEveryWord = (1u << (pc98::kBytesPerRow / 8)) - 1;
    // The copy was changed by other means: the next refresh compares every row.
    void forget_refresh() { seen_page_ = -1; }
    // Row y of the planes from another copy.
    void copy_row(const ShownPage& from, int y);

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
    void take_display_state(const pc98::Machine& m);

    Planes planes_{};
    Entries palette_{};
    bool graphics_shown_ = true;
    // The graphics memory's change count and the page shown at the last
    // refresh; -2 before the first, -1 when every row is to be compared.
    std::uint64_t seen_generation_ = 0;
    int seen_page_ = -2;
    Rows changed_;
    int first_changed_ = 0, last_changed_ = -1;
    std::array<std::uint16_t, pc98::kScreenHeight> changed_words_{};
};

// Four plane bytes (plane 0 first) as the colour numbers of their eight
// pixels, a nibble each, the leftmost pixel (bit 7) in the lowest nibble.
// Every reader of colour numbers goes through here.
std::uint32_t byte_colours(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// The colour numbers of row y (0-399) of four planes, a byte each, 640 of them.
void row_colours(const ShownPage::Planes& planes, int y, std::uint8_t* out);

}  // namespace host::media
