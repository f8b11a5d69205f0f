/*
 * Turns key script text into a seed and a list of timed events, and machine key codes back into
 * names. The parser takes one line at a time, drops comments, splits the rest into words and stops
 * at the first malformed line. Both directions use the machine's own name lookup, so a name that
 * key_name() gives parses back to the same code.
 */
#include "host/input/key_script.h"

#include <sstream>

#include "host/input/decimal.h"
#include "host/input/excerpt.h"
#include "host/input/limits.h"
#include "machine/keyboard.h"

namespace host::input {

namespace {

// Split at white space as a stream's >> splits (the C locale's six), without
// a stream a line: a recording has thousands of lines.
std::vector<std::string> words_of(const std::string& line) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> words;
    for (std::size_t i = 0; i < line.size();) {
        if (space(line[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !space(line[end])) ++end;
        words.emplace_back(line, i, end - i);
        i = end;
    }
    return words;
}

}  // namespace

std::string key_name(std::uint8_t code) {
    static const char* const names[] = {"kp0", "kp1", "kp2",    "kp3", "kp4",   "kp5",  "kp6",  "kp7",
                                        "kp8", "kp9", "return", "esc", "space", "copy", "stop", "ctrl"};
    for (const char* n : names) {
        if (pc98::key_code_for_name(n) == code) return n;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        if (pc98::key_code_for_name(std::string(1, c)) == code) return std::string(1, c);
    }
    // No listed name has this code. A line written with the empty name has only two words, which
    // the parser refuses.
    return "";
}

KeyScriptResult parse_key_script(const std::string& text) {
    KeyScriptResult r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::uint64_t last_ms = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto hash = line.find('#');
        // Cut before the split, so a comment may follow an event on its line; a line with nothing
        // else is skipped but still counted.
        if (hash != std::string::npos) line.erase(hash);
        const auto w = words_of(line);
        if (w.empty()) continue;
        // The result keeps the events read before the bad line, so callers must look at the error
        // before using the script.
        auto fail = [&](const std::string& why) {
            r.error = "line " + std::to_string(number) + ": " + why;
            return r;
        };
        // A seed may stand on any line and does not affect the time order; if there are several,
        // the last one wins.
        if (w[0] == "seed") {
            if (w.size() != 2) return fail("expected: seed N");
            auto v = parse_decimal(w[1], 65535);
            if (!v) return fail("the seed must be a number from 0 to 65535");
            r.script.seed = static_cast<std::uint16_t>(*v);
            continue;
        }
        // This bound is far above the real limit so that a time such as 86400001 gets the clearer
        // message below; a twenty-digit one is refused here.
        auto ms = parse_decimal(w[0], ~std::uint64_t{0} / 10);
        if (!ms) return fail("expected a time in milliseconds or 'seed'");
        if (*ms > kMaxMs) return fail("the time " + excerpt(w[0]) + " is past 24 hours (86400000 ms)");
        // Equal times are accepted, and such events stay in the order of their lines.
        if (*ms < last_ms) return fail("time goes backwards");
        if (w.size() != 3) return fail("expected: MS down KEY, MS up KEY or MS type BYTE");
        KeyEvent ev{*ms, KeyEvent::down, 0};
        if (w[1] == "down" || w[1] == "up") {
            auto code = pc98::key_code_for_name(w[2]);
            if (!code) return fail("unknown key '" + excerpt(w[2]) + "'");
            ev.kind = w[1] == "down" ? KeyEvent::down : KeyEvent::up;
            ev.value = *code;
        } else if (w[1] == "type") {
            auto b = parse_decimal(w[2], 255);
            if (!b) return fail("the byte must be a number from 0 to 255");
            ev.kind = KeyEvent::type;
            ev.value = static_cast<std::uint8_t>(*b);
        } else {
            return fail("unknown event '" + excerpt(w[1]) + "'");
        }
        last_ms = *ms;
        r.script.events.push_back(ev);
    }
    return r;
}

}  // namespace host::input
