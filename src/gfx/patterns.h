#pragma once
// Opaque multi-plane images copied straight into the planes.
#include <cstdint>

namespace gloobix {

constexpr int kPatternDataBytes = 128;

// Width in pixels (a multiple of 8), height in rows, then planes 0-3, each
// row by row, bit 7 = leftmost pixel.
struct PlanePattern {
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t data[kPatternDataBytes];
};

// Byte column, then cell row (or pixel row for the _px members).
void put_pattern8(std::int16_t col, std::int16_t row, const PlanePattern& pattern);
void put_pattern8_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern);
void put_pattern16(std::int16_t col, std::int16_t row, const PlanePattern& pattern);
void put_pattern16_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern);
void put_pattern32(std::int16_t col, std::int16_t row, const PlanePattern& pattern);
void put_pattern32_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern);

}  // namespace gloobix
