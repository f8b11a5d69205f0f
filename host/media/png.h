#pragma once
// PNG files: screenshots as 8-bit indexed images, 640 x 400, with the
// hardware palette of that moment (intensity v as 17 v), and the window's
// own picture as 8-bit RGB.
#include <cstdint>
#include <string>
#include <vector>

#include "host/media/shown_page.h"

namespace host::media {

// Each returns an empty string on success, else a one-line reason.
std::string write_png(const std::string& path, const IndexedImage& image);
// 8-bit RGB rows, 3 bytes a pixel.
std::string write_rgb_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
// Red, green, blue, alpha per pixel (icons).
std::string write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
// Reads back an indexed PNG of this kind (for tests and tools).
std::string read_png(const std::string& path, IndexedImage& image);

}  // namespace host::media
