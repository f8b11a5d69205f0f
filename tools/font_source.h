#pragma once
// The font source: a text file of glyphs drawn with '.' and '#', and the
// font file the game loads made from it: width 8, height 8, then 256 glyphs
// of 8 bytes, top row first, bit 7 the leftmost pixel.
//
// Source format, one item a line:
//   ; comment              (also blank lines, between glyphs only)
//   glyph CODE [anything]  (CODE decimal 0-255; the rest is a note for readers)
//   8 rows of exactly 8 characters, '.' for paper and '#' for ink
// Codes that no glyph names are blank; a source that draws no glyph at all
// is refused, since a blank font is never what was meant.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace font_source {

constexpr int kWidth = 8;
constexpr int kHeight = 8;
constexpr int kGlyphs = 256;
constexpr std::size_t kImageSize = 2 + kGlyphs * kHeight;
// 256 glyphs with a long note each and comments between come to well under
// 100 KiB.
constexpr std::size_t kMaxSourceBytes = 1024 * 1024;

struct Failure {
    int line = 0;  // from 1; 0 when the fault is the source as a whole
    std::string message;
};

struct Built {
    std::vector<std::uint8_t> image;  // kImageSize bytes when message is empty
    Failure failure;
    bool ok() const { return failure.message.empty(); }
};

// The font image, or the first fault of the source.
Built build(std::string_view source);

}  // namespace font_source
