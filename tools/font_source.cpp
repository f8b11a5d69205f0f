/*
 * Turns a text drawing of glyphs into the bytes of a font: width, height, then one byte per glyph
 * row. build walks the source once, line by line, and is either between glyphs, where it takes
 * headers, comments and blank lines, or inside one, where it takes rows only. The helpers split
 * and check a header and make source text fit to print. The first fault ends the walk with its
 * line number and an empty image. Codes that are not drawn stay blank.
 */
#include "tools/font_source.h"

#include <array>

namespace font_source {

namespace {

// Takes one to three decimal digits, so "007" is 7, while a sign or a letter is refused. The
// length limit keeps the sum at 999 or less, and the last comparison then refuses 256. "code" may
// have been changed even when the result is false.
bool parse_code(std::string_view text, int& code) {
    if (text.empty() || text.size() > 3) return false;
    code = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        code = code * 10 + (c - '0');
    }
    return code < kGlyphs;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The first two words of a line, split at blanks.
void first_words(std::string_view line, std::string_view& first, std::string_view& second) {
    // Both calls of "word" share this position, so the second goes on where the first stopped. A
    // missing word comes back empty, which parse_code refuses; words after the second are ignored.
    std::size_t i = 0;
    auto word = [&] {
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        return line.substr(start, i - start);
    };
    first = word();
    second = word();
}

// At most a short, printable piece of what the source said, for an error line.
std::string quoted(std::string_view text) {
    // Counts source bytes, not printed ones: with each byte escaped as four characters, the result
    // can reach 64 plus the dots.
    constexpr std::size_t kShown = 16;
    std::string q;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped as well, so a "\x" in the message always stands for an escaped
        // byte and not for text from the source.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            q += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789abcdef";
            q += "\\x";
            q += kHex[c >> 4];
            q += kHex[c & 15];
        }
    }
    if (text.size() > kShown) q += "...";
    return q;
}

}  // namespace

Built build(std::string_view source) {
    Built built;
    // Empties the image first, so that a failure never carries a half-drawn font with it.
    auto fail = [&](int line, std::string message) {
        built.image.clear();
        built.failure = {line, std::move(message)};
        return built;
    };
    built.image.assign(kImageSize, 0);
    built.image[0] = kWidth;
    built.image[1] = kHeight;
    // Holds the line of each glyph's header. Lines count from 1, so 0 can mean "not drawn yet".
    std::array<int, kGlyphs> defined_at{};
    int number = 0;
    int code = -1;  // glyph being read
    int rows = 0;
    int header_line = 0;
    int glyphs = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t end = source.find('\n', at);
        std::string_view line = source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // A last line without a newline is still read; a newline at the very end does not start
        // another, empty line.
        at = end == std::string_view::npos ? source.size() : end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Inside a glyph a blank line or a comment is not skipped but fails as a bad row, so a
        // forgotten row is reported where it is missing.
        if (code >= 0) {
            if (line.size() != kWidth || line.find_first_not_of(".#") != std::string_view::npos) {
                return fail(number, "glyph " + std::to_string(code) + " row " + std::to_string(rows + 1) +
                                        ": a row is 8 characters of '.' or '#'");
            }
            std::uint8_t bits = 0;
            for (int x = 0; x < kWidth; ++x) {
                // The leftmost character is the highest bit: ".#....#." gives 0x40 | 0x02 = 0x42.
                if (line[x] == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
            }
            // After the two size bytes, glyph 65 starts at 522, so its fourth row, with "rows" at
            // 3, goes to byte 525.
            built.image[2 + code * kHeight + rows] = bits;
            if (++rows == kHeight) code = -1;
            continue;
        }
        // The first test also catches the empty line, so line[0] is read only when it exists. A
        // comment needs its ';' in the first column; after a blank it would be taken for an
        // unknown keyword.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == ';') continue;
        std::string_view keyword, code_text;
        first_words(line, keyword, code_text);
        if (keyword != "glyph") return fail(number, "expected \"glyph CODE\", a comment (;) or a blank line");
        int c = 0;
        if (!parse_code(code_text, c))
            return fail(number, "glyph code \"" + quoted(code_text) + "\" is not a decimal number 0-255");
        if (defined_at[c] != 0) {
            return fail(number,
                        "glyph " + std::to_string(c) + " is already drawn at line " + std::to_string(defined_at[c]));
        }
        defined_at[c] = number;
        code = c;
        rows = 0;
        header_line = number;
        ++glyphs;
    }
    // A glyph with all its rows has set "code" back to -1, so this is reached only with rows
    // missing. The fault is placed at the last line read, and the message names the header's line.
    if (code >= 0) {
        return fail(number, "the source ends inside glyph " + std::to_string(code) + " (line " +
                                std::to_string(header_line) + "), which has " + std::to_string(rows) +
                                " of its 8 rows");
    }
    if (glyphs == 0) return fail(0, "the source draws no glyph");
    return built;
}

}  // namespace font_source
