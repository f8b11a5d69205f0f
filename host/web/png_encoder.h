#pragma once
// The screenshot format (8-bit indexed PNG, host/media/png.h) written
// without a PNG library, which a browser build does not have. The pixel rows
// are compressed with the fixed codes of deflate and matches against the
// pixel before and the row above, which is what the game's pictures are
// made of: a screenshot stays a few kilobytes.
#include <cstdint>
#include <vector>

#include "host/media/png.h"

namespace host::web {

std::vector<std::uint8_t> encode_png(const media::IndexedImage& image);

}  // namespace host::web
