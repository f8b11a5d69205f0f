// gloobix-font: turns the font source (a text file of glyphs drawn with '.'
// and '#') into the font file the game loads: width 8, height 8, then 256
// glyphs of 8 bytes, top row first, bit 7 the leftmost pixel.
//
// Source format, one item a line:
//   ; comment              (also blank lines, between glyphs only)
//   glyph CODE [anything]  (CODE decimal 0-255; the rest is a note for readers)
//   8 rows of exactly 8 characters, '.' for paper and '#' for ink
// Codes that no glyph names are blank. A malformed source is reported with
// its line number and no output is written.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 8;
constexpr int kGlyphs = 256;

struct Failure {
    int line;
    std::string message;
};

bool parse_code(const std::string& text, int& code) {
    if (text.empty() || text.size() > 3) return false;
    code = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        code = code * 10 + (c - '0');
    }
    return code < kGlyphs;
}

// The font image, or the first fault of the source.
bool build(std::istream& in, std::vector<std::uint8_t>& image, Failure& failure) {
    image.assign(2 + kGlyphs * kHeight, 0);
    image[0] = kWidth;
    image[1] = kHeight;
    std::array<int, kGlyphs> defined_at{};
    std::string line;
    int number = 0;
    int code = -1;  // glyph being read
    int rows = 0;
    int header_line = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (code >= 0) {
            if (line.size() != kWidth || line.find_first_not_of(".#") != std::string::npos) {
                failure = {number, "glyph " + std::to_string(code) + " row " + std::to_string(rows + 1) +
                                       ": a row is 8 characters of '.' or '#'"};
                return false;
            }
            std::uint8_t bits = 0;
            for (int x = 0; x < kWidth; ++x) {
                if (line[x] == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
            }
            image[2 + code * kHeight + rows] = bits;
            if (++rows == kHeight) code = -1;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == ';') continue;
        std::istringstream words(line);
        std::string keyword, code_text;
        words >> keyword >> code_text;
        if (keyword != "glyph") {
            failure = {number, "expected \"glyph CODE\", a comment (;) or a blank line"};
            return false;
        }
        int c = 0;
        if (!parse_code(code_text, c)) {
            failure = {number, "glyph code \"" + code_text + "\" is not a decimal number 0-255"};
            return false;
        }
        if (defined_at[c] != 0) {
            failure = {number,
                       "glyph " + std::to_string(c) + " is already drawn at line " + std::to_string(defined_at[c])};
            return false;
        }
        defined_at[c] = number;
        code = c;
        rows = 0;
        header_line = number;
    }
    if (code >= 0) {
        failure = {number, "the source ends inside glyph " + std::to_string(code) + " (line " +
                               std::to_string(header_line) + "), which has " + std::to_string(rows) + " of its 8 rows"};
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gloobix-font SOURCE.txt OUTPUT.fnt\n";
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << "gloobix-font: cannot read " << source << "\n";
        return 1;
    }
    std::vector<std::uint8_t> image;
    Failure failure;
    if (!build(in, image, failure)) {
        std::cerr << source << ":" << failure.line << ": " << failure.message << "\n";
        return 1;
    }
    // Written whole or not at all, so a failed run leaves no half font.
    const std::string partial = output + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out) {
            std::cerr << "gloobix-font: cannot write " << output << "\n";
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::cerr << "gloobix-font: cannot write " << output << "\n";
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
