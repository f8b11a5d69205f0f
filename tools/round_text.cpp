/*
 * Converts a round between three forms: the text map, the Round struct and the bytes of a round
 * file. Parser goes through the text line by line, filling one Round and stopping at the first
 * fault, which it reports with line and column; what is missing altogether is checked once the
 * text ends. encode and decode share one layout, 15 magic bytes, 40 rows of 8 bitmap bytes and
 * four 5-byte records, so a change to one needs the same change in the other. decode checks each
 * value before using it as an index, whereas format_text and encode take the Round as already
 * valid.
 */
#include "tools/round_text.h"

#include <algorithm>
#include <cstring>

namespace round_text {

// The escape stands last because a hex escape swallows every hex digit after it. The array also
// holds a closing NUL, which is not part of the file.
const char kMagic[kMagicSize + 1] = "GLOOBROUNDDATA\x1A";

namespace {

constexpr int kMaxIntensity = 15;
// The order is that of the colour bytes in a record: take_colour and decode both use the index
// here as the position of the value.
constexpr const char* kColourKeys[3] = {"blue", "red", "green"};

// The text is a view into the parsed line, so a token must not outlive the source text.
struct Token {
    std::string_view text;
    int column;  // from 1
};

// Splits at blanks and tabs and keeps where each word began: "map  x" gives "map" at column 1 and
// "x" at column 6.
std::vector<Token> split_words(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return out;
}

// At most a short piece of the offending text, so that one huge word
// cannot become a huge error line.
std::string quoted(std::string_view s) {
    // Counted before escaping: 32 unprintable bytes become 128 characters, so the result never
    // passes 133 with quotes and dots.
    constexpr std::size_t kShown = 32;
    const bool cut = s.size() > kShown;
    if (cut) s = s.substr(0, kShown);
    std::string out = "'";
    for (char ch : s) {
        // Where char is signed, a byte such as 0xe9 would be negative and give a negative index
        // into hex; as unsigned it prints as \xe9.
        const auto u = static_cast<unsigned char>(ch);
        if (u < 32 || u > 126) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += ch;
        }
    }
    return out + (cut ? "...'" : "'");
}

// Decimal digits only, as small numbers; anything else is not a value.
std::optional<int> small_number(std::string_view s) {
    // Six digits keep v at 999999 or less, so the sum cannot overflow an int. Leading zeros count
    // as digits: "007" is 7, but "0000001" is refused.
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    return v;
}

// Good for one run, since the state gathered from the lines is never reset. The take_ methods
// return false once err_ is set, and run then stops at once.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParseResult run() {
        int line_no = 0;
        std::size_t pos = 0;
        // A final line end closes the last line; it does not open another.
        while (pos < text_.size()) {
            const std::size_t nl = text_.find('\n', pos);
            // Without a line end the rest of the text is the last line.
            std::string_view line = text_.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
            ++line_no;
            // Line ends from any editor, and blanks an editor left behind.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (!take_line(line_no, line)) return fail();
            if (nl == std::string_view::npos) break;
            pos = nl + 1;
        }
        // Tested before the other omissions, because an unclosed block may have swallowed the
        // lines that would have supplied them. The error points at the 'map' line, where the block
        // began.
        if (in_map_) return error(map_line_, 1, "map block is not closed by 'end'");
        const int eof_line = line_no + 1;
        if (map_line_ == 0) return error(eof_line, 1, "no map block ('map', 40 rows, 'end')");
        for (int p = 0; p < kPlayers; ++p)
            if (colour_line_[p] == 0) return error(eof_line, 1, "no colour line for player " + std::to_string(p + 1));
        for (int p = 0; p < kPlayers; ++p)
            if (start_line_[p] == 0)
                return error(map_line_, 1, "start cell " + std::to_string(p + 1) + " is missing from the map");
        ParseResult r;
        r.round = round_;
        return r;
    }

private:
    bool take_line(int line_no, std::string_view line) {
        // Inside the block a line is a row or 'end' and nothing else, so a blank line or a ';'
        // there is an error.
        if (in_map_) return take_map_line(line_no, line);
        const auto words = split_words(line);
        // The empty test must come first, as words[0] does not exist on a blank line. Only a first
        // word starting with ';' makes a comment; after a colour's values it is an error.
        if (words.empty() || words[0].text[0] == ';') return true;
        const Token& key = words[0];
        if (key.text == "colour") return take_colour(line_no, words, static_cast<int>(line.size()));
        if (key.text == "map" || key.text == "end") {
            if (words.size() > 1) return set_error(line_no, words[1].column, "nothing may follow " + quoted(key.text));
            if (key.text == "end") return set_error(line_no, key.column, "'end' without a 'map' before it");
            // map_line_ keeps its value after 'end', which is how a second block is noticed.
            if (map_line_ != 0)
                return set_error(line_no, key.column,
                                 "second map block (the first begins at line " + std::to_string(map_line_) + ")");
            map_line_ = line_no;
            in_map_ = true;
            return true;
        }
        return set_error(line_no, key.column, "unknown line " + quoted(key.text) + " (expected colour, map or end)");
    }

    bool take_map_line(int line_no, std::string_view line) {
        // Matched exactly, so an 'end' with a blank before it is read as a row.
        if (line == "end") {
            if (rows_ < kRows)
                return set_error(line_no, 1,
                                 "map has " + std::to_string(rows_) + " rows, expected " + std::to_string(kRows));
            in_map_ = false;
            return true;
        }
        // Must stand before the row is stored: a 41st row would index past the end of wall.
        if (rows_ == kRows)
            return set_error(line_no, 1, "map has more than " + std::to_string(kRows) + " rows (or 'end' is missing)");
        const int r = rows_++;
        const int width = static_cast<int>(line.size());
        // A start cell past the edge says more than a row of the wrong width.
        for (int c = kColumns; c < width; ++c) {
            const char ch = line[static_cast<std::size_t>(c)];
            if (ch >= '1' && ch <= '4')
                return set_error(line_no, c + 1,
                                 "start cell " + std::string(1, ch) + " is outside the playfield (60 columns)");
        }
        // Refused before the cells are read, which keeps c below 60 for the writes to wall.
        if (width > kColumns)
            return set_error(
                line_no, kColumns + 1,
                "map row is " + std::to_string(width) + " cells wide, expected " + std::to_string(kColumns));
        // A short row still has its cells checked first: "..x" is reported for the 'x' at column
        // 3, not for its width.
        for (int c = 0; c < width; ++c) {
            const char ch = line[static_cast<std::size_t>(c)];
            const bool is_start = ch >= '1' && ch <= '4';
            if (ch == '#') {
                round_.wall[r][c] = true;
            } else if (is_start) {
                const int p = ch - '1';
                if (start_line_[p] != 0)
                    return set_error(line_no, c + 1,
                                     "start cell " + std::string(1, ch) + " given twice (first at line " +
                                         std::to_string(start_line_[p]) + ", column " +
                                         std::to_string(round_.start_column[p] + 1) + ")");
                // A line number other than 0 marks the start cell as seen. Its wall flag stays
                // false, so the cell is open.
                start_line_[p] = line_no;
                round_.start_column[p] = c;
                round_.start_row[p] = r;
            } else if (ch != '.') {
                return set_error(line_no, c + 1,
                                 "unexpected " + quoted(std::string_view(&ch, 1)) +
                                     " in the map (use '#' wall, '.' open, '1'-'4' start cells)");
            }
        }
        if (width < kColumns)
            return set_error(
                line_no, width + 1,
                "map row is " + std::to_string(width) + " cells wide, expected " + std::to_string(kColumns));
        return true;
    }

    bool take_colour(int line_no, const std::vector<Token>& words, int line_width) {
        if (words.size() < 2) return set_error(line_no, line_width + 1, "colour needs a player number 1-4");
        const auto player = small_number(words[1].text);
        if (!player || *player < 1 || *player > kPlayers)
            return set_error(line_no, words[1].column, "player number " + quoted(words[1].text) + " is not 1-4");
        const int p = *player - 1;
        if (colour_line_[p] != 0)
            return set_error(line_no, words[1].column,
                             "colour of player " + std::to_string(*player) + " given twice (first at line " +
                                 std::to_string(colour_line_[p]) + ")");
        // Kept apart from the values because 0 is a valid intensity and cannot stand for "not
        // given".
        int seen[3] = {};
        int values[3] = {};
        for (std::size_t i = 2; i < words.size(); ++i) {
            const Token& w = words[i];
            const std::size_t eq = w.text.find('=');
            // Without a '=' eq is npos and name is the whole word; a bare "blue" then matches a
            // key, so the test below must look at eq as well.
            const std::string_view name = w.text.substr(0, eq);
            const auto key =
                std::find_if(std::begin(kColourKeys), std::end(kColourKeys), [&](const char* k) { return name == k; });
            if (eq == std::string_view::npos || key == std::end(kColourKeys))
                return set_error(line_no, w.column, "expected blue=, red= or green=, not " + quoted(w.text));
            const auto k = static_cast<std::size_t>(key - std::begin(kColourKeys));
            if (seen[k] != 0) return set_error(line_no, w.column, std::string(*key) + " given twice");
            // In "colour 1 blue=16" the word starts at column 10 and eq is 4, so the error points
            // at column 15, the first digit.
            const int value_column = w.column + static_cast<int>(eq) + 1;
            // For "blue=" this starts exactly at the end of the word, which gives an empty view
            // that small_number refuses.
            const std::string_view text = w.text.substr(eq + 1);
            const auto v = small_number(text);
            if (!v) return set_error(line_no, value_column, "intensity " + quoted(text) + " is not a number 0-15");
            if (*v > kMaxIntensity)
                return set_error(line_no, value_column, "intensity " + std::string(text) + " is above 15");
            seen[k] = 1;
            values[k] = *v;
        }
        for (std::size_t k = 0; k < 3; ++k)
            if (seen[k] == 0) return set_error(line_no, line_width + 1, std::string(kColourKeys[k]) + "= is missing");
        // Recorded only when the whole line has proved valid; from here on another line for this
        // player is a duplicate.
        colour_line_[p] = line_no;
        round_.colour[p] = {static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1]),
                            static_cast<std::uint8_t>(values[2])};
        return true;
    }

    // Returns false so that a caller can record the fault and give up in one statement.
    bool set_error(int line, int column, std::string message) {
        err_ = {line, column, std::move(message)};
        return false;
    }
    ParseResult error(int line, int column, std::string message) {
        set_error(line, column, std::move(message));
        return fail();
    }
    // Leaves round empty, which is how callers tell a failure; the half-filled round_ is never
    // handed out.
    ParseResult fail() const {
        ParseResult r;
        r.error = err_;
        return r;
    }

    std::string_view text_;
    Round round_;
    TextError err_;
    bool in_map_ = false;
    // Here and in the two arrays below 0 means "not seen yet", which works because lines count
    // from 1.
    int map_line_ = 0;
    // Both the number of rows taken and the index of the next one.
    int rows_ = 0;
    int colour_line_[kPlayers] = {};
    int start_line_[kPlayers] = {};
};

}  // namespace

ParseResult parse_text(std::string_view text) { return Parser(text).run(); }

// Start columns must be within 0-59, as they index the row string directly. The colours and the
// map come out in a form that parse_text reads back.
std::string format_text(const Round& round) {
    std::string out = "; Gloobix round: '#' wall, '.' open, '1'-'4' start cells; intensities 0-15\n";
    for (int p = 0; p < kPlayers; ++p) {
        const Colour& c = round.colour[p];
        out += "colour " + std::to_string(p + 1) + " blue=" + std::to_string(c.blue) + " red=" + std::to_string(c.red) +
               " green=" + std::to_string(c.green) + "\n";
    }
    out += "map\n";
    for (int r = 0; r < kRows; ++r) {
        std::string row(kColumns, '.');
        for (int c = 0; c < kColumns; ++c)
            if (round.wall[r][c]) row[static_cast<std::size_t>(c)] = '#';
        // Drawn after the walls, so a digit replaces whatever is in its cell; if two players
        // shared one, the higher number would show.
        for (int p = 0; p < kPlayers; ++p)
            if (round.start_row[p] == r)
                row[static_cast<std::size_t>(round.start_column[p])] = static_cast<char>('1' + p);
        out += row + "\n";
    }
    out += "end\n";
    return out;
}

std::vector<std::uint8_t> encode(const Round& round) {
    std::vector<std::uint8_t> out(kFileSize, 0);
    std::memcpy(out.data(), kMagic, kMagicSize);
    // Eight cells to a byte, the leftmost in the top bit. Row 2, column 13 lands in byte 15 + 16 +
    // 1 = 32 as 0x80 >> 5 = 0x04. The low four bits of each row's last byte stay 0, since only 60
    // of the 64 columns exist.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (round.wall[r][c])
                out[kBitmapOffset + static_cast<std::size_t>(r * 8 + c / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (c % 8));
    for (int p = 0; p < kPlayers; ++p) {
        // The records begin at byte 15 + 320 = 335; player 4's starts at 350 and ends with the
        // file's last byte, 354.
        std::uint8_t* rec = out.data() + kRecordsOffset + 5 * static_cast<std::size_t>(p);
        rec[0] = static_cast<std::uint8_t>(round.start_column[p]);
        rec[1] = static_cast<std::uint8_t>(round.start_row[p]);
        rec[2] = round.colour[p].blue;
        rec[3] = round.colour[p].red;
        rec[4] = round.colour[p].green;
    }
    return out;
}

DecodeResult decode(std::span<const std::uint8_t> bytes) {
    DecodeResult res;
    // Returns a copy of res, so notes made earlier survive a rejection, while round is still empty
    // because it is set only at the very end.
    auto reject = [&](std::string message) {
        res.error = std::move(message);
        return res;
    };
    // Comes before the size check so that a short file of another kind is named as such; an empty
    // one differs at byte 0. The bound on i stops a read past the end.
    for (std::size_t i = 0; i < kMagicSize; ++i) {
        if (i >= bytes.size() || bytes[i] != static_cast<std::uint8_t>(kMagic[i]))
            return reject("not a round file: the magic differs at byte " + std::to_string(i));
    }
    // Past this check every offset used below, up to 354, is within bytes.
    if (bytes.size() < kFileSize)
        return reject("file is " + std::to_string(bytes.size()) + " bytes, a round has " + std::to_string(kFileSize));
    if (bytes.size() > kFileSize)
        res.notes.push_back("ignored " + std::to_string(bytes.size() - kFileSize) + " bytes after byte " +
                            std::to_string(kFileSize) + ", as the game does");
    Round round;
    for (int r = 0; r < kRows; ++r) {
        const std::size_t last = kBitmapOffset + static_cast<std::size_t>(r * 8 + 7);
        // encode always writes these bits as 0, so accepting them set would change the file on a
        // round trip. For row 0 the byte is 15 + 7 = 22.
        if ((bytes[last] & 0x0F) != 0)
            return reject("board row " + std::to_string(r) + " has bits for columns 60-63 set (byte " +
                          std::to_string(last) + "); a map cannot hold them");
        for (int c = 0; c < kColumns; ++c)
            round.wall[r][c] = (bytes[kBitmapOffset + static_cast<std::size_t>(r * 8 + c / 8)] >> (7 - c % 8) & 1) != 0;
    }
    for (int p = 0; p < kPlayers; ++p) {
        const std::size_t at = kRecordsOffset + 5 * static_cast<std::size_t>(p);
        // The bytes are unsigned, so neither value can be negative and only the upper bounds need
        // a test.
        const int c = bytes[at], r = bytes[at + 1];
        const std::string who = "start cell of player " + std::to_string(p + 1) + " (byte " + std::to_string(at) +
                                ") at board cell (" + std::to_string(c) + ", " + std::to_string(r) + ")";
        // Must come before the wall lookup, which uses both values as indexes.
        if (c >= kColumns || r >= kRows) return reject(who + " is outside the playfield");
        if (round.wall[r][c]) return reject(who + " is on a wall");
        // A map cell holds one digit, so a shared start cell could not be written as text.
        for (int q = 0; q < p; ++q)
            if (round.start_column[q] == c && round.start_row[q] == r)
                return reject(who + " is also the start cell of player " + std::to_string(q + 1));
        round.start_column[p] = c;
        round.start_row[p] = r;
        for (int k = 0; k < 3; ++k) {
            const std::uint8_t v = bytes[at + 2 + static_cast<std::size_t>(k)];
            if (v > kMaxIntensity)
                return reject("colour of player " + std::to_string(p + 1) + ": " + kColourKeys[k] + "=" +
                              std::to_string(v) + " (byte " + std::to_string(at + 2 + static_cast<std::size_t>(k)) +
                              ") is above 15");
        }
        round.colour[p] = {bytes[at + 2], bytes[at + 3], bytes[at + 4]};
    }
    res.round = round;
    return res;
}

}  // namespace round_text
