#include "src/gfx/palette.h"

#include "src/gfx/planes.h"
#include "src/match/match_state.h"
#include "src/platform/bios.h"
#include "src/platform/dos.h"
#include "src/platform/ports.h"

namespace gloobix {

// Entries 1-4 are the players' colours, filled in at match set-up; entry 11
// stays black here because only the hardware entry pulses.
PaletteTable palette = {{
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {15, 15, 10},
    {15, 15, 0},
    {15, 15, 15},
    {6, 6, 6},
    {4, 4, 4},
    {2, 2, 2},
    {0, 0, 0},
    {15, 15, 15},
    {0, 15, 0},
    {10, 0, 10},
    {10, 0, 0},
}};

// The machine's usual sixteen colours, as the graphics are left for DOS.
const PaletteTable startup_palette = {{
    {0, 0, 0},
    {0, 0, 15},
    {0, 15, 0},
    {0, 15, 15},
    {15, 0, 0},
    {15, 0, 15},
    {15, 15, 0},
    {15, 15, 15},
    {7, 7, 7},
    {0, 0, 10},
    {0, 10, 0},
    {0, 10, 10},
    {10, 0, 0},
    {10, 0, 10},
    {10, 10, 0},
    {10, 10, 10},
}};

volatile std::int16_t pulse_level = 16;
volatile std::int8_t pulse_step = -1;

namespace {

constexpr std::uint16_t kPortPaletteIndex = 0xA8;
constexpr std::uint16_t kPortGreen = 0xAA;
constexpr std::uint16_t kPortRed = 0xAC;
constexpr std::uint16_t kPortBlue = 0xAE;

constexpr int kFullLevel = 16;
constexpr std::uint16_t kPulseTicks = 3;  // x 10 ms

// Intensity scaled by level / 16, the remainder dropped.
PaletteEntry scaled(const PaletteEntry& e, int level) {
    return PaletteEntry{static_cast<std::uint8_t>((e.green * level) >> 4),
                        static_cast<std::uint8_t>((e.red * level) >> 4),
                        static_cast<std::uint8_t>((e.blue * level) >> 4)};
}

// Every entry waits for the retrace on its own, so a level's writes need
// not fit into one blank.
void write_level(const PaletteTable& table, int level) {
    for (int e = 0; e < 16; ++e) {
        const PaletteEntry c = scaled(table.entries[e], level);
        wait_vertical_retrace();
        set_palette_entry(c, static_cast<std::uint8_t>(e));
    }
}

}  // namespace

void set_palette_entry(const PaletteEntry& colour, std::uint8_t index) {
    platform::outp(kPortPaletteIndex, index);
    platform::outp(kPortGreen, colour.green);
    platform::outp(kPortRed, colour.red);
    platform::outp(kPortBlue, colour.blue);
}

void set_palette(const PaletteTable& table) {
    for (int e = 0; e < 16; ++e) set_palette_entry(table.entries[e], static_cast<std::uint8_t>(e));
}

void fade_in(const PaletteTable& table) {
    for (int level = 0; level <= kFullLevel; ++level) write_level(table, level);
}

void fade_out(const PaletteTable& table) {
    for (int level = kFullLevel; level >= 0; --level) write_level(table, level);
}

void pulse_tick() {
    pulse_level = static_cast<std::int16_t>(pulse_level + pulse_step);
    if (pulse_level >= kFullLevel || pulse_level <= 1) pulse_step = static_cast<std::int8_t>(-pulse_step);

    // The indices are masked so that a record in a state the game never
    // makes still names a real player and a real palette entry.
    const PlayerRecord& player = match.players[match.current_player % kMaxPlayers];
    const PaletteEntry c = scaled(palette.entries[player.colour & 0x0F], pulse_level);

    wait_vertical_retrace();
    platform::outp(kPortPaletteIndex, kHighlightEntry);
    platform::outp(kPortGreen, c.green);
    platform::outp(kPortRed, c.red);
    platform::outp(kPortBlue, c.blue);

    if (match.pulse_active) {
        platform::bios_timer_arm(kPulseTicks, platform::far_address(pulse_tick));
    } else {
        pulse_level = kFullLevel;
        pulse_step = -1;
    }
}

}  // namespace gloobix
