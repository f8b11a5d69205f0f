#pragma once
// The beeper and the note-string player.
#include <cstdint>

namespace gloobix {

extern const std::uint16_t note_divisors[21];

void beep_set_divisor(std::uint16_t divisor);
void beep_switch(std::uint8_t on);
void beep_default_tone();
// Plays pairs of characters from `text`, which it may rewrite (repeat pairs).
void play_notes(char* text, std::uint8_t octave_shift, std::uint16_t ms);
// Plays a constant text through a private writable copy, so that callers can
// pass literals; the text plays as play_notes would play it.
void play_tune(const char* text, std::uint8_t octave_shift, std::uint16_t ms);

}  // namespace gloobix
