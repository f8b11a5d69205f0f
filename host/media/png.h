#pragma once
// Screenshots: the shown page as an 8-bit indexed PNG, 640 x 400, with the
// hardware palette of that moment (intensity v as 17 v).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace host::media {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;                   // colour numbers, row by row
    std::array<std::array<std::uint8_t, 3>, 16> rgb{};  // red, green, blue 0-255
};

IndexedImage capture_shown_page(const pc98::Machine& m);

// Returns an empty string on success, else a one-line reason.
std::string write_png(const std::string& path, const IndexedImage& image);
// Reads back an indexed PNG of this kind (for tests and tools).
std::string read_png(const std::string& path, IndexedImage& image);

}  // namespace host::media
