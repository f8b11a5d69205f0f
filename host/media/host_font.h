#pragma once
// The game's own font, read by the host for its own words (the window's
// overlay, the set-up screen), so they look like the game's. Read from the
// same files and with the same header rules as the game's loader.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/disk.h"

namespace host::media {

class HostFont {
public:
    // An empty file (none found) or one the game would refuse leaves the
    // font without glyphs: every text is then drawn as nothing.
    void load(pc98::FileStore& files);
    void set(const std::vector<std::uint8_t>& file);
    bool usable() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Whether glyph `c` has ink at (x, y) of its cell.
    bool ink(unsigned char c, int x, int y) const;
    int text_width(const std::string& text) const { return width_ * static_cast<int>(text.size()); }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> glyphs_;
};

}  // namespace host::media
