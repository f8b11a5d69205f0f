/*
 * Turns a byte stream meant for a PC-9801 console into text for a UTF-8 terminal, one byte at a
 * time. Plain text comes out at once, while a lead byte or an escape is remembered in the state
 * and gives nothing until its last byte arrives. finish must follow the last feed, since it
 * reports a character cut in half and returns the state to plain text.
 */
#include "host/run/console_text.h"

#include <utility>

namespace host {

namespace {

// Writes one to three bytes, enough because no caller passes a code point above U+FFFF. U+3042
// becomes E3 81 82.
std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// 0xA1-0xDF is left out because those bytes are half-width katakana on their own.
bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The kanji the program's texts use, with a few neighbours of everyday use.
constexpr std::pair<std::uint16_t, std::uint32_t> kKanji[] = {
    {0x9756, 0x904A},  // 遊
    {0x8D4B, 0x5E78},  // 幸
    {0x8E9E, 0x6642},  // 時
    {0x93FA, 0x65E5},  // 日
};

}  // namespace

// Each range runs in the same order in both codes, so an offset is enough: 0x82A0 is 1 past 0x829F
// and gives U+3042.
std::string sjis_to_utf8(std::uint8_t lead, std::uint8_t trail) {
    const std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
    if (code >= 0x829F && code <= 0x82F1) return utf8(0x3041u + (code - 0x829Fu));  // hiragana
    if (code >= 0x8340 && code <= 0x837E) return utf8(0x30A1u + (code - 0x8340u));  // katakana ァ-ミ
    // Shift_JIS skips 0x7F as a trail byte, so katakana need two ranges; a single one would shift
    // everything from ム on by one.
    if (code >= 0x8380 && code <= 0x8396) return utf8(0x30E0u + (code - 0x8380u));  // katakana ム-ヶ
    if (code >= 0x824F && code <= 0x8258) return utf8(0xFF10u + (code - 0x824Fu));  // fullwidth digits
    if (code >= 0x8260 && code <= 0x8279) return utf8(0xFF21u + (code - 0x8260u));  // fullwidth A-Z
    if (code >= 0x8281 && code <= 0x829A) return utf8(0xFF41u + (code - 0x8281u));  // fullwidth a-z
    if (code == 0x8140) return utf8(0x3000);
    if (code == 0x8141) return utf8(0x3001);
    if (code == 0x8142) return utf8(0x3002);
    for (const auto& [sjis, cp] : kKanji) {
        if (sjis == code) return utf8(cp);
    }
    return utf8(0xFFFD);
}

// The PC-9801 console's private sequences have ANSI twins or none.
std::string ConsoleTranslator::sequence(const std::string& body, char final_byte) {
    if (body == ">1" && (final_byte == 'h' || final_byte == 'l')) return "";  // function-key row
    if (body == ">5" && final_byte == 'h') return "\x1B[?25l";                // hide cursor
    if (body == ">5" && final_byte == 'l') return "\x1B[?25h";                // show cursor
    if (!body.empty() && body[0] == '>') return "";                           // other private modes
    if (body == "2" && final_byte == 'J') return "\x1B[2J\x1B[H";             // clear, cursor home
    // The rest is rebuilt unchanged: body 5;10 with final byte H gives ESC[5;10H.
    return "\x1B[" + body + final_byte;
}

std::string ConsoleTranslator::feed(std::uint8_t b) {
    switch (state_) {
        // Whatever byte follows a lead is taken as its trail, even 0x1B, so the pair yields one
        // character.
        case State::lead: state_ = State::text; return sjis_to_utf8(lead_, b);
        case State::esc:
            if (b == '[') {
                state_ = State::csi;
                params_.clear();
                return "";
            }
            state_ = State::text;
            return "";  // a two-byte escape the terminal has no use for
        case State::csi:
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::text;
                return sequence(params_, static_cast<char>(b));
            }
            if (b == 0x1B) {  // a sequence left unfinished: drop it, start anew
                state_ = State::esc;
                return "";
            }
            // Parameter bytes past 16 are dropped, which bounds the buffer, yet the sequence still
            // runs to its final byte.
            if (params_.size() < 16) params_ += static_cast<char>(b);
            return "";
        case State::text: break;
    }
    if (b == 0x1B) {
        state_ = State::esc;
        return "";
    }
    if (is_lead(b)) {
        state_ = State::lead;
        lead_ = b;
        return "";
    }
    if (b >= 0xA1 && b <= 0xDF) return utf8(0xFF61u + (b - 0xA1u));  // half-width katakana
    if (b >= 0x80) return utf8(0xFFFD);
    return std::string(1, static_cast<char>(b));
}

std::string ConsoleTranslator::finish() {
    // An unfinished escape leaves no text; a lone lead byte leaves U+FFFD.
    const bool half = state_ == State::lead;
    state_ = State::text;
    return half ? utf8(0xFFFD) : "";
}

std::string translate_console(const std::string& bytes) {
    ConsoleTranslator t;
    std::string out;
    for (char c : bytes) out += t.feed(static_cast<std::uint8_t>(c));
    return out + t.finish();
}

}  // namespace host
