/*
 * Holds a bitmap font of 256 glyphs and tells whether a glyph has ink at a given pixel. load()
 * only gathers bytes; set() judges the header and leaves the width at zero when it refuses, which
 * is what makes ink() answer false everywhere.
 */
#include "host/media/host_font.h"

namespace host::media {

namespace {

constexpr std::size_t kGlyphArea = 8192;  // the game's buffer for 256 glyphs
constexpr std::size_t kMostFileBytes = 2 + kGlyphArea;

}  // namespace

void HostFont::load(pc98::FileStore& files) {
    std::vector<std::uint8_t> file;
    const int h = files.open("gloob.fnt");
    if (h >= 0) {
        std::uint8_t buf[4096];
        // The last read may run past the limit; set() ignores the surplus.
        for (std::size_t n; file.size() < kMostFileBytes && (n = files.read(h, buf, sizeof buf)) > 0;) {
            file.insert(file.end(), buf, buf + n);
        }
        files.close(h);
    }
    set(file);
}

void HostFont::set(const std::vector<std::uint8_t>& file) {
    width_ = height_ = 0;
    glyphs_.clear();
    // A byte past the end of the file reads as FFh, as the game's loader has it.
    auto byte = [&file](std::size_t i) -> std::uint8_t { return i < file.size() ? file[i] : 0xFF; };
    const int width = byte(0), height = byte(1);
    const std::size_t glyph_bytes = static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height);
    // A missing file reads as width 255 and is refused here, since 255 % 8 is 7. The tallest font
    // 8 pixels wide has 32 rows: 32 * 256 = 8192.
    if (width == 0 || height == 0 || width % 8 != 0 || glyph_bytes * 256 > kGlyphArea) return;
    glyphs_.resize(glyph_bytes * 256);
    for (std::size_t i = 0; i < glyphs_.size(); ++i) glyphs_[i] = byte(2 + i);
    width_ = width;
    height_ = height;
}

bool HostFont::ink(unsigned char c, int x, int y) const {
    if (!usable() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const int byte_width = width_ / 8;
    const std::size_t at = static_cast<std::size_t>(c) * static_cast<std::size_t>(byte_width * height_) +
                           static_cast<std::size_t>(y * byte_width + x / 8);
    // Bit 7 is the leftmost pixel: x = 10 reads the row's second byte, shifted right by 5.
    return (glyphs_[at] >> (7 - x % 8) & 1) != 0;
}

}  // namespace host::media
