#include "src/sound/beeper.h"

#include <cstring>

#include "src/platform/delay.h"
#include "src/platform/ports.h"

namespace gloobix {

namespace {

constexpr std::uint16_t kPortCounter = 0x3FDB;
constexpr std::uint16_t kPortGateControl = 0x37;
constexpr std::uint16_t kPortSystemB = 0x42;
constexpr std::uint8_t kBitEightMhzClock = 0x20;
constexpr std::uint16_t kDefaultDivisorEightMhz = 889;
constexpr std::uint16_t kDefaultDivisorFiveMhz = 1229;

// The pair position is one byte advanced by two, so a text holds at most
// 127 pairs; a longer one stops there instead of wrapping to its start.
constexpr int kMaxPairs = 127;

enum class PairKind { end, rest, repeat, note, bad };

// Takes the pair by address: its second character exists only when the
// first is not the NUL.
PairKind kind_of(const char* pair) {
    const char first = pair[0];
    if (first == '\0') return PairKind::end;
    const char second = pair[1];
    if (second == '\0') return PairKind::end;
    if (first == '.') return PairKind::rest;
    if (first == '-') return PairKind::repeat;
    const bool letter = (first >= 'a' && first <= 'g') || (first >= 'A' && first <= 'N');
    const bool digit = second >= '0' && second <= '9';
    return letter && digit ? PairKind::note : PairKind::bad;
}

std::uint16_t divisor_of(char letter, char digit, std::uint8_t octave_shift) {
    const bool upper = letter >= 'A' && letter <= 'Z';
    const int upper_code = upper ? letter : letter - ('a' - 'A');
    const int index = upper_code - 'A' + (upper ? 7 : 0);
    const unsigned shift = static_cast<unsigned>(octave_shift) + static_cast<unsigned>(digit - '0');
    // Shifted this far every divisor is 0; a wider shift would not be defined.
    if (shift >= 16) return 0;
    return static_cast<std::uint16_t>(note_divisors[index] >> shift);
}

}  // namespace

// Octave 0, in the letter order a-g: the letters, a semitone above (A-G),
// a semitone below (H-N); 0 where there is no such note.
const std::uint16_t note_divisors[21] = {
    26568, 23656, 44680, 39800, 35488, 33496, 29832,  //
    25080, 0,     42192, 37592, 0,     31608, 28168,  //
    28168, 25080, 0,     42192, 37592, 0,     31608,
};

void beep_set_divisor(std::uint16_t divisor) {
    platform::outp(kPortCounter, static_cast<std::uint8_t>(divisor & 0xFF));
    platform::outp(kPortCounter, static_cast<std::uint8_t>(divisor >> 8));
}

// Any value other than 0 switches the sound on, so that no other bit of
// port C can be set or reset by accident.
void beep_switch(std::uint8_t on) { platform::outp(kPortGateControl, on != 0 ? 0x06 : 0x07); }

void beep_default_tone() {
    const bool eight_mhz = (platform::inp(kPortSystemB) & kBitEightMhzClock) != 0;
    beep_set_divisor(eight_mhz ? kDefaultDivisorEightMhz : kDefaultDivisorFiveMhz);
}

// A pair that cannot be played as written (a bad letter or octave digit, a
// repeat with no note before it) sounds as a rest, so the rhythm of the
// text is kept and nothing outside the note table is read. A lone last
// character ends the text: the pair it would start has no second half.
void play_notes(char* text, std::uint8_t octave_shift, std::uint16_t ms) {
    beep_switch(0);
    bool after_note = false;
    for (int pair = 0; pair < kMaxPairs; ++pair) {
        char* p = text + 2 * pair;
        PairKind kind = kind_of(p);
        if (kind == PairKind::end) break;
        if (kind == PairKind::repeat) {
            if (after_note) {
                p[0] = p[-2];
                p[1] = p[-1];
                kind = PairKind::note;
            } else {
                kind = PairKind::rest;
            }
        }
        if (kind == PairKind::note) {
            beep_set_divisor(divisor_of(p[0], p[1], octave_shift));
            beep_switch(1);
            after_note = true;
        } else {
            beep_switch(0);
            after_note = false;
        }
        platform::delay(ms);
    }
    beep_switch(0);
}

void play_tune(const char* text, std::uint8_t octave_shift, std::uint16_t ms) {
    char copy[256] = {};
    std::strncpy(copy, text, 2 * kMaxPairs);
    play_notes(copy, octave_shift, ms);
}

}  // namespace gloobix
