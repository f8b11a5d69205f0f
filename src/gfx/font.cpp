#include "src/gfx/font.h"

#include "src/platform/clib.h"

namespace gloobix {

std::uint16_t font_byte_width = 0;
std::uint16_t font_height = 0;
const std::uint8_t* font_glyphs = nullptr;

namespace {

constexpr int kGlyphCount = 256;

// A byte asked for after the end of the file reads as FFh.
std::uint8_t next_byte(platform::CFile* f) {
    const int c = platform::c_fgetc(f);
    return c == platform::kEof ? 0xFF : static_cast<std::uint8_t>(c);
}

// Bytes one glyph takes, or -1 when the glyphs cannot be drawn from the
// buffer: more than kFontGlyphArea / 256 bytes each, or a width that is not
// whole bytes.
int glyph_bytes(std::uint8_t width, std::uint8_t height) {
    if (width % 8 != 0) return -1;
    const int g = width * height / 8;
    return g <= kFontGlyphArea / kGlyphCount ? g : -1;
}

}  // namespace

// A header whose glyphs would not fit the buffer (an empty file's header of
// FFh, FFh among them) or whose width is not a multiple of 8 gives no font
// the game could draw with, so it is refused like a file that does not
// open: result 0 and the buffer untouched, and the program ends with its
// missing-font farewell instead of running with text it cannot show.
std::int16_t load_font(const char* name, FontImage& buffer) {
    platform::CFile* f = platform::c_fopen_read(name);
    if (f == nullptr) return 0;
    const std::uint8_t width = next_byte(f);
    const std::uint8_t height = next_byte(f);
    const int g = glyph_bytes(width, height);
    if (g < 0) {
        platform::c_fclose(f);
        return 0;
    }
    buffer.bytes[0] = width;
    buffer.bytes[1] = height;
    const int total = g * kGlyphCount;
    for (int i = 0; i < total; ++i) buffer.bytes[2 + i] = next_byte(f);
    platform::c_fclose(f);
    return 1;
}

// An image filled by other means than load_font gets the same limit: glyphs
// that would reach past the buffer select a font of height 0, which draws
// nothing.
void select_font(const FontImage& image) {
    font_byte_width = static_cast<std::uint16_t>(image.bytes[0] / 8);
    font_height = image.bytes[1];
    if (font_byte_width * font_height > kFontGlyphArea / kGlyphCount) font_height = 0;
    font_glyphs = image.bytes + 2;
}

namespace {

void draw_glyph(std::int16_t col, int top, ColourIndex colour, std::uint8_t code, std::uint8_t mode) {
    if (mode != kTransparent && mode != kOpaque) return;
    if (font_glyphs == nullptr) return;
    const std::uint8_t* b = font_glyphs + font_byte_width * font_height * code;
    for (int i = 0; i < font_height; ++i) {
        const auto y = static_cast<std::int16_t>(top + i);
        for (int j = 0; j < font_byte_width; ++j) {
            const auto c = static_cast<std::int16_t>(col + j);
            if (mode == kTransparent) {
                put_mask(c, y, *b, colour);
            } else {
                put_byte_opaque(c, y, *b, colour);
            }
            ++b;
        }
    }
}

}  // namespace

void put_char(std::int16_t col, std::int16_t row, ColourIndex colour, std::uint8_t code, std::uint8_t mode) {
    draw_glyph(col, 8 * row, colour, code, mode);
}

void put_char_px(std::int16_t col, std::int16_t y, ColourIndex colour, std::uint8_t code, std::uint8_t mode) {
    draw_glyph(col, y, colour, code, mode);
}

void put_text(std::int16_t col, std::int16_t row, ColourIndex colour, const char* text, std::uint8_t mode) {
    for (int k = 0; text[k] != '\0'; ++k) {
        put_char(static_cast<std::int16_t>(col + k), row, colour, static_cast<std::uint8_t>(text[k]), mode);
    }
}

void put_text_px(std::int16_t col, std::int16_t y, ColourIndex colour, const char* text, std::uint8_t mode) {
    for (int k = 0; text[k] != '\0'; ++k) {
        put_char_px(static_cast<std::int16_t>(col + k), y, colour, static_cast<std::uint8_t>(text[k]), mode);
    }
}

}  // namespace gloobix
