/*
 * Declares the live palette table, a constant startup table, the calls that set or fade colours,
 * and pulse_tick, the timer handler that aiming arms to pulse the selected drop.
 */
#pragma once
// The palette tables, fades and the highlight pulse of entry 11.
#include <cstdint>

namespace gloobix {

// Members run green, red, blue, so a brace initialiser must list its values in that order.
struct PaletteEntry {
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t blue;
};

struct PaletteTable {
    PaletteEntry entries[16];
};

constexpr std::uint8_t kHighlightEntry = 11;

extern PaletteTable palette;
extern const PaletteTable startup_palette;

extern volatile std::int16_t pulse_level;
extern volatile std::int8_t pulse_step;

void set_palette_entry(const PaletteEntry& colour, std::uint8_t index);
void set_palette(const PaletteTable& table);
void fade_in(const PaletteTable& table);
void fade_out(const PaletteTable& table);
void pulse_tick();

}  // namespace gloobix
