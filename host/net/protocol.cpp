/*
 * Turns a line of text into a Message and a Message back into a line. read_line checks the length,
 * then gives the line to a Reader, which splits it into words and picks a handler by the first
 * word, or by the second after '#'. The handlers fill the one ReadResult the Reader holds; when
 * its error is not empty, the message beside it may be half filled. write_line sets the words in
 * the order the handlers expect, so a change to a form has to be made on both sides.
 */
#include "host/net/protocol.h"

#include <algorithm>

#include "host/input/decimal.h"
#include "host/input/excerpt.h"
#include "host/input/limits.h"
#include "machine/keyboard.h"

namespace host::net {

namespace {

using input::excerpt;
using input::parse_decimal;

// Six digits at most, so an id that passed this bound fits std::uint32_t and the casts to it lose
// nothing.
constexpr std::uint64_t kMaxPeerId = 999999;

// Runs of spaces count as one, and leading or trailing ones vanish. The words are views into
// `line`, so they hold only while the caller's characters do.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        // find gives npos when no space is left, and min turns that into the end of the line.
        // After trailing spaces `end` equals `at`, and no empty word is added.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<std::uint64_t> number(std::string_view w, std::uint64_t max) {
    return parse_decimal(std::string(w), max);
}

std::optional<std::uint64_t> time_of(std::string_view w) { return number(w, input::kMaxMs); }

std::optional<std::uint64_t> hex_of(std::string_view w) {
    // Always all 16 digits, so a line written out is never longer than the
    // line read.
    if (w.size() != 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : w) {
        // Lower case only, which is what hex() writes; 'A' gives -1 and refuses the word. 'c'
        // gives 99 - 97 + 10 = 12.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    return v;
}

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fills from the right, four bits a step, and keeps the zeros in front: 255 becomes fourteen
    // zeros and ff. hex_of would refuse a shorter word.
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 15];
    return s;
}

std::optional<SeatOwner> seat_of(std::string_view w) {
    if (w == "-") return SeatOwner{SeatOwner::absent, 0};
    if (w == "o") return SeatOwner{SeatOwner::open, 0};
    if (w == "c") return SeatOwner{SeatOwner::computer, 0};
    auto id = number(w, kMaxPeerId);
    if (!id || *id == 0) return std::nullopt;
    return SeatOwner{SeatOwner::peer, static_cast<std::uint32_t>(*id)};
}

std::string seat_word(const SeatOwner& s) {
    switch (s.kind) {
        case SeatOwner::absent: return "-";
        case SeatOwner::open: return "o";
        case SeatOwner::computer: return "c";
        case SeatOwner::peer: return std::to_string(s.id);
    }
    return "-";
}

// Serves a single line: out_ collects the message and is not reset, so a second read() would start
// from the leftovers of the first. words_ points into the line given to the constructor, which
// must outlive the Reader.
class Reader {
public:
    explicit Reader(std::string_view line) : words_(words_of(line)) {}

    ReadResult read(std::string_view line) {
        for (char c : line) {
            // Bytes from 0x80 up are refused whether char is signed or not: they come out either
            // negative, so below 0x20, or above 0x7E. Tabs are refused too, which leaves the space
            // as the only separator.
            if (c < 0x20 || c > 0x7E) return fail("a byte outside printable ASCII");
        }
        if (words_.empty()) return fail("an empty line");
        if (words_[0] == "seed") {
            out_.message.kind = Kind::seed;
            if (words_.size() != 2) return fail("expected: seed N");
            auto v = number(words_[1], 65535);
            if (!v) return fail("the seed must be a number from 0 to 65535");
            out_.message.number = *v;
            return out_;
        }
        // Any other first word must be the time of a key event, so key() also gets the lines that
        // fit nothing, and its first error names all three beginnings.
        if (words_[0] != "#") return key();
        if (words_.size() < 2) return fail("a control line without a word");
        return control();
    }

private:
    ReadResult fail(const std::string& why) {
        out_.error = why;
        return out_;
    }

    bool count(std::size_t n) const { return words_.size() == n; }

    ReadResult key() {
        Message& m = out_.message;
        m.kind = Kind::key;
        auto ms = time_of(words_[0]);
        if (!ms) return fail("expected a time in milliseconds (at most 86400000), 'seed' or '#'");
        if (!count(3)) return fail("expected: MS down KEY, MS up KEY or MS type BYTE");
        // The time goes in both places: write_line takes a key line's time from key.ms, while ms
        // is the field that held, lead and hash lines use.
        m.ms = *ms;
        m.key.ms = *ms;
        if (words_[1] == "down" || words_[1] == "up") {
            auto code = pc98::key_code_for_name(words_[2]);
            if (!code) return fail("unknown key '" + excerpt(words_[2]) + "'");
            m.key.kind = words_[1] == "down" ? input::KeyEvent::down : input::KeyEvent::up;
            m.key.value = *code;
        } else if (words_[1] == "type") {
            auto b = number(words_[2], 255);
            if (!b) return fail("the byte must be a number from 0 to 255");
            m.key.kind = input::KeyEvent::type;
            m.key.value = static_cast<std::uint8_t>(*b);
        } else {
            return fail("unknown event '" + excerpt(words_[1]) + "'");
        }
        return out_;
    }

    // The caller has to make sure that kSeats words follow from `at` on, as they are indexed here
    // without a look at the count. A false return may leave the first seats already set.
    bool seats_at(std::size_t at) {
        for (int i = 0; i < kSeats; ++i) {
            auto s = seat_of(words_[at + static_cast<std::size_t>(i)]);
            if (!s) return false;
            out_.message.seats[static_cast<std::size_t>(i)] = *s;
        }
        return true;
    }

    // SEATS BUILD FONT ROUND SEED ARGS... from word `at` on.
    ReadResult seats_and_agreement(std::size_t at, const char* form) {
        // Four seats and four fixed words; the switches are optional. An open line has `at` 2 and
        // so at least 10 words, a room line, with its code, `at` 3 and at least 11.
        if (words_.size() < at + kSeats + 4) return fail(std::string("expected: ") + form);
        if (!seats_at(at)) return fail("a seat must be '-', 'o', 'c' or a peer's number");
        Agreement& a = out_.message.agreement;
        at += kSeats;
        a.build = std::string(words_[at]);
        if (a.build.size() > kMaxWordBytes) return fail("the build is longer than 40 characters");
        auto font = hex_of(words_[at + 1]);
        auto round = hex_of(words_[at + 2]);
        if (!font || !round) return fail("the font and round digests must be 16 hexadecimal digits");
        a.font = *font;
        a.round = *round;
        auto seed = number(words_[at + 3], 65535);
        if (!seed) return fail("the seed must be a number from 0 to 65535");
        a.seed = static_cast<std::uint16_t>(*seed);
        for (std::size_t i = at + 4; i < words_.size(); ++i) a.args.emplace_back(words_[i]);
        if (a.args.size() > kMaxArgs) return fail("more than 16 switches");
        for (const std::string& w : a.args) {
            if (w.size() > kMaxWordBytes) return fail("a switch longer than 40 characters");
        }
        return out_;
    }

    ReadResult timed(Kind k, const char* form) {
        out_.message.kind = k;
        if (!count(3)) return fail(std::string("expected: ") + form);
        auto ms = time_of(words_[2]);
        if (!ms) return fail("the time must be a number of milliseconds, at most 86400000");
        out_.message.ms = *ms;
        return out_;
    }

    ReadResult text(Kind k) {
        out_.message.kind = k;
        // The words as they came, single-spaced: the text needs no more.
        for (std::size_t i = 2; i < words_.size(); ++i) {
            if (i > 2) out_.message.text += ' ';
            out_.message.text += words_[i];
        }
        if (out_.message.text.empty()) return fail("a reason or note without words");
        return out_;
    }

    ReadResult plain(Kind k, const char* form) {
        out_.message.kind = k;
        if (!count(2)) return fail(std::string("expected: ") + form);
        return out_;
    }

    // `min` is tested apart because number() takes only an upper bound. '# you 0' is refused this
    // way, with the range 1 to 999999 in the error.
    ReadResult numbered(Kind k, const char* form, std::uint64_t max, std::uint64_t min = 0) {
        out_.message.kind = k;
        if (!count(3)) return fail(std::string("expected: ") + form);
        auto v = number(words_[2], max);
        if (!v || *v < min)
            return fail(std::string("expected: ") + form + " (a number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ")");
        out_.message.number = *v;
        return out_;
    }

    // An empty result has two meanings: '-' is a peer without a measurement and leaves `ok` alone,
    // while a bad number clears it. The caller therefore sets `ok` to true first.
    std::optional<std::uint64_t> round_trip(std::string_view w, bool& ok) {
        if (w == "-") return std::nullopt;
        auto v = number(w, kMaxRoundTripMs);
        ok = v.has_value();
        return v;
    }

    ReadResult ping() {
        Message& m = out_.message;
        m.kind = Kind::ping;
        auto n = words_.size() >= 3 ? number(words_[2], input::kMaxMs) : std::nullopt;
        if (!n || words_.size() > 4) return fail("expected: # ping N [RTT]");
        m.number = *n;
        if (words_.size() == 4) {
            m.round_trip_ms = number(words_[3], kMaxRoundTripMs);
            if (!m.round_trip_ms) return fail("a round trip is a number of milliseconds, at most 99999");
        }
        return out_;
    }

    ReadResult pong() {
        Message& m = out_.message;
        m.kind = Kind::pong;
        auto n = words_.size() >= 3 ? number(words_[2], input::kMaxMs) : std::nullopt;
        if (!n) return fail("expected: # pong N [ID:RTT...]");
        // The longest pong still fits a line: 15 bytes for '# pong 86400000' and 13 for each of 16
        // peers like ' 999999:99999' make 223 of 256.
        if (words_.size() > 3 + kMaxPeers) return fail("more than 16 peers");
        m.number = *n;
        for (std::size_t i = 3; i < words_.size(); ++i) {
            const std::string_view w = words_[i];
            const std::size_t colon = w.find(':');
            // A word without a colon counts as one without an id, so substr(colon + 1) below never
            // runs with npos, which would wrap to 0 and take the whole word.
            auto id = colon == std::string_view::npos ? std::nullopt : number(w.substr(0, colon), kMaxPeerId);
            PeerTrip t;
            bool ok = true;
            if (id && *id > 0) t.round_trip_ms = round_trip(w.substr(colon + 1), ok);
            if (!id || *id == 0 || !ok) return fail("a peer is ID:RTT or ID:- (RTT in ms, at most 99999)");
            t.id = static_cast<std::uint32_t>(*id);
            // Comparing with the last peer is enough for both order and uniqueness: 1:20 3:-
            // passes, 3:5 3:7 and 3:5 1:7 do not.
            if (!m.peers.empty() && t.id <= m.peers.back().id) return fail("the peers must be ascending, each once");
            m.peers.push_back(t);
        }
        return out_;
    }

    ReadResult control() {
        Message& m = out_.message;
        const std::string_view w = words_[1];
        if (w == "held") return timed(Kind::held, "# held MS");
        if (w == "lead") {
            m.kind = Kind::lead;
            if (!count(4)) return fail("expected: # lead SEAT MS");
            auto seat = number(words_[2], kSeats);
            auto ms = time_of(words_[3]);
            if (!seat || *seat == 0) return fail("the seat must be a number from 1 to 4");
            if (!ms) return fail("the time must be a number of milliseconds, at most 86400000");
            m.seat = static_cast<int>(*seat);
            m.ms = *ms;
            return out_;
        }
        if (w == "hash") {
            m.kind = Kind::hash;
            if (!count(4)) return fail("expected: # hash MS HEX");
            auto ms = time_of(words_[2]);
            auto h = hex_of(words_[3]);
            if (!ms || *ms % 1000 != 0) return fail("a hash is for a whole virtual second (ms a multiple of 1000)");
            if (!h) return fail("the hash must be 16 hexadecimal digits");
            m.ms = *ms;
            m.number = *h;
            return out_;
        }
        if (w == "open") {
            m.kind = Kind::open;
            return seats_and_agreement(2, "# open S1 S2 S3 S4 BUILD FONT ROUND SEED SWITCHES...");
        }
        if (w == "join" || w == "room") {
            m.kind = w == "join" ? Kind::join : Kind::room;
            if (words_.size() < 3) return fail("expected a room code");
            m.code = std::string(words_[2]);
            if (!valid_room_code(m.code)) return fail("a room code is 4-8 of A-Z and 0-9");
            if (m.kind == Kind::join) return count(3) ? out_ : fail("expected: # join CODE");
            return seats_and_agreement(3, "# room CODE S1 S2 S3 S4 BUILD FONT ROUND SEED SWITCHES...");
        }
        if (w == "take") {
            m.kind = Kind::take;
            if (!count(3)) return fail("expected: # take S[,S...]");
            std::string_view list = words_[2];
            // For 1,3 the first pass finds the comma at 1, stores seat 1 and drops two characters;
            // the second finds no comma, stores 3 and stops.
            while (true) {
                const std::size_t comma = std::min(list.find(','), list.size());
                auto seat = number(list.substr(0, comma), kSeats);
                if (!seat || *seat == 0) return fail("a seat must be a number from 1 to 4");
                const int s = static_cast<int>(*seat);
                if (!m.taken.empty() && s <= m.taken.back()) return fail("the seats must be ascending, each once");
                m.taken.push_back(s);
                // Has to leave before remove_prefix, which may not drop more characters than the
                // view has.
                if (comma == list.size()) break;
                list.remove_prefix(comma + 1);
            }
            return out_;
        }
        if (w == "watch") return plain(Kind::watch, "# watch");
        if (w == "you") return numbered(Kind::you, "# you ID", kMaxPeerId, 1);
        if (w == "seats") {
            m.kind = Kind::seats;
            if (!count(2 + kSeats)) return fail("expected: # seats S1 S2 S3 S4");
            if (!seats_at(2)) return fail("a seat must be '-', 'o', 'c' or a peer's number");
            return out_;
        }
        if (w == "start") return plain(Kind::start, "# start");
        if (w == "begin") return plain(Kind::begin, "# begin");
        if (w == "ping") return ping();
        if (w == "pong") return pong();
        if (w == "mismatch") {
            m.kind = Kind::mismatch;
            if (!count(4)) return fail("expected: # mismatch MS ID");
            auto ms = time_of(words_[2]);
            auto id = number(words_[3], kMaxPeerId);
            if (!ms || !id || *id == 0) return fail("expected: # mismatch MS ID");
            m.ms = *ms;
            m.number = *id;
            return out_;
        }
        if (w == "error") return text(Kind::error);
        if (w == "note") return text(Kind::note);
        return fail("unknown control line '" + excerpt(w) + "'");
    }

    std::vector<std::string_view> words_;
    ReadResult out_;
};

std::string seat_words(const SeatMap& seats) {
    std::string s;
    for (const SeatOwner& o : seats) s += " " + seat_word(o);
    return s;
}

// The order must stay that of seats_and_agreement. The build and the switches go in as they are,
// so they must hold no space: the reader would take it for the end of the word.
std::string agreement_words(const Agreement& a) {
    std::string s = " " + a.build + " " + hex(a.font) + " " + hex(a.round) + " " + std::to_string(a.seed);
    for (const std::string& w : a.args) s += " " + w;
    return s;
}

// A reason or note cut to fit a line, single-spaced, every byte a terminal
// shows as it is.
std::string line_text(std::string_view text) {
    // The 16 bytes leave room for the longer prefix, '# error ' with 8, so a text of 240 bytes
    // makes a line of 248.
    constexpr std::size_t max = kMaxLineBytes - 16;
    std::string out;
    for (char c : text) {
        // A line break or a tab turns into a space, and so does each byte of a non-ASCII UTF-8
        // character; the next test then merges such a run into one space.
        if (c < 0x20 || c > 0x7E) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > max) out = out.substr(0, max - 3) + "...";
    // The reader refuses a reason or note without words, so an empty text still gets one.
    return out.empty() ? "?" : out;
}

}  // namespace

// The length comes first, so an overlong line is not even split. The Reader lives only for the
// last expression, but the result owns its strings and does not point into `line`.
ReadResult read_line(std::string_view line) {
    if (line.size() > kMaxLineBytes) {
        ReadResult r;
        r.error = "a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
        return r;
    }
    return Reader(line).read(line);
}

// The caller keeps most fields in range: seat 0 in a lead would be written as it is and then
// refused by read_line. Round trips, the number of peers and the texts of errors and notes are cut
// to their limits here.
std::string write_line(const Message& m) {
    const std::string ms = std::to_string(m.ms);
    switch (m.kind) {
        case Kind::seed: return "seed " + std::to_string(m.number);
        case Kind::key:
            return std::to_string(m.key.ms) +
                   (m.key.kind == input::KeyEvent::down ? " down "
                    : m.key.kind == input::KeyEvent::up ? " up "
                                                        : " type ") +
                   (m.key.kind == input::KeyEvent::type ? std::to_string(m.key.value) : input::key_name(m.key.value));
        case Kind::held: return "# held " + ms;
        case Kind::lead: return "# lead " + std::to_string(m.seat) + " " + ms;
        case Kind::hash: return "# hash " + ms + " " + hex(m.number);
        case Kind::open: return "# open" + seat_words(m.seats) + agreement_words(m.agreement);
        case Kind::join: return "# join " + m.code;
        case Kind::room: return "# room " + m.code + seat_words(m.seats) + agreement_words(m.agreement);
        case Kind::take: {
            std::string s = "# take ";
            for (std::size_t i = 0; i < m.taken.size(); ++i) s += (i ? "," : "") + std::to_string(m.taken[i]);
            return s;
        }
        case Kind::watch: return "# watch";
        case Kind::you: return "# you " + std::to_string(m.number);
        case Kind::seats: return "# seats" + seat_words(m.seats);
        case Kind::start: return "# start";
        case Kind::begin: return "# begin";
        case Kind::ping:
            return "# ping " + std::to_string(m.number) +
                   (m.round_trip_ms ? " " + std::to_string(std::min(*m.round_trip_ms, kMaxRoundTripMs)) : "");
        case Kind::pong: {
            std::string s = "# pong " + std::to_string(m.number);
            // Peers past kMaxPeers are left out, since one too many would make read_line refuse
            // the whole line.
            for (std::size_t i = 0; i < m.peers.size() && i < kMaxPeers; ++i) {
                const PeerTrip& t = m.peers[i];
                s += " " + std::to_string(t.id) + ":" +
                     (t.round_trip_ms ? std::to_string(std::min(*t.round_trip_ms, kMaxRoundTripMs)) : "-");
            }
            return s;
        }
        case Kind::mismatch: return "# mismatch " + ms + " " + std::to_string(m.number);
        case Kind::error: return "# error " + line_text(m.text);
        case Kind::note: return "# note " + line_text(m.text);
    }
    return "# note ?";
}

bool is_log_line(Kind k) { return k == Kind::seed || k == Kind::key || k == Kind::held || k == Kind::lead; }

// Lower case is refused, not converted. The relay's new_code() draws six characters from a subset
// of these, so its codes pass.
bool valid_room_code(std::string_view code) {
    if (code.size() < 4 || code.size() > 8) return false;
    return std::all_of(code.begin(), code.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::uint64_t digest(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        // Without the cast a signed char of 0x80 or more would be widened with ones and change the
        // upper 56 bits as well. The XOR before the multiplication is what makes this FNV-1a and
        // not FNV-1.
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace host::net
