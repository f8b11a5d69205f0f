#pragma once
// The bitmap font file and text drawing by byte column and cell row.
#include <cstdint>

#include "src/gfx/planes.h"

namespace gloobix {

constexpr int kFontBufferSize = 8194;
constexpr int kFontGlyphArea = 8192;

// Header (width, height) and 256 glyphs, as in the file.
struct FontImage {
    std::uint8_t bytes[kFontBufferSize];
};

constexpr std::uint8_t kTransparent = 0;
constexpr std::uint8_t kOpaque = 1;

extern std::uint16_t font_byte_width;
extern std::uint16_t font_height;
extern const std::uint8_t* font_glyphs;

std::int16_t load_font(const char* name, FontImage& buffer);
void select_font(const FontImage& image);

void put_char(std::int16_t col, std::int16_t row, ColourIndex colour, std::uint8_t code, std::uint8_t mode);
void put_char_px(std::int16_t col, std::int16_t y, ColourIndex colour, std::uint8_t code, std::uint8_t mode);
void put_text(std::int16_t col, std::int16_t row, ColourIndex colour, const char* text, std::uint8_t mode);
void put_text_px(std::int16_t col, std::int16_t y, ColourIndex colour, const char* text, std::uint8_t mode);

}  // namespace gloobix
