#pragma once
// The graphics screen: switching it on and off, clearing it through the
// graphic charger, and byte and pixel access to its four planes.
#include <cstdint>

namespace gloobix {

using ColourIndex = std::uint8_t;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;
constexpr int kRowBytes = 80;

extern const std::uint16_t plane_segments[4];

void graphics_open();
void graphics_close();
void clear_planes(ColourIndex colour);

// Byte writes at byte column `col` of pixel row `y`. Off the screen
// (col outside 0-79 or y outside 0-399) they write nothing.
void put_mask(std::int16_t col, std::int16_t y, std::uint8_t mask, ColourIndex colour);
void put_byte_opaque(std::int16_t col, std::int16_t y, std::uint8_t value, ColourIndex colour);
void put_plane_bytes(std::int16_t col, std::int16_t y, const std::uint8_t bytes[4]);

void put_pixel(std::int16_t x, std::int16_t y, ColourIndex colour);
ColourIndex get_pixel(std::int16_t x, std::int16_t y);

// Polls the text controller until the vertical-retrace bit is set.
void wait_vertical_retrace();

}  // namespace gloobix
