#include "bot/font_check.h"

#include <algorithm>
#include <cstddef>

namespace bot {

namespace {

// What the game writes where the players look (the panel's player lines,
// the turn marker and its erasure, the winner's lines).
constexpr unsigned char kMarker = '@';
constexpr unsigned char kBlank = ' ';
constexpr char kNameText[] = "Player-1234()";
constexpr char kWinnerText[] = "CONGRATULATIONS!Player-1234won";
// The rows of a text cell the players read, and the most glyph bytes the
// game's font buffer holds for each of its 256 glyphs.
constexpr int kCellRows = 8;
constexpr int kMostGlyphBytes = 32;

struct Font {
    const std::vector<std::uint8_t>& file;
    int byte_width;
    int height;
    // A byte past the end of the file reads as FFh, as the game's loader has it.
    std::uint8_t at(unsigned char code, int row, int column) const {
        const std::size_t i = 2 + static_cast<std::size_t>(byte_width * height) * code +
                              static_cast<std::size_t>(row * byte_width + column);
        return i < file.size() ? file[i] : 0xFF;
    }
    bool inks(const char* text, int rows) const {
        for (const char* c = text; *c; ++c) {
            for (int r = 0; r < rows; ++r) {
                for (int b = 0; b < byte_width; ++b) {
                    if (at(static_cast<unsigned char>(*c), r, b) != 0) return true;
                }
            }
        }
        return false;
    }
};

}  // namespace

std::string unreadable_font(const std::vector<std::uint8_t>& file) {
    if (file.size() < 2) return "";
    const int width = file[0], height = file[1];
    if (width % 8 != 0 || (width / 8) * height > kMostGlyphBytes) return "";
    const Font font{file, width / 8, height};
    if (font.byte_width == 0 || height == 0)
        return "it draws nothing (its glyphs are " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels)";
    // The marker's cell is read a byte wide, over its first rows.
    const int rows = std::min(height, kCellRows);
    bool marker_inks = false, marker_differs = false;
    for (int r = 0; r < rows; ++r) {
        marker_inks = marker_inks || font.at(kMarker, r, 0) != 0;
        marker_differs = marker_differs || font.at(kMarker, r, 0) != font.at(kBlank, r, 0);
    }
    if (!marker_inks) return "its turn marker @ draws no ink";
    if (!marker_differs) return "its turn marker @ looks as its blank";
    if (!font.inks(kNameText, rows)) return "the players' names draw no ink";
    if (!font.inks(kWinnerText, height)) return "the winner's lines draw no ink";
    return "";
}

}  // namespace bot
