/*
 * Drives the graphics screen: mode and palette on opening, blanking on closing, whole-plane fills
 * through the graphic charger, and byte or pixel access in between. A pixel's colour index is
 * spread over four planes, bit i in plane i, so the drawing routines loop over plane_segments at
 * one shared offset. put_pixel goes through put_mask, and get_pixel gathers the same bits back.
 * Fills switch the charger on and off again themselves, because the other routines need plain
 * memory access.
 */
#include "src/gfx/planes.h"

#include "src/gfx/palette.h"
#include "src/platform/bios.h"
#include "src/platform/ports.h"
#include "src/platform/video_memory.h"

namespace gloobix {

// Indexed by colour bit. The last segment does not follow the spacing of the first three, so
// addresses must come from this table and not from arithmetic.
const std::uint16_t plane_segments[4] = {0xA800, 0xB000, 0xB800, 0xE000};

namespace {

constexpr std::uint16_t kPortTextStatus = 0x60;
constexpr std::uint16_t kPortGraphicsStatus = 0xA0;
constexpr std::uint16_t kPortPaletteMode = 0x6A;
constexpr std::uint16_t kPortBorder = 0x6C;
constexpr std::uint16_t kPortChargerMode = 0x7C;
constexpr std::uint16_t kPortChargerTile = 0x7E;
constexpr std::uint16_t kPortDisplayPage = 0xA4;
constexpr std::uint16_t kPortDrawingPage = 0xA6;

constexpr std::uint8_t kVerticalRetrace = 0x20;
constexpr std::uint8_t kGraphicsBusy = 0x08;
constexpr std::uint8_t kAnalogPalette = 0x01;
constexpr std::uint8_t kMode640x400Colour = 0xC0;
// On, read-modify-write, no plane disabled.
constexpr std::uint8_t kChargerAllPlanes = 0xC0;
constexpr std::uint8_t kChargerOff = 0x00;

constexpr int kPlaneWords = kScreenHeight * kRowBytes / 2;

// The byte operations are only ever called with places on the screen, but
// a stray column would otherwise land in the next row (or past the plane),
// so a place off the screen writes nothing rather than wrapping.
bool on_screen(std::int16_t col, std::int16_t y) { return col >= 0 && col < kRowBytes && y >= 0 && y < kScreenHeight; }

// The largest result is 399 * 80 + 79 = 31999, which fits 16 bits. Callers check the place first.
std::uint16_t byte_offset(std::int16_t col, std::int16_t y) { return static_cast<std::uint16_t>(y * kRowBytes + col); }

// while ((inp(kPortGraphicsStatus) & kGraphicsBusy) != 0) {}
void wait_while_busy() { platform::wait_port(kPortGraphicsStatus, kGraphicsBusy, 0); }

// Both pages back to colour 0, page 1 first, leaving page 0 shown and
// addressed.
void clear_both_pages() {
    platform::outp(kPortDisplayPage, 0);
    platform::outp(kPortDrawingPage, 1);
    clear_planes(0);
    platform::outp(kPortDrawingPage, 0);
    clear_planes(0);
}

}  // namespace

// while ((inp(kPortTextStatus) & kVerticalRetrace) == 0) {}
void wait_vertical_retrace() { platform::wait_port(kPortTextStatus, kVerticalRetrace, kVerticalRetrace); }

// The startup colours are loaded and both pages cleared only after the mode is set and graphics
// are on.
void graphics_open() {
    platform::outp(kPortBorder, 0x00);
    platform::outp(kPortPaletteMode, kAnalogPalette);
    platform::bios_graphics_mode(kMode640x400Colour);
    platform::bios_graphics_on();
    set_palette(startup_palette);
    clear_both_pages();
}

void graphics_close() {
    clear_both_pages();
    set_palette(startup_palette);
    platform::bios_graphics_off();
}

// Fills the page currently chosen for drawing, so the caller selects that page first.
void clear_planes(ColourIndex colour) {
    wait_while_busy();
    platform::outp(kPortChargerMode, kChargerAllPlanes);
    for (int i = 0; i < 4; ++i) {
        // Each tile register takes one colour bit spread over a whole byte: colour 5 (binary 0101)
        // loads FF, 00, FF, 00 for planes 0 to 3.
        platform::outp(kPortChargerTile, (colour >> i) & 1 ? 0xFF : 0x00);
    }
    // Through the charger one pass over plane 0 fills all four planes.
    for (int w = 0; w < kPlaneWords; ++w) {
        // In this charger mode a 1 bit in the written word takes the tile colour and a 0 bit keeps
        // the old pixel, so all ones replaces everything. The 16000 words end at offset 31998.
        platform::poke_word(plane_segments[0], static_cast<std::uint16_t>(2 * w), 0xFFFF);
    }
    // The charger goes off only when drawing is idle. Left on, it would turn later plane writes
    // into tile fills.
    wait_while_busy();
    platform::outp(kPortChargerMode, kChargerOff);
}

// Recolours only the pixels whose mask bit is 1, by reading each plane byte and writing it back.
// With mask 0x80 and colour 5 the leftmost pixel is set in planes 0 and 2 and cleared in 1 and 3.
void put_mask(std::int16_t col, std::int16_t y, std::uint8_t mask, ColourIndex colour) {
    if (!on_screen(col, y)) return;
    const std::uint16_t off = byte_offset(col, y);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t old = platform::peek_byte(plane_segments[i], off);
        const std::uint8_t now =
            (colour >> i) & 1 ? static_cast<std::uint8_t>(old | mask) : static_cast<std::uint8_t>(old & ~mask);
        platform::poke_byte(plane_segments[i], off, now);
    }
}

// Needs no read, since all eight pixels are replaced: 1 bits of value get the colour, 0 bits
// become colour 0.
void put_byte_opaque(std::int16_t col, std::int16_t y, std::uint8_t value, ColourIndex colour) {
    if (!on_screen(col, y)) return;
    const std::uint16_t off = byte_offset(col, y);
    for (int i = 0; i < 4; ++i) {
        platform::poke_byte(plane_segments[i], off, (colour >> i) & 1 ? value : 0);
    }
}

void put_plane_bytes(std::int16_t col, std::int16_t y, const std::uint8_t bytes[4]) {
    if (!on_screen(col, y)) return;
    const std::uint16_t off = byte_offset(col, y);
    for (int i = 0; i < 4; ++i) platform::poke_byte(plane_segments[i], off, bytes[i]);
}

void put_pixel(std::int16_t x, std::int16_t y, ColourIndex colour) {
    // Checked before the division, because -1 / 8 is 0 and a pixel just left of the screen would
    // pass as column 0.
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    // For x = 13 this is byte column 1 and mask 0x80 >> 5 = 0x04.
    put_mask(static_cast<std::int16_t>(x / 8), y, static_cast<std::uint8_t>(0x80 >> (x % 8)), colour);
}

ColourIndex get_pixel(std::int16_t x, std::int16_t y) {
    // Off the screen reads as colour 0, which callers cannot tell from background; a drop in
    // flight takes it as open space.
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
    const std::uint16_t off = byte_offset(static_cast<std::int16_t>(x / 8), y);
    const int bit = 7 - x % 8;
    ColourIndex c = 0;
    for (int i = 0; i < 4; ++i) {
        c = static_cast<ColourIndex>(c | (((platform::peek_byte(plane_segments[i], off) >> bit) & 1) << i));
    }
    return c;
}

}  // namespace gloobix
